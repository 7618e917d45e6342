/*
 * Turns command-line arguments into the fields of ServerOptions. parse() goes from left to right,
 * checks each value before storing it and returns at the first error or at a request for help, so
 * the fields are a complete configuration only when the outcome is Run. An option given twice
 * keeps its last value. The other functions work on the finished fields, the environment or fixed
 * text, and none of them opens a file or a socket.
 */
#include "server/ServerOptions.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <optional>

#include "engine/platform/CommandLineArgument.h"
#include "service/PostgresStore.h"
#include "service/SandboxStore.h"

namespace {

// A whole decimal number from 0 to `max`; none for anything else.
std::optional<long> wholeNumber(const std::string& text, long max) {
    // strtol stops at the first character it cannot use, so "80x" leaves `end` on the x and is
    // refused. Empty text would read as 0 and needs its own test. A number too large for long
    // comes back as LONG_MAX, which is above the limits used here and so is refused too.
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 0 || number > max) return std::nullopt;
    return number;
}

} // namespace

std::string ServerOptions::helpText() {
    return "Usage: zumblo-server [options]\n"
           "Serves Zumblo's game service (accounts, hearts, friends, leaderboards, messages and a sandbox\n"
           "store) over HTTP, so that players on several machines share one world: start it once and run\n"
           "`zumblo --server http://THIS-HOST:PORT/` on every machine.\n"
           "\n"
           "  --port N              port to listen on (default 8765; 0 picks a free one)\n"
           "  --host ADDRESS        address to listen on (default 127.0.0.1, this machine only;\n"
           "                        0.0.0.0 serves the local network)\n"
           "  --data-dir DIR        where the database game_service.db is kept (default\n"
           "                        $XDG_DATA_HOME/zumblo-server, or ~/.local/share/zumblo-server)\n"
           "  --database ADDRESS    keep the data on a PostgreSQL server instead of the SQLite file,\n"
           "                        e.g. postgresql://zumblo@db-host/zumblo?sslmode=require (a libpq\n"
           "                        URI; the password belongs in ~/.pgpass or PGPASSWORD, not on the\n"
           "                        command line). Several servers on one database serve one world:\n"
           "                        run them behind any HTTP load balancer. The tables are made on\n"
           "                        first use.\n"
           "  --store-failure WHAT  make the sandbox store fail, for trying the shop: a negative status\n"
           "                        (-9 refuses every purchase with it) or \"unfinished\" (orders are paid\n"
           "                        but their answer is lost; the next inventory check reports them);\n"
           "                        default: the environment variable ZUMBLO_STORE_FAILURE\n"
           "  --root DIR            folder served as files at the server's root address: the asset\n"
           "                        tree, event pictures and friends' pictures (default: the assets\n"
           "                        folder beside this program)\n"
           "  --tls-cert FILE       serve HTTPS with this PEM certificate (its chain may follow it)\n"
           "  --tls-key FILE        and this PEM private key (unencrypted; keep it owner-only);\n"
           "                        players then use `zumblo --server https://HOST:PORT/`, with\n"
           "                        `--server-ca FILE` when the certificate is your own. Without\n"
           "                        them a server reachable from the network sends players'\n"
           "                        tokens in the clear\n"
           "  --fresh-world         when the SQLite file is damaged, keep it aside (renamed\n"
           "                        game_service.db.damaged-TIME) and begin an empty world whose\n"
           "                        player ids follow the kept file's; without it the server\n"
           "                        refuses to start on a damaged file\n"
           "  --login-limit N       refuse more than N Logins a second from one client address\n"
           "                        with 429, \"try later\" (default 5; 0 turns the limit off)\n"
           "  --trusted-proxy ADDRESS\n"
           "                        the address of a reverse proxy in front of this server: for its\n"
           "                        requests the client is the last address of X-Forwarded-For\n"
           "                        (the login limit counts per client, not per proxy)\n"
           "  --trust-clients[=yes|no]\n"
           "                        no (the default): each upload is checked against the stored\n"
           "                        profile, the asset tree's prices and what the service granted,\n"
           "                        and one holding money, hearts or goods nobody paid for is\n"
           "                        refused (-403); yes (development only): uploads stored as sent\n"
           "  --everyone-friends    every player is every player's friend, as at a LAN party where\n"
           "                        everyone knows everyone (the game's own in-process service does\n"
           "                        this). Without it (the default, for a server strangers reach)\n"
           "                        players befriend each other by friend code and each sees only\n"
           "                        their own friends' scores, hearts and pictures\n"
           "  --verifier PATH       the game program that plays the players' replays again before\n"
           "                        their scores count (`zumblo --check-replay`, one child\n"
           "                        process a replay; default: zumblo beside this program)\n"
           "  --help                print this help and exit\n"
           "\n"
           "Stop it with Ctrl-C. The data survives a restart.\n";
}

