#pragma once

// Runs a program (no shell) and waits for it, as the image tests and the image bench run kelvo,
// srec_cat and srec_cmp.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvo {

struct ProgramRun {
    // The exit status; 127 when the program could not be started, 128 when it did not exit.
    int status = 0;
    double seconds = 0;
    // User and system time: on a shared machine the wall time also counts waiting for a core.
    double cpuSeconds = 0;
    long peakKiB = 0;
};

// Standard output is thrown away unless `keepOutput`.
inline ProgramRun RunProgram(const std::vector<std::string>& arguments, bool keepOutput = false) {
    // Unflushed output would be printed again by the child.
    std::fflush(stdout);
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (!keepOutput)
            std::freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, elapsed.count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

} // namespace kelvo
