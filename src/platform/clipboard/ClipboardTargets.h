#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/clipboard/Clipboard.h"

namespace ravu::platform {

// The targets (MIME types, or X atoms of those names) that make an offer an image.
inline constexpr std::array<std::string_view, 3> kImageTargets = {"image/png", "image/tiff", "image/jpeg"};
// What X selection owners offer besides content, to describe the offer itself.
inline constexpr std::array<std::string_view, 4> kOfferTargets = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"};

// The kind an offer is, from its targets alone: an image when one of kImageTargets is offered;
// otherwise text when anything is offered beyond kOfferTargets; otherwise empty. `images` and
// `offer` are those two lists in the targets' own terms.
template <class Targets, class Images, class Offer>
ClipboardContentKind contentKindOfTargets(const Targets& targets, const Images& images, const Offer& offer) {
    const auto isIn = [](const auto& list) {
        return [&list](const auto& target) { return std::find(list.begin(), list.end(), target) != list.end(); };
    };
    if (std::any_of(targets.begin(), targets.end(), isIn(images))) return ClipboardContentKind::image;
    if (std::any_of(targets.begin(), targets.end(), [&](const auto& target) { return !isIn(offer)(target); })) {
        return ClipboardContentKind::text;
    }
    return ClipboardContentKind::empty;
}

}  // namespace ravu::platform
