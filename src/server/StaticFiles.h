#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

// A folder served read-only at the server's root address: the asset tree with its sheets,
// content file and archive, the event pictures and the simulated friends' pictures. Paths that
// would leave the folder (dot segments, absolute paths, links pointing out) are refused.
class StaticFiles {
public:
    // Adds a GET route for every path; add it after the other GET routes, which win over it.
    // A root that does not exist is logged and every file answers 404.
    static void addRoutes(httplib::Server& server, const std::string& root);
    // The build's asset tree: the "assets" folder beside the running program.
    static std::string defaultRoot();

    // The regular file that the (already percent-decoded) request path names inside the root,
    // which must be canonical; nothing when the path leaves it or names no file.
    static std::optional<std::filesystem::path> resolve(const std::filesystem::path& root, const std::string& requestPath);
    static std::string contentType(const std::filesystem::path& file);
};
