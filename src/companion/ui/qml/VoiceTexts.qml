pragma Singleton
import QtQuick

// Every text of the Voice tab. This computer has no built-in speech engine: the automatic engine
// runs on Whisper, and says so.
QtObject {
    function engineTitle(mode: string): string {
        return mode === "macShortcut" ? "External Desktop Hotkey" : "Whisper Offline"
    }
    function engineDetail(mode: string): string {
        switch (mode) {
        case "macShortcut": return "Presses your configured hotkey to drive the dictation app you use on this desktop."
        case "localWhisper": return "On-demand whisper.cpp Whisper running locally on the CPU — best for 99 languages, heavy accents, or noisy rooms."
        default: return "Automatic whisper.cpp Whisper: this system has no built-in speech engine."
        }
    }
    readonly property var engines: [
        { value: "appleNeural", title: "Auto Whisper" },
        { value: "localWhisper", title: "Whisper Offline" },
        { value: "macShortcut", title: "Desktop Hotkey" }
    ]
    readonly property var behaviours: [{ value: "hold", title: "Hold" }, { value: "toggle", title: "Toggle" }]
    readonly property string ready: "Ready"
    readonly property string onDemand: "On Demand"

    readonly property string smartPolish: "Smart Polish (On-Device LLM · $0 Local)"
    readonly property string smartPolishDetail: "Fixes mid-thought restarts, homophones, pauses, fillers & spoken lists privately on this computer's CPU."
    readonly property string localModel: "Local Model"
    readonly property string download: "Download"
    readonly property string retry: "Retry"
    readonly property string cancel: "Cancel"
    readonly property string loading: "Loading…"
    readonly property string downloadProgressName: "Download progress"
    readonly property string dictionary: "Personal Dictionary (names, apps & tech terms)"
    readonly property string liveTyping: "Auto-Type on Long Pauses (4.5s)"
    readonly property string liveTypingDetail: "Off (recommended): live preview on iPhone, then insert one polished thought on Stop/Send."

    readonly property string alternativeEngine: "Alternative Speech Engine"
    readonly property string engineBarName: "Speech engine"
    readonly property string whisperModel: "Whisper Model"
    readonly property string prewarm: "Prewarm"
    readonly property string whisperSource: "Downloaded on demand from Hugging Face · Status: "
    readonly property string triggerKey: "Trigger Key (f13, f12, space)"
    readonly property string triggerKeyName: "Trigger key"
    readonly property string behaviourBarName: "Hotkey behaviour"
}
