#include "ServiceWorkload.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "profile/ProfileDefaults.h"
#include "profile/PublicDataString.h"

ServiceWorkload::ServiceWorkload(Exchange exchange, std::string deviceId) : exchange_(std::move(exchange)) {
    request_.deviceId = std::move(deviceId);
    request_.nickname = "bench";
    request_.baseUrl = "http://127.0.0.1/";
}

const std::vector<std::string>& ServiceWorkload::requests() {
    // A game's result carries a new player's whole profile, so the reads that follow answer
    // with one.
    static const std::vector<std::string> mix = {
        R"({"action":"UpdateResult","leaderboardKey":"DEFAULT","score":51230,"exp":40,"public_data":")" +
            PublicDataString::format(ProfileDefaults::publicDic(3).get()) + R"(","private_data":)" +
            JsonDictionaryConverter::toCompactJson(ProfileDefaults::privateDic().get()) + "}",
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
        if (!JsonReader::parse(document, answer.text) || JsonMembers::text(document, "action") != "Token") continue;
        if (const rapidjson::Value* tokens = JsonMembers::object(document, "result"))
            request_.tokens = {JsonMembers::text(*tokens, "access_token"), JsonMembers::text(*tokens, "refresh_token")};
    }
    return succeeded;
}
