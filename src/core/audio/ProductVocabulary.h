#pragma once

#include <array>
#include <string_view>

// Names the dictation pipeline writes in their proper form, shared by the rule polish, the
// personal-dictionary default and the language-model prompt so that all of them agree.
namespace ravu::ProductVocabulary {

inline constexpr std::string_view kProductName = "Ravu";

// Common English words speech models write when they hear the product's name.
inline constexpr std::array<std::string_view, 2> kProductNameSoundAlikes = {"rover", "revue"};

// The declarative interface framework the companion's views are built on, and the two halves a
// speech model writes apart or run together.
inline constexpr std::string_view kInterfaceFrameworkName = "Qt Quick";
inline constexpr std::array<std::string_view, 2> kInterfaceFrameworkNameHalves = {"qt", "quick"};

// The product's web domain and the support mailbox there, as the polish prompt's examples write
// them out.
inline constexpr std::string_view kProductWebDomain = "ravu.app";
inline constexpr std::string_view kSupportMailbox = "support";

}  // namespace ravu::ProductVocabulary
