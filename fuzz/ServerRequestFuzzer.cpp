// zumblo-server's routes: the first byte picks the route and whether the request carries the
// player's own access token, the rest is the request body. The server runs on loopback inside
// this process, on a store of its own, with one signed-in player; "$ID" in a body stands for
// that player's id (so the fuzzer gets past "unknown player"). The last route is the file tree's
// path resolution, whose answer must stay inside the tree.
#include <httplib.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <memory>

#include "FuzzSupport.h"
#include "bridge/JsonMembers.h"
#include "server/DeviceTokenRoute.h"
#include "server/InviteCountRoute.h"
#include "server/MessageRoute.h"
#include "server/ServiceHttpServer.h"
#include "server/StaticFiles.h"
#include "service/LocalGameService.h"
#include "service/ServiceWire.h"
#include "service/SqliteStore.h"

namespace fs = std::filesystem;

namespace {

const char* const kPaths[] = {ServiceWire::kPath,         ServiceWire::kPath,          MessageRoute::kRequestPath,
                              MessageRoute::kDeletePath,  InviteCountRoute::kCountPath, InviteCountRoute::kAddPath,
                              DeviceTokenRoute::kPath};
constexpr int kRoutes = sizeof(kPaths) / sizeof(kPaths[0]);  // one more: the file tree

class Served {
public:
    Served() {
        const std::string dir = FileUtils::getInstance().getWritablePath();
        service_ = LocalGameService::create(SqliteStore::open(dir + "/game_service.db"));
        if (!service_) __builtin_trap();
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        if (!server_->start("127.0.0.1", 0)) __builtin_trap();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_keep_alive(true);
        client_->set_tcp_nodelay(true);
        root_ = fs::canonical(dir);
        signIn();
    }

    // An Unregister or Logout among the inputs ends the session; the player signs in again now
    // and then, as the game does.
    void signIn() {
        ServiceReply reply = service_->handle({"{\"action\":\"Login\"}", {}, "fuzz-device", "fuzzer", server_->baseUrl()});
        for (const ServiceAnswer& answer : reply) {
            rapidjson::Document document;
            document.Parse(answer.text.c_str());
            if (JsonMembers::text(document, "action") != "Token") continue;
            const rapidjson::Value* result = JsonMembers::object(document, "result");
            if (result) tokens_ = {JsonMembers::text(*result, "access_token"), JsonMembers::text(*result, "refresh_token")};
        }
        rapidjson::Document user;
        ServiceReply info = service_->handle({"{\"action\":\"LoadGameUserInfo\",\"tag\":0}", tokens_, "fuzz-device",
                                              "fuzzer", server_->baseUrl()});
        if (!info.empty()) user.Parse(info.back().text.c_str());
        const rapidjson::Value* result = JsonMembers::object(user, "result");
        userId_ = result ? std::to_string(JsonMembers::int64(*result, "user_id")) : "0";
    }

    void request(int route, bool withToken, std::string body) {
        for (std::size_t at = body.find("$ID"); at != std::string::npos; at = body.find("$ID", at + userId_.size()))
            body.replace(at, 3, userId_);
        if (route == kRoutes) return resolve(body);
        if (route == 1) body = ServiceWire::encodeRequest({body, withToken ? tokens_ : TokenPair{}, "fuzz-device", "fuzzer", ""});
        httplib::Headers headers;
        if (withToken) headers.emplace("Authorization", "Bearer " + tokens_.access);
        const char* type = route == kRoutes - 1 ? "application/x-www-form-urlencoded" : "application/json";
        auto answer = client_->Post(kPaths[route], headers, body, type);
        // The server must answer every request; no answer means its handler died.
        if (!answer) __builtin_trap();
        if (++requests_ % 64 == 0) signIn();
    }

private:
    void resolve(const std::string& path) {
        std::optional<fs::path> file = StaticFiles::resolve(root_, path);
        if (!file) return;
        std::string inside = file->lexically_normal().string();
        if (inside.rfind(root_.string() + "/", 0) != 0) __builtin_trap();
    }

    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::unique_ptr<httplib::Client> client_;
    fs::path root_;
    TokenPair tokens_;
    std::string userId_;
    long requests_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzing();
    if (size == 0) return 0;
    // Never destroyed: the server's thread must not be stopped by the exit's static destructors.
    static Served& served = *new Served;
    served.request(data[0] % (kRoutes + 1), (data[0] & 0x80) != 0, textOf(data + 1, size - 1));
    return 0;
}
