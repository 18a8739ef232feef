#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <functional>

namespace ravu::ui {

// The commands of the interface that belong to the application rather than to one model object
// (opening the window, closing the popover, copying diagnostics, quitting, the desktop's power
// settings), and whether the desktop shows the tray item, handed to the views. Main thread.
class ShellActions final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(bool hasTray READ hasTray CONSTANT)
public:
    struct Hooks {
        std::function<void()> openSetupWindow;
        std::function<void()> closePopover;
        std::function<void()> copyDiagnostics;
        std::function<void()> quit;
        std::function<QString()> supportID;
        std::function<void()> openPowerSettings;
    };

    explicit ShellActions(Hooks hooks, bool hasTray, QObject* parent = nullptr)
        : QObject(parent), m_hooks(std::move(hooks)), m_hasTray(hasTray) {}

    bool hasTray() const { return m_hasTray; }

    Q_INVOKABLE void openSetupWindow() { run(m_hooks.openSetupWindow); }
    Q_INVOKABLE void closePopover() { run(m_hooks.closePopover); }
    Q_INVOKABLE void copyDiagnostics() { run(m_hooks.copyDiagnostics); }
    Q_INVOKABLE void quit() { run(m_hooks.quit); }
    Q_INVOKABLE void openPowerSettings() { run(m_hooks.openPowerSettings); }
    // Read whenever a view is built; the identifier is not observed.
    Q_INVOKABLE QString supportID() const { return m_hooks.supportID ? m_hooks.supportID() : QString(); }

private:
    static void run(const std::function<void()>& hook) {
        if (hook) hook();
    }

    Hooks m_hooks;
    bool m_hasTray;
};

}  // namespace ravu::ui
