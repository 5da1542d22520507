/*
 * Turns a check written as comma-separated KEY=VALUE text (for example
 * "crc=CRC-32,range=0x0-0xFFF,at=0x1000") into an ImageCheck, then computes, stores, verifies and
 * prints its value over an Image. ParseImageCheck rejects unknown and misplaced keys, takes
 * exactly one kind key (a checksum family's key, length= or hash=), then settles the feed, the
 * byte order, the covered range and the value's address. ComputeCheckValue needs every byte of the
 * range to be held and dispatches on the kind. InsertCheck writes the value at `at`, and
 * VerifyCheck reads what is there and recomputes it. A value is either a number (CRCs, sums,
 * length) or a byte string (SHA-256 digest).
 */
#include "core/image/image_check.h"

#include <algorithm>
#include <cctype>

#include "core/hex_text.h"
#include "core/image/image_operations.h"
#include "core/image/sha256.h"
#include "core/parse/ranges.h"

namespace kelvo {
namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
[[nodiscard]] std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The key=value pairs of a check, in order, keys lower-cased.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> Pairs(std::string_view text) {
    // Only the first '=' splits an item, so a value may hold '=' or be empty. A trailing comma
    // ends the loop harmlessly, but a leading or doubled comma gives an empty item and is refused.
    // Keys are compared lower-cased, so "AT=1,at=2" counts as given twice.
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos || equals == 0)
            throw ImageCheckError("'" + std::string(item) + "' is not KEY=VALUE");
        const std::string key = Lower(item.substr(0, equals));
        for (const auto& [seen, value] : pairs)
            if (seen == key)
                throw ImageCheckError("'" + key + "' is given twice");
        pairs.emplace_back(key, std::string(item.substr(equals + 1)));
        // Without a further comma the rest was the last item, and emptying the text ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return pairs;
}

// Accepts true/1/yes and false/0/no in any case; anything else is an error naming the key.
[[nodiscard]] bool ParseFlag(const std::string& key, const std::string& value) {
    const std::string lower = Lower(value);
    if (lower == "true" || lower == "1" || lower == "yes")
        return true;
    if (lower == "false" || lower == "0" || lower == "no")
        return false;
    throw ImageCheckError(key + "=" + value + ": expected true or false");
}

// Rewraps the CRC parser's error so the message names the key and value the user wrote.
[[nodiscard]] CrcValue ParseHexParameter(const std::string& key, const std::string& value) {
    try {
        return ParseCrcHex(value);
    } catch (const CrcModelError& error) {
        throw ImageCheckError(key + "=" + value + ": " + error.what());
    }
}

// The value must equal a width's decimal text exactly, so "016" or "+16" is refused. The error
// lists the allowed widths in order, e.g. "expected one of 16, 32".
[[nodiscard]] int ParseWidthIn(const std::string& key, const std::string& value,
                               std::span<const int> widths) {
    for (const int width : widths)
        if (value == std::to_string(width))
            return width;
    std::string choices;
    for (const int width : widths)
        choices += (choices.empty() ? "" : ", ") + std::to_string(width);
    throw ImageCheckError(key + "=" + value + ": expected one of " + choices);
}

// The keys that name what a check computes, in the order messages list them: crc=, the other
// checksum families' keys, length=.
[[nodiscard]] std::vector<std::string_view> CheckKinds() {
    // Families sharing a key (two Fletcher widths under fletcher=) add it once, and families with
    // no key are skipped; length and hash always come last.
    std::vector<std::string_view> kinds;
    for (const FamilyNames& family : ChecksumFamilies())
        if (!family.checkKey.empty() &&
            std::find(kinds.begin(), kinds.end(), family.checkKey) == kinds.end())
            kinds.push_back(family.checkKey);
    kinds.push_back("length");
    kinds.push_back("hash");
    return kinds;
}

// Whether two ranges share an address.
[[nodiscard]] bool Overlap(AddressRange a, AddressRange b) {
    // Ends are inclusive, so 0x0-0x3 and 0x3-0x5 overlap at 0x3.
    return a.first <= b.last && b.first <= a.last;
}

