/*
 * Converts between feed names and DataFeed values, and gives each feed's word size. Both
 * directions index kFeedNames by the enum's value, so its names must stay in the enum's order.
 */
#include "core/byte_order.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelvo {
namespace {

constexpr std::array<std::string_view, 5> kFeedNames{"bytes", "le16", "be16", "le32", "be32"};

} // namespace

std::optional<DataFeed> ParseDataFeed(std::string_view name) {
    const auto* found = std::ranges::find_if(kFeedNames, [name](std::string_view feedName) {
        return std::ranges::equal(name, feedName, [](unsigned char typed, char known) {
            return std::tolower(typed) == known;
        });
    });
    if (found == kFeedNames.end())
        return std::nullopt;
    // The matched name's position is the enum value, so "BE16" matches index 2, which is
    // DataFeed::Be16; a longer or shorter text never matches, since equal compares lengths as
    // well.
    return static_cast<DataFeed>(found - kFeedNames.begin());
}

std::string_view DataFeedName(DataFeed feed) {
    return kFeedNames[static_cast<std::size_t>(feed)];
}

std::size_t DataFeedWordSize(DataFeed feed) {
    switch (feed) {
    case DataFeed::Bytes:
        return 1;
    case DataFeed::Le16:
    case DataFeed::Be16:
        return 2;
    case DataFeed::Le32:
    case DataFeed::Be32:
        break;
    }
    return 4;
}

} // namespace kelvo
