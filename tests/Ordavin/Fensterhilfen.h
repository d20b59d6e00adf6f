#pragma once

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>

namespace Ordavin::Tests {

/// The visible top-level window of this title, or null.
inline QQuickWindow* offenesFenster(const QString& titel) {
    for (auto* fenster : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(fenster);
        if (quick && quick->isVisible() && quick->title() == titel)
            return quick;
    }
    return nullptr;
}

/// The first item of this object name in the window.
inline QQuickItem* element(QQuickWindow* fenster, const QString& name) {
    QQuickItem* gefunden = nullptr;
    const std::function<void(QQuickItem*)> suchen = [&](QQuickItem* e) {
        if (gefunden)
            return;
        if (e->objectName() == name) {
            gefunden = e;
            return;
        }
        for (auto* kind : e->childItems())
            suchen(kind);
    };
    suchen(fenster->contentItem());
    return gefunden;
}

inline void klicken(QQuickWindow* fenster, QQuickItem* e) {
    const QPointF mitte = e->mapToScene(QPointF(e->width() / 2, e->height() / 2));
    QTest::mouseClick(fenster, Qt::LeftButton, {}, mitte.toPoint());
}

} // namespace Ordavin::Tests
