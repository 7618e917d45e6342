/*
 * Has a replay played again by a separate run of the game program and turns what that child prints
 * into a result. check() decodes the replay, writes it to a scratch directory, forks, and starts
 * the program with limits and a trimmed environment; it then reads the child's output until it
 * ends or the deadline passes, reaps the child and leaves the judgement to fromOutput(). Failures
 * come in two kinds: refused() counts against the replay, while unchecked() says that no check
 * took place. The scratch directory lives as long as the call to check(), whichever way that
 * returns.
 */
#include "service/ReplayProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Log.h"
#include "play/ReplayVerdict.h"

namespace fs = std::filesystem;

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitWorks = false;  // the sanitizer reserves far more address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature, GCC through the macro tested above. The test
// is nested because a preprocessor without __has_feature could not parse it in a joint condition.
constexpr bool kAddressLimitWorks = false;
#else
constexpr bool kAddressLimitWorks = true;
#endif
#else
constexpr bool kAddressLimitWorks = true;
#endif

// The game's play state once its results are shown (GameApplication::Results).
constexpr int kResultsState = 5;

GameTickets::Replayed refused(std::string reason) { return {false, 0, std::move(reason)}; }
// The last field is what ReplayVerifier looks at: with it set, the replay is not settled and stays
// in the store for a later pass.
GameTickets::Replayed unchecked(std::string reason) { return {false, 0, std::move(reason), true}; }

// A scratch directory removed with its contents when it goes.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "zumblo-replay-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable string. When it fails path_
        // stays empty, which check() tests before using it.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        // The overload with an error code reports failure without throwing a filesystem error out
        // of the destructor.
        std::error_code error;
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

std::vector<std::string> ReplayProcess::arguments(const std::string& file, const std::string& dataDir) {
    return {"--check-replay", file, "--data-dir", dataDir};
}

// A verdict that reached its result is enough by itself. Otherwise state and combo must both
// agree: a file recorded with state 5 and combo 12 passes on a verdict of state 5 and combo 12
// whatever the scores, but not on state 4. The score handed back is the checker's, not the file's.
GameTickets::Replayed ReplayProcess::fromOutput(const std::string& output, const GameReplay::Reported& recorded) {
    std::optional<ReplayVerdict> verdict = ReplayVerdict::parse(output);
    if (!verdict) return refused("the check printed no verdict");
    // The checker plays without the player's profile: a score differing from the file's by the
    // level's bonus alone is still the game's (GameTickets compares it at the account's level).
    const bool played = verdict->reached || (verdict->state >= kResultsState && verdict->state == recorded.state &&
                                             verdict->maxCombo == recorded.maxCombo);
    if (!played) return refused(verdict->reason.empty() ? "the replay does not reach its result" : verdict->reason);
    return {true, verdict->score, ""};
}

std::string ReplayProcess::besideThisProgram() {
    std::error_code error;
    // On Linux this link names the running binary, so the result does not depend on the current
    // directory unless the link cannot be read.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return "zumblo";
    return (self.parent_path() / "zumblo").string();
}

