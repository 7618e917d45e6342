#pragma once

#include "app/DataSource.h"
#include "engine/core/Dictionary.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class TableView;

// The terms screen: the game service terms and the personal-information agreement from
// "agree.plist" (the application's own file), each in a scrolling list of lines, and a close
// button that goes back to the login screen.
class AgreeReadLayer : public Layer {
public:
    enum Tag { kBackgroundTag = 1, kServiceTitleTag, kInformationTitleTag, kCloseTag, kServiceTableTag, kInformationTableTag };
    static constexpr const char* kTermsFile = "agree.plist";

    static RefPtr<Scene> scene();
    static RefPtr<AgreeReadLayer> create() { return makeRef<AgreeReadLayer>(); }

    void onEnter() override;
    void onExit() override;
    void closeAction(Ref* sender);

    DataSource* serviceLines() const { return service_.get(); }
    DataSource* informationLines() const { return information_.get(); }

private:
    void makeScreen();
    void addTable(Node* base, DataSource* source, float y, int tag);

    RefPtr<Dictionary> terms_;
    RefPtr<DataSource> service_;
    RefPtr<DataSource> information_;
};
