#include "ServiceWorkload.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "profile/ProfileDefaults.h"
#include "profile/PublicDataString.h"
#include "service/ProfileTransition.h"

ServiceWorkload::ServiceWorkload(Exchange exchange, std::string deviceId) : exchange_(std::move(exchange)) {
    request_.deviceId = std::move(deviceId);
    request_.nickname = "bench";
    request_.baseUrl = "http://127.0.0.1/";
}

namespace {

// A game starts with a heart; its result is posted against the game started.
const std::string kStartGame = R"({"action":"UseHeart","useHeart":1,"tag":0})";
constexpr long long kScore = 51230;
// The money shop's one heart, in honey.
constexpr long long kHeartPrice = 500;

const std::string& publicData() {
    static const std::string text = PublicDataString::format(ProfileDefaults::publicDic(3).get());
    return text;
}

// A new player's profile holding this much more honey than a new player.
std::string profileWithHoney(long long more) {
    RefPtr<Dictionary> profile = ProfileDefaults::privateDic();
    profile->setText("gold", std::to_string(profile->longForKey("gold") + more));
    return JsonDictionaryConverter::toCompactJson(profile.get());
}

} // namespace

const std::vector<std::string>& ServiceWorkload::requests() {
    // A game's result carries a new player's whole profile with the game's honey, so the reads
    // that follow answer with one.
    static const std::vector<std::string> mix = {
        kStartGame,
        R"({"action":"UpdateResult","leaderboardKey":"DEFAULT","score":)" + std::to_string(kScore) +
            R"(,"exp":40,"public_data":")" + publicData() + R"(","private_data":)" +
            profileWithHoney(ProfileTransition::maxGameHoney(kScore, 1)) + "}",
        R"({"action":"LoadGameUserInfo","tag":-1})",
        R"({"action":"LoadHeartInfo","tag":0})",
        R"({"action":"LoadGameFriends"})",
        R"({"action":"LoadGameMessages"})",
        R"({"action":"LoadLeaderboard","leaderboardKey":"DEFAULT"})",
    };
    return mix;
}

bool ServiceWorkload::login() { return send(R"({"action":"Login"})"); }

bool ServiceWorkload::sendNext() {
    const std::string& text = requests()[next_];
    // Out of hearts, the player buys one in the money shop with the last game's honey before the
    // game starts (the service takes no hearts without a cause).
    if (text == kStartGame && hearts_ == 0) {
        return send(R"({"action":"UpdateUser","additionalHeart":1,"currentHeart":0,"public_data":")" + publicData() +
                    R"(","private_data":)" + profileWithHoney(ProfileTransition::maxGameHoney(kScore, 1) - kHeartPrice) +
                    "}");
    }
    next_ = (next_ + 1) % requests().size();
    return send(text);
}

bool ServiceWorkload::send(const std::string& text) {
    request_.text = text;
    std::optional<ServiceReply> reply = exchange_(request_);
    lastReply_ = reply ? std::move(*reply) : ServiceReply{};
    bool succeeded = !lastReply_.empty();
    for (const ServiceAnswer& answer : lastReply_) {
        succeeded = succeeded && answer.success;
        rapidjson::Document document;
        if (!JsonReader::parse(document, answer.text)) continue;
        if (JsonMembers::text(document, "action") != "Token") {
            const rapidjson::Value* result = JsonMembers::object(document, "result");
            if (answer.success && result && JsonMembers::find(*result, "heart"))
                hearts_ = JsonMembers::int32(*result, "heart");
            continue;
        }
        if (const rapidjson::Value* tokens = JsonMembers::object(document, "result"))
            request_.tokens = {JsonMembers::text(*tokens, "access_token"), JsonMembers::text(*tokens, "refresh_token")};
    }
    return succeeded;
}
