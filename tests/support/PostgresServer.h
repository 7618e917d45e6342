#pragma once

#include <libpq-fe.h>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/AccountTokens.h"
#include "support/TempDirectory.h"

// A scratch PostgreSQL server from Debian's package for the tests and benchmarks of one process:
// initdb into a temporary directory, postgres on a free loopback port with a random password,
// stopped when the object goes (and, should the process die first, through the parent-death
// signal). Started directly rather than through pg_ctl so that it stays this process's child.
// PostgreSQL refuses to run as root; as root both run as the package's system user "postgres".
class PostgresServer {
public:
    static constexpr const char* kUser = "zumblo";
    static constexpr int kStartSeconds = 20;

    // The server of this process, started on first use; null with the reason when it cannot run.
    static PostgresServer* shared(std::string& whyNot) {
        static std::string reason;
        static std::unique_ptr<PostgresServer> server = start(reason);
        whyNot = reason;
        return server.get();
    }

    // The password in a connection address, for handing to a child through PGPASSWORD rather
    // than on its command line; empty when there is none.
    static std::string passwordOf(const std::string& address) {
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
        PQfreemem(error);
        std::string password;
        for (PQconninfoOption* o = options; o && o->keyword; ++o)
            if (o->val && std::string(o->keyword) == "password") password = o->val;
        PQconninfoFree(options);
        return password;
    }
    static std::unique_ptr<PostgresServer> start(std::string& whyNot) {
        std::string bin = binDirectory();
        if (bin.empty()) {
            whyNot = "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/setup installs it)";
            return nullptr;
        }
        std::unique_ptr<PostgresServer> server(new PostgresServer(bin));
        if (!server->runAsPostgresIfRoot(whyNot) || !server->initialise(whyNot)) return nullptr;
        for (int attempt = 0; attempt < 3; ++attempt)  // a port taken meanwhile: another one
            if (server->launch(whyNot)) return server;
        return nullptr;
    }

    ~PostgresServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGINT);  // fast shutdown: clients are cut, the server stops at once
        int status = 0;
        for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    int port() const { return port_; }
    // "postgresql://zumblo:…@127.0.0.1:PORT/NAME"
    std::string address(const std::string& database) const {
        return "postgresql://" + std::string(kUser) + ":" + password_ + "@127.0.0.1:" + std::to_string(port_) + "/" +
               database;
    }
    // A new empty database on the server; empty when it cannot be made.
    std::string createDatabase() {
        static std::atomic<int> made{0};
        std::string name = "zumblo_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        PGconn* connection = PQconnectdb(address("postgres").c_str());
        bool ok = PQstatus(connection) == CONNECTION_OK;
        if (ok) {
            PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
            ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        PQfinish(connection);
        return ok ? address(name) : std::string();
    }

private:
    explicit PostgresServer(std::string bin) : bin_(std::move(bin)), password_(AccountTokens::randomHex(16)) {}

    // The newest installed version's programs.
    static std::string binDirectory() {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back((entry.path() / "bin").string());
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return found.empty() ? std::string() : found.back();
    }

    static int freePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0) ::close(fd);
        return port;
    }

    bool runAsPostgresIfRoot(std::string& whyNot) {
        if (::geteuid() != 0) return true;
        const passwd* user = ::getpwnam("postgres");
        if (!user) {
            whyNot = "running as root and there is no system user \"postgres\" to run PostgreSQL as";
            return false;
        }
        asPostgres_ = true;
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        if (::chown(dir_.path().c_str(), uid_, gid_) != 0) {
            whyNot = "cannot hand the scratch directory to the user postgres";
            return false;
        }
        return true;
    }

    // This process's environment without what makes a sanitized test's settings reach the
    // server: a preloaded sanitizer runtime hangs initdb and postgres, and the sanitizer options
    // are meant for our own programs only.
    static std::vector<std::string> serverEnvironment() {
        static constexpr std::string_view kDropped[] = {"LD_PRELOAD=",   "ASAN_OPTIONS=", "LSAN_OPTIONS=",
                                                        "UBSAN_OPTIONS=", "TSAN_OPTIONS=", "MSAN_OPTIONS="};
        std::vector<std::string> kept;
        for (char** entry = environ; *entry; ++entry) {
            std::string_view text = *entry;
            if (std::none_of(std::begin(kDropped), std::end(kDropped),
                             [&](std::string_view name) { return text.starts_with(name); }))
                kept.emplace_back(text);
        }
        return kept;
    }

    // Starts a program of the package as a child (as postgres when root), its output in the log.
    pid_t spawn(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::vector<std::string> environment = serverEnvironment();
        std::vector<char*> envp;
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int log = ::open(logPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log >= 0 && asPostgres_) (void)::fchown(log, uid_, gid_);
        pid_t parent = ::getpid();
        pid_t child = ::fork();
        if (child == 0) {  // only system calls from here to exec
            if (log >= 0) {
                ::dup2(log, STDOUT_FILENO);
                ::dup2(log, STDERR_FILENO);
            }
            int devNull = ::open("/dev/null", O_RDONLY);
            if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
            if (asPostgres_ && (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)) ::_exit(126);
            ::prctl(PR_SET_PDEATHSIG, SIGINT);  // after setuid, which clears it
            if (::getppid() != parent) ::_exit(125);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (log >= 0) ::close(log);
        return child;
    }

    bool initialise(std::string& whyNot) {
        std::string passwordFile = dir_.file("password");
        {
            std::ofstream out(passwordFile);
            out << password_ << "\n";
        }
        if (asPostgres_) (void)::chown(passwordFile.c_str(), uid_, gid_);
        pid_t child = spawn({bin_ + "/initdb", "-D", dataPath(), "-U", kUser, "--pwfile=" + passwordFile, "-A",
                             "scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"});
        int status = -1;
        if (child > 0) ::waitpid(child, &status, 0);
        std::filesystem::remove(passwordFile);
        if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            whyNot = "initdb failed: " + logTail();
            return false;
        }
        return true;
    }

    bool launch(std::string& whyNot) {
        port_ = freePort();
        // No waiting for the disk: a scratch server's data may be lost, never its speed.
        pid_ = spawn({bin_ + "/postgres", "-D", dataPath(), "-p", std::to_string(port_), "-k", dir_.path(), "-c",
                      "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                      "full_page_writes=off", "-c", "max_connections=200"});
        std::string probe = "host=127.0.0.1 port=" + std::to_string(port_) + " user=" + kUser + " dbname=postgres";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            if (PQping(probe.c_str()) == PQPING_OK) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        whyNot = "postgres did not start: " + logTail();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        return false;
    }

    std::string dataPath() const { return dir_.file("data"); }
    std::string logPath() const { return dir_.file("server.log"); }
    std::string logTail() const {
        std::ifstream in(logPath());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > 600 ? text.substr(text.size() - 600) : text;
    }

    TempDirectory dir_;
    std::string bin_;
    std::string password_;
    bool asPostgres_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int port_ = 0;
    pid_t pid_ = -1;
};
