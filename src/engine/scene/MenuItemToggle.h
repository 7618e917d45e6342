#pragma once

#include <vector>

#include "engine/scene/MenuItem.h"

// A switch of several items: activating it shows the next one (wrapping round), then calls the
// call-back; getSelectedIndex tells which is shown.
class MenuItemToggle : public MenuItem {
public:
    static RefPtr<MenuItemToggle> create(Callback callback, std::vector<RefPtr<MenuItem>> items);
    template <class... I>
    static RefPtr<MenuItemToggle> create(Callback callback, I... items) {
        return create(std::move(callback), std::vector<RefPtr<MenuItem>>{RefPtr<MenuItem>(items)...});
    }

    void addSubItem(RefPtr<MenuItem> item);
    const std::vector<RefPtr<MenuItem>>& getSubItems() const { return items_; }
    void setSelectedIndex(std::size_t index);
    std::size_t getSelectedIndex() const { return index_; }
    MenuItem* selectedItem() const { return index_ < items_.size() ? items_[index_].get() : nullptr; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

private:
    std::vector<RefPtr<MenuItem>> items_;
    std::size_t index_ = 0;
};
