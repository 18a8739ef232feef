#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <chrono>
#include <cstdint>

namespace ravu::ui {
class ShellClock;

// The pairing QR code holds the secret, so it is shown only on demand: from "Show pairing code"
// until the user hides it, the window closes or two minutes have passed. Main thread.
class PairingCodeReveal final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr std::chrono::minutes kShownFor{2};

    explicit PairingCodeReveal(ShellClock& clock, QObject* parent = nullptr);

    bool shown() const { return m_shown; }
    // Shows it for the whole time again, also when it is shown already.
    Q_INVOKABLE void show();
    Q_INVOKABLE void hide();

Q_SIGNALS:
    void shownChanged();

private:
    void setShown(bool shown);

    ShellClock& m_clock;
    bool m_shown = false;
    std::uint64_t m_showings = 0;  // a later showing's time replaces an earlier one's
};

}  // namespace ravu::ui
