/*
 * Holds the profile a replay carries against the account's row and answers with the first mismatch
 * as text, or an empty string when there is none. refusal() reads both halves of the profile, has
 * ProfileTransition compare the goods, wornRefusal() the king, outfit and weapon, and last
 * compares the experience. It only queries the store and changes nothing in it.
 */
#include "service/ReplayProfileCheck.h"

#include "engine/core/Dictionary.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/PropertyList.h"
#include "service/GameTickets.h"
#include "service/ProfileTransition.h"
#include "service/ServiceStore.h"

namespace {

// Empty text becomes null, which ownsNoMore() takes as an account that never uploaded and
// wornRefusal() as nothing to compare.
RefPtr<Dictionary> fromJson(const std::string& text) {
    return text.empty() ? nullptr : JsonDictionaryConverter::dictionaryFromJson(text);
}

// What the public data says is worn and carried: the king's index, the outfit ("AD") and the
// weapon ("PD"). Each value the stored data holds must be the replay's.
std::string wornRefusal(const Dictionary* stored, const Dictionary& claimed) {
    if (!stored) return "";
    if (stored->hasKey("KI") && stored->textForKey("KI") != claimed.textForKey("KI"))
        return "the replay's king is not the one the account plays";
    for (const char* part : {"AD", "PD"}) {
        const Dictionary* kept = stored->dictionaryForKey(part);
        if (!kept) continue;
        const Dictionary* worn = claimed.dictionaryForKey(part);
        // A replay that lacks the whole part is refused as soon as the stored part holds one key.
        for (const std::string& key : kept->allKeys())
            if (!worn || worn->textForKey(key) != kept->textForKey(key))
                return std::string("the replay wears ") + part + "." + key + " the account does not";
    }
    return "";
}

} // namespace

std::string ReplayProfileCheck::refusal(ServiceStore& store, long long user, std::uint32_t seed,
                                        const GameReplay& replay, const Dictionary& config) {
    if (!replay.profile) return "";
    const GameReplay::Profile& profile = *replay.profile;
    std::vector<StoreRow> account =
        store.query("SELECT private_data, public_data, exp FROM accounts WHERE user_id = ?", {user});
    if (account.empty()) return "no such account";
    RefPtr<Dictionary> claimedPrivate = PropertyList::dictionaryFromText(profile.privatePlist);
    // An empty public half counts as an empty dictionary, whereas text that cannot be parsed gives
    // null and is refused below.
    RefPtr<Dictionary> claimedPublic =
        profile.publicPlist.empty() ? Dictionary::create() : PropertyList::dictionaryFromText(profile.publicPlist);
    if (!claimedPrivate || !claimedPublic) return "the replay's profile is unreadable";

    RefPtr<Dictionary> storedPrivate = fromJson(account[0].text(0));
    ProfileTransition::Verdict goods = ProfileTransition::ownsNoMore(storedPrivate.get(), *claimedPrivate, config);
    if (!goods.accepted) return "the replay plays with " + goods.field + " the account does not own";
    RefPtr<Dictionary> storedPublic = fromJson(account[0].text(1));
    if (std::string worn = wornRefusal(storedPublic.get(), *claimedPublic); !worn.empty()) return worn;

    // The experience when the game began: the account's now, or, once its result raised it, the
    // one the result found.
    long long expNow = account[0].integer(2);
    // The newest posted ticket for this seed tells the earlier value; without one, expNow stands
    // in and both comparisons are the same. If a result raised the account from 500 to 620, a
    // replay recorded at 500 matches exp_before though the account now shows 620.
    long long expBefore = store.queryInteger(
        "SELECT exp_before FROM game_tickets WHERE user_id = ? AND seed = ? AND state = ? ORDER BY ticket_id DESC LIMIT 1",
        {user, static_cast<long long>(seed), static_cast<long long>(GameTickets::State::Posted)}, expNow);
    if (profile.experience != expNow && profile.experience != expBefore)
        return "the replay's experience is not the account's";
    return "";
}
