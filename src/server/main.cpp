/*
 * Runs the game service as a process: it reads the options, loads the certificate, opens the
 * database, creates the service, starts the HTTP server and then waits for a signal or for the
 * server to end. A step that fails prints its reason to stderr and ends the program, with 2 for
 * bad options and 1 for a failed start. The server holds a reference to the service and is
 * declared after it, so it is destroyed first.
 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <sys/resource.h>

#include "app/AssetsDownload.h"
#include "server/ServerCertificate.h"
#include "server/ServerOptions.h"
#include "server/ServiceHttpServer.h"
#include "server/StaticFiles.h"
#include "service/LocalGameService.h"
#include "service/PostgresStore.h"
#include "service/SqliteStore.h"

namespace {

// The only state shared between the signal handler and main.
std::atomic<bool> stopRequested{false};

// Locks, allocation and stdio are off limits in a signal handler, so it only sets the flag and
// main does the shutdown.
void onSignal(int) { stopRequested = true; }

// Every open connection is a file descriptor: thousands of idle clients must not use up a small
// soft limit while the hard one allows more.
void raiseOpenFileLimit() {
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without privileges, for example from
    // 1024 to 524288. If either call fails, the old limit stays and startup goes on.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    ServerOptions::Result parsed = options.parse(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.outcome == ServerOptions::Outcome::Help) {
        std::fputs(ServerOptions::helpText().c_str(), stdout);
        return 0;
    }
    if (parsed.outcome == ServerOptions::Outcome::Error) {
        std::fprintf(stderr, "zumblo-server: %s\n", parsed.error.c_str());
        return 2;
    }
    // Checked before the database is touched: a server that cannot serve what was asked stops.
    std::shared_ptr<const ServerCertificate> certificate;
    // Without this option the pointer stays null, which makes the server speak plain HTTP.
    if (!options.tlsCertificate.empty()) {
        std::string error;
        certificate = ServerCertificate::load(options.tlsCertificate, options.tlsKey, error);
        if (!certificate) {
            std::fprintf(stderr, "zumblo-server: %s\n", error.c_str());
            return 1;
        }
    }
    std::unique_ptr<ServiceStore> store;
    std::string database;  // as it may be shown: a PostgreSQL address without its password
    std::string setAside;  // where a damaged SQLite file was kept
    if (!options.database.empty()) {
        // Messages further down print this description; the address itself goes only to open.
        database = PostgresStore::describe(options.database);
        store = PostgresStore::open(options.database);
    } else {
        std::string dataDir = options.dataDir.empty() ? ServerOptions::defaultDataDir() : options.dataDir;
        std::error_code ec;
        // A folder that already exists is no error. The error code is not looked at, so a failure
        // shows only when the database is opened.
        std::filesystem::create_directories(dataDir, ec);
        database = dataDir + "/game_service.db";
        bool damaged = false;
        std::unique_ptr<SqliteStore> file = SqliteStore::open(
            database, options.freshWorld ? SqliteStore::IfDamaged::SetAside : SqliteStore::IfDamaged::Refuse, &damaged);
        if (damaged) {
            std::fprintf(stderr,
                         "zumblo-server: the database %s is damaged; it was left as it is. Restore it from a backup,"
                         " or start with --fresh-world to keep it aside and begin an empty world.\n",
                         database.c_str());
            return 1;
        }
        // Read before the move below, which leaves file null.
        if (file) setAside = file->setAsidePath();
        store = std::move(file);
    }
    ServiceSettings settings;
    settings.trustClients = options.trustClients;
    settings.everyoneFriends = options.everyoneFriends;
    std::string root = options.root.empty() ? StaticFiles::defaultRoot() : options.root;
    // Uploads are priced with the content the players' games download from this server.
    settings.contentFile = root + "/" + AssetsDownload::kServerPath + "config.plist";
    // The service takes over the store, so the local pointer is empty afterwards.
    auto service = LocalGameService::create(std::move(store), settings,
                                            SandboxStore::Failure::fromSetting(options.storeFailure));
    if (!service) {
        std::fprintf(stderr, "zumblo-server: cannot use the database %s\n", database.c_str());
        return 1;
    }
    if (!setAside.empty()) {
        // Done before the server starts, so no request is handled before the new world knows of
        // the old file.
        service->continueIdsAfter(setAside);
        std::fprintf(stderr, "zumblo-server: the damaged database was kept as %s; serving an empty world\n",
                     setAside.c_str());
    }
    // Raised before the server opens its sockets.
    raiseOpenFileLimit();
    ServiceHttpServer server(*service, certificate);
    // The settings and routes below must be in place before start(), which begins serving on other
    // threads.
    server.setLoginLimit(options.loginLimit);
    server.setTrustedProxy(options.trustedProxy);
    if (!options.verifier.empty()) server.setVerifier(options.verifier);
    StaticFiles::addRoutes(server.routes(), root);
    if (!server.start(options.host, options.port)) {
        std::fprintf(stderr, "zumblo-server: %s\n", server.startError().c_str());
        return 1;
    }
    if (std::string warning = options.plainHttpWarning(); !warning.empty())
        std::fprintf(stderr, "zumblo-server: %s\n", warning.c_str());
    // Until here both signals keep their default action and end the process at once.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("zumblo-server: game service at %s (data in %s)\n", server.baseUrl().c_str(), database.c_str());
    // Output to a pipe or file is buffered in full, so without the flush a program waiting for the
    // address would not see it while the server runs.
    std::fflush(stdout);
    while (!stopRequested && server.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Reached within about 100 ms of a signal, or when the server has ended by itself; the exit
    // code is 0 either way.
    server.stop();
    return 0;
}
