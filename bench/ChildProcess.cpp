/*
 * Spawns a program with its standard output on a pipe and gathers that output, its peak memory and
 * its exit code. readLine and finish both pull through readSome, which fills buffered_ and samples
 * the memory on each pass. wait closes the pipe and reaps the child, so finish may be called once
 * only; the destructor does the same work for a child that was never finished.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "ReferenceTiming.h"

extern char** environ;

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& arguments, bool withErrors) {
    if (arguments.empty()) return nullptr;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return nullptr;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    // posix_spawn wants writable char pointers; they point into copies, which must not change
    // before the spawn.
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double started = ReferenceTiming::now();
    pid_t pid = 0;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end has to be closed next, or the read end would never report the end of
    // output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed) {
        ::close(pipeEnds[0]);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pipeEnds[0], started));
}

ChildProcess::Outcome ChildProcess::run(const std::vector<std::string>& arguments) {
    std::unique_ptr<ChildProcess> child = start(arguments);
    return child ? child->finish() : Outcome{};
}

ChildProcess::~ChildProcess() {
    if (!ended_) {
        ::kill(pid_, SIGTERM);
        wait();
    }
}

bool ChildProcess::readSome() {
    samplePeakMemory();
    pollfd ready{output_, POLLIN, 0};
    // A timeout counts as "not ended yet", so callers simply loop, and memory is sampled about
    // every 5 ms while the child is silent.
    if (::poll(&ready, 1, 5) <= 0) return true;
    char block[4096];
    ssize_t n = ::read(output_, block, sizeof block);
    if (n <= 0) {
        outputEnded_ = true;
        return false;
    }
    buffered_.append(block, static_cast<std::size_t>(n));
    return true;
}

void ChildProcess::samplePeakMemory() {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) peakKiB_ = std::max(peakKiB_, std::atol(line.c_str() + 6));
    }
}

std::string ChildProcess::readLine() {
    std::size_t end;
    while ((end = buffered_.find('\n')) == std::string::npos) {
        if (!readSome()) {
            // The output ended without a newline: the unfinished last line is handed out. A blank
            // line also reads as empty, so atEnd() tells the two apart.
            std::string rest;
            rest.swap(buffered_);
            return rest;
        }
    }
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
}

ChildProcess::Outcome ChildProcess::finish() {
    while (readSome()) {
    }
    return wait();
}

ChildProcess::Outcome ChildProcess::wait() {
    // Set first, so the destructor neither signals nor reaps this child again.
    ended_ = true;
    ::close(output_);
    Outcome outcome;
    // Holds only what readLine has not already taken.
    outcome.output.swap(buffered_);
    outcome.maxResidentKiB = peakKiB_;
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.seconds = ReferenceTiming::now() - started_;
    return outcome;
}
