#include "main/GameServiceConnection.h"

#include <pwd.h>
#include <unistd.h>

#include <httplib.h>

#include <cstdio>
#include <cstdlib>

#include "app/AssetsDownload.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/ServiceHttpServer.h"
#include "server/StaticFiles.h"
#include "service/LocalGameService.h"
#include "service/ReplayVerifier.h"
#include "service/SqliteStore.h"

namespace {

// The desktop's login name is the player's nickname (a session without $USER still has one).
std::string playerName() {
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* user = std::getenv(variable); user && *user) return user;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return entry->pw_name;
    return "";
}

} // namespace

void GameServiceConnection::trustCertificates(std::string path) {
    if (path.empty()) path = UserDefault::getInstance().getStringForKey("server_ca_file");
    std::shared_ptr<const CertificateFile> certificates;
    if (!path.empty()) {
        std::string error;
        certificates = CertificateFile::read(path, error);
        if (certificates) Log::info("https: also trusting the certificates of %s", path.c_str());
        else Log::error("https: the trusted certificate file is not used: %s", error.c_str());
    }
    // Also called with null, when no file is named or it could not be read.
    HttpClient::getInstance().setTrustedCertificates(std::move(certificates));
}

std::unique_ptr<GameServiceConnection> GameServiceConnection::open(const Settings& settings) {
    std::unique_ptr<GameServiceConnection> connection(new GameServiceConnection());
    std::string directory = settings.writableDirectory;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    std::string device = DesktopServiceTransport::deviceIdIn(directory);
    DesktopServiceTransport::Exchange exchange = [](const ServiceRequest&) { return std::optional<ServiceReply>(); };

    if (!settings.serverUrl.empty()) {
        std::shared_ptr<HttpServiceClient> client =
            HttpServiceClient::create(settings.serverUrl, HttpClient::getInstance().trustedCertificates());
        if (client) {
            connection->baseUrl_ = client->baseUrl();
            exchange = [client](const ServiceRequest& request) { return client->exchange(request); };
            Log::info("game service: at %s", connection->baseUrl_.c_str());
        }
    } else {
        // The player's own file: a damaged one is kept aside (never lost) and the game goes on with
        // a new one, saying where the old one is.
        std::unique_ptr<SqliteStore> file = SqliteStore::open(directory + kDatabaseName);
        std::string setAside = file ? file->setAsidePath() : std::string();
        ServiceSettings rules;
        // Priced from the asset tree the game downloads, as zumblo-server prices them, not from
        // the game's own copy (read on the game's thread).
        rules.contentFile = StaticFiles::defaultRoot() + "/" + AssetsDownload::kServerPath + "config.plist";
        rules.gameSeeds = settings.gameSeeds;
        connection->service_ = LocalGameService::create(std::move(file), rules,
                                                        SandboxStore::Failure::fromSetting(settings.storeFailure));
        if (connection->service_ && !setAside.empty()) {
            connection->service_->continueIdsAfter(setAside);
            std::fprintf(stderr,
                         "zumblo: the game's saved data %s%s was damaged and is kept as %s; the game starts with"
                         " new data (the kept file is not changed and can be restored from)\n",
                         directory.c_str(), kDatabaseName, setAside.c_str());
        }
        if (connection->service_) {
            connection->server_ = std::make_unique<ServiceHttpServer>(*connection->service_);
            // The asset tree, event pictures and friends' pictures, as zumblo-server serves them.
            StaticFiles::addRoutes(connection->server_->routes(), StaticFiles::defaultRoot());
            // Stopping waits for the connections kept open; the game's own client is the only one,
            // so an idle connection goes after a second and quitting stays quick.
            connection->server_->routes().set_keep_alive_timeout(1);
            if (connection->server_->start("127.0.0.1", 0)) connection->baseUrl_ = connection->server_->baseUrl();
            LocalGameService* service = connection->service_.get();
            exchange = [service, base = connection->baseUrl_](const ServiceRequest& request) {
                ServiceRequest local = request;
                local.baseUrl = base;
                return std::optional<ServiceReply>(service->handle(local));
            };
        } else {
            Log::error("game service: not available; the game runs without it");
        }
    }
    connection->transport_ = std::make_shared<DesktopServiceTransport>(std::move(exchange), device, playerName());
    return connection;
}

void GameServiceConnection::checkWaitingReplays() {
    if (server_) server_->replayVerifier().checkWaiting();
}

GameServiceConnection::~GameServiceConnection() {
    // Others may still hold the transport; its worker must not outlive the service.
    if (transport_) transport_->shutdown();
}
