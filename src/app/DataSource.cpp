/*
 * Feeds a table from an array of lines: create() takes the array, the table asks for the count and
 * size, and cells are filled on request.
 */
#include "app/DataSource.h"

#include "engine/scene/Label.h"
#include "ui/Common.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

RefPtr<DataSource> DataSource::create(RefPtr<Array> lines) {
    auto source = makeRef<DataSource>();
    // A null array becomes an empty one, so lines_ is never null after create().
    source->lines_ = lines ? std::move(lines) : Array::create();
    return source;
}

Size DataSource::cellSizeForTable(TableView*) { return Common::sharedUtil().ccss(320, 12); }

unsigned DataSource::numberOfCellsInTableView(TableView*) { return static_cast<unsigned>(lines_->count()); }

RefPtr<TableViewCell> DataSource::tableCellAtIndex(TableView* table, unsigned idx) {
    RefPtr<TableViewCell> cell = table->dequeueCell();
    if (!cell) {
        cell = TableViewCell::create();
        auto label = Label::create("", kFont, kFontSize);
        label->setColor({110, 110, 110});
        label->setAnchorPoint({0, 0});
        label->setPosition(Common::ccnp(10, 0));
        cell->addChild(label, 0, kLineTag);
    }
    // Set for new and reused cells alike, since a reused one still shows its earlier row.
    if (auto* label = dynamic_cast<Label*>(cell->getChildByTag(kLineTag))) label->setString(lines_->textAtIndex(idx));
    return cell;
}
