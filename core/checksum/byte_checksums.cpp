/*
 * Computes checksums over raw bytes: sums, XOR, the Intel HEX checksum, ones'-complement sums, the
 * Fletcher variants, Adler-32 and the Contact ID digit. Sums and Fletcher-32 can read 16-bit words
 * through ForEachWord, which pads an odd last byte with zero. Fletcher-8, Fletcher-16 and Adler-32
 * share RunningSums and differ only in start value, modulus and how the two sums are packed.
 */
#include "core/checksum/byte_checksums.h"

#include <utility>

namespace kelvo {
namespace {

template <typename Visit>
void ForEachWord(std::span<const std::uint8_t> message, DataFeed words, Visit visit) {
    // Steps two bytes at a time whatever the feed: Be16 makes the first byte the high one and
    // every other feed the low one, so bytes 12 34 give 0x1234 for Be16 and 0x3412 otherwise.
    for (std::size_t i = 0; i < message.size(); i += 2) {
        const std::uint32_t first = message[i];
        const std::uint32_t second = i + 1 < message.size() ? message[i + 1] : 0;
        visit(words == DataFeed::Be16 ? (first << 8) | second : (second << 8) | first);
    }
}

// Fletcher's two sums modulo `modulus`: of the bytes from `first`, and of the first sum after
// each byte.
std::pair<std::uint32_t, std::uint32_t> RunningSums(std::span<const std::uint8_t> message,
                                                    std::uint32_t first, std::uint32_t modulus) {
    std::uint32_t sum = first;
    std::uint32_t sumOfSums = 0;
    for (const std::uint8_t byte : message) {
        // Reducing after each byte keeps both sums below the modulus, so 32 bits never overflow
        // however long the message is.
        sum = (sum + byte) % modulus;
        sumOfSums = (sumOfSums + sum) % modulus;
    }
    return {sum, sumOfSums};
}

} // namespace

std::uint64_t SumOf(std::span<const std::uint8_t> message, DataFeed words) {
    std::uint64_t sum = 0;
    if (words == DataFeed::Bytes) {
        for (const std::uint8_t byte : message)
            sum += byte;
    } else {
        ForEachWord(message, words, [&](std::uint32_t word) { sum += word; });
    }
    return sum;
}

std::uint8_t XorOf(std::span<const std::uint8_t> message) {
    std::uint8_t value = 0;
    for (const std::uint8_t byte : message)
        value ^= byte;
    return value;
}

std::uint8_t IntelHexChecksumOf(std::span<const std::uint8_t> message) {
    // The subtraction wraps in 64 bits and the cast keeps the low byte, so bytes 10 20, which sum
    // to 0x30, give 0xD0.
    return static_cast<std::uint8_t>(0 - SumOf(message, DataFeed::Bytes));
}

std::uint32_t OnesComplementSum(std::span<const std::uint8_t> message, int width, DataFeed words) {
    const std::size_t size = DataFeedWordSize(words);
    const bool little = words == DataFeed::Le16 || words == DataFeed::Le32;
    // Width 16 gives the mask 0xFFFF, and fold adds the carries back in: 0x1FFFE becomes 0xFFFE +
    // 1 = 0xFFFF.
    const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
    const auto fold = [&](std::uint64_t sum) {
        while (sum > mask)
            sum = (sum & mask) + (sum >> width);
        return sum;
    };
    // Folding the carries in after each word keeps the sum below 2^33 at any length.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < message.size(); i += size) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const std::uint64_t byte = i + k < message.size() ? message[i + k] : 0;
            word |= byte << (8 * (little ? k : size - 1 - k));
        }
        sum = fold(sum + word);
    }
    return static_cast<std::uint32_t>(sum);
}

std::uint16_t Fletcher8(std::span<const std::uint8_t> message) {
    const auto [first, second] = RunningSums(message, 0, 256);
    return static_cast<std::uint16_t>((first << 8) | second);
}

std::uint16_t Fletcher16(std::span<const std::uint8_t> message) {
    const auto [low, high] = RunningSums(message, 0, 255);
    // Unlike Fletcher8, this puts the running sum in the low byte and the sum of sums in the high
    // byte, and it reduces modulo 255 rather than 256.
    return static_cast<std::uint16_t>((high << 8) | low);
}

std::uint32_t Fletcher32(std::span<const std::uint8_t> message, DataFeed words) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    ForEachWord(message, words, [&](std::uint32_t word) {
        low = (low + word) % 65535;
        high = (high + low) % 65535;
    });
    return (high << 16) | low;
}

std::uint32_t Adler32(std::span<const std::uint8_t> message) {
    const auto [a, b] = RunningSums(message, 1, 65521);
    return (b << 16) | a;
}

std::int32_t ContactIdDigit(std::span<const std::uint8_t> message) {
    // 64 bits hold the sum of any message in memory.
    std::uint64_t sum = 0;
    for (const std::uint8_t byte : message)
        sum += ContactIdValue(byte);
    return ContactIdDigitOfSum(sum);
}

} // namespace kelvo
