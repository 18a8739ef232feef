#pragma once

#include <QObject>
#include <QRect>
#include <QVariantMap>

class QQmlEngine;
class QQuickView;

namespace ravu::ui {
class OnDemandView;

// The tray item's popover: a frameless window beside the tray icon that goes away when it loses
// the focus, on Escape or when the icon is clicked again. Like the settings window it exists only
// while it is shown. Main thread.
class TrayPopover final : public QObject {
    Q_OBJECT
public:
    TrayPopover(QQmlEngine& engine, QVariantMap properties, QObject* parent = nullptr);
    ~TrayPopover() override;

    // Shows it next to `anchor` (the icon's rectangle on screen; empty: the pointer), or hides it.
    void toggle(const QRect& anchor);
    void hide();
    bool isShown() const;
    // The window while it exists.
    QQuickView* view() const;

    // Where a popover of `size` goes: below an anchor in the top half of the screen, above one in
    // the bottom half, centred on it and kept inside `screen`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen);

private:
    void show(const QRect& anchor);
    void prepare(QQuickView& view);

    OnDemandView* m_window;
};

}  // namespace ravu::ui
