/*
 * A streambuf that sends its 64 KiB buffer to the descriptor with write(2), retrying on EINTR and
 * on partial writes. It keeps the first errno; after a failure it makes no more write calls and
 * drops the output.
 */
#include "cli/output_check.h"

#include <unistd.h>

#include <cerrno>

namespace kelvo::cli {

bool CheckedOutput::WriteBuffer() {
    const char* next = pbase();
    // After a partial write, `next` moves on and the rest is sent.
    while (next < pptr() && error_ == 0) {
        const ssize_t written =
            write(fileDescriptor_, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            error_ = errno;
        else
            next += written;
    }
    // What could not be written is dropped; the error says so at the end.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
    if (!WriteBuffer())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // `not_eof` keeps a flush request carrying eof from reading as a failure.
    return traits_type::not_eof(c);
}

int CheckedOutput::sync() {
    return WriteBuffer() ? 0 : -1;
}

} // namespace kelvo::cli
