/*
 * Answers GET requests with files from one folder: a request path is made canonical, compared with
 * the canonical root, then streamed from disk in chunks, or answered 404. The root is made
 * canonical once, when the route is added; everything else is worked out anew for each request.
 * Requests share no changing state, since each response has its own open stream.
 */
#include "server/StaticFiles.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "engine/platform/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// The request path as a log may show it (no control characters from outside).
std::string printable(std::string text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, compare
    // below 0x20 and turn UTF-8 names into question marks.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

// Compares whole path elements, so /srv/assets2 is not inside /srv/assets although the text begins
// alike. The root counts as inside itself. Both paths must be canonical, because ".." is an
// ordinary element here.
bool isInside(const fs::path& root, const fs::path& candidate) {
    auto [r, c] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    return r == root.end();
}

}  // namespace

std::string StaticFiles::defaultRoot() {
    std::error_code ec;
    // The link names the running binary whatever the working directory is; the fallback, a
    // relative "assets", does depend on it.
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("assets") : (program.parent_path() / "assets").string();
}

std::optional<fs::path> StaticFiles::resolve(const fs::path& root, const std::string& requestPath) {
    // System calls end a name at the first NUL, so the rest of such a path would be dropped
    // unnoticed.
    if (requestPath.find('\0') != std::string::npos) return std::nullopt;
    std::string relative = requestPath;
    // An absolute right side would replace the root in root / relative. A path of slashes alone
    // becomes empty and names no file.
    relative.erase(0, relative.find_first_not_of('/'));
    if (relative.empty()) return std::nullopt;
    std::error_code ec;
    // Links are followed before the check, so one pointing out of the folder is refused too.
    fs::path file = fs::weakly_canonical(root / relative, ec);
    if (ec || !isInside(root, file)) return std::nullopt;
    // A folder's address is its page.
    if (fs::is_directory(file, ec)) {
        // The page may itself be a link, so it is resolved and checked again.
        file = fs::weakly_canonical(file / "index.html", ec);
        if (ec || !isInside(root, file)) return std::nullopt;
    }
    // weakly_canonical accepts names that do not exist, so existence is settled only here.
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::string StaticFiles::contentType(const fs::path& file) {
    static const std::map<std::string, std::string> types = {
        {".png", "image/png"},        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".plist", "application/xml"}, {".zip", "application/zip"},  {".mp3", "audio/mpeg"},
        {".json", "application/json"}, {".txt", "text/plain"},
        {".html", "text/html; charset=utf-8"},
        // The customer mail form keeps the address the game opens; it is a plain page here.
        {".php", "text/html; charset=utf-8"},
    };
    // The extension includes its dot and is matched by case: ".PNG" gets the general binary type.
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

void StaticFiles::addRoutes(httplib::Server& server, const std::string& root) {
    std::error_code ec;
    fs::path base = fs::canonical(root, ec);
    if (ec) Log::warning("static files: the folder %s does not exist; nothing is served from it", root.c_str());
    else Log::info("static files: serving %s", base.c_str());
    server.Get(R"(/.*)", [base, found = !ec](const httplib::Request& request, httplib::Response& response) {
        std::optional<fs::path> file = found ? resolve(base, request.path) : std::nullopt;
        std::error_code sizeError;
        std::uintmax_t size = file ? fs::file_size(*file, sizeError) : 0;
        auto in = file && !sizeError ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
        if (!in || !*in) {
            Log::info("static files: nothing to serve at %s", printable(request.path).c_str());
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        // Streamed in chunks: the archive of every sheet is large.
        response.set_content_provider(static_cast<std::size_t>(size), contentType(*file),
                                      [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          // Called again with a growing offset until the announced
                                          // size is sent: 150000 bytes go out as 65536, 65536 and
                                          // 18928. If the file has shrunk meanwhile, nothing is
                                          // read and false ends the transfer.
                                          std::vector<char> chunk(std::min(length, kChunkBytes));
                                          in->seekg(static_cast<std::streamoff>(offset));
                                          in->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                                          std::streamsize got = in->gcount();
                                          return got > 0 && sink.write(chunk.data(), static_cast<std::size_t>(got));
                                      });
    });
}
