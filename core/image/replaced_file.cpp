#include "core/image/replaced_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/image/image.h"

namespace kelvo {
namespace {

// Written out to the disk in pieces of this size when a file is replaced (bench/README.md,
// "kelvo image against srec_cat").
constexpr std::size_t kWriteOutPiece = std::size_t{4} << 20;

// The signals that end a program from outside, which must not leave a temporary file behind.
constexpr std::array<int, 3> kEndingSignals{SIGINT, SIGTERM, SIGHUP};

// The handler's state: the temporary file it removes and the actions the signals had before.
// Written before `armed` is set and only read by the handler while it is; one temporary file is
// guarded at a time (`guarding`).
char temporaryPath[4096];
std::array<struct sigaction, kEndingSignals.size()> previousActions;
volatile std::sig_atomic_t armed = 0;
std::atomic_flag guarding;

// Removes the temporary file, then gives the signal its previous action (for kelvo, the default
// one) and sends it again: it is delivered, and ends the program, when the handler returns.
void RemoveTemporaryAndResend(int signal) {
    if (armed != 0)
        unlink(temporaryPath);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        if (kEndingSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    raise(signal);
}

[[nodiscard]] bool Ignored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Removes a temporary file when an ending signal comes while it lives. A signal that was ignored
// stays ignored.
class SignalGuard {
  public:
    explicit SignalGuard(const std::string& temporary) {
        if (temporary.size() >= sizeof temporaryPath || guarding.test_and_set())
            return;
        owner_ = true;
        std::memcpy(temporaryPath, temporary.c_str(), temporary.size() + 1);
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndResend;
        sigemptyset(&action.sa_mask);
        for (const int signal : kEndingSignals)
            sigaddset(&action.sa_mask, signal);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        armed = 1;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            if (!Ignored(previousActions[i]))
                sigaction(kEndingSignals[i], &action, nullptr);
    }
    ~SignalGuard() {
        if (!owner_)
            return;
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            sigaction(kEndingSignals[i], &previousActions[i], nullptr);
        armed = 0;
        guarding.clear();
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

  private:
    bool owner_ = false;
};

// Holds the ending signals back while it lives, or from Hold() on: what comes meanwhile is
// delivered at the end.
class HeldSignals {
  public:
    HeldSignals() { Hold(); }
    ~HeldSignals() { Release(); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    void Hold() {
        if (held_)
            return;
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : kEndingSignals)
            sigaddset(&ending, signal);
        held_ = pthread_sigmask(SIG_BLOCK, &ending, &before_) == 0;
    }
    void Release() {
        if (held_)
            pthread_sigmask(SIG_SETMASK, &before_, nullptr);
        held_ = false;
    }

  private:
    sigset_t before_{};
    bool held_ = false;
};

[[nodiscard]] ImageError WriteError(const std::string& path) {
    return ImageError(path + ": cannot be written: " + std::strerror(errno));
}

// All of `text` to a descriptor.
void WriteAll(int descriptor, std::string_view text, const std::string& path) {
    while (!text.empty()) {
        const ssize_t done = ::write(descriptor, text.data(), text.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw WriteError(path);
        text.remove_prefix(static_cast<std::size_t>(done));
    }
}

// A device or a pipe, written as it is.
void WriteInPlace(const std::string& path, const std::function<void(const ChunkSink&)>& write) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw WriteError(path);
    try {
        write([&](std::string_view piece) { WriteAll(descriptor, piece, path); });
    } catch (...) {
        close(descriptor);
        throw;
    }
    if (close(descriptor) != 0)
        throw WriteError(path);
}

// The file `path` names through any symbolic links, whether it exists or not; a link's target is
// taken from the link's folder.
[[nodiscard]] std::filesystem::path FinalTarget(const std::string& path) {
    std::filesystem::path at = path;
    // As many links as the system follows in one path.
    for (int links = 0; links < 40; ++links) {
        std::error_code notALink;
        const std::filesystem::path target = std::filesystem::read_symlink(at, notALink);
        if (notALink)
            return at;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    errno = ELOOP;
    throw WriteError(path);
}

[[nodiscard]] mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

void ReplaceFile(const std::string& path, const std::function<void(const ChunkSink&)>& write) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        WriteInPlace(path, write);
        return;
    }
    const std::string destination = FinalTarget(path).string();
    const bool replacing = stat(destination.c_str(), &status) == 0;
    // A new file gets the usual permissions, a replaced one keeps its own; set-user-ID and
    // set-group-ID are not carried over, as writing a file clears them.
    const mode_t mode = replacing ? status.st_mode & 0777 : 0666 & ~CurrentUmask();
    std::string temporary = destination + ".kelvo-XXXXXX";
    // No signal comes between the making of the temporary file and its guard, nor between its
    // renaming and the guard's end.
    HeldSignals held;
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        throw WriteError(path);
    const SignalGuard guard(temporary);
    held.Release();
    bool open = true;
    try {
        // Replacing a file, the file system (ext4's auto_da_alloc) starts writing the new one out
        // at the rename and waits for that; started a few megabytes at a time as they are
        // written, the writing out overlaps the rest of the work.
        std::uint64_t written = 0;
        std::uint64_t writtenOut = 0;
        write([&](std::string_view piece) {
            while (!piece.empty()) {
                const std::string_view part = piece.substr(0, kWriteOutPiece);
                WriteAll(descriptor, part, path);
                piece.remove_prefix(part.size());
                written += part.size();
                if (replacing && written - writtenOut >= kWriteOutPiece) {
                    sync_file_range(descriptor, static_cast<off_t>(writtenOut),
                                    static_cast<off_t>(written - writtenOut),
                                    SYNC_FILE_RANGE_WRITE);
                    writtenOut = written;
                }
            }
        });
        if (fchmod(descriptor, mode) != 0)
            throw WriteError(path);
        // Closed here rather than at the end, for the error a delayed write may report.
        open = false;
        if (close(descriptor) != 0)
            throw WriteError(path);
        held.Hold();
        if (std::rename(temporary.c_str(), destination.c_str()) != 0)
            throw WriteError(path);
    } catch (...) {
        if (open)
            close(descriptor);
        unlink(temporary.c_str());
        throw;
    }
}

} // namespace kelvo
