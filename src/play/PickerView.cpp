/*
 * Builds a reel of ScrollLayer columns from the answers of its data source and delegate, sends
 * spins down to the columns and reports their end back to the delegate. Loading waits until both
 * partners are set. After that a reload throws a column away and builds it anew under the same
 * tag, by which column() finds it. The columns hang below clip_, so reloading does nothing until
 * initialLoad has made it.
 */
#include "play/PickerView.h"

#include "engine/scene/LayerColor.h"

RefPtr<PickerView> PickerView::create() { return makeRef<PickerView>(); }

void PickerView::setDataSource(PickerViewDataSource* dataSource) {
    dataSource_ = dataSource;
    if (dataSource_ && delegate_) initialLoad();
}

void PickerView::setDelegate(PickerViewDelegate* delegate) {
    delegate_ = delegate;
    if (dataSource_ && delegate_) initialLoad();
}

void PickerView::autoRepeatNodes(bool repeat) {
    repeat_ = repeat;
    reloadAllComponents();
}

void PickerView::initialLoad() {
    if (!dataSource_ || !delegate_) return;
    removeAllChildren();
    const Size size = delegate_->sizeOfPickerView(this);
    const float spacing = delegate_->spaceBetweenComponents(this);
    setContentSize(size);
    // The clip lives in the picker's space, so the window follows the picker when it moves.
    clip_ = ClippingRectNode::create({-size.width / 2, -size.height / 2, size.width, size.height});
    // The white back is smaller than the window by spacing and lies behind the columns: a width of
    // 200 with spacing 10 gives 190, starting at -95.
    auto back = LayerColor::create({255, 255, 255, 255}, size.width - spacing, size.height - spacing);
    back->setPosition({-(size.width - spacing) / 2, -(size.height - spacing) / 2});
    clip_->addChild(back, -1);
    addChild(clip_);
    if (RefPtr<Node> overlay = delegate_->overlayImage(this)) addChild(overlay, 10);
    reloadAllComponents();
}

void PickerView::reloadAllComponents() {
    if (!dataSource_ || !delegate_ || !clip_) return;
    for (int c = 0; c < dataSource_->numberOfComponentsInPickerView(this); ++c) reloadComponent(c);
}

ScrollLayer* PickerView::column(int component) const {
    return clip_ ? dynamic_cast<ScrollLayer*>(clip_->getChildByTag(component)) : nullptr;
}

void PickerView::reloadComponent(int component) {
    if (!dataSource_ || !delegate_ || !clip_) return;
    // The old column has to go first, or two children would share the tag that column() looks up.
    if (ScrollLayer* old = column(component)) old->removeFromParent();
    const int count = dataSource_->numberOfComponentsInPickerView(this);
    const float spacing = delegate_->spaceBetweenComponents(this);
    float total = 0;
    for (int c = 0; c < count; ++c) total += delegate_->widthOfPickerView(this, c);
    // Centres the row of columns on 0, cut to whole units. Three columns of 60 with spacing 10
    // take 200, so the first starts at -100 and the second at -30.
    float left = static_cast<float>(static_cast<int>(-(total + static_cast<float>(count - 1) * spacing) / 2));
    for (int c = 0; c < component; ++c)
        left = static_cast<float>(static_cast<int>(left + delegate_->widthOfPickerView(this, c) + spacing));
    const float width = delegate_->widthOfPickerView(this, component);
    const int rows = dataSource_->numberOfRowInpickerView(this, component);
    auto scroll = ScrollLayer::create();
    scroll->setDelegate(this);
    scroll->setRepeat(repeat_);
    scroll->setContentSize({width, delegate_->rowHightOfPickerView(this, component)});
    scroll->setPosition({left + width / 2, 0});
    std::vector<RefPtr<Node>> pages;
    // A repeating reel holds its rows three times while the page size stays at one set: 5 rows
    // make 15 pages. The delegate is asked again for each copy, since a node can hang under one
    // parent only.
    for (int copy = 0; copy < (repeat_ ? 3 : 1); ++copy)
        for (int row = 0; row < rows; ++row) pages.push_back(delegate_->nodeOfPickerView(this, row, component, nullptr));
    scroll->setArrayPages(std::move(pages));
    scroll->setPageSize(rows);
    scroll->setCurrentPage(0);
    scroll->makePages();
    clip_->addChild(scroll, 0, component);
}

// A reel that does not repeat ignores spins, and so does a component without a column.
void PickerView::spinComponent(int component, float speed, float rate, int repeats, int stopRow) {
    if (!repeat_) return;
    if (ScrollLayer* scroll = column(component)) scroll->spin(speed, rate, repeats, stopRow);
}

void PickerView::onDoneSpinning(ScrollLayer* column) {
    if (delegate_) delegate_->onDoneSpinning(this, column->getTag());
}
