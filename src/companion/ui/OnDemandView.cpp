#include "companion/ui/OnDemandView.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include "platform/FreedMemory.h"
#include "platform/Logging.h"

namespace ravu::ui {

OnDemandView::OnDemandView(QQmlEngine& engine, QUrl source, QVariantMap properties,
                           std::function<void(QQuickView&)> prepare, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_source(std::move(source)),
      m_properties(std::move(properties)),
      m_prepare(std::move(prepare)) {}

OnDemandView::~OnDemandView() = default;

bool OnDemandView::isShown() const { return m_view && m_view->isVisible(); }

QQuickView& OnDemandView::view() {
    if (m_view) return *m_view;
    m_view = std::make_unique<QQuickView>(&m_engine, nullptr);
    if (m_prepare) m_prepare(*m_view);
    m_view->setInitialProperties(m_properties);
    m_view->setSource(m_source);
    if (!m_view->rootObject()) {
        for (const auto& error : m_view->errors()) qCWarning(lcApp) << error.toString();
    }
    connect(m_view.get(), &QWindow::visibleChanged, this, &OnDemandView::releaseWhenHidden);
    return *m_view;
}

void OnDemandView::releaseWhenHidden(bool visible) {
    if (visible) return;
    Q_EMIT hidden();
    // Not from inside the window's own close handling; a show in between keeps it.
    QTimer::singleShot(0, this, [this] {
        if (!m_view || m_view->isVisible()) return;
        m_view.reset();
        // What only the window used: its objects' script side, its compiled components, and the
        // heap pages they leave free.
        m_engine.collectGarbage();
        m_engine.trimComponentCache();
        platform::returnFreedMemoryToSystem();
    });
}

}  // namespace ravu::ui
