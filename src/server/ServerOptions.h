#pragma once

#include <string>
#include <vector>

#include "service/ServiceSettings.h"

// The command line of zumblo-server.
struct ServerOptions {
    static constexpr int kDefaultPort = 8765;

    std::string host = "127.0.0.1";
    int port = kDefaultPort;
    std::string dataDir;       // where the database lives; empty = the default
    std::string database;      // a PostgreSQL server's address; empty = the SQLite file in dataDir
    std::string storeFailure;  // the sandbox store's failure setting (see --help)
    std::string root;          // the folder served as files; empty = StaticFiles::defaultRoot()
    std::string tlsCertificate;  // PEM files: both given = HTTPS, neither = plain HTTP
    std::string tlsKey;
    int loginLimit = 5;        // Logins a second from one client address; 0: no limit
    std::string trustedProxy;  // a reverse proxy's address whose X-Forwarded-For is believed
    bool freshWorld = false;   // a damaged SQLite file is set aside and an empty world begun
    bool everyoneFriends = false;  // a LAN party: every player everyone's friend; else friends by code
    bool trustClients = ServiceSettings{}.trustClients;  // profile uploads stored unchecked
    std::string verifier;      // the program that checks replays; empty = `zumblo` beside this one

    enum class Outcome { Run, Help, Error };
    struct Result {
        Outcome outcome = Outcome::Run;
        std::string error;
    };

    // Arguments without the program name; a value follows its option or comes after "=".
    Result parse(const std::vector<std::string>& arguments);
    static std::string helpText();
    // 127.0.0.0/8, ::1 and "localhost": addresses no other machine reaches.
    static bool isLoopback(const std::string& host);
    // The warning for plain HTTP that other machines can reach (tokens in the clear); empty
    // when it serves HTTPS or this machine only.
    std::string plainHttpWarning() const;
    // $XDG_DATA_HOME/zumblo-server, or ~/.local/share/zumblo-server.
    static std::string defaultDataDir();
};
