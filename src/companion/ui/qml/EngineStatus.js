.pragma library

// The dictation engine's status text for a mode. Reading the engine's load state and polish
// label here makes a binding that calls this follow them, as a method call alone would not.
function statusLabel(engine, mode) {
    void engine.loadStateLabel
    void engine.smartPolishStatusLabel
    return engine.statusLabelText(mode)
}

// Whether the engine can dictate in a mode now; follows the engine like statusLabel().
function isReady(engine, mode) {
    void engine.loadStateLabel
    void engine.smartPolishStatusLabel
    return engine.isEngineReadyFor(mode)
}
