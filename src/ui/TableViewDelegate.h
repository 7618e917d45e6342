#pragma once

#include "ui/ScrollViewDelegate.h"

class TableView;
class TableViewCell;

// Told when a cell was tapped (a touch that ended without moving), and of the table's scrolling.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
};
