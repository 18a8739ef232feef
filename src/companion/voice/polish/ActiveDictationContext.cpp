/*
 * Gathers the context from the least to the most protected source and returns early with what it
 * has, so a missing application or a missing grant leaves the later fields empty.
 */
#include "companion/voice/polish/ActiveDictationContext.h"

#include "core/support/UnicodeText.h"
#include "platform/workspace/AccessProbe.h"
#include "platform/workspace/Workspace.h"

namespace ravu {

ActiveDictationContext ActiveDictationContext::capture(std::string customVocabulary, platform::Workspace& workspace,
                                                       platform::AccessProbe& access) {
    ActiveDictationContext context{.appName = {}, .windowTitle = {}, .customVocabulary = std::move(customVocabulary)};
    const auto appName = workspace.frontmostApplicationName();
    if (!appName) return context;
    context.appName = repairedUtf8(*appName);
    if (!access.probe().inputInjection) return context;
    if (const auto title = workspace.focusedWindowTitle()) {
        // Repaired first, so that trimming and counting see well-formed UTF-8; trimmed before the
        // cut, so that leading blanks use up none of the 90 characters.
        const std::string valid = repairedUtf8(*title);
        context.windowTitle = graphemePrefix(trimmedBy(valid, isWhiteSpaceOrNewline), kMaxWindowTitleCharacters);
    }
    return context;
}

}  // namespace ravu
