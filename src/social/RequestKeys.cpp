/*
 * Keeps one JSON object in the user defaults, with an entry per action that holds the request body
 * last sent and its key. keyFor stores the pair before a caller can send it; answered later
 * compares the key in the request's headers with the stored one and removes the entry once the
 * answer settles the change. Nothing is cached in memory: each call loads the object again.
 */
#include "social/RequestKeys.h"

#include "engine/core/Dictionary.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "social/SessionAuthorization.h"

namespace {

// Missing and unreadable text both give an empty dictionary, so callers never test for null.
RefPtr<Dictionary> load() {
    std::string text = UserDefault::getInstance().getStringForKey(RequestKeys::kKey);
    RefPtr<Dictionary> kept = text.empty() ? nullptr : JsonDictionaryConverter::dictionaryFromJson(text);
    if (!text.empty() && !kept) Log::warning("request keys: the kept keys are unreadable; new changes get new keys");
    return kept ? kept : Dictionary::create();
}

void save(const Dictionary& kept) {
    UserDefault& defaults = UserDefault::getInstance();
    // Removing the last entry removes the whole default, which load then reads as empty text.
    if (kept.empty()) defaults.removeKey(RequestKeys::kKey);
    else defaults.setStringForKey(RequestKeys::kKey, JsonDictionaryConverter::toCompactJson(&kept));
    defaults.flush();
}

} // namespace

std::string RequestKeys::keyFor(const std::string& action, const std::string& request) {
    RefPtr<Dictionary> kept = load();
    Dictionary* entry = kept->dictionaryForKey(action);
    std::string key = entry ? entry->textForKey("key") : "";
    // The bodies are compared as exact text, so one changed character makes a new request and
    // replaces the entry.
    if (entry && entry->textForKey("request") == request && !key.empty()) {
        Log::info("request keys: %s sent again with its first key", action.c_str());
        return key;
    }
    auto fresh = Dictionary::create();
    key = SessionAuthorization::newRequestKey();
    fresh->setText("request", request);
    fresh->setText("key", key);
    kept->setObject(fresh, action);
    save(*kept);
    return key;
}

std::string RequestKeys::unsettled(const std::string& action) {
    RefPtr<Dictionary> kept = load();
    Dictionary* entry = kept->dictionaryForKey(action);
    return entry ? entry->textForKey("request") : "";
}

void RequestKeys::answered(const std::string& action, const HttpResponse& response) {
    if (!settles(response)) {
        Log::info("request keys: %s is unsettled; its key is kept for sending it again", action.c_str());
        return;
    }
    RefPtr<Dictionary> kept = load();
    Dictionary* entry = kept->dictionaryForKey(action);
    if (!entry) return;
    // A late answer to an older request of this kind leaves the key of the newer one in place.
    std::string sentWith = response.request ? SessionAuthorization::requestKeyOf(*response.request) : "";
    // An answer with no request, or whose request carries no key, skips this test and drops the
    // entry.
    if (!sentWith.empty() && sentWith != entry->textForKey("key")) return;
    kept->removeObjectForKey(action);
    save(*kept);
}

bool RequestKeys::settles(const HttpResponse& response) {
    if (!response.completed) return false;
    // A 404 settles with any body; a 503, or a 200 whose JSON was cut short, does not.
    if (response.status >= 400 && response.status < 500) return true;
    return response.isSucceed() && JsonDictionaryConverter::dictionaryFromJson(response.text()) != nullptr;
}
