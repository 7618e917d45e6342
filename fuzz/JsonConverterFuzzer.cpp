// The JSON dictionary converter: private data, event and invitation answers.
#include "FuzzSupport.h"
#include "engine/core/JsonDictionaryConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    auto value = JsonDictionaryConverter::parse(textOf(data, size));
    if (value) {
        std::string json = JsonDictionaryConverter::toJson(value.get());
        if (!JsonDictionaryConverter::parse(json)) __builtin_trap();
    }
    return 0;
}
