/*
 * Holds the message lists that wait for the player in one shared object. Service answers fill
 * messages and friendRequests, while event arrays fill eventMessages and actionEvents through deep
 * copies. Entries of the first three are GameMessage objects, whose kind tells which of their
 * fields are filled. The two remove methods each take out a single entry.
 */
#include "bridge/KakaoGameMessages.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/core/Values.h"
#include "engine/platform/Log.h"

KakaoGameMessages& KakaoGameMessages::getInstance() {
    static KakaoGameMessages instance;
    return instance;
}

void KakaoGameMessages::clear() {
    // New arrays rather than emptied ones: code still holding an old list keeps its entries,
    // whereas a reload of the messages empties the current list in place.
    messages = Array::create();
    eventMessages = Array::create();
    friendRequests = Array::create();
}

void KakaoGameMessages::setGameMessagesFromJSON(const rapidjson::Value& result) {
    using J = JsonMembers;
    messages->removeAllObjects();
    const rapidjson::Value* list = J::array(result, "messages");
    if (!list) return;
    for (const auto& entry : list->GetArray()) {
        auto message = makeRef<GameMessage>();
        message->messageId = J::text(entry, "message_id");
        message->senderId = J::idText(entry, "sender_id");
        message->senderNickname = J::text(entry, "sender_nickname");
        message->senderProfileImageUrl = J::text(entry, "sender_profile_image_url");
        message->data = J::text(entry, "data");
        message->message = J::text(entry, "message");
        message->sentAt = J::int64(entry, "sent_at");
        messages->addObject(message);
    }
    friendRequests->removeAllObjects();
    if (const rapidjson::Value* requests = J::array(result, "friend_requests")) {
        for (const auto& entry : requests->GetArray()) {
            auto request = makeRef<GameMessage>();
            request->kind = GameMessage::FriendRequest;
            request->senderId = J::idText(entry, "sender_id");
            request->senderNickname = J::text(entry, "sender_nickname");
            request->sentAt = J::int64(entry, "sent_at");
            // removeFriendRequest finds requests by sender id, so one without an id is left out.
            if (!request->senderId.empty()) friendRequests->addObject(request);
        }
    }
}

void KakaoGameMessages::setEventMessage(const Array* events) {
    eventMessages->removeAllObjects();
    // Counts the items as received, including those the loop skips; the cast makes the argument
    // match %d.
    Log::debug("eventMessges count = %d", events ? static_cast<int>(events->count()) : 0);
    if (!events) return;
    for (const auto& item : *events) {
        const Dictionary* event = refCast<Dictionary>(item.get());
        // An item that is null or no Dictionary is skipped, so eventMessages can end up shorter
        // than events.
        if (!event) continue;
        auto message = makeRef<GameMessage>();
        message->kind = GameMessage::Event;
        // The copy keeps later changes to the caller's dictionary out of the message.
        message->eventDic = Values::deepCopyAs<Dictionary>(event);
        eventMessages->addObject(message);
    }
}

void KakaoGameMessages::setActionEvent(const Array* events) {
    // A null argument leaves an empty array, so it also serves to drop the earlier action events.
    actionEvents = events ? Values::deepCopyAs<Array>(events) : Array::create();
}

void KakaoGameMessages::removeFriendRequest(const std::string& senderId) {
    for (std::size_t i = 0; i < friendRequests->count(); ++i) {
        auto* request = refCast<GameMessage>(friendRequests->objectAtIndex(i));
        if (request && request->senderId == senderId) {
            friendRequests->removeObjectAtIndex(i);
            return;
        }
    }
}

void KakaoGameMessages::removeGameMessage(const std::string& messageId) {
    for (std::size_t i = 0; i < messages->count(); ++i) {
        auto* message = refCast<GameMessage>(messages->objectAtIndex(i));
        if (message && message->messageId == messageId) {
            // Removal shifts the later entries down; returning at once means the loop never goes
            // on with a stale index.
            messages->removeObjectAtIndex(i);
            return;
        }
    }
}
