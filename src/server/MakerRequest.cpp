#include "server/MakerRequest.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include "service/ServiceStore.h"

std::optional<long long> MakerRequest::integer(const std::string& body, const char* key) {
    if (body.size() > kMaxBodyBytes) return std::nullopt;
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject()) return std::nullopt;
    auto member = document.FindMember(key);
    if (member == document.MemberEnd() || !member->value.IsInt64()) return std::nullopt;
    return member->value.GetInt64();
}

bool MakerRequest::isPlayer(ServiceStore& store, long long userId) {
    return store.queryInteger("SELECT COUNT(*) FROM accounts WHERE user_id = ? AND kind = 0", {userId}) > 0;
}

void MakerRequest::answer(httplib::Response& response, const std::string& json) {
    response.set_content(json, "application/json");
}

void MakerRequest::refuse(httplib::Response& response) { answer(response, "{\"success\":false}"); }
