#pragma once

#include <QObject>

namespace ravu::ui {

// The in-process "com.ravu.companion.bringToFront" notification: the server posts it when a
// pairing request waits; the application delegate observes it, queued, and shows the setup window.
class BringToFrontNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "com.ravu.companion.bringToFront";

    explicit BringToFrontNotifier(QObject* parent = nullptr) : QObject(parent) { setObjectName(kName); }

    void post() { Q_EMIT posted(); }

Q_SIGNALS:
    void posted();
};

}  // namespace ravu::ui
