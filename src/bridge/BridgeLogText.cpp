/*
 * Masks token values in a text before it is logged: the text is parsed as JSON, walked through its
 * nested objects and arrays, and written out again.
 */
#include "bridge/BridgeLogText.h"

#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/JsonReader.h"

namespace {

bool isTokenName(const rapidjson::Value& name) {
    return std::strcmp(name.GetString(), "access_token") == 0 || std::strcmp(name.GetString(), "refresh_token") == 0;
}

void hideTokens(rapidjson::Value& value) {
    if (value.IsObject()) {
        for (auto& member : value.GetObject()) {
            if (isTokenName(member.name) && member.value.IsString()) {
                // StringRef stores only a pointer, which stays valid because kHidden is static; an
                // empty token stays empty, so the log still shows that there was none.
                if (member.value.GetStringLength() > 0) member.value.SetString(rapidjson::StringRef(BridgeLogText::kHidden));
            } else {
                hideTokens(member.value);
            }
        }
    } else if (value.IsArray()) {
        for (auto& element : value.GetArray()) hideTokens(element);
    }
}

} // namespace

std::string BridgeLogText::forLog(const std::string& text) {
    if (text.find("access_token") == std::string::npos && text.find("refresh_token") == std::string::npos) return text;
    rapidjson::Document document;
    // A text that names a token but does not parse cannot be masked, so only its size is given.
    if (!JsonReader::parse(document, text)) return "<" + std::to_string(text.size()) + " bytes not shown: may hold tokens>";
    hideTokens(document);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}
