/*
 * Turns switch changes into edits of the server's settings and mirrors the follow flag back to the
 * views. The setters never touch the mirror themselves; it changes in refresh(), run at
 * construction and on settingsChanged.
 */
#include "companion/ui/TrackpadChoices.h"

#include "companion/server/RavuServer.h"

namespace ravu::ui {

TrackpadChoices::TrackpadChoices(RavuServer& server, QObject* parent) : QObject(parent), m_server(server) {
    connect(&server, &RavuServer::settingsChanged, this, &TrackpadChoices::refresh);
    refresh();
}

void TrackpadChoices::setFollowsDesktop(bool follow) {
    if (follow) {
        syncFromDesktop();
        return;
    }
    ControlSettings settings = m_server.settings();
    settings.matchMacTrackpadPrefs = false;
    m_server.setSettings(settings);
}

void TrackpadChoices::syncFromDesktop() { m_server.syncMacTrackpadPrefs(); }

void TrackpadChoices::setNaturalScrolling(bool natural) {
    ControlSettings settings = m_server.settings();
    settings.naturalScrolling = natural;
    m_server.setSettings(settings);
    // Read again so that the second write builds on what the server now holds, not on the copy
    // made before the first.
    settings = m_server.settings();
    settings.matchMacTrackpadPrefs = false;
    m_server.setSettings(settings);
}

void TrackpadChoices::refresh() {
    const bool follows = m_server.settings().matchMacTrackpadPrefs;
    if (follows == m_followsDesktop) return;
    m_followsDesktop = follows;
    Q_EMIT followsDesktopChanged();
}

}  // namespace ravu::ui
