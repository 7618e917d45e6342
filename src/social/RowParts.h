#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

class MenuItemSprite;
class Node;
class TableView;
class TableViewDataSource;
class TableViewDelegate;

// The pieces the social panels (message box, invitations, notices, last week's ranking) and
// their rows are built from.
class RowParts {
public:
    static constexpr float kTextSize = 25;
    static const Color3B kTextColor;
    // The picture outline's place: the row's centre (the outline art is the row's size and frames
    // the row's picture).
    static constexpr Point kOutlineCentre{2 * 136.5f, 2 * 31};

    // A sprite of the frame at the position, anchored at its lower left unless said otherwise.
    static RefPtr<Sprite> sprite(const std::string& frame, Point position, Point anchor = {0, 0});
    // An empty system-font label of the rows' size and colour, anchored at its lower left.
    static RefPtr<Label> label(Point position);
    // The one item of a single-item menu that is the cell's child `tag`, null when absent.
    static MenuItemSprite* buttonItem(Node* cell, int tag);
    // Shows "<stem>_01.png" normal and "<stem>_02.png" pressed.
    static void showFrames(MenuItemSprite* item, const std::string& stem);
    // A picture frame on a row's picture sprite ("picture00.png" when there is none).
    static void showPicture(Sprite* picture, RefPtr<SpriteFrame> frame);

    // A node at the design origin at the common scale, added to the layer, with the grey veil
    // that keeps touches from what lies below (tagged veilTag).
    static Node* addStage(Node* layer, int veilTag);
    // "<stem>.png" with "<stem>_left_string.png" and "<stem>_right_string.png" laid over it, on
    // the stage above the screen; dropIn brings it to boardHome with its sound.
    static Sprite* addBoard(Node* stage, const std::string& stem, int tag);
    static void dropIn(Node* owner, Node* board);
    // (160, 330): the boards' art keeps what is drawn on the screen there.
    static Point boardHome();
    // A row of the lists, 273 x 62 design points, as the lists measure it.
    static Size cellSize();
    // A vertical list filled from the top, of a size and at a place in design points.
    static RefPtr<TableView> makeTable(TableViewDataSource* source, TableViewDelegate* delegate, Size size,
                                       Point position);
};
