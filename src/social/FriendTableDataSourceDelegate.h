#pragma once

class FriendTableDataSource;
class Sprite;

// The screen holding a ranking table: told of the row buttons (the data source acts on none).
class FriendTableDataSourceDelegate {
public:
    virtual ~FriendTableDataSourceDelegate() = default;
    // The heart button of a row (on the own row: edit the status message).
    virtual void heartButtonAction(FriendTableDataSource* dataSource, int index) = 0;
    // The picture of a row, with the friend's info board ready to show; the delegate adds it
    // and later removes it.
    virtual void cellButtonAction(FriendTableDataSource* dataSource, int index, Sprite* infoBoard) = 0;
    virtual void reloadTable() = 0;
};
