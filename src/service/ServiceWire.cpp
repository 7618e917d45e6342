/*
 * Turns requests and replies into JSON text and back, for both ends of the HTTP exchange. The
 * encoders write through JsonOut; the decoders parse with rapidjson and hand back either a
 * complete value or nullopt, so a caller has one failure case to handle. decodeRequest leaves
 * baseUrl and requestKey empty, as neither is part of the envelope.
 */
#include "service/ServiceWire.h"

#include <rapidjson/document.h>

#include "engine/core/JsonMembers.h"
#include "engine/core/JsonReader.h"
#include "service/JsonOut.h"

namespace {

using J = JsonMembers;

// The bridge text inside an envelope has to be one the service can read: anything else is
// refused with the envelope rather than answered with nothing.
bool isReadableRequestText(const rapidjson::Value& text) {
    // The parsed document is dropped: only whether it parses as an object matters. The length is
    // passed along so that a zero byte inside the text does not cut the check short.
    rapidjson::Document request;
    return JsonReader::parseObject(request, {text.GetString(), text.GetStringLength()});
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
    if (!JsonReader::parseObject(document, body)) return std::nullopt;
    const rapidjson::Value* text = J::find(document, "request");
    if (!text || !text->IsString() || !isReadableRequestText(*text)) return std::nullopt;
    ServiceRequest request;
    request.text.assign(text->GetString(), text->GetStringLength());
    // Only "request" decides whether the envelope is refused; the other members are taken as
    // J::text gives them.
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
    if (!JsonReader::parseObject(document, body)) return std::nullopt;
    const rapidjson::Value* answers = J::array(document, "answers");
    if (!answers) return std::nullopt;
    ServiceReply reply;
    for (const auto& answer : answers->GetArray()) {
        // One answer without a text discards the whole reply, so a shortened list is never taken
        // for a full one. An empty list is still a valid, empty reply.
        const rapidjson::Value* text = J::find(answer, "text");
        if (!text || !text->IsString()) return std::nullopt;
        reply.push_back({J::boolean(answer, "success"), std::string(text->GetString(), text->GetStringLength())});
    }
    return reply;
}
