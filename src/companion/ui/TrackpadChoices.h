#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace ravu {
class RavuServer;
}

namespace ravu::ui {

// What the trackpad switches of the Controls tab write beyond their own field. Following the
// desktop's touchpad settings is turned on by copying them in, and off by clearing the flag
// alone; a change of Natural Scrolling is the user's own choice, so it ends following the
// desktop: the field first, then the flag, two settings changes in that order. Main thread.
class TrackpadChoices final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool followsDesktop READ followsDesktop NOTIFY followsDesktopChanged)

public:
    explicit TrackpadChoices(RavuServer& server, QObject* parent = nullptr);

    bool followsDesktop() const { return m_followsDesktop; }
    Q_INVOKABLE void setFollowsDesktop(bool follow);
    // "Sync from ...": the desktop's touchpad settings copied in, followed from then on.
    Q_INVOKABLE void syncFromDesktop();
    Q_INVOKABLE void setNaturalScrolling(bool natural);

Q_SIGNALS:
    void followsDesktopChanged();

private:
    void refresh();

    RavuServer& m_server;
    bool m_followsDesktop = false;
};

}  // namespace ravu::ui
