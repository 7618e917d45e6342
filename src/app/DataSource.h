#pragma once

#include "engine/core/Array.h"
#include "engine/scene/Node.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

// The rows of a terms list: one line of text a row, grey on the white page.
class DataSource : public Node, public TableViewDataSource, public TableViewDelegate {
public:
    enum { kLineTag = 1 };
    static constexpr const char* kFont = "Arial";
    static constexpr float kFontSize = 17;

    // Lines are texts; anything else in the array shows as an empty row.
    static RefPtr<DataSource> create(RefPtr<Array> lines);

    Size cellSizeForTable(TableView* table) override;
    RefPtr<TableViewCell> tableCellAtIndex(TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(TableView* table) override;
    void tableCellTouched(TableView*, TableViewCell*) override {}

private:
    RefPtr<Array> lines_;
};
