#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DesktopServiceTransport;
class LocalGameService;
class ServiceHttpServer;

// The game service the desktop program talks to. By default it runs in this process on a
// SQLite file in the writable directory, with its HTTP server on a free loopback port for the
// game's HTTP features; with a server address the requests go to that zumblo-server instead.
class GameServiceConnection {
public:
    static constexpr const char* kDatabaseName = "game_service.db";

    struct Settings {
        std::string serverUrl;     // empty: in this process
        std::string storeFailure;  // the sandbox store's failure setting (in this process)
        std::string writableDirectory;
        std::optional<std::uint32_t> gameSeeds = {};  // the service's games follow from it (--seed, in this process)
    };

    // Trusts the certificates of a PEM file for https besides the system's, for the service
    // opened afterwards and every HTTP transfer of the program (the engine's client). An empty
    // path takes the user default "server_ca_file"; a file that cannot be used is logged and
    // left out (verification stays on, so such a server is simply not reached).
    static void trustCertificates(std::string path);

    // Never null: a service that cannot be opened leaves a transport that answers every request
    // with the "not reached" error (logged).
    static std::unique_ptr<GameServiceConnection> open(const Settings& settings);
    ~GameServiceConnection();

    std::shared_ptr<DesktopServiceTransport> transport() const { return transport_; }
    // Checks the replays of this process's service that wait with their results, now, on this
    // thread (after any check its worker is running); nothing for a separate server's.
    void checkWaitingReplays();
    // The service's HTTP address ("http://127.0.0.1:PORT/"); empty when it has none.
    const std::string& baseUrl() const { return baseUrl_; }

private:
    GameServiceConnection() = default;

    // Destroyed in reverse: the transport's worker stops before the server and the service.
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::shared_ptr<DesktopServiceTransport> transport_;
    std::string baseUrl_;
};
