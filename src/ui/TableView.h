#pragma once

#include <optional>
#include <vector>

#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

// A scroll view of equal cells that asks its data source only for the cells in sight and
// reuses the ones that left it. Vertical at creation. Along the vertical axis the cell and view
// sizes (window points) are divided by the screen scale, as the table stands in a node scaled
// by it; along the horizontal axis they are used as they are.
class TableView : public ScrollView {
public:
    enum FillOrder { TopDown = 0, BottomUp = 1 };

    static RefPtr<TableView> create(TableViewDataSource* dataSource, Size viewSize);

    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    TableViewDataSource* getDataSource() const { return dataSource_; }
    // Also the scroll view's delegate.
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getTableDelegate() const { return tableDelegate_; }
    void setVerticalFillOrder(FillOrder order);
    FillOrder getVerticalFillOrder() const { return fillOrder_; }

    // Asks for every cell in sight again. The scroll position stays, unless the list became
    // so short that it lies past the first row; then (as on the first load) the list returns
    // to its first row.
    void reloadData() { reload(false); }
    // The same, always returning to the first row (offset (0, 0) for a horizontal table).
    void reloadDataWithReset() { reload(true); }

    // A freed cell for reuse, or null.
    RefPtr<TableViewCell> dequeueCell();
    // The cell shown at the index, or null.
    TableViewCell* cellAtIndex(unsigned idx) const;
    // Asks the data source for the cell at the index again.
    void updateCellAtIndex(unsigned idx);
    // The data source has gained (lost) the row at idx: later rows move by one.
    void insertCellAtIndex(unsigned idx);
    void removeCellAtIndex(unsigned idx);

    // The index of the cell under a point of the container, or kInvalidIndex.
    unsigned indexAtContainerPoint(Vec2 point) const;
    // The cells in sight (their indices), empty when there are none.
    std::vector<unsigned> visibleIndices() const;

    void ccTouchEnded(Touch* touch) override;

protected:
    void didScroll() override;

private:
    struct Range {
        unsigned first = 0, last = 0;  // inclusive
        bool empty = true;
    };

    void reload(bool reset);
    unsigned count() const;
    bool isVerticalTable() const { return getDirection() != Horizontal; }
    // Cell pitch and view length along the scrolling axis, in the container's units.
    float pitch() const;
    float viewLength() const;
    Range visibleRange() const;
    Vec2 positionOfIndex(unsigned idx) const;
    void updateContentSize();
    void resetOffset();
    void placeCell(TableViewCell* cell, unsigned idx);
    void addCell(RefPtr<TableViewCell> cell, unsigned idx);
    void moveCellOutOfSight(TableViewCell* cell);
    void shiftIndicesFrom(unsigned idx, int by);

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    FillOrder fillOrder_ = BottomUp;
    std::vector<RefPtr<TableViewCell>> cellsUsed_;  // sorted by index
    std::vector<RefPtr<TableViewCell>> cellsFreed_;
    std::optional<Direction> oldDirection_;  // in force at the last offset reset
};
