// The asset archive's unpacking: the input is "assets.zip", unpacked into a fresh folder. Nothing
// may land outside that folder, and a refused archive leaves no content file.
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "app/AssetsDownload.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    static AssetsDownload download(nullptr, "http://127.0.0.1:9/");
    const fs::path box = fs::path(FileUtils::getInstance().getWritablePath()) / "unpack";
    const fs::path target = box / "assets";
    fs::remove_all(box);
    fs::create_directories(target);
    const std::string archive = (box / "assets.zip").string();
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    bool unpacked = download.uncompress(archive, target.string());
    for (const fs::directory_entry& entry : fs::directory_iterator(box)) {
        if (entry.path() != target && entry.path() != archive) __builtin_trap();
    }
    if (!unpacked && fs::exists(target / AssetsDownload::kConfigName)) __builtin_trap();
    return 0;
}
