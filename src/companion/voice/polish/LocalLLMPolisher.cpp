/*
 * Runs the on-device polish model: it works out which model file to use, has the runtime load it
 * and hands over each transcript with its context. Runtime results are posted back to this object
 * as finishLoad or finishPolish, so members change on its own thread. The state is the gate:
 * polish reaches the runtime while it is ready and otherwise answers with nothing. The load
 * generation ties a result to the load that asked for it; a model change, a newer load and
 * shutdown raise it, which voids older results.
 */
#include "companion/voice/polish/LocalLLMPolisher.h"

#include <unistd.h>

#include <array>

#include "companion/voice/models/ModelFileDownloader.h"
#include "companion/voice/polish/LlamaPolishRuntime.h"
#include "core/audio/ProductVocabulary.h"
#include "core/support/AtomicFile.h"
#include "core/support/PreferencesStore.h"
#include "core/support/UnicodeText.h"
#include "core/support/XdgFolders.h"
#include "platform/Logging.h"
#include "platform/QueuedCall.h"

namespace ravu {
namespace {

// Joins the terms in the order given, as in "Trackpad, Keyboard"; the separator goes before every
// term but the first, so none trails.
std::string defaultDictionary() {
    const std::array<std::string_view, 19> terms = {ProductVocabulary::kProductName,
                                                    "Trackpad",
                                                    "Keyboard",
                                                    "Wispr Flow",
                                                    "Vision Pro",
                                                    "Apple Watch",
                                                    "iPad",
                                                    "iPhone",
                                                    "TestFlight",
                                                    "Xcode",
                                                    ProductVocabulary::kInterfaceFrameworkName,
                                                    "Vercel",
                                                    "GitHub",
                                                    "PostHog",
                                                    "Tailscale",
                                                    "Claude",
                                                    "ChatGPT",
                                                    "Mac mini",
                                                    "QWERTY"};
    std::string dictionary;
    for (const auto term : terms) {
        if (!dictionary.empty()) dictionary += ", ";
        dictionary += term;
    }
    return dictionary;
}

// A stored value that no longer names a model counts as no choice. The fallback is not written
// back, so it is worked out again at the next start.
LocalPolishModelOption restoredModel(const PreferencesStore& preferences, std::uint64_t physicalMemoryBytes) {
    if (const auto stored = preferences.stringValue(LocalLLMPolisher::kSelectedModelKey)) {
        if (const auto model = enumFromRaw<LocalPolishModelOption>(*stored)) return *model;
    }
    return defaultPolishModel(physicalMemoryBytes);
}

}  // namespace

std::filesystem::path LocalLLMPolisherEnvironment::defaultSupportFolder() {
    if (auto folder = dataHome()) return *folder;
    return homeFolder().value_or(std::filesystem::temp_directory_path());
}

std::uint64_t LocalLLMPolisherEnvironment::physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // Either query may give -1, and the size is then 0, meaning unknown. Both factors are widened
    // before the multiplication: 2097152 pages of 4096 bytes are 8589934592 bytes, too many for a
    // 32-bit long.
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

LocalLLMPolisher::LocalLLMPolisher(LocalLLMPolisherEnvironment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_selectedModel(restoredModel(m_environment.preferences, m_environment.physicalMemoryBytes)),
      m_runtime(std::make_unique<LlamaPolishRuntime>(
          m_environment.threadCount.value_or(LlamaPolishSession::defaultThreadCount()))) {
    restoreDictionary();
    // Signals sent from here reach nobody, since nothing can be connected yet; an owner has to
    // read the state after construction.
    if (isSelectedModelDownloaded()) preloadIfDownloaded();
}

// Defined here because the unique_ptr members need the complete runtime and downloader types,
// which the header only declares.
LocalLLMPolisher::~LocalLLMPolisher() = default;

std::filesystem::path LocalLLMPolisher::modelsDirectory(const std::filesystem::path& supportFolder) {
    return supportFolder / "Ravu" / "Models";
}

// The raw value is both the file name and the stored preference, so changing one would lose track
// of a downloaded file and of the user's choice.
std::filesystem::path LocalLLMPolisher::modelFilePath(std::optional<LocalPolishModelOption> model) const {
    return modelsDirectory(m_environment.supportFolder) / rawValue(model.value_or(m_selectedModel));
}

bool LocalLLMPolisher::isSelectedModelDownloaded() const {
    // A path that cannot be examined counts as missing instead of throwing.
    std::error_code ignored;
    return std::filesystem::exists(modelFilePath(), ignored);
}

std::filesystem::path LocalLLMPolisher::dictionaryFilePath() const {
    return m_environment.supportFolder / "Ravu" / kDictionaryFileName;
}

void LocalLLMPolisher::restoreDictionary() {
    const auto text = readWholeFile(dictionaryFilePath());
    // Text that the UTF-8 repair would alter, or that is blank, gives way to the default. A
    // dictionary saved empty therefore comes back as the default terms at the next start.
    const bool usable = text && repairedUtf8(*text) == *text && !trimmedBy(*text, isWhiteSpaceOrNewline).empty();
    m_customDictionary = usable ? *text : defaultDictionary();
}

void LocalLLMPolisher::saveDictionary() const {
    const auto file = dictionaryFilePath();
    // A result here means the folders could not be made. Failing to save is silent, and the new
    // dictionary still serves until the program ends.
    if (createFolders(file.parent_path())) return;
    [[maybe_unused]] const auto ignored = writeFileAtomically(file, m_customDictionary);
}

void LocalLLMPolisher::setCustomDictionary(std::string dictionary) {
    // Compared before the move below empties the argument.
    const bool changed = dictionary != m_customDictionary;
    m_customDictionary = std::move(dictionary);
    saveDictionary();
    if (changed) Q_EMIT customDictionaryChanged();
}

void LocalLLMPolisher::setState(LocalPolishState state) {
    if (state == m_state) return;
    // Assigned before the signal, so a listener that reads the state sees the new one.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void LocalLLMPolisher::setDownloadCounters(std::int64_t downloaded, std::int64_t total) {
    if (downloaded == m_downloadedBytes && total == m_totalDownloadBytes) return;
    m_downloadedBytes = downloaded;
    m_totalDownloadBytes = total;
    Q_EMIT downloadProgressChanged();
}

void LocalLLMPolisher::setSelectedModel(LocalPolishModelOption model) {
    const bool changed = model != m_selectedModel;
    m_selectedModel = model;
    m_environment.preferences.setString(kSelectedModelKey, rawValue(model));
    stopActiveDownloader();
    setDownloadCounters(0, 0);
    // If load 1 is still running, this makes the number 2 and the preload below takes 3, so the
    // result of load 1 is dropped.
    ++m_loadGeneration;  // a load under way no longer counts
    if (changed) Q_EMIT selectedModelChanged();
    if (isSelectedModelDownloaded()) {
        preloadIfDownloaded();
    } else {
        // The runtime may still hold the former model; leaving the ready state is what keeps
        // polish from using it.
        setState(LocalPolishState::notDownloaded());
    }
}

void LocalLLMPolisher::preloadIfDownloaded() {
    if (!isSelectedModelDownloaded()) {
        setState(LocalPolishState::notDownloaded());
        return;
    }
    // The display name tells the ready model from another one, so a switch from one ready model to
    // the other does load. A load in progress does not stop a second call, which replaces it.
    if (m_state == LocalPolishState::ready(std::string(displayName(m_selectedModel)))) return;
    const std::uint64_t generation = ++m_loadGeneration;
    setState(LocalPolishState::loading());
    const auto model = m_selectedModel;
    const auto path = modelFilePath();
    // Model and path are copied because the selection may change before the result arrives, and
    // the error because it is only lent to the callback.
    m_runtime->load(path.string(), [this, generation, model, path](const std::optional<LlamaRuntimeError>& error) {
        postQueued(this, [this, generation, model, path, error] { finishLoad(generation, model, path, error); });
    });
}

void LocalLLMPolisher::finishLoad(std::uint64_t generation, LocalPolishModelOption model,
                                  const std::filesystem::path& path, const std::optional<LlamaRuntimeError>& error) {
    // Cancelled by a newer load or a change of model; the next load replaces this model.
    if (generation != m_loadGeneration || model != m_selectedModel) return;
    if (error) {
        // Only a file that is no model is fetched again on Retry; memory, a small context or a
        // failed warm-up say nothing against the file.
        if (error->code == LlamaPolishSession::kModelNotLoadable) {
            // Remembers the file for kModelNotLoadable; another code, such as kContextTooSmall,
            // clears an earlier mark, so a sound file is not fetched again for it.
            m_failedLoadPath = path;
        } else {
            m_failedLoadPath.reset();
        }
        qCWarning(lcLocalLlm, "Local CPU LLM load failed: %s", error->message.c_str());
        setState(LocalPolishState::failed(error->message));
        return;
    }
    m_failedLoadPath.reset();
    qCInfo(lcLocalLlm, "Local CPU LLM ready: %s", path.filename().c_str());
    setState(LocalPolishState::ready(std::string(displayName(model))));
}

ActiveDictationContext LocalLLMPolisher::captureDictationContext() const {
    return ActiveDictationContext::capture(m_customDictionary, m_environment.workspace, m_environment.access);
}

void LocalLLMPolisher::polish(std::string transcript, std::optional<ActiveDictationContext> overrideContext,
                              PolishFinished finished) {
    if (!m_state.isReady()) {
        if (finished) finished(std::nullopt);
        return;
    }
    // Captured at the moment of the request, before it is queued, so a later change of window or
    // dictionary does not affect it.
    auto context = overrideContext ? std::move(*overrideContext) : captureDictationContext();
    // Taken after the capture and before the hand-over, so the measured time includes any wait in
    // the runtime but not the capture.
    const auto start = m_environment.now();
    m_runtime->polish(
        std::move(transcript), std::move(context),
        [this, start, finished = std::move(finished)](const LlamaPolishOutcome& outcome) {
            // An unusable answer matches neither type, so text and failure both stay empty;
            // finishPolish then records its time as for a usable answer and passes on nothing.
            const auto* answer = std::get_if<std::string>(&outcome);
            const auto* error = std::get_if<LlamaRuntimeError>(&outcome);
            const auto text = answer ? std::optional<std::string>(*answer) : std::nullopt;
            const auto failure = error ? std::optional<std::string>(error->message) : std::nullopt;
            postQueued(this, [this, start, text, failure, finished] { finishPolish(start, text, failure, finished); });
        });
}

void LocalLLMPolisher::finishPolish(std::chrono::steady_clock::time_point start, const std::optional<std::string>& text,
                                    const std::optional<std::string>& failure, const PolishFinished& finished) {
    if (failure) {
        qCWarning(lcLocalLlm, "Local CPU LLM polish failed: %s", failure->c_str());
    } else {
        const auto elapsed = m_environment.now() - start;
        // Rounded down, so 1234.9 ms is kept as 1234. A failure leaves the previous figure in
        // place.
        m_lastPolishDurationMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    }
    // Called last, so the callback can already read the new duration.
    if (finished) finished(text);
}

void LocalLLMPolisher::shutdown(std::function<void()> finished) {
    // Raised first, so a load that finishes during the shutdown cannot set the state to ready or
    // failed.
    ++m_loadGeneration;
    stopActiveDownloader();
    m_runtime->releaseBackend([this, finished = std::move(finished)] {
        // Posted like the other results, so the caller's function does not run on the runtime's
        // thread.
        postQueued(this, [finished] {
            if (finished) finished();
        });
    });
}

}  // namespace ravu
