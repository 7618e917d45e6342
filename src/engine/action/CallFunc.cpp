/*
 * Each update call invokes the stored function once, whatever progress value it is given; an empty
 * function makes the action do nothing.
 */
#include "engine/action/CallFunc.h"

RefPtr<CallFunc> CallFunc::create(std::function<void()> function) {
    auto action = makeRef<CallFunc>();
    action->function_ = std::move(function);
    return action;
}

void CallFunc::update(float) {
    if (function_) function_();
}

RefPtr<CallFuncN> CallFuncN::create(std::function<void(Node*)> function) {
    auto action = makeRef<CallFuncN>();
    action->function_ = std::move(function);
    return action;
}

void CallFuncN::update(float) {
    if (function_) function_(target_);
}
