/*
 * Implements the scene tree: membership, transforms, life cycle and drawing. World transforms and
 * displayed colours are computed on demand by walking the parent links, with nothing cached.
 * Children stay sorted by z-order, which visit() relies on to draw some before and some after the
 * node itself. running_ follows onEnter and onExit down the tree and decides whether new actions
 * and schedules start paused. Those are registered with the Director's managers under the node's
 * pointer, so the destructor withdraws them.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/action/Action.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/SpriteSheetHold.h"

namespace {
// A scheduled member function is keyed by its bytes: equal pointers have equal representations.
std::string selectorKey(SEL_SCHEDULE selector) {
    // The size of a member pointer depends on the compiler, so it is taken from the type. Each
    // byte becomes two hex digits, 0x3f giving "3f".
    unsigned char bytes[sizeof(SEL_SCHEDULE)];
    std::memcpy(bytes, &selector, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    std::string key = "selector:";
    for (unsigned char b : bytes) {
        key += hex[b >> 4];
        key += hex[b & 15];
    }
    return key;
}

Scheduler& scheduler() { return Director::getInstance().getScheduler(); }
ActionManager& actions() { return Director::getInstance().getActionManager(); }
}

RefPtr<Node> Node::create() { return makeRef<Node>(); }

Node::Node() = default;

Node::~Node() {
    // Its holds go as if it left the stage: what shows its frames elsewhere keeps them.
    if (sheets_ && SpriteFrameCache::exists()) sheets_->suspend();
    else if (sheets_) sheets_->forget();
    // A child outlives this node when someone else holds a reference, so its raw parent link must
    // not dangle.
    for (auto& child : children_) child->parent_ = nullptr;
    // The managers are reached through the Director, so they are asked only while it exists.
    if (Director::exists()) {
        actions().removeAllActionsFromTarget(this);
        scheduler().unscheduleAllForTarget(this);
    }
}

// ---- hierarchy

void Node::addChild(RefPtr<Node> child) {
    // Read before the move empties the pointer. A null child passes on to the three-argument
    // overload, which logs it.
    int zOrder = child ? child->zOrder_ : 0;
    addChild(std::move(child), zOrder);
}

void Node::addChild(RefPtr<Node> child, int zOrder) {
    int tag = child ? child->tag_ : kInvalidTag;
    addChild(std::move(child), zOrder, tag);
}

void Node::addChild(RefPtr<Node> child, int zOrder, int tag) {
    if (!child) {
        Log::warning("Node::addChild: no child given");
        return;
    }
    if (child->parent_) {
        Log::warning("Node::addChild: the child already has a parent");
        return;
    }
    // Only a parentless child gets this far, so this catches the node itself or the root of its
    // own tree. Such a cycle would make the walks up the parent links endless.
    for (const Node* n = this; n; n = n->parent_)
        if (n == child.get()) {
            Log::warning("Node::addChild: a node cannot hold itself or its own ancestor");
            return;
        }
    child->zOrder_ = zOrder;
    child->tag_ = tag;
    child->parent_ = this;
    Node* added = child.get();
    insertChild(std::move(child));
    // Comes after the insertion, so the child's onEnter can already reach its parent and siblings.
    if (running_) added->onEnter();
}

void Node::insertChild(RefPtr<Node> child) {
    int z = child->zOrder_;
    // upper_bound lands after siblings of equal z: a new 0 among -1, 0, 0, 2 goes just before the
    // 2. It needs a sorted list, so the zOrder_ of an attached child must not be changed in place.
    auto at = std::upper_bound(children_.begin(), children_.end(), z,
                               [](int zz, const RefPtr<Node>& c) { return zz < c->zOrder_; });
    children_.insert(at, std::move(child));
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& child : children_)
        if (child->tag_ == tag) return child.get();
    return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::detachChild(std::size_t index, bool cleanup) {
    // This reference keeps the child alive through onExit, cleanup and the erase, even when
    // children_ held the last other one.
    RefPtr<Node> child = children_[index];
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // onExit may have changed the children: find the child again.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    // Cleared after onExit and cleanup, so both can still reach the parent.
    child->parent_ = nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) {
            detachChild(i, cleanup);
            return;
        }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
    else
        Log::debug("Node::removeChildByTag: no child with tag %d", tag);
}

// Tests the list afresh each round, so children added or removed by an onExit or cleanup are taken
// into account.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::reorderChild(Node* child, int zOrder) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const RefPtr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // Keeps the node alive between erase and insertion. It is taken out before its z changes, so
    // the list stays sorted; giving it the same z again moves it behind its equals.
    RefPtr<Node> keep = *it;
    children_.erase(it);
    keep->zOrder_ = zOrder;
    insertChild(std::move(keep));
}

void Node::setZOrder(int zOrder) {
    if (parent_)
        parent_->reorderChild(this, zOrder);
    else
        zOrder_ = zOrder;
}

// ---- colour and opacity

std::uint8_t Node::getDisplayedOpacity() const {
    if (!parent_ || !parent_->cascadeOpacity_) return opacity_;
    // The recursion stops at the first parent that does not cascade. Opacity 128 under a displayed
    // 128 gives 64.25, rounded to 64.
    return static_cast<std::uint8_t>(std::lround(opacity_ * parent_->getDisplayedOpacity() / 255.0));
}

Color3B Node::getDisplayedColor() const {
    if (!parent_ || !parent_->cascadeColor_) return color_;
    Color3B p = parent_->getDisplayedColor();
    auto mix = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(std::lround(a * b / 255.0)); };
    return {mix(color_.r, p.r), mix(color_.g, p.g), mix(color_.b, p.b)};
}

// ---- transforms

AffineTransform Node::nodeToParentTransform() const {
    Vec2 anchor = getAnchorPointInPoints();
    // When the anchor is ignored, position_ names the lower-left corner: position (10, 10) with
    // the anchor at (50, 50) points puts the anchor at (60, 60).
    Vec2 place = ignoreAnchor_ ? position_ + anchor : position_;
    constexpr float kRadians = 3.14159265358979f / 180;
    // Clockwise degrees: a negative angle in the y-up frame.
    float angle = -rotation_ * kRadians;
    float c = std::cos(angle), s = std::sin(angle);
    AffineTransform rotate{c, s, -s, c, 0, 0};
    AffineTransform skew{1, std::tan(skewY_ * kRadians), std::tan(skewX_ * kRadians), 1, 0, 0};
    AffineTransform scale{scaleX_, 0, 0, scaleY_, 0, 0};
    // concat applies its argument first, so a point is scaled, then skewed, then rotated. With
    // scale 2 alone, anchor x 50 and place x 100, tx below becomes 100 - 2 * 50 = 0.
    AffineTransform m = rotate.concat(skew).concat(scale);
    // The anchor point lands on the place.
    m.tx = place.x - (m.a * anchor.x + m.c * anchor.y);
    m.ty = place.y - (m.b * anchor.x + m.d * anchor.y);
    return m;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Each ancestor is applied outside those below it, up to the root, so the cost grows with the
    // depth.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform().concat(t);
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const { return worldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(Vec2 worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(Vec2 nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2{};
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

// ---- life cycle

bool Node::holdSpriteSheet(const std::string& plist) {
    if (!sheets_) sheets_ = std::make_unique<SpriteSheetHold>();
    // A sheet already listed is not added again, so repeated calls leave a single hold.
    for (const auto& held : sheets_->sheets())
        if (held == plist) return true;
    return sheets_->add(plist);
}

void Node::onEnter() {
    running_ = true;
    if (sheets_) sheets_->resume();
    // A copy is walked because a child's onEnter may change children_. The checks skip a child
    // that has left or already runs; one added meanwhile is entered by addChild, as running_ is
    // already true.
    std::vector<RefPtr<Node>> children = children_;
    for (auto& child : children)
        if (child->parent_ == this && !child->running_) child->onEnter();
    resumeSchedulerAndActions();
}

// Runs in the reverse order of onEnter: timers and actions pause first, and the sheets are let go
// only after the children have exited.
void Node::onExit() {
    pauseSchedulerAndActions();
    running_ = false;
    std::vector<RefPtr<Node>> children = children_;
    for (auto& child : children)
        if (child->parent_ == this && child->running_) child->onExit();
    if (sheets_) sheets_->suspend();
}

// Covers the whole subtree, running or not. A running node removed without it keeps its actions
// and schedules paused, and onEnter resumes them.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    std::vector<RefPtr<Node>> children = children_;
    for (auto& child : children) child->cleanup();
}

// ---- actions

Action* Node::runAction(RefPtr<Action> action) {
    if (!action) {
        Log::warning("Node::runAction: no action given");
        return nullptr;
    }
    Action* raw = action.get();
    // Added paused while the node is off the stage; onEnter then starts it. The returned pointer
    // carries no ownership.
    actions().addAction(std::move(action), this, !running_);
    return raw;
}

void Node::stopAllActions() { actions().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { actions().removeAction(action); }

void Node::stopActionByTag(int tag) { actions().removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return actions().getActionByTag(tag, this); }

std::size_t Node::numberOfRunningActions() const { return actions().numberOfRunningActionsInTarget(this); }

// ---- scheduling

void Node::scheduleUpdateWithPriority(int priority) {
    // The lambda holds the node without owning it, so the entry must be gone before the node is;
    // the destructor sees to that.
    scheduler().scheduleUpdate(this, priority, !running_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { scheduler().unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    if (!selector) return;
    // unschedule and isScheduled rebuild the same key from the selector to find this entry.
    schedule([this, selector](float dt) { (this->*selector)(dt); }, selectorKey(selector), interval, repeat, delay);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0, 0, delay); }

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector) unschedule(selectorKey(selector));
}

bool Node::isScheduled(SEL_SCHEDULE selector) const { return selector && isScheduled(selectorKey(selector)); }

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval, unsigned repeat,
                    float delay) {
    scheduler().schedule(this, key, std::move(callback), interval, repeat, delay, !running_);
}

void Node::scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay) {
    schedule(std::move(callback), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) { scheduler().unschedule(this, key); }

bool Node::isScheduled(const std::string& key) const { return scheduler().isScheduled(this, key); }

void Node::unscheduleAllSelectors() { scheduler().unscheduleAllForTarget(this); }

void Node::pauseSchedulerAndActions() {
    scheduler().pauseTarget(this);
    actions().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    scheduler().resumeTarget(this);
    actions().resumeTarget(this);
}

// ---- drawing

void Node::visit(DrawList& list, const AffineTransform& parentTransform) {
    // Returning here hides the children too, whatever their own flags.
    if (!visible_) return;
    AffineTransform transform = parentTransform.concat(nodeToParentTransform());
    std::size_t i = 0;
    // With z-orders -2, -1, 0, 3 the first two are drawn, then the node, then the rest from where
    // i stopped. The list is walked without a copy, so draw and visit overrides must not add or
    // remove this node's children.
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(list, transform);
    draw(list, transform);
    for (; i < children_.size(); ++i) children_[i]->visit(list, transform);
}

void Node::draw(DrawList&, const AffineTransform&) {}
