#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/checksum/byte_checksums.h"

namespace kelvo {
namespace {

struct ContactIdRow {
    std::uint8_t byte;
    std::size_t count;
};

// The digit of a message is 15 less its whole sum modulo 15, also where the sum no longer fits
// 31 bits (a signed 32-bit sum turns negative) or 32 bits (an unsigned one wraps).
TEST(ContactIdDigit, IsThatOfTheWholeSum) {
    constexpr ContactIdRow kRows[] = {
        {0x31, 9}, {0x00, 3}, {0x0F, 1}, {0xFE, 10'000'000}, {0xFE, 20'000'000}};
    for (const ContactIdRow& row : kRows) {
        SCOPED_TRACE(std::to_string(row.count) + " bytes " + std::to_string(row.byte));
        const std::vector<std::uint8_t> message(row.count, row.byte);
        const std::uint64_t sum = std::uint64_t{ContactIdValue(row.byte)} * row.count;
        EXPECT_EQ(ContactIdDigit(message), static_cast<std::int32_t>(15 - sum % 15));
    }
}

} // namespace
} // namespace kelvo
