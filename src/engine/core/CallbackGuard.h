#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Ref.h"

// Hands out callbacks that do nothing once their guard is gone or revoked. An object that gives
// callbacks capturing itself to something that may answer later (service requests, downloads,
// loaders) keeps a guard as a member and wraps each of them:
//
//     CallbackGuard guard_{this};
//     bridge.loadGameInfo(guard_.wrap([this] { onLoadGameInfoComplete(); }), guard_.wrap(...));
//
// When the object is freed the guard goes with it, and an answer that arrives afterwards calls
// nothing. `revoke` drops the callbacks handed out so far while the object lives (a layer that
// stops listening when it leaves the screen). With an owner, the owner is kept alive for the
// length of each call, so a callback may remove its own layer.
class CallbackGuard {
public:
    CallbackGuard() : state_(std::make_shared<State>()) {}
    explicit CallbackGuard(const Ref* owner) : state_(std::make_shared<State>(State{owner})) {}
    CallbackGuard(const CallbackGuard&) = delete;
    CallbackGuard& operator=(const CallbackGuard&) = delete;

    // The callable with the same arguments, returning nothing, guarded.
    template <class F>
    auto wrap(F callable) const {
        return wrapFunction(std::function{std::move(callable)});
    }

    // Callbacks handed out before this call do nothing from now on; later ones work.
    void revoke() { state_ = std::make_shared<State>(State{state_->owner}); }

private:
    struct State {
        const Ref* owner = nullptr;
    };

    template <class R, class... Args>
    std::function<void(Args...)> wrapFunction(std::function<R(Args...)> callable) const {
        return [weak = std::weak_ptr<State>(state_), callable = std::move(callable)](Args... args) {
            std::shared_ptr<State> state = weak.lock();
            if (!state) {
                dropped();
                return;
            }
            // Not while the owner is still being made or already going (no one holds it).
            RefPtr<const Ref> keep;
            if (state->owner && state->owner->referenceCount() > 0) keep = state->owner;
            callable(std::forward<Args>(args)...);
        };
    }

    // Logs that a late callback found its owner gone.
    static void dropped();

    std::shared_ptr<State> state_;
};
