#pragma once

#include <string>

#include "app/AssetsDownload.h"

// The content tables the build generates: a test's service prices uploads with them, as
// zumblo-server does with the asset tree it serves.
inline std::string builtContentFile() {
    return std::string(ZUMBLO_BINARY_DIR) + "/assets/" + AssetsDownload::kServerPath + "config.plist";
}
