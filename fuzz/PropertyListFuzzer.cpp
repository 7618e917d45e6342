// Property lists, XML and binary: content, sheets, settings and user defaults are all read this way.
#include "FuzzSupport.h"
#include "engine/core/PlistWriter.h"
#include "engine/core/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    auto value = PropertyList::parse(textOf(data, size));
    // Whatever was read can be written and read again.
    if (auto dict = refCast<Dictionary>(value.get())) {
        if (!PropertyList::dictionaryFromText(PlistWriter::document(dict))) __builtin_trap();
    }
    return 0;
}
