/*
 * Supplies a PickerView with the sizes and nodes it needs while building its columns, and hears
 * when a column has stopped spinning.
 */
#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/scene/Node.h"

class PickerView;

// The looks of a reel and what it reports.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual float rowHightOfPickerView(PickerView* picker, int component) = 0;
    virtual float widthOfPickerView(PickerView* picker, int component) = 0;
    virtual std::string titleOfPickerView(PickerView*, int, int) { return ""; }
    // A repeating picker asks for the same row three times and passes null for reusable, so every
    // call needs a node of its own.
    virtual RefPtr<Node> nodeOfPickerView(PickerView* picker, int row, int component, Node* reusable) = 0;
    virtual void didSelect(PickerView*, int, int) {}
    virtual float spaceBetweenComponents(PickerView*) { return 0; }
    virtual Size sizeOfPickerView(PickerView* picker) = 0;
    // Null means no overlay; a node returned here is drawn above the columns.
    virtual RefPtr<Node> overlayImage(PickerView*) { return nullptr; }
    virtual void onDoneSpinning(PickerView* picker, int component) = 0;
};
