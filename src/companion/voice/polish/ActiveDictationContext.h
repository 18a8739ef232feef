#pragma once

#include <cstddef>
#include <string>

namespace ravu {
namespace platform {
class AccessProbe;
class Workspace;
}  // namespace platform

// What the model is told about the dictation's surroundings. Each field may be empty.
struct ActiveDictationContext {
    static constexpr std::size_t kMaxWindowTitleCharacters = 90;

    std::string appName;           // the frontmost application's name
    std::string windowTitle;       // its focused window's title, trimmed and shortened
    std::string customVocabulary;  // the personal dictionary, as the user wrote it

    // Reads the frontmost application and, only while input access is granted (the same check as
    // the permission monitor's), its focused window's title: trimmed of white space and line
    // breaks, at most 90 characters as a reader counts them. Never fails: what cannot be read is
    // empty. Main thread.
    static ActiveDictationContext capture(std::string customVocabulary, platform::Workspace& workspace,
                                          platform::AccessProbe& access);

    friend bool operator==(const ActiveDictationContext&, const ActiveDictationContext&) = default;
};

}  // namespace ravu