GameTickets::Replayed ReplayProcess::check(const std::string& replay) const {
    // Decoding comes first so that unreadable data costs no process; the recorded result is needed
    // again at the end, to compare with the verdict.
    std::optional<GameReplay> decoded = GameReplay::decode(replay, "to check");
    if (!decoded) return refused("not a replay");
    ScratchDirectory scratch;
    if (scratch.path().empty()) return unchecked("no scratch directory for the check");
    const std::string file = scratch.path() + "/game.zrpl";
    {
        // The enclosing block closes the stream, and so flushes it, before the child is started to
        // read the file.
        std::ofstream out(file, std::ios::binary);
        out << replay;
        if (!out.good()) return unchecked("the replay could not be written for the check");
    }
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> words = arguments(file, scratch.path() + "/data");
    words.insert(words.begin(), executable_);
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change or grow from here until
    // execve. The same holds for envp and environment below.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The server's environment may hold secrets (a database password): the child gets only what
    // running a program needs.
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        // Whole names are compared, so an entry such as PATH_X=1 is not taken for PATH.
        const std::string name = text.substr(0, text.find('='));
        for (const char* kept : {"PATH", "LANG", "LC_ALL", "TMPDIR", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS",
                                 "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (name == kept) environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string logPath = scratch.path() + "/log";
    int pipeEnds[2];
    // Close-on-exec shuts both original ends in the started program. The copy dup2 puts on
    // standard output does not inherit the flag and stays open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return unchecked("no pipe for the check");
    // Soft and hard limit are equal, so an unprivileged child cannot raise its own limit.
    const rlimit cpu{static_cast<rlim_t>(limits_.cpuSeconds), static_cast<rlim_t>(limits_.cpuSeconds)};
    const rlimit memory{static_cast<rlim_t>(limits_.memoryBytes), static_cast<rlim_t>(limits_.memoryBytes)};
    const rlimit noCore{0, 0};
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return unchecked("the check could not be started");
    }
    if (child == 0) {
        // A process group of its own lets the deadline's kill reach processes the child may have
        // started, without touching the service's group.
        setpgid(0, 0);
        setrlimit(RLIMIT_CPU, &cpu);
        if (kAddressLimitWorks) setrlimit(RLIMIT_AS, &memory);
        setrlimit(RLIMIT_CORE, &noCore);
        int nothing = open("/dev/null", O_RDONLY);
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nothing >= 0) dup2(nothing, STDIN_FILENO);
        dup2(pipeEnds[1], STDOUT_FILENO);
        if (log >= 0) dup2(log, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the parent reads 127 as a program that could not be run.
        _exit(127);
    }
    // The read below reports the end of output only when no write end is left open, so the parent
    // must give up its own.
    close(pipeEnds[1]);
    setpgid(child, child);  // also here: whichever runs first
    const auto started = std::chrono::steady_clock::now();
    std::string output;
    bool timedOut = false;
    for (;;) {
        const double left = limits_.wallSeconds - secondsSince(started);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{pipeEnds[0], POLLIN, 0};
        // Waits at most about a second before the deadline is looked at again: 30 s left gives
        // 1001 ms. The added millisecond keeps a tiny remainder, such as 0.0004 s, from becoming a
        // zero timeout that would spin.
        int ready = poll(&readable, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the child closed its output
        // Output past the limit is still read but dropped, so the child does not block on a full
        // pipe. With the default 65536 bytes and 65000 held, a read of 4096 adds only 536.
        if (output.size() < limits_.outputBytes)
            output.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(got, static_cast<ssize_t>(limits_.outputBytes - output.size()))));
    }
    close(pipeEnds[0]);
    int status = 0;
    // The output ended; the child exits on its own soon after, or is made to at the deadline.
    while (!timedOut && waitpid(child, &status, WNOHANG) == 0) {
        if (secondsSince(started) > limits_.wallSeconds) timedOut = true;
        else usleep(10000);
    }
    if (timedOut) {
        // The group goes first, then the child by its own number in case the group was never set
        // up. The blocking waitpid after it leaves no zombie.
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        Log::warning("replay check: the child ran past %.0f s and was stopped", limits_.wallSeconds);
        return refused("the replay's check ran out of time");
    }
    // A crash or a kill by the system counts against the replay, unlike the exit codes below.
    if (WIFSIGNALED(status)) {
        Log::warning("replay check: the child ended with signal %d", WTERMSIG(status));
        return refused("the replay's check ended with signal " + std::to_string(WTERMSIG(status)));
    }
    // 127: the program is not there; 2: it does not know the check (an older build).
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 2)) {
        Log::error("replay check: %s could not run the check (exit %d); the replay waits", executable_.c_str(),
                   WEXITSTATUS(status));
        return unchecked("the replay checker could not be run");
    }
    // Any other exit code is not judged: the printed verdict decides.
    return fromOutput(output, decoded->reported);
}
