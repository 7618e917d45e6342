#include "server/ServerOptions.h"

#include <cstdlib>

#include "engine/platform/CommandLineArgument.h"
#include "service/PostgresStore.h"
#include "service/SandboxStore.h"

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
           "  --help                print this help and exit\n"
           "\n"
           "Stop it with Ctrl-C. The data survives a restart.\n";
}

std::string ServerOptions::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zumblo-server";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/zumblo-server";
}

ServerOptions::Result ServerOptions::parse(const std::vector<std::string>& arguments) {
    auto fail = [](std::string message) { return Result{Outcome::Error, std::move(message)}; };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        auto [name, value, inlineValue] = CommandLineArgument::split(arguments[i]);
        if (name == "--help" || name == "-h") return {Outcome::Help, {}};
        bool takesValue = name == "--port" || name == "--host" || name == "--data-dir" || name == "--store-failure" ||
                          name == "--root" || name == "--database";
        if (!takesValue) return fail("unknown option " + name + " (try --help)");
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) return fail(name + " needs a value");
            value = arguments[++i];
        }
        if (name == "--port") {
            char* end = nullptr;
            long number = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || number < 0 || number > 65535)
                return fail("--port expects a number from 0 to 65535, not \"" + value + "\"");
            port = static_cast<int>(number);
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
        } else if (name == "--data-dir") {
            if (value.empty()) return fail("--data-dir needs a directory");
            dataDir = value;
        } else {
            if (!SandboxStore::Failure::parse(value))
                return fail("--store-failure expects a negative status or \"unfinished\", not \"" + value + "\"");
            storeFailure = value;
        }
    }
    return {};
}
