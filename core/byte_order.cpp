#include "core/byte_order.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace kelvo {
namespace {

constexpr std::array<std::string_view, 5> kFeedNames{"bytes", "le16", "be16", "le32", "be32"};

} // namespace

std::optional<DataFeed> ParseDataFeed(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t i = 0; i < kFeedNames.size(); ++i)
        if (lower == kFeedNames[i])
            return static_cast<DataFeed>(i);
    return std::nullopt;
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
