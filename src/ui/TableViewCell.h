#pragma once

#include <limits>

#include "engine/scene/Node.h"

// One row (or column) of a table view; the table gives it its index while it is shown.
class TableViewCell : public Node {
public:
    static constexpr unsigned kInvalidIndex = std::numeric_limits<unsigned>::max();

    static RefPtr<TableViewCell> create() { return makeRef<TableViewCell>(); }

    unsigned getIdx() const { return idx_; }
    void setIdx(unsigned idx) { idx_ = idx; }
    // Forgets the index (the cell waits for reuse).
    void reset() { idx_ = kInvalidIndex; }

private:
    unsigned idx_ = kInvalidIndex;
};
