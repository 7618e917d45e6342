#pragma once

#include "app/LoadLayer.h"
#include "social/EventNoticeLayer.h"
#include "social/LastWeekRankingLayer.h"

// Closes what the loading screen shows before home as a player would: each event notice with its
// close button, last week's ranking with its confirm button.
inline void closeLoadingBoards(LoadLayer* loading) {
    if (!loading) return;
    if (auto* notices = dynamic_cast<EventNoticeLayer*>(loading->getChildByTag(LoadLayer::kNoticeTag)))
        notices->xButtonAction(nullptr);
    if (auto* lastWeek = dynamic_cast<LastWeekRankingLayer*>(loading->getChildByTag(LoadLayer::kLastWeekTag)))
        lastWeek->confirmMenuAction(nullptr);
}
