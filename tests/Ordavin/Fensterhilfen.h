#pragma once

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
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

/// The part of the item that a person sees: its rectangle in the window, cut by every clipping item
/// above it (a scroll area's viewport) and by the window itself.
inline QRectF sichtbarerTeil(QQuickItem* e) {
    QRectF teil = e->mapRectToScene(QRectF(0, 0, e->width(), e->height()));
    for (auto* oben = e->parentItem(); oben; oben = oben->parentItem()) {
        if (oben->clip())
            teil &= oben->mapRectToScene(QRectF(0, 0, oben->width(), oben->height()));
    }
    return teil & QRectF(0, 0, e->window()->width(), e->window()->height());
}

/// Whether a person sees the whole item, nothing of it cut off.
inline bool ganzSichtbar(QQuickItem* e) {
    const QRectF ganz = e->mapRectToScene(QRectF(0, 0, e->width(), e->height()));
    const QRectF teil = sichtbarerTeil(e);
    return e->isVisible() && !ganz.isEmpty() && qAbs(teil.width() - ganz.width()) < 0.5 &&
           qAbs(teil.height() - ganz.height()) < 0.5;
}

/// Whether a person reads the whole text of a text item: the lines as laid out, not only the item.
inline bool textGanzSichtbar(QQuickItem* e) {
    const QRectF zeilen(e->property("leftPadding").toReal(), e->property("topPadding").toReal(),
                        e->property("contentWidth").toReal(), e->property("contentHeight").toReal());
    const QRectF ganz = e->mapRectToScene(zeilen);
    const QRectF teil = sichtbarerTeil(e) & ganz;
    return e->isVisible() && !ganz.isEmpty() && qAbs(teil.width() - ganz.width()) < 0.5 &&
           qAbs(teil.height() - ganz.height()) < 0.5;
}

/// Whether the item lies inside the other one.
inline bool liegtIn(QQuickItem* e, QQuickItem* bereich) {
    for (; e; e = e->parentItem())
        if (e == bereich)
            return true;
    return false;
}

/// The name of the control that has the keyboard: the focused item or the nearest named item above it
/// (the text field inside a number box or a text area names its box).
inline QString fokusName(QQuickItem* fokus) {
    while (fokus && (fokus->objectName().isEmpty() || fokus->objectName() == QStringLiteral("zahl") ||
                     fokus->objectName() == QStringLiteral("eingabe")))
        fokus = fokus->parentItem();
    return fokus ? fokus->objectName() : QString();
}

/// Walks with Tab key presses through a scrolling area, from its first control to where the keyboard
/// leaves it, and gives the names of the controls it reached; every one of them must have stood whole
/// in the area's visible part when it got the keyboard (`verdeckt` names those that did not).
inline QStringList tabDurch(QQuickWindow* fenster, QQuickItem* bereich, QStringList* verdeckt) {
    QStringList erreicht;
    auto* erstes = bereich->nextItemInFocusChain(true);
    if (!erstes || !liegtIn(erstes, bereich))
        return erreicht;
    erstes->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 0; i < 80; ++i) {
        auto* fokus = fenster->activeFocusItem();
        if (!fokus || !liegtIn(fokus, bereich) || (i > 0 && fokus == erstes))
            break;
        fenster->grabWindow(); // the layouts and the scroll position follow
        erreicht << fokusName(fokus);
        if (!ganzSichtbar(fokus)) {
            const QRectF ganz = fokus->mapRectToScene(QRectF(0, 0, fokus->width(), fokus->height()));
            const QRectF teil = sichtbarerTeil(fokus);
            *verdeckt << QStringLiteral("%1 (%2,%3 %4×%5, sichtbar %6,%7 %8×%9)")
                             .arg(fokusName(fokus))
                             .arg(ganz.x())
                             .arg(ganz.y())
                             .arg(ganz.width())
                             .arg(ganz.height())
                             .arg(teil.x())
                             .arg(teil.y())
                             .arg(teil.width())
                             .arg(teil.height());
        }
        QTest::keyClick(fenster, Qt::Key_Tab);
        QTest::qWait(20);
    }
    return erreicht;
}

inline void klicken(QQuickWindow* fenster, QQuickItem* e) {
    const QPointF mitte = e->mapToScene(QPointF(e->width() / 2, e->height() / 2));
    QTest::mouseClick(fenster, Qt::LeftButton, {}, mitte.toPoint());
}

} // namespace Ordavin::Tests
