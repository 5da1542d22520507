// Random frame sets through checksum identification: every answer must reproduce every frame under
// its framing, and half of the inputs carry a CRC of a random model, which must be found, at
// either end or at a field offset that the search is told.
#include "core/identification/bit_frames.h"
#include "core/identification/identify.h"

#include <algorithm>
#include <vector>

#include "../core/crc_reference.h"
#include "fuzz_input.h"

using namespace kelvo;

namespace {

// The covered bytes and the stored value of a frame, cut out as the framing says.
bool Reproduces(const IdentifiedChecksum& found, const Frame& frame) {
    const Framing& f = found.framing;
    const auto k = static_cast<std::size_t>(f.checksumBytes);
    const std::span<const std::uint8_t> bytes(frame.bytes);
    const auto begin = static_cast<std::size_t>(f.skipStart);
    const std::size_t end = bytes.size() - static_cast<std::size_t>(f.skipEnd);
    std::span<const std::uint8_t> covered;
    std::span<const std::uint8_t> field;
    std::vector<std::uint8_t> rest;
    if (f.position == ChecksumPosition::Apart) {
        covered = bytes.subspan(begin, end - begin);
        field = *frame.checksum;
    } else if (f.position == ChecksumPosition::End) {
        covered = bytes.subspan(begin, end - k - begin);
        field = bytes.subspan(end - k, k);
    } else if (f.position == ChecksumPosition::Inside) {
        // The rest of the frame, the field taken out, or zeroed where it counts as zero.
        const auto size = static_cast<std::ptrdiff_t>(bytes.size());
        const std::ptrdiff_t at = f.offset >= 0 ? f.offset : size + f.offset;
        if (at < 0 || at + static_cast<std::ptrdiff_t>(k) > size)
            return false;
        field = bytes.subspan(static_cast<std::size_t>(at), k);
        rest.assign(bytes.begin(), bytes.begin() + at);
        if (f.cover == FieldCover::Zero)
            rest.insert(rest.end(), k, 0);
        rest.insert(rest.end(), bytes.begin() + at + static_cast<std::ptrdiff_t>(k), bytes.end());
        covered = rest;
    } else {
        field = bytes.subspan(begin, k);
        covered = bytes.subspan(begin + k, end - begin - k);
    }
    std::uint64_t value = 0;
    if (f.encoding == FieldEncoding::HexText) {
        // Two hex digits a byte at the end, after the separator if there is one.
        const std::size_t separator = f.separator ? 1 : 0;
        if (end < begin + 2 * k + separator + 1)
            return false;
        covered = bytes.subspan(begin, end - 2 * k - separator - begin);
        for (const std::uint8_t c : bytes.subspan(end - 2 * k, 2 * k)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            value = (value << 4) | static_cast<std::uint64_t>(digit);
        }
        if (f.separator && bytes[end - 2 * k - 1] != *f.separator)
            return false;
    } else {
        for (std::size_t i = 0; i < k; ++i)
            value = (value << 8) | field[f.order == ByteOrder::Big ? i : k - 1 - i];
    }
    // A CRC fed words takes each word's bytes turned round where the word's order in memory is
    // not the order its register takes them in.
    std::vector<std::uint8_t> fed(covered.begin(), covered.end());
    const bool little = found.feed == DataFeed::Le16 || found.feed == DataFeed::Le32;
    const std::size_t word = found.feed == DataFeed::Le16 || found.feed == DataFeed::Be16 ? 2 : 4;
    if (found.feed != DataFeed::Bytes && little != found.crc.refin) {
        if (fed.size() % word != 0)
            return false;
        for (std::size_t i = 0; i < fed.size(); i += word)
            std::reverse(fed.begin() + static_cast<std::ptrdiff_t>(i),
                         fed.begin() + static_cast<std::ptrdiff_t>(i + word));
    }
    // A CRC in some bits of its field: those bits of the value.
    if (f.partial)
        value = (value >> f.bitShift) & ((std::uint64_t{1} << found.crc.width) - 1);
    const auto computed = found.family == ChecksumFamily::Crc
                              ? static_cast<std::uint64_t>(kelvo::reference::Crc(found.crc, fed))
                              : ComputeChecksum(found.arithmetic, covered);
    return computed == value;
}

// A serial CRC register by its definition over bits in the order sent; a catalogued model's
// xorout is written for its reflected register where it reflects it.
std::uint64_t SerialCrc(const CrcModel& model, std::span<const std::uint8_t> bits) {
    const int width = model.width;
    const std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    auto reg = static_cast<std::uint64_t>(model.init);
    for (const std::uint8_t bit : bits) {
        const bool feedback = ((reg >> (width - 1)) & 1) != bit;
        reg = (reg << 1) & mask;
        if (feedback)
            reg ^= static_cast<std::uint64_t>(model.poly);
    }
    auto xorout = static_cast<std::uint64_t>(model.xorout);
    if (model.refout) {
        std::uint64_t reflected = 0;
        for (int i = 0; i < width; ++i)
            reflected |= ((xorout >> i) & 1) << (width - 1 - i);
        xorout = reflected;
    }
    return reg ^ xorout;
}

// Frames of bits (crc find --bits): a CRC planted in the last bits of half of them must be
// found where every message is as long modulo 8 bits, and every answer reproduces every frame.
void FuzzBitStrings(FuzzInput& input, const CrcModel& model, bool plant, int frameCount) {
    std::vector<BitString> frames;
    const auto residue = input.Take<std::uint8_t>();
    const bool alike = (residue & 0x80) != 0;
    for (int i = 0; i < frameCount; ++i) {
        const std::string text = input.Text(12);
        BitString frame;
        for (const char c : text)
            for (int b = 7; b >= 0; --b)
                frame.push_back(
                    static_cast<std::uint8_t>((static_cast<unsigned char>(c) >> b) & 1));
        // Cut to a length of the residue modulo 8 that every frame shares, or any.
        const std::size_t cut = alike ? residue % 8 : input.Take<std::uint8_t>() % 8;
        if (frame.size() < 8)
            return;
        frame.resize(frame.size() - 8 + cut);
        if (plant) {
            const std::uint64_t crc = SerialCrc(model, frame);
            for (int b = model.width - 1; b >= 0; --b)
                frame.push_back(static_cast<std::uint8_t>((crc >> b) & 1));
        }
        if (frame.size() < 2)
            return;
        frames.push_back(std::move(frame));
    }
    IdentifyOptions options;
    const Identification result = IdentifyBitChecksum(frames, options);
    std::vector<IdentifiedChecksum> answers;
    for (const IdentifiedChecksum& found : result.found) {
        answers.push_back(found);
        answers.insert(answers.end(), found.alsoHolds.begin(), found.alsoHolds.end());
    }
    bool planted = false;
    for (const IdentifiedChecksum& found : answers) {
        const int width = found.crc.width;
        const bool mostFirst = found.framing.order == ByteOrder::Big;
        for (const BitString& frame : frames) {
            const std::size_t at = frame.size() - static_cast<std::size_t>(width);
            std::uint64_t value = 0;
            for (int i = 0; i < width; ++i)
                value |= std::uint64_t{frame[at + static_cast<std::size_t>(i)]}
                         << (mostFirst ? width - 1 - i : i);
            if (found.family != ChecksumFamily::Crc ||
                SerialCrc(found.crc, std::span(frame).first(at)) != value)
                __builtin_trap();
        }
        planted = planted || (mostFirst && width == model.width && found.crc.poly == model.poly);
    }
    const bool longEnough = std::all_of(frames.begin(), frames.end(), [&](const BitString& f) {
        return f.size() > static_cast<std::size_t>(model.width) + 8;
    });
    if (plant && alike && frameCount >= 3 && longEnough && model.width >= 3 && !result.truncated &&
        !result.polynomialOpen && !planted)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const auto shape = input.Take<std::uint8_t>();
    const int width = 1 + input.Take<std::uint8_t>() % 64;
    const CrcValue mask = CrcMask(width);
    const CrcValue poly = (input.Take<std::uint64_t>() & mask) | 1;
    const CrcValue init = input.Take<std::uint64_t>() & mask;
    const CrcValue xorout = input.Take<std::uint64_t>() & mask;
    const CrcModel model =
        MakeCrcModel(width, poly, init, (shape & 1) != 0, (shape & 2) != 0, xorout);
    const bool plant = (shape & 4) != 0;
    const int frameCount = 2 + (shape >> 3) % 4;
    const int bytes = (model.width + 7) / 8;
    // Half of the inputs name a field offset (--at): the CRC is planted there, over the frame
    // with its field taken as zero or left out, and counted from the end when negative.
    const auto place = input.Take<std::uint8_t>();
    const bool at = (place & 1) != 0;
    const bool zero = (place & 2) != 0;
    const int offset = (place >> 2) % 16;
    const bool fromEnd = (place & 0x40) != 0;
    if ((place & 0x80) != 0) {
        // Frames of bits take a model of serial form: refin and refout say nothing there.
        FuzzBitStrings(input, MakeCrcModel(width, poly, init, false, false, xorout), plant,
                       frameCount);
        return 0;
    }
    std::vector<Frame> frames;
    for (int i = 0; i < frameCount; ++i) {
        const std::string text = input.Text(40);
        Frame frame{{text.begin(), text.end()}, {}};
        const auto size = static_cast<int>(frame.bytes.size());
        if (at && offset > size)
            return 0;
        // Where the field's first byte goes in the frame's bytes before it.
        const int fieldAt = !at ? size : fromEnd ? size - offset : offset;
        if (plant) {
            std::vector<std::uint8_t> covered = frame.bytes;
            if (at && zero)
                covered.insert(covered.begin() + fieldAt, static_cast<std::size_t>(bytes), 0);
            const auto crc = static_cast<std::uint64_t>(kelvo::reference::Crc(model, covered));
            std::vector<std::uint8_t> field;
            for (int b = bytes - 1; b >= 0; --b)
                field.push_back(static_cast<std::uint8_t>(crc >> (8 * b)));
            frame.bytes.insert(frame.bytes.begin() + fieldAt, field.begin(), field.end());
        }
        if (frame.bytes.empty())
            return 0;
        frames.push_back(std::move(frame));
    }
    IdentifyOptions options;
    options.uncovered = (shape >> 6) % 2;
    if (at)
        options.fieldAt = fromEnd ? -(offset + bytes) : offset;
    // With the catalogue, the frames counted long, so that a sure catalogued CRC narrows the
    // solving; or with no CRC solved for at all.
    if ((shape & 0x20) != 0) {
        options.catalogue = Catalogue();
        options.longFrameBytes = 0;
    }
    const bool solveNone = (shape & 0x80) != 0;
    if (solveNone)
        options.solving = IdentifyOptions::Solving::None;
    const Identification result = IdentifyChecksum(frames, options);
    bool planted = false;
    const auto check = [&](const IdentifiedChecksum& found) {
        for (const Frame& frame : frames) {
            if (!Reproduces(found, frame))
                __builtin_trap();
        }
        planted = planted || (found.family == ChecksumFamily::Crc && found.crc.poly == model.poly &&
                              found.crc.width == model.width && found.crc.refin == model.refin);
    };
    for (const IdentifiedChecksum& found : result.found) {
        check(found);
        for (const IdentifiedChecksum& narrow : found.alsoHolds)
            check(narrow);
    }
    // With three frames of which two have other lengths or two share one, and no answer list
    // cut short, a planted model is always among the answers.
    if (plant && !solveNone && frameCount >= 3 && !result.truncated && !result.polynomialOpen &&
        !planted) {
        bool covered = true;
        for (const Frame& frame : frames)
            covered = covered && frame.bytes.size() > static_cast<std::size_t>(bytes);
        if (covered && model.width >= 3)
            __builtin_trap();
    }
    return 0;
}