// Judges the text alone and looks no name up: apart from "localhost", a host name counts as
// reachable from outside even if it resolves to this machine.
bool ServerOptions::isLoopback(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string ServerOptions::plainHttpWarning() const {
    // Looking at the certificate alone is enough after a successful parse(), which accepts
    // certificate and key only as a pair.
    if (!tlsCertificate.empty() || isLoopback(host)) return {};
    return "warning: serving plain HTTP on " + host +
           ": players' tokens cross the network unencrypted; to encrypt them, start with"
           " --tls-cert FILE --tls-key FILE (see --help)";
}

std::string ServerOptions::defaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the path would begin at the file
    // system's root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zumblo-server";
    const char* home = std::getenv("HOME");
    // With no HOME either, the directory lies below the current one: ./.local/share/zumblo-server.
    return std::string(home && *home ? home : ".") + "/.local/share/zumblo-server";
}

ServerOptions::Result ServerOptions::parse(const std::vector<std::string>& arguments) {
    auto fail = [](std::string message) { return Result{Outcome::Error, std::move(message)}; };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // `value` is filled here only for the "--name=value" form, and `inlineValue` tells that
        // form apart from a bare name. For a bare name that needs a value, the next argument is
        // fetched further down.
        auto [name, value, inlineValue] = CommandLineArgument::split(arguments[i]);
        // Help wins over whatever follows it, even an unknown option, but an error earlier on the
        // line has already returned.
        if (name == "--help" || name == "-h") return {Outcome::Help, {}};
        if (name == "--trust-clients") {
            if (inlineValue && value != "yes" && value != "no") return fail("--trust-clients expects yes or no");
            // The bare option means yes. It does not take the next argument as its value, so "no"
            // has to be attached: --trust-clients=no.
            trustClients = !inlineValue || value == "yes";
            continue;
        }
        if (name == "--everyone-friends") {
            if (inlineValue) return fail("--everyone-friends takes no value");
            everyoneFriends = true;
            continue;
        }
        if (name == "--fresh-world") {
            if (inlineValue) return fail("--fresh-world takes no value");
            freshWorld = true;
            continue;
        }
        // A new option with a value needs its name here as well as a branch below. Without the
        // name it is reported as unknown; without the branch it lands in the last else and is read
        // as a store failure setting.
        bool takesValue = name == "--port" || name == "--host" || name == "--data-dir" || name == "--store-failure" ||
                          name == "--root" || name == "--database" || name == "--tls-cert" || name == "--tls-key" ||
                          name == "--login-limit" || name == "--trusted-proxy" || name == "--verifier";
        if (!takesValue) return fail("unknown option " + name + " (try --help)");
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) return fail(name + " needs a value");
            // The next argument is taken as it stands, even if it looks like an option: "--root
            // --help" makes "--help" the folder. Moving `i` on keeps the loop from reading it
            // again as an option.
            value = arguments[++i];
        }
        if (name == "--port") {
            // The upper limit is the largest TCP port, and it also makes the cast to int lossless.
            // 0 is allowed and leaves the choice of a port to the system.
            std::optional<long> number = wholeNumber(value, 65535);
            if (!number) return fail("--port expects a number from 0 to 65535, not \"" + value + "\"");
            port = static_cast<int>(*number);
        } else if (name == "--login-limit") {
            // The cap keeps the number within int; 0 is a valid value and means no limit.
            std::optional<long> number = wholeNumber(value, 1000000);
            if (!number) return fail("--login-limit expects a number from 0 to 1000000, not \"" + value + "\"");
            loginLimit = static_cast<int>(*number);
        } else if (name == "--trusted-proxy") {
            // Here and in the branches for paths, an empty value is an error because an empty
            // field already means "not given". Accepting "--root=" would silently fall back to the
            // default.
            if (value.empty()) return fail("--trusted-proxy needs an address");
            trustedProxy = value;
        } else if (name == "--verifier") {
            if (value.empty()) return fail("--verifier needs the game program's path");
            verifier = value;
        } else if (name == "--host") {
            if (value.empty()) return fail("--host needs an address");
            host = value;
        } else if (name == "--root") {
            if (value.empty()) return fail("--root needs a directory");
            root = value;
        } else if (name == "--database") {
            // Not echoed: the address may hold a password.
            if (!PostgresStore::isAddress(value))
                return fail("--database expects a PostgreSQL address (postgresql://user@host/database)");
            database = value;
        } else if (name == "--tls-cert" || name == "--tls-key") {
            // One branch serves both files and the name picks the field. Whether they come as a
            // pair can only be judged after the loop, since they may appear in either order.
            if (value.empty()) return fail(name + " needs a file");
            (name == "--tls-cert" ? tlsCertificate : tlsKey) = value;
        } else if (name == "--data-dir") {
            if (value.empty()) return fail("--data-dir needs a directory");
            dataDir = value;
        } else {
            // Only the question whether the text can be parsed is settled here; the field keeps
            // the text itself. This branch is reached by --store-failure alone, the one name from
            // the list above without a test of its own.
            if (!SandboxStore::Failure::parse(value))
                return fail("--store-failure expects a negative status or \"unfinished\", not \"" + value + "\"");
            storeFailure = value;
        }
    }
    // Fails when exactly one of the two is empty. Both empty means plain HTTP and both given means
    // HTTPS.
    if (tlsCertificate.empty() != tlsKey.empty()) return fail("--tls-cert and --tls-key go together");
    // A default Result: outcome Run and no error text.
    return {};
}