// The first addresses of `range` that hold no data; there must be some.
[[nodiscard]] AddressRange FirstHole(const Image& image, AddressRange range) {
    // Walks the held ranges upward from the range's first address. Example: range 0x100-0x1FF,
    // held 0x000-0x17F and 0x190-0x2FF: the first moves `at` to 0x180, the second starts above it,
    // giving the hole 0x180-0x18F.
    Address at = range.first;
    for (const AddressRange& held : image.Ranges()) {
        if (held.last < at)
            continue;
        if (held.first > at)
            return {at, std::min(held.first - 1, range.last)};
        at = held.last + 1;
    }
    return {at, range.last};
}

} // namespace

// Bit widths round up to whole bytes: a 12-bit CRC takes 2 bytes, a 32-bit one 4.
int ImageCheck::ValueBytes() const {
    switch (kind) {
    case Kind::Crc:
        return (model.width + 7) / 8;
    case Kind::Arithmetic:
        return (checksum.width + 7) / 8;
    case Kind::Sha256:
        return static_cast<int>(kSha256Bytes);
    case Kind::Length:
        break;
    }
    return lengthBytes;
}

// E.g. a 4-byte value at 0x1000 occupies 0x1000-0x1003; the parser keeps this sum from wrapping.
AddressRange ImageCheck::ValueRange() const {
    return {at, at + static_cast<Address>(ValueBytes()) - 1};
}

