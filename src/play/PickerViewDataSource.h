#pragma once

class PickerView;

// The shape of a reel: how many columns and rows.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView* picker) = 0;
    virtual int numberOfRowInpickerView(PickerView* picker, int component) = 0;
};
