/*
 * Shows a long list with few cells by keeping only those in sight inside the scrolled container.
 * An offset change arrives in didScroll, which works out the visible index range, frees the cells
 * outside it and asks the data source for the indices that lack one; the source can take freed
 * cells back through dequeueCell. Cells in use stay sorted by index, which the binary searches
 * need. Reloads, insertions and removals update the content size before laying out again.
 */
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/input/Touch.h"
#include "ui/Common.h"

RefPtr<TableView> TableView::create(TableViewDataSource* dataSource, Size viewSize) {
    auto table = makeRef<TableView>();
    table->setViewSize(viewSize);
    table->setContainer(Node::create());
    table->setDirection(Vertical);
    table->setDataSource(dataSource);
    table->updateContentSize();
    // Comes last because the limit depends on the content size. Moving the offset already asks for
    // the first cells, so the data source has to be ready when create is called.
    table->resetOffset();
    return table;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setVerticalFillOrder(FillOrder order) {
    if (fillOrder_ == order) return;
    fillOrder_ = order;
    // Other rows come into sight: ask again.
    if (!cellsUsed_.empty()) reloadData();
}

unsigned TableView::count() const { return dataSource_ ? dataSource_->numberOfCellsInTableView(const_cast<TableView*>(this)) : 0; }

float TableView::pitch() const {
    if (!dataSource_) return 0;
    Size cell = dataSource_->cellSizeForTable(const_cast<TableView*>(this));
    return isVerticalTable() ? cell.height / Common::sharedUtil().screenScale() : cell.width;
}

float TableView::viewLength() const {
    return isVerticalTable() ? getViewSize().height / Common::sharedUtil().screenScale() : getViewSize().width;
}

Vec2 TableView::positionOfIndex(unsigned idx) const {
    float p = pitch();
    if (!isVerticalTable()) return {idx * p, 0};
    // The container's y grows upwards, so a top-down list counts from its top: with 10 rows of 50,
    // row 0 sits at 450 and row 9 at 0.
    if (fillOrder_ == TopDown) return {0, count() * p - idx * p - p};
    return {0, idx * p};
}

unsigned TableView::indexAtContainerPoint(Vec2 point) const {
    float p = pitch();
    unsigned n = count();
    if (p <= 0 || n == 0) return TableViewCell::kInvalidIndex;
    float along = isVerticalTable() ? point.y : point.x;
    // Measures from the top edge instead: with 10 rows of 50, a point at y 480 becomes 20 and
    // falls in row 0.
    if (isVerticalTable() && fillOrder_ == TopDown) along = n * p - along;
    if (along < 0 || along >= n * p) return TableViewCell::kInvalidIndex;
    // The std::min guards against a rounded division that reaches n just below the far edge.
    return std::min(static_cast<unsigned>(along / p), n - 1);
}

TableView::Range TableView::visibleRange() const {
    float p = pitch();
    unsigned n = count();
    if (p <= 0 || n == 0) return {};
    Vec2 offset = getContentOffset();
    // The stretch of the container in sight, measured from the first row's edge.
    float low = -(isVerticalTable() ? offset.y : offset.x);
    float high = low + viewLength();
    if (isVerticalTable() && fillOrder_ == TopDown) {
        float extent = n * p;
        std::tie(low, high) = std::pair{extent - high, extent - low};
    }
    // Ten top-down rows of 50 in a view 200 long at offset -300 give low 0 and high 200, hence
    // rows 0 to 3. Rounding up and taking one off leaves out row 4, which only touches the edge.
    float last = std::ceil(high / p) - 1;
    float first = std::floor(low / p);
    // The bounds are compared as floats because a negative one, with the list dragged past an end,
    // has no valid unsigned value.
    if (last < 0 || first > n - 1.0f || last < first) return {};
    return {static_cast<unsigned>(std::max(first, 0.0f)), static_cast<unsigned>(std::min(last, n - 1.0f)), false};
}

std::vector<unsigned> TableView::visibleIndices() const {
    std::vector<unsigned> list;
    Range range = visibleRange();
    if (!range.empty)
        for (unsigned i = range.first; i <= range.last; ++i) list.push_back(i);
    return list;
}

void TableView::updateContentSize() {
    if (!dataSource_) return;
    Size cell = dataSource_->cellSizeForTable(this);
    unsigned n = count();
    // Uses the plain cell size, not pitch(), because the container's size is in window points
    // while cell positions are divided by the screen scale.
    setContentSize(isVerticalTable() ? Size(cell.width, n * cell.height) : Size(n * cell.width, cell.height));
}

void TableView::resetOffset() {
    oldDirection_ = getDirection();
    // The lowest offset brings the container's top edge to the top of the view.
    setContentOffset(isVerticalTable() ? Vec2(0, minContainerOffset().y) : Vec2(0, 0));
}

void TableView::reload(bool reset) {
    for (const auto& cell : cellsUsed_) {
        // All cells are freed before the layout below, so the data source can reuse them for the
        // new rows.
        cell->reset();
        if (cell->getParent() == getContainer()) getContainer()->removeChild(cell.get(), true);
        cellsFreed_.push_back(cell);
    }
    cellsUsed_.clear();
    updateContentSize();
    Vec2 offset = getContentOffset(), lo = minContainerOffset();
    // A shorter list raises the lower limit: if it goes from -800 to -100, an offset of -500 now
    // lies past it and the table is reset.
    bool pastFirstRow = isVerticalTable() ? offset.y < lo.y : offset.x < lo.x;
    if (reset || pastFirstRow || oldDirection_ != getDirection())
        resetOffset();
    else if (count() > 0)
        didScroll();
}

RefPtr<TableViewCell> TableView::dequeueCell() {
    if (cellsFreed_.empty()) return nullptr;
    RefPtr<TableViewCell> cell = cellsFreed_.front();
    cellsFreed_.erase(cellsFreed_.begin());
    return cell;
}

TableViewCell* TableView::cellAtIndex(unsigned idx) const {
    auto it = std::lower_bound(cellsUsed_.begin(), cellsUsed_.end(), idx,
                               [](const RefPtr<TableViewCell>& c, unsigned i) { return c->getIdx() < i; });
    return it != cellsUsed_.end() && (*it)->getIdx() == idx ? it->get() : nullptr;
}

void TableView::placeCell(TableViewCell* cell, unsigned idx) {
    cell->setIdx(idx);
    cell->setAnchorPoint({0, 0});
    cell->setPosition(positionOfIndex(idx));
}

void TableView::addCell(RefPtr<TableViewCell> cell, unsigned idx) {
    // A data source handing out a cell that is still shown elsewhere moves it here.
    auto same = std::find(cellsUsed_.begin(), cellsUsed_.end(), cell);
    // Taken out before placeCell changes its index, which would break the sorted order. It also
    // leaves the freed list, so that it is not handed out again while shown.
    if (same != cellsUsed_.end()) cellsUsed_.erase(same);
    std::erase(cellsFreed_, cell);
    placeCell(cell.get(), idx);
    if (cell->getParent() != getContainer()) {
        if (cell->getParent()) cell->removeFromParent();
        getContainer()->addChild(cell);
    }
    auto at = std::lower_bound(cellsUsed_.begin(), cellsUsed_.end(), idx,
                               [](const RefPtr<TableViewCell>& c, unsigned i) { return c->getIdx() < i; });
    cellsUsed_.insert(at, std::move(cell));
}

void TableView::moveCellOutOfSight(TableViewCell* cell) {
    // Holds the cell while it passes from one list to the other and leaves its parent.
    RefPtr<TableViewCell> keep(cell);
    std::erase(cellsUsed_, keep);
    cellsFreed_.push_back(keep);
    cell->reset();
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
}

void TableView::updateCellAtIndex(unsigned idx) {
    if (!dataSource_ || idx >= count()) return;
    // Freed before the source is asked, so the same cell can be reused for this row.
    if (TableViewCell* shown = cellAtIndex(idx)) moveCellOutOfSight(shown);
    RefPtr<TableViewCell> cell = dataSource_->tableCellAtIndex(this, idx);
    if (!cell) {
        Log::warning("table view: no cell for row %u", idx);
        // The row stays blank, and the next didScroll asks for it again while it is in sight.
        return;
    }
    addCell(std::move(cell), idx);
}

void TableView::shiftIndicesFrom(unsigned idx, int by) {
    for (const auto& cell : cellsUsed_)
        if (cell->getIdx() >= idx) cell->setIdx(static_cast<unsigned>(static_cast<int>(cell->getIdx()) + by));
    updateContentSize();
    // Every cell is placed again, not just the shifted ones, because top-down positions depend on
    // the row count.
    for (const auto& cell : cellsUsed_) placeCell(cell.get(), cell->getIdx());
}

void TableView::insertCellAtIndex(unsigned idx) {
    // The source already counts the new row, so a row added at the end passes this test.
    if (!dataSource_ || idx >= count()) return;
    shiftIndicesFrom(idx, 1);
    // Asks for the row even if it is out of sight; didScroll then frees it along with any cells
    // pushed out of view.
    updateCellAtIndex(idx);
    didScroll();
}

void TableView::removeCellAtIndex(unsigned idx) {
    if (!dataSource_) return;
    // The removed row's cell goes first; otherwise the next row, moving down to idx, would share
    // its index.
    if (TableViewCell* shown = cellAtIndex(idx)) moveCellOutOfSight(shown);
    shiftIndicesFrom(idx + 1, -1);
    didScroll();
}

void TableView::didScroll() {
    if (dataSource_) {
        Range range = visibleRange();
        // Collected first because moveCellOutOfSight erases from cellsUsed_, which would break the
        // loop over it.
        std::vector<TableViewCell*> gone;
        for (const auto& cell : cellsUsed_)
            if (range.empty || cell->getIdx() < range.first || cell->getIdx() > range.last) gone.push_back(cell.get());
        for (TableViewCell* cell : gone) moveCellOutOfSight(cell);
        if (!range.empty)
            for (unsigned i = range.first; i <= range.last; ++i)
                if (!cellAtIndex(i)) updateCellAtIndex(i);
    }
    // Called last, so the delegate finds the cells already laid out.
    ScrollView::didScroll();
}

void TableView::ccTouchEnded(Touch* touch) {
    // A tap is a lone finger that has not moved. This is checked before the base class call, which
    // forgets the touch and clears the moved flag.
    if (tableDelegate_ && touchCount() == 1 && !isTouchMoved() && isVisibleOnScreen()) {
        unsigned idx = indexAtContainerPoint(getContainer()->convertTouchToNodeSpace(touch));
        // The reference keeps the cell alive even if the delegate reloads the table during the
        // call.
        RefPtr<TableViewCell> cell(idx == TableViewCell::kInvalidIndex ? nullptr : cellAtIndex(idx));
        if (cell) tableDelegate_->tableCellTouched(this, cell.get());
    }
    ScrollView::ccTouchEnded(touch);
}
