/*
 * Turns requests and replies into JSON text and back, one encode and decode pair for each
 * direction, so a member name changed in one must change in its partner. Decoding copies the
 * strings out of a document local to the call. A body that does not parse, or lacks a text it must
 * have, gives nullopt rather than a half-filled result.
 */
#include "service/ServiceWire.h"

#include <rapidjson/document.h>

#include "bridge/JsonMembers.h"
#include "service/JsonOut.h"

namespace {

using J = JsonMembers;

bool parseObject(rapidjson::Document& document, const std::string& body) {
    // A valid document that is an array or a bare value is refused as well, since what follows
    // looks members up by name.
    document.Parse(body.c_str(), body.size());
    return !document.HasParseError() && document.IsObject();
}

} // namespace

std::string ServiceWire::encodeRequest(const ServiceRequest& request) {
    JsonOut out;
    out.beginObject().member("request", request.text);
    out.member("access_token", request.tokens.access).member("refresh_token", request.tokens.refresh);
    out.member("device_id", request.deviceId).member("nickname", request.nickname).endObject();
    return out.str();
}

std::optional<ServiceRequest> ServiceWire::decodeRequest(const std::string& body) {
    rapidjson::Document document;
    if (!parseObject(document, body)) return std::nullopt;
    const rapidjson::Value* text = J::find(document, "request");
    if (!text || !text->IsString()) return std::nullopt;
    ServiceRequest request;
    request.text = text->GetString();
    request.tokens = {J::text(document, "access_token"), J::text(document, "refresh_token")};
    request.deviceId = J::text(document, "device_id");
    request.nickname = J::text(document, "nickname");
    return request;
}

std::string ServiceWire::encodeReply(const ServiceReply& reply) {
    JsonOut out;
    out.beginObject().beginArray("answers");
    for (const ServiceAnswer& answer : reply)
        out.beginObject().member("success", answer.success).member("text", answer.text).endObject();
    out.endArray().endObject();
    return out.str();
}

std::optional<ServiceReply> ServiceWire::decodeReply(const std::string& body) {
    rapidjson::Document document;
    if (!parseObject(document, body)) return std::nullopt;
    const rapidjson::Value* answers = J::array(document, "answers");
    if (!answers) return std::nullopt;
    ServiceReply reply;
    for (const auto& answer : answers->GetArray()) {
        const rapidjson::Value* text = J::find(answer, "text");
        // One malformed answer drops the whole reply, so a caller never gets a list with an answer
        // silently left out.
        if (!text || !text->IsString()) return std::nullopt;
        reply.push_back({J::boolean(answer, "success"), text->GetString()});
    }
    return reply;
}
