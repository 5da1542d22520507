#include "core/crc/crc_feed.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

namespace kelvo {

DataFeed WordFeed(std::size_t wordSize, bool refin) {
    if (wordSize == 2)
        return refin ? DataFeed::Be16 : DataFeed::Le16;
    return refin ? DataFeed::Be32 : DataFeed::Le32;
}

// A word shifted in most significant bit first is its bytes from the most significant one, each
// most significant bit first: the big-endian bytes to an unreflected engine. Least significant
// bit first is the little-endian bytes to a reflecting one. So only a word whose memory order
// differs from the order the register wants has its bytes reversed.
FedCrc::FedCrc(const CrcModel& model, DataFeed feed)
    : engine_(model), wordSize_(DataFeedWordSize(feed)),
      reverse_(feed != DataFeed::Bytes &&
               (DataFeedOrder(feed) == ByteOrder::Little) != model.refin) {}

void CopyTurningWords(std::span<const std::uint8_t> from, std::size_t wordSize, std::uint8_t* to) {
    for (std::size_t word = 0; word < from.size(); word += wordSize)
        std::reverse_copy(from.data() + word, from.data() + word + wordSize, to + word);
}

void FedCrc::FeedWords(const std::uint8_t* data, std::size_t size) {
    if (!reverse_) {
        engine_.Update(data, size);
        return;
    }
    std::array<std::uint8_t, 4096> turned;
    while (size > 0) {
        const std::size_t piece = std::min(size, turned.size());
        CopyTurningWords({data, piece}, wordSize_, turned.data());
        engine_.Update(turned.data(), piece);
        data += piece;
        size -= piece;
    }
}

void FedCrc::Update(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    if (pending_ > 0) {
        const std::size_t taken = std::min(size, wordSize_ - pending_);
        std::copy_n(data, taken, partial_ + pending_);
        pending_ += taken;
        data += taken;
        size -= taken;
        if (pending_ < wordSize_)
            return;
        FeedWords(partial_, wordSize_);
        pending_ = 0;
    }
    const std::size_t whole = size - size % wordSize_;
    FeedWords(data, whole);
    pending_ = size - whole;
    std::copy_n(data + whole, pending_, partial_);
}

CrcValue ComputeFedCrc(const CrcModel& model, DataFeed feed, std::span<const std::uint8_t> bytes) {
    if (bytes.size() % DataFeedWordSize(feed) != 0)
        throw std::invalid_argument("the data is not a whole number of words");
    FedCrc crc(model, feed);
    crc.Update(bytes);
    return crc.Value();
}

} // namespace kelvo