// find returns pointers into `pairs`, which stays unchanged, so they stay valid throughout.
ImageCheck ParseImageCheck(std::string_view text) {
    const auto pairs = Pairs(text);
    const auto find = [&](std::string_view key) -> const std::string* {
        for (const auto& [name, value] : pairs)
            if (name == key)
                return &value;
        return nullptr;
    };
    const std::vector<std::string_view> kinds = CheckKinds();
    static constexpr std::string_view kParameters[] = {"width",      "poly",   "init",  "refin",
                                                       "refout",     "xorout", "range", "at",
                                                       "complement", "order",  "feed"};
    // Each key must name a kind or a known parameter; this runs before any value is read, so a
    // misspelt key is reported first.
    for (const auto& [key, value] : pairs)
        if (std::find(kinds.begin(), kinds.end(), key) == kinds.end() &&
            std::find(std::begin(kParameters), std::end(kParameters), key) == std::end(kParameters))
            throw ImageCheckError("unknown key '" + key + "'");
    std::string kindKey;
    // Exactly one kind key is allowed; the error names the first two found in CheckKinds order.
    for (const std::string_view kind : kinds) {
        if (!find(kind))
            continue;
        if (!kindKey.empty())
            throw ImageCheckError("both " + kindKey + "= and " + std::string(kind) + "= are given");
        kindKey = kind;
    }
    if (kindKey.empty())
        throw ImageCheckError(
            "no checksum: give crc=, sum=, xor=, fletcher=, adler=, ones_sum=, fletcher8=, "
            "length= or hash=");
    // Cannot be null: kindKey was only set for a key that find located.
    const std::string& kindValue = *find(kindKey);
    // Only crc= can be custom, matched in any case.
    const bool custom = kindKey == "crc" && Lower(kindValue) == "custom";
    // Model parameters are refused beside a catalogue model too, so they cannot seem to alter it.
    for (const char* parameter : {"width", "poly", "init", "refin", "refout", "xorout"})
        if (find(parameter) && !custom)
            throw ImageCheckError(std::string(parameter) + "= belongs to crc=custom");
    if (find("complement") && kindKey != "sum" && kindKey != "ones_sum")
        throw ImageCheckError("complement= belongs to sum= and ones_sum=");

    ImageCheck check;
    std::optional<DataFeed> feed;
    std::optional<ByteOrder> order;
    if (kindKey == "crc") {
        check.kind = ImageCheck::Kind::Crc;
        if (custom) {
            const std::string* width = find("width");
            const std::string* poly = find("poly");
            if (!width || !poly)
                throw ImageCheckError("crc=custom needs width= and poly=");
            const Parsed<std::uint64_t> bits = ReadNumber(*width);
            if (!bits.value)
                throw ImageCheckError("width=" + *width + ": " + bits.problem);
            if (*bits.value < 1 || *bits.value > kMaxCrcWidth)
                throw ImageCheckError("width=" + *width + ": expected 1 to 128");
            try {
                // Absent init and xorout mean 0, absent refin and refout mean false.
                check.model =
                    MakeCrcModel(static_cast<int>(*bits.value), ParseHexParameter("poly", *poly),
                                 find("init") ? ParseHexParameter("init", *find("init")) : 0,
                                 find("refin") && ParseFlag("refin", *find("refin")),
                                 find("refout") && ParseFlag("refout", *find("refout")),
                                 find("xorout") ? ParseHexParameter("xorout", *find("xorout")) : 0);
            } catch (const CrcModelError& error) {
                throw ImageCheckError(error.what());
            }
            check.name = "custom";
        } else if (Lower(kindValue) == Lower(kStm32Preset)) {
            check.model = *FindModel("CRC-32/MPEG-2");
            check.name = std::string(kStm32Preset);
            feed = DataFeed::Le32;
            order = ByteOrder::Little;
        } else if (const CrcModel* model = FindModel(kindValue)) {
            check.model = *model;
            check.name = model->name;
        } else {
            throw ImageCheckError("crc=" + kindValue +
                                  ": unknown model (kelvo crc --list shows the catalogue)");
        }
        // A reflected-output CRC defaults to little-endian storage, others to big-endian; an order
        // already set by the preset is kept.
        order = order.value_or(check.model.refout ? ByteOrder::Little : ByteOrder::Big);
    } else if (kindKey == "length") {
        check.kind = ImageCheck::Kind::Length;
        // length= counts bytes of storage, 1 to 8; length=4 is named "LENGTH-32".
        const Parsed<std::uint64_t> bytes = ReadNumber(kindValue);
        if (!bytes.value)
            throw ImageCheckError("length=" + kindValue + ": " + bytes.problem);
        if (*bytes.value < 1 || *bytes.value > 8)
            throw ImageCheckError("length=" + kindValue + ": expected 1 to 8 bytes");
        check.lengthBytes = static_cast<int>(*bytes.value);
        check.name = "LENGTH-" + std::to_string(*bytes.value * 8);
    } else if (kindKey == "hash") {
        // Only sha256 is accepted, in any case.
        if (Lower(kindValue) != "sha256")
            throw ImageCheckError("hash=" + kindValue + ": expected sha256");
        // A digest is a string of bytes, not a number with a byte order.
        if (find("order"))
            throw ImageCheckError("order= does not apply to hash=sha256, stored in its own order");
        check.kind = ImageCheck::Kind::Sha256;
        check.name = "SHA-256";
    } else {
        // Widths come from every family sharing the key, then the first family listing the given
        // width is chosen, so fletcher=16 and fletcher=32 can land in different families.
        check.kind = ImageCheck::Kind::Arithmetic;
        ArithmeticChecksum& checksum = check.checksum;
        // The family of that key that takes the width given: fletcher=16 or fletcher=32.
        std::vector<int> widths;
        for (const FamilyNames& family : ChecksumFamilies())
            if (family.checkKey == kindKey)
                widths.insert(widths.end(), family.checkWidths.begin(), family.checkWidths.end());
        checksum.width = ParseWidthIn(kindKey, kindValue, widths);
        for (const FamilyNames& family : ChecksumFamilies())
            if (family.checkKey == kindKey &&
                std::find(family.checkWidths.begin(), family.checkWidths.end(), checksum.width) !=
                    family.checkWidths.end()) {
                checksum.family = family.family;
                break;
            }
        // Only none, ones or twos are accepted; without complement= the checksum keeps its
        // default.
        if (const std::string* complement = find("complement")) {
            const std::string lower = Lower(*complement);
            if (lower == "ones")
                checksum.complement = Complement::Ones;
            else if (lower == "twos")
                checksum.complement = Complement::Twos;
            else if (lower != "none")
                throw ImageCheckError("complement=" + *complement +
                                      ": expected none, ones or twos");
            // Negating an end-around-carry sum is no checksum anyone uses.
            if (checksum.family == ChecksumFamily::OnesSum &&
                checksum.complement == Complement::Twos)
                throw ImageCheckError("complement=" + *complement +
                                      ": ones_sum= takes complement=none or ones");
        }
    }

    // An explicit feed= replaces the preset's feed.
    if (const std::string* name = find("feed")) {
        feed = ParseDataFeed(*name);
        if (!feed)
            throw ImageCheckError("feed=" + *name + ": expected bytes, le16, be16, le32 or be32");
    }
    // Feeds of 16-bit words are accepted only for plain sums and Fletcher-32.
    check.feed = feed.value_or(DataFeed::Bytes);
    const bool wordSum = check.kind == ImageCheck::Kind::Arithmetic &&
                         (check.checksum.family == ChecksumFamily::Sum ||
                          check.checksum.family == ChecksumFamily::Fletcher32);
    // Fletcher-32 reads 16-bit words, so without feed= it gets little-endian ones.
    if (check.kind == ImageCheck::Kind::Arithmetic &&
        check.checksum.family == ChecksumFamily::Fletcher32 && !feed)
        check.feed = DataFeed::Le16;
    // A ones'-complement sum adds words of any size: RFC 1071's of 16 bits, others of 32.
    const bool onesSum = check.kind == ImageCheck::Kind::Arithmetic &&
                         check.checksum.family == ChecksumFamily::OnesSum;
    // Non-CRC kinds keep byte feed, except ones_sum (any word size) and sum/Fletcher-32 with
    // 2-byte words: sum=16,feed=le32 or length=2,feed=be16 are refused.
    if (check.kind != ImageCheck::Kind::Crc && check.feed != DataFeed::Bytes && !onesSum &&
        !(wordSum && DataFeedWordSize(check.feed) == 2))
        throw ImageCheckError("feed=" + std::string(DataFeedName(check.feed)) + " belongs to " +
                              "CRCs; sums take feed=le16 or be16, Fletcher-32 too");
    // Reached only when feed=bytes was given explicitly for Fletcher-32.
    if (check.kind == ImageCheck::Kind::Arithmetic &&
        check.checksum.family == ChecksumFamily::Fletcher32 && check.feed == DataFeed::Bytes)
        throw ImageCheckError("fletcher=32 reads 16-bit words: feed=le16 or be16");
    if (check.kind == ImageCheck::Kind::Arithmetic)
        check.checksum.words = check.feed;
    // The name is taken from the finished checksum, after its word feed is set.
    if (check.kind == ImageCheck::Kind::Arithmetic)
        check.name = ChecksumName(check.checksum);

    // order= wins over the preset and the refout default; hash= already refused it.
    if (const std::string* orderName = find("order")) {
        const std::string lower = Lower(*orderName);
        if (lower != "le" && lower != "be")
            throw ImageCheckError("order=" + *orderName + ": expected le or be");
        order = lower == "le" ? ByteOrder::Little : ByteOrder::Big;
    }
    // Kinds that set no order store big-endian.
    check.order = order.value_or(ByteOrder::Big);

    const std::string* range = find("range");
    const std::string* at = find("at");
    if (!range || !at)
        throw ImageCheckError("range= and at= are needed");
    // When both sides parse as numbers, the only remaining failure is START after END, as in
    // "0x200-0x100", which gets its own message; otherwise ReadRange's problem is shown.
    const Parsed<NumberRange> parsedRange = ReadRange(*range);
    if (!parsedRange.value)
        throw ImageCheckError("range=" + *range + ": " +
                              (ParseNumber(range->substr(0, range->find('-'))) &&
                                       ParseNumber(range->substr(range->find('-') + 1))
                                   ? "expected START-END, START not after END"
                                   : parsedRange.problem));
    check.range = {parsedRange.value->first, parsedRange.value->last};
    const Parsed<std::uint64_t> parsedAt = ReadNumber(*at);
    if (!parsedAt.value)
        throw ImageCheckError("at=" + *at + ": " + parsedAt.problem);
    // As for the other values, the last address itself is left free.
    if (*parsedAt.value > ~Address{0} - static_cast<Address>(check.ValueBytes()))
        throw ImageCheckError("at=" + *at + ": the " + std::to_string(check.ValueBytes()) +
                              "-byte value must end below the last address");
    check.at = *parsedAt.value;
    // The feed must split the range into whole words: range=0x0-0x2 (3 bytes) with feed=le16 is
    // refused; byte feed always fits.
    if (check.range.Size() % DataFeedWordSize(check.feed) != 0)
        throw ImageCheckError("range=" + *range + " holds " + std::to_string(check.range.Size()) +
                              " bytes, not a whole number of " +
                              std::to_string(DataFeedWordSize(check.feed)) + "-byte words");
    // A value inside its own range would change the data it covers as soon as it is written.
    if (Overlap(check.range, check.ValueRange()))
        throw ImageCheckError("the value at " + FormatRange(check.ValueRange()) +
                              " lies inside the range " + FormatRange(check.range) + " it covers");
    return check;
}

