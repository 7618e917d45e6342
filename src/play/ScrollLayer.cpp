/*
 * Stacks rows of equal height in a container and slides it so that a chosen row sits at the
 * column's origin. The page size and the repeat flag must be set before setCurrentPage, whose
 * result makePages uses to place the container. A spin then moves that same container and tells
 * the delegate when it ends.
 */
#include "play/ScrollLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"

RefPtr<ScrollLayer> ScrollLayer::create() { return makeRef<ScrollLayer>(); }

// The inner max keeps the upper bound at 0 when there are no rows, since std::clamp needs its
// bounds in order.
void ScrollLayer::setCurrentPage(int row) {
    currentPage_ = repeat_ ? row + pageSize_ : std::clamp(row, 0, std::max(0, pageSize_ - 1));
}

// Minus the page's centre within the container: with rows 100 high, page 2 is centred at 250, so
// the container goes to -250.
float ScrollLayer::pageY(int page) const { return -rowHeight() * static_cast<float>(page) - rowHeight() / 2; }

void ScrollLayer::makePages() {
    if (container_) container_->removeFromParent();
    const Size size = getContentSize();
    container_ = Layer::create();
    container_->setContentSize(size);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setPosition({size.width / 2, static_cast<float>(i) * size.height + size.height / 2});
        container_->addChild(pages_[i]);
    }
    container_->setPosition({-size.width / 2, pageY(currentPage_)});
    addChild(container_);
}

float ScrollLayer::spinSeconds(float speed, int repeats, int stopRow) const {
    if (!container_ || speed <= 0) return 0;
    const float first = std::fabs(container_->getPosition().y - pageY(2 * pageSize_)) / rowHeight() / speed;
    return first + static_cast<float>(repeats * pageSize_) / speed + static_cast<float>(stopRow) / speed;
}

void ScrollLayer::spin(float speed, float rate, int repeats, int stopRow) {
    if (!container_ || speed <= 0 || pageSize_ <= 0) return;
    const float x = -getContentSize().width / 2;
    const int n = pageSize_;
    auto to = [x, this](int page) { return Point{x, pageY(page)}; };
    std::vector<RefPtr<FiniteTimeAction>> legs;
    legs.push_back(MoveTo::create(std::fabs(container_->getPosition().y - pageY(2 * n)) / rowHeight() / speed, to(2 * n)));
    for (int k = 0; k < repeats; ++k) {
        // Pages N and 2N show the same row: the jump back is not seen.
        legs.push_back(Place::create(to(n)));
        legs.push_back(MoveTo::create(static_cast<float>(n) / speed, to(2 * n)));
    }
    legs.push_back(Place::create(to(n)));
    legs.push_back(MoveTo::create(static_cast<float>(stopRow) / speed, to(n + stopRow)));
    legs.push_back(CallFunc::create([this] { onDoneSpinning(); }));
    // Stored at once, so getCurrentPage already gives the stop row's page while the reel still
    // turns.
    currentPage_ = n + stopRow;
    container_->stopAllActions();
    container_->runAction(EaseInOut::create(Sequence::create(std::move(legs)), rate));
}

void ScrollLayer::onDoneSpinning() {
    if (delegate_) delegate_->onDoneSpinning(this);
}
