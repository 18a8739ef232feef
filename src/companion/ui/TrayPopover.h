#pragma once

#include <QObject>
#include <QRect>
#include <QVariantMap>
#include <memory>

class QQmlEngine;
class QQuickView;

namespace ravu::ui {

// The tray item's popover: a frameless window beside the tray icon that goes away when it loses
// the focus or the icon is clicked again. Main thread.
class TrayPopover final : public QObject {
    Q_OBJECT
public:
    TrayPopover(QQmlEngine& engine, QVariantMap properties, QObject* parent = nullptr);
    ~TrayPopover() override;

    // Shows it next to `anchor` (the icon's rectangle on screen; empty: the pointer), or hides it.
    void toggle(const QRect& anchor);
    void hide();
    bool isShown() const;
    QQuickView& view() { return *m_view; }

    // Where a popover of `size` goes: below an anchor in the top half of the screen, above one in
    // the bottom half, centred on it and kept inside `screen`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen);

private:
    void show(const QRect& anchor);

    QVariantMap m_properties;
    std::unique_ptr<QQuickView> m_view;
};

}  // namespace ravu::ui
