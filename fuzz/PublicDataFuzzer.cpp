// The public data string: whatever the reader accepts, the writer writes back readably.
#include "FuzzSupport.h"
#include "profile/PublicDataString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    auto read = PublicDataString::parse(textOf(data, size), 3);
    if (read && !PublicDataString::parse(PublicDataString::format(read.get()), 3)) __builtin_trap();
    return 0;
}
