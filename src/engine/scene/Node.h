#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

class Action;
class DrawList;
class Node;
class SpriteSheetHold;
class Touch;

// Method scheduled on a node: called with the seconds since its previous call.
using SEL_SCHEDULE = void (Node::*)(float);

template <class T>
constexpr SEL_SCHEDULE schedule_selector(void (T::*method)(float)) {
    return static_cast<SEL_SCHEDULE>(method);
}

// A scene-graph node. Position is the anchor point's place in the parent (the lower-left corner
// for nodes that ignore their anchor for positioning), the anchor a fraction of the content
// size, rotation degrees clockwise. Children draw in z-order, equal z in order of arrival;
// negative z draws before the node itself. Parents own their children; the parent link is
// non-owning. A node joining a running scene gets onEnter, leaving it onExit; a node removed
// with cleanup (the default) loses its actions and scheduled methods.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    static constexpr unsigned kRepeatForever = 0xfffffffe;

    static RefPtr<Node> create();
    Node();
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- hierarchy
    virtual void addChild(RefPtr<Node> child);
    virtual void addChild(RefPtr<Node> child, int zOrder);
    virtual void addChild(RefPtr<Node> child, int zOrder, int tag);
    Node* getChildByTag(int tag) const;
    const std::vector<RefPtr<Node>>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int zOrder);

    int getZOrder() const { return zOrder_; }
    // Moves the node among its siblings (as reorderChild) when it has a parent.
    void setZOrder(int zOrder);
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }
    Ref* getUserObject() const { return userObject_.get(); }
    void setUserObject(RefPtr<Ref> object) { userObject_ = std::move(object); }

    // ---- geometry
    virtual void setPosition(Vec2 position) { position_ = position; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    virtual void setAnchorPoint(Vec2 anchor) { anchor_ = anchor; }
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; }
    virtual void setContentSize(Size size) { contentSize_ = size; }
    Size getContentSize() const { return contentSize_; }
    void setScale(float scale) { setScaleX(scale); setScaleY(scale); }
    virtual void setScaleX(float scale) { scaleX_ = scale; }
    virtual void setScaleY(float scale) { scaleY_ = scale; }
    // The x scale (the common scale when x and y are equal).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }
    virtual void setSkewX(float degrees) { skewX_ = degrees; }
    virtual void setSkewY(float degrees) { skewY_ = degrees; }
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    // Layers and scenes ignore the anchor for positioning: their position is their lower-left
    // corner, while scale and rotation still turn about the anchor.
    void ignoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // ---- colour and opacity; the displayed values include the parents' where they cascade
    virtual void setOpacity(std::uint8_t opacity) { opacity_ = opacity; }
    std::uint8_t getOpacity() const { return opacity_; }
    std::uint8_t getDisplayedOpacity() const;
    virtual void setColor(Color3B color) { color_ = color; }
    Color3B getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    // A node whose opacity (colour) cascades multiplies its children's by it.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // ---- transforms and spaces
    // Node space to parent space: translate to the position, rotate, skew and scale about the anchor.
    AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverse(); }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // Relative to the anchor point.
    Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;
    Vec2 convertToWorldSpaceAR(Vec2 nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The content rectangle in the parent's space (the enclosing box when rotated).
    Rect boundingBox() const;

    // ---- life cycle
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish() {}
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops the node's actions and scheduled methods, and its children's.
    virtual void cleanup();
    // Holds a sprite sheet while this node is on the stage: loaded now (the node builds from its
    // frames at once), suspended when the node leaves the running scene (the texture may then be
    // evicted; its frames stay) and held again when it enters. False, logged, when it cannot load.
    bool holdSpriteSheet(const std::string& plist);

    // ---- actions (run while the node is in a running scene)
    Action* runAction(RefPtr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t numberOfRunningActions() const;

    // ---- scheduling (runs while the node is in a running scene)
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    // Lower priorities are updated first.
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Called every frame after scheduleUpdate.
    virtual void update(float dt);
    // Calls the method every `interval` seconds (0: every frame), `repeat` + 1 times, the first
    // time after `delay`; scheduling it again changes its interval.
    void schedule(SEL_SCHEDULE selector, float interval = 0, unsigned repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    // The same for a function under a key.
    void schedule(std::function<void(float)> callback, const std::string& key, float interval = 0,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay);
    void unschedule(const std::string& key);
    bool isScheduled(SEL_SCHEDULE selector) const;
    bool isScheduled(const std::string& key) const;
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // ---- drawing
    // Draws the node and its children (when visible) into the list; parentTransform maps the
    // parent's space to window points.
    virtual void visit(DrawList& list, const AffineTransform& parentTransform);
    // Draws the node's own content; transform maps its node space to window points.
    virtual void draw(DrawList& list, const AffineTransform& transform);

private:
    // Places the child among its siblings by z-order, after those of equal z.
    void insertChild(RefPtr<Node> child);
    void detachChild(std::size_t index, bool cleanup);

    std::vector<RefPtr<Node>> children_;  // kept in drawing order
    Node* parent_ = nullptr;
    int zOrder_ = 0;
    int tag_ = kInvalidTag;
    void* userData_ = nullptr;
    RefPtr<Ref> userObject_;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    float skewX_ = 0, skewY_ = 0;
    bool visible_ = true;
    bool ignoreAnchor_ = false;

    std::uint8_t opacity_ = 255;
    Color3B color_ = Color3B::white();
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    bool running_ = false;
    std::unique_ptr<SpriteSheetHold> sheets_;  // made by the first holdSpriteSheet
};
