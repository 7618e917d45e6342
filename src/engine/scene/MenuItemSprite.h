#pragma once

#include "engine/scene/MenuItem.h"

// A menu item drawn by pictures: the normal one, the one shown while pressed (optional) and the
// one shown while disabled (optional). The item takes the normal picture's size; the pictures
// sit at its lower-left corner.
class MenuItemSprite : public MenuItem {
public:
    static RefPtr<MenuItemSprite> create(RefPtr<Node> normal, RefPtr<Node> selected, Callback callback = {});
    static RefPtr<MenuItemSprite> create(RefPtr<Node> normal, RefPtr<Node> selected, RefPtr<Node> disabled,
                                         Callback callback = {});

    void setNormalImage(RefPtr<Node> image);
    void setSelectedImage(RefPtr<Node> image);
    void setDisabledImage(RefPtr<Node> image);
    Node* getNormalImage() const { return normal_.get(); }
    Node* getSelectedImage() const { return selected_.get(); }
    Node* getDisabledImage() const { return disabled_.get(); }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

private:
    void replace(RefPtr<Node>& slot, RefPtr<Node> image);
    void updateImages();

    RefPtr<Node> normal_, selected_, disabled_;
};