// A length value depends only on the range's size, so it needs no data present; it is masked to
// the stored width, at most 64 bits.
CheckValue ComputeCheckValue(const Image& image, const ImageCheck& check) {
    if (check.kind == ImageCheck::Kind::Length)
        return static_cast<CrcValue>(check.range.Size()) &
               CrcMask(std::min(8 * check.lengthBytes, 64));
    // Every byte of the range must be held; the error points at the first gap so the user can fill
    // it.
    const std::optional<std::span<const std::uint8_t>> bytes = image.Bytes(check.range);
    if (!bytes)
        throw ImageError("the range " + FormatRange(check.range) + " of " + check.name +
                         " holds no data at " + FormatRange(FirstHole(image, check.range)) +
                         "; fill it with --fill");
    if (check.kind == ImageCheck::Kind::Sha256) {
        const auto digest = Sha256(*bytes);
        return std::vector<std::uint8_t>(digest.begin(), digest.end());
    }
    if (check.kind == ImageCheck::Kind::Arithmetic)
        return ComputeChecksum(check.checksum, *bytes);
    return ComputeFedCrc(check.model, check.feed, *bytes);
}

// A digest is stored as is; a number is written in ValueBytes bytes in the check's byte order.
std::vector<std::uint8_t> StoredBytes(const ImageCheck& check, const CheckValue& value) {
    if (const auto* digest = std::get_if<std::vector<std::uint8_t>>(&value))
        return *digest;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(check.ValueBytes()));
    StoreValue(std::get<CrcValue>(value), check.order, std::span(bytes));
    return bytes;
}

