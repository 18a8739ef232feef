#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>

class QQmlEngine;
class QQuickView;

namespace ravu::ui {

// A Qt Quick window that exists only while it is shown: made with its content when it is asked
// for, and destroyed with its scene, its renderer and their memory once it has been hidden, so a
// window that is closed costs nothing until it opens again. Main thread.
class OnDemandView final : public QObject {
    Q_OBJECT
public:
    // `prepare` sets up each new window (flags, size) before its content is made from `source`
    // with `properties`.
    OnDemandView(QQmlEngine& engine, QUrl source, QVariantMap properties, std::function<void(QQuickView&)> prepare,
                 QObject* parent = nullptr);
    ~OnDemandView() override;

    // The window, made now when there is none.
    QQuickView& view();
    // The window while there is one (shown, or hidden and about to go).
    QQuickView* current() const { return m_view.get(); }
    bool isShown() const;

Q_SIGNALS:
    // The window was hidden (closed by the user or the program); it is destroyed right after.
    void hidden();

private:
    void releaseWhenHidden(bool visible);

    QQmlEngine& m_engine;
    const QUrl m_source;
    const QVariantMap m_properties;
    const std::function<void(QQuickView&)> m_prepare;
    std::unique_ptr<QQuickView> m_view;
};

}  // namespace ravu::ui
