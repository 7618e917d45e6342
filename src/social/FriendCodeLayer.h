#pragma once

#include <functional>
#include <string>

#include "engine/core/CallbackGuard.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Layer.h"

class Label;

// The friend code panel over the home screen on a public server: the player's own code to give
// out (touched, it is copied), and an edit box (the one the home screen's status message uses) to
// enter a friend's. Return sends the request; the line below says what came of it. The friend
// accepts or refuses it in their message box; when both asked each other they are friends at once.
class FriendCodeLayer : public Layer, public EditBoxDelegate {
public:
    enum Tag { kVeilTag = 1, kEditTag = 2, kOutcomeTag = 3, kCloseTag = 4, kCodeTag = 5 };
    // Characters a code is typed in at most (eight and a dash, with room for a space).
    static constexpr int kMaxTyped = 10;

    // closed: told when the panel goes, with whether a friendship was made.
    static RefPtr<FriendCodeLayer> create(std::function<void(bool madeFriends)> closed);

    EditBox* editBox() const;
    // The line under the edit box.
    const std::string& outcome() const;
    // Sends a request to the typed code's owner (nothing while one is on its way).
    void sendCode(const std::string& typed);
    // What the line says after the service's answer: status 0 is success.
    static std::string outcomeText(int status, bool friends);
    void closeAction(Ref* sender);

    // ---- EditBoxDelegate
    void editBoxEditingDidBegin(EditBox* editBox) override;
    void editBoxEditingDidEnd(EditBox* editBox) override;
    void editBoxTextChanged(EditBox* editBox, const std::string& text) override;
    void editBoxReturn(EditBox* editBox) override;

private:
    void makeScreen();
    void showOutcome(const std::string& text);

    std::function<void(bool)> closed_;
    Node* stage_ = nullptr;
    std::string outcome_;
    bool inFlight_ = false;
    bool madeFriends_ = false;
    CallbackGuard guard_{this};
};
