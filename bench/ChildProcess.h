#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// A program of the build run as a child, its standard output read through a pipe (its errors
// go to /dev/null so they stay out of the table). Ending it asks it to stop (SIGTERM) and
// waits. Its peak memory is sampled from /proc while it runs: the kernel's maxrss of a child
// also counts the memory of the process it was started from (this one, large after the other
// rows), so it would overstate a small program.
class ChildProcess {
public:
    struct Outcome {
        int exitCode = -1;       // -1 when it did not start or ended by a signal
        double seconds = 0;      // wall time from start to end
        long maxResidentKiB = 0; // its peak resident memory (VmHWM), while its output was read
        std::string output;      // all it wrote to its standard output
    };

    // Null when the program cannot be started. With `withErrors` its errors (the game's log) are
    // read in its output too.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments, bool withErrors = false);
    // Runs the program to its end.
    static Outcome run(const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its output without the newline; empty at its end.
    std::string readLine();
    // Its output has ended and every line of it was read.
    bool atEnd() const { return outputEnded_ && buffered_.empty(); }
    // Reads the rest of its output, waits for its end and accounts for it.
    Outcome finish();

private:
    ChildProcess(pid_t pid, int output, double started) : pid_(pid), output_(output), started_(started) {}
    // Waits up to a few milliseconds for output and adds it to buffered_; samples the peak
    // memory. False once the output has ended.
    bool readSome();
    void samplePeakMemory();
    Outcome wait();

    pid_t pid_;
    int output_;
    double started_;
    std::string buffered_;
    long peakKiB_ = 0;
    bool ended_ = false;
    bool outputEnded_ = false;
};
