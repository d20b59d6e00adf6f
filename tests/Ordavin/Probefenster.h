#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <memory>

namespace Ordavin::Tests {

/// QML built from text and shown offscreen: a window as it is, an item in a window of the item's size.
class Probefenster {
public:
    explicit Probefenster(const QByteArray& qml, const QVariantMap& eigenschaften = {});
    ~Probefenster();

    bool geladen() const { return m_fenster != nullptr; }
    QString fehler() const { return m_fehler; }
    QObject* wurzel() const { return m_wurzel; }
    QQuickWindow& fenster() const { return *m_fenster; }
    QQmlEngine& engine() { return m_engine; }

    /// The items of this object name in the window, in the order they stand in.
    QList<QQuickItem*> alle(const QString& name) const;

    template <typename T = QQuickItem> T* finden(const QString& name) const {
        const auto gefunden = alle(name);
        return gefunden.isEmpty() ? nullptr : qobject_cast<T*>(gefunden.constFirst());
    }

    /// A left click in the middle of the item, as a person would make it.
    void klicken(QQuickItem* element) const;

    /// The window as drawn now, after pending bindings and layouts have run.
    QImage bild() const;

private:
    QQmlEngine m_engine;
    QObject* m_wurzel = nullptr;
    QQuickWindow* m_fenster = nullptr;
    std::unique_ptr<QQuickWindow> m_eigenesFenster;
    QString m_fehler;
};

} // namespace Ordavin::Tests
