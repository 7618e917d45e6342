#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

class TableView;
class TableViewCell;

// Supplies a table's cells: one size for all, the count, and the cell for an index (a freed
// one taken with TableView::dequeueCell() where there is one).
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size cellSizeForTable(TableView* table) = 0;
    virtual RefPtr<TableViewCell> tableCellAtIndex(TableView* table, unsigned idx) = 0;
    virtual unsigned numberOfCellsInTableView(TableView* table) = 0;
};
