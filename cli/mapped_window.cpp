#include "cli/mapped_window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace kelvo::cli {

void OnBusError(int signal, siginfo_t* info, void* context);

namespace {

// The window this thread is reading, for the signal handler: a handler has no other way to
// know what it may repair.
thread_local MappedWindow* tReading = nullptr;

// The action SIGBUS had before ours, for the faults that are not a shrunk window's.
struct sigaction gPreviousAction {};

void InstallHandlerOnce() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gPreviousAction);
    });
}

} // namespace

// Zeros in place of the pages from the fault to the window's end: the faulting read then
// resumes and the reading finishes, the caller warned by Shrank(). A fault anywhere else is
// handed back to the action before ours, which the repeated fault then meets.
void OnBusError(int, siginfo_t* info, void*) {
    MappedWindow* window = tReading;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const auto begin = reinterpret_cast<std::uintptr_t>(window != nullptr ? window->begin_ : 0);
    if (window != nullptr && address >= begin && address < begin + window->mappedSize_) {
        const std::uintptr_t page = address & ~(MappedWindow::PageSize() - 1);
        void* zeros = mmap(reinterpret_cast<void*>(page), begin + window->mappedSize_ - page,
                           PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            window->shrank_ = 1;
            return;
        }
    }
    sigaction(SIGBUS, &gPreviousAction, nullptr);
}

std::size_t MappedWindow::PageSize() {
    // Read once, before any window is mapped, so never first in the signal handler.
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::unique_ptr<MappedWindow> MappedWindow::Map(int file, off_t offset, std::size_t size) {
    InstallHandlerOnce();
    const std::size_t mappedSize = (size + PageSize() - 1) & ~(PageSize() - 1);
    void* begin = mmap(nullptr, mappedSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, offset);
    if (begin == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<MappedWindow>(
        new MappedWindow(static_cast<char*>(begin), size, mappedSize));
}

MappedWindow::MappedWindow(char* begin, std::size_t size, std::size_t mappedSize)
    : begin_(begin), size_(size), mappedSize_(mappedSize) {}

MappedWindow::~MappedWindow() {
    munmap(begin_, mappedSize_);
}

void MappedWindow::Read(const std::function<void(std::string_view)>& use) {
    struct Guard {
        explicit Guard(MappedWindow* window) { tReading = window; }
        ~Guard() { tReading = nullptr; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    } guard(this);
    use({begin_, size_});
}

} // namespace kelvo::cli
