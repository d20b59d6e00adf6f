/*
 * Builds a QML text into a live window and lets tests find, click and photograph the items in it.
 * The constructor settles everything: on failure m_fenster stays null and m_fehler holds the
 * reason, so callers must check geladen() before anything that touches the window.
 */
#include "Probefenster.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <functional>

namespace Ordavin::Tests {

Probefenster::Probefenster(const QByteArray& qml, const QVariantMap& eigenschaften) {
    // The program's module lies in the resources, where QQmlApplicationEngine looks and QQmlEngine does not.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent komponente(&m_engine);
    komponente.setData(qml, QUrl(QStringLiteral("file:///probe/Probe.qml")));
    if (!komponente.isReady()) {
        m_fehler = komponente.errorString();
        return;
    }
    // The values are set before the component completes, so required properties of the root have
    // them in time.
    m_wurzel = komponente.createWithInitialProperties(eigenschaften);
    if (!m_wurzel) {
        m_fehler = komponente.errorString();
        return;
    }
    if (auto* fenster = qobject_cast<QQuickWindow*>(m_wurzel)) {
        m_fenster = fenster;
    } else if (auto* element = qobject_cast<QQuickItem*>(m_wurzel)) {
        m_eigenesFenster = std::make_unique<QQuickWindow>();
        m_fenster = m_eigenesFenster.get();
        element->setParentItem(m_fenster->contentItem());
        m_fenster->resize(qMax(1, qCeil(element->width())), qMax(1, qCeil(element->height())));
    } else {
        m_fehler = QStringLiteral("Die Wurzel ist weder Fenster noch Element.");
        return;
    }
    m_fenster->show();
}

Probefenster::~Probefenster() {
    // A window root is the window; an item root goes before the window made for it.
    delete m_wurzel;
}

// Walks the visual children depth first, a parent before its children, so finden() gets a matching
// parent rather than a match inside it.
QList<QQuickItem*> Probefenster::alle(const QString& name) const {
    QList<QQuickItem*> gefunden;
    const std::function<void(QQuickItem*)> suchen = [&](QQuickItem* element) {
        if (element->objectName() == name)
            gefunden.append(element);
        for (auto* kind : element->childItems())
            suchen(kind);
    };
    suchen(m_fenster->contentItem());
    return gefunden;
}

// The click goes to the window at the item's centre, so whatever lies on top at that point
// receives it.
void Probefenster::klicken(QQuickItem* element) const {
    const QPointF mitte = element->mapToScene(QPointF(element->width() / 2, element->height() / 2));
    QTest::mouseClick(m_fenster, Qt::LeftButton, {}, mitte.toPoint());
}

QImage Probefenster::bild() const {
    QCoreApplication::processEvents();
    return m_fenster->grabWindow().convertToFormat(QImage::Format_ARGB32);
}

} // namespace Ordavin::Tests
