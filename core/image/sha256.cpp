/*
 * Computes a SHA-256 digest in one pass, with Nettle's init, update and digest calls.
 */
#include "core/image/sha256.h"

#include <nettle/sha2.h>

namespace kelvo {

std::array<std::uint8_t, kSha256Bytes> Sha256(std::span<const std::uint8_t> bytes) {
    // The check ties the header's size to Nettle's.
    static_assert(kSha256Bytes == SHA256_DIGEST_SIZE);
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    std::array<std::uint8_t, kSha256Bytes> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

} // namespace kelvo
