#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "play/GameReplay.h"
#include "service/GameTickets.h"

// Plays a replay again in a child process of the game's own program (`zumblo --check-replay
// FILE` on a scratch writable directory), so that a hostile replay can crash or stall
// nothing but the child and the game's singletons never run inside the service. The child is
// started from an argument vector (no shell) with a bare environment, in its own process group,
// with limits on its processor time, memory and output and a deadline; it is killed when it
// passes one.
class ReplayProcess {
public:
    struct Limits {
        double wallSeconds = 30;
        long cpuSeconds = 20;
        long long memoryBytes = 1LL << 30;  // address space (not applied under AddressSanitizer)
        std::size_t outputBytes = 64 * 1024;
    };

    ReplayProcess(std::string executable, Limits limits) : executable_(std::move(executable)), limits_(limits) {}
    explicit ReplayProcess(std::string executable) : ReplayProcess(std::move(executable), Limits()) {}

    GameTickets::Replayed check(const std::string& replay) const;

    // The arguments after the program's name for a replay at `file` and a writable directory.
    static std::vector<std::string> arguments(const std::string& file, const std::string& dataDir);
    // What the child's standard output tells (its verdict line) of a replay that recorded this.
    static GameTickets::Replayed fromOutput(const std::string& output, const GameReplay::Reported& recorded);
    // "zumblo" in the directory of the running program (zumblo-server's sibling; the game itself).
    static std::string besideThisProgram();

private:
    std::string executable_;
    Limits limits_;
};
