#pragma once

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "companion/ui/UiModule.h"

namespace ravu::testing {

// One QML item of the interface module, created from source text in its own window, for tests
// that look at its properties, click it and grab what it draws.
class QmlScene {
public:
    explicit QmlScene(const QByteArray& source, const QVariantMap& initialProperties = {}) {
        ui::prepareQmlEngine(m_engine);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Ravu.Ui\n" + source, QUrl(QStringLiteral("file:///scene/Scene.qml")));
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        QObject* created = component.createWithInitialProperties(initialProperties);
        if (!created) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        m_root.reset(qobject_cast<QQuickItem*>(created));
        if (!m_root) {
            ADD_FAILURE() << "the scene's root is not an item";
            delete created;
            return;
        }
        m_root->setParentItem(m_window.contentItem());
        resizeToContent();
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    ~QmlScene() { m_root.reset(); }

    QQmlEngine& engine() { return m_engine; }
    QQuickWindow& window() { return m_window; }
    QQuickItem* root() const { return m_root.get(); }

    // The item named `objectName` below the root (visual children included, such as those a
    // Repeater or Loader made); fails the test when there is none.
    QQuickItem* find(const char* objectName) const {
        const auto all = findAll(objectName);
        if (all.isEmpty()) ADD_FAILURE() << "no item named " << objectName;
        return all.value(0);
    }
    QList<QQuickItem*> findAll(const char* objectName) const { return findIn(m_root.get(), objectName); }

    static QList<QQuickItem*> findIn(QQuickItem* from, const char* objectName) {
        QList<QQuickItem*> found;
        if (!from) return found;
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == QLatin1String(objectName)) found.append(child);
            found.append(findIn(child, objectName));
        }
        return found;
    }

    void resizeToContent() {
        if (!m_root) return;
        if (m_root->width() <= 0) m_root->setWidth(m_root->implicitWidth());
        if (m_root->height() <= 0) m_root->setHeight(m_root->implicitHeight());
        m_window.resize(qMax(1, qCeil(m_root->width())), qMax(1, qCeil(m_root->height())));
    }

    // Layouts place what just became visible when the window polishes, before its next frame: a
    // user never clicks in between, so a test waits for it too.
    void polished() { EXPECT_TRUE(QQuickTest::qWaitForPolish(&m_window)); }

    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        polished();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void hover(QQuickItem* item) {
        polished();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(&m_window, centre.toPoint());
    }

    // Lets animations and bindings settle before a look at positions or pixels.
    void settle(int milliseconds = 400) { QTest::qWait(milliseconds); }

    QImage grab() { return m_window.grabWindow(); }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

}  // namespace ravu::testing
