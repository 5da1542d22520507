#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/byte_order.h"
#include "core/crc/crc_engine.h"

namespace kelvo {

// A CRC unit that reads memory as words shifts in each word's bytes from its most significant
// one (unreflected) or from its least significant one (reflected): a byte CRC of the data with
// each word's bytes turned round when the word's order in memory is the other one. So a CRC fed
// little-endian words to an unreflected register, or big-endian ones to a reflected register, is
// a byte CRC of the turned data; the other two orders are byte CRCs of the data as it is.
[[nodiscard]] DataFeed WordFeed(std::size_t wordSize, bool refin);

// Copies `from`, whole words of `wordSize` bytes, to `to` with each word's bytes turned round:
// the data a word-fed CRC is a byte CRC of, when the word's memory order is not the register's.
void CopyTurningWords(std::span<const std::uint8_t> from, std::size_t wordSize, std::uint8_t* to);

// A word-fed CRC as an ordinary byte CRC over the bytes of each word put in the order the
// register takes them; feeding the data whole or in pieces of any length gives the same value.
class FedCrc {
  public:
    FedCrc(const CrcModel& model, DataFeed feed);

    void Update(std::span<const std::uint8_t> bytes);
    // The bytes fed so far make whole words.
    [[nodiscard]] bool WholeWords() const { return pending_ == 0; }
    // The CRC of the whole words fed so far.
    [[nodiscard]] CrcValue Value() const { return engine_.Value(); }

  private:
    void FeedWords(const std::uint8_t* data, std::size_t size);

    CrcEngine engine_;
    std::size_t wordSize_;
    // Whether each word's bytes go to the engine in the reverse of their memory order.
    bool reverse_;
    std::uint8_t partial_[4] = {};
    std::size_t pending_ = 0;
};

// The word-fed CRC of whole data; throws std::invalid_argument when its length is not a
// multiple of the word.
[[nodiscard]] CrcValue ComputeFedCrc(const CrcModel& model, DataFeed feed,
                                     std::span<const std::uint8_t> bytes);

} // namespace kelvo