// The value is computed before it is written; since the value range lies outside the covered
// range, writing it cannot change the result. Overwrite may add bytes where the image held none.
CheckValue InsertCheck(Image& image, const ImageCheck& check) {
    const CheckValue value = ComputeCheckValue(image, check);
    image.Overwrite(check.at, StoredBytes(check, value));
    return value;
}

// A missing stored value is reported before any computing; both outcomes are returned for the
// caller to compare. Numbers are read back in the check's byte order, digests as raw bytes.
CheckOutcome VerifyCheck(const Image& image, const ImageCheck& check) {
    const std::optional<std::span<const std::uint8_t>> stored = image.Bytes(check.ValueRange());
    if (!stored)
        throw ImageError("no value is stored at " + FormatRange(check.ValueRange()) + " for " +
                         check.name);
    CheckOutcome outcome;
    if (check.kind == ImageCheck::Kind::Sha256)
        outcome.stored = std::vector<std::uint8_t>(stored->begin(), stored->end());
    else
        outcome.stored = LoadValue<CrcValue>(*stored, check.order);
    outcome.computed = ComputeCheckValue(image, check);
    return outcome;
}

// Numbers print at the stored width (8 bits per value byte), digests byte by byte in stored order.
std::string FormatCheckValue(const ImageCheck& check, const CheckValue& value) {
    if (const auto* number = std::get_if<CrcValue>(&value))
        return FormatCrcHex(8 * check.ValueBytes(), *number);
    std::string text;
    for (const std::uint8_t byte : std::get<std::vector<std::uint8_t>>(value))
        AppendHexByte(text, byte);
    return text;
}

} // namespace kelvo
