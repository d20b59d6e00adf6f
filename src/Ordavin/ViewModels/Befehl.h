#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <typeinfo>

namespace Ordavin::ViewModels {

/// An action a view binds to a button. While it runs it cannot run again, and whatever it throws is
/// caught and handed to its error target (the view model's message), never to the event loop.
/// Synchronous actions finish within `execute`; asynchronous ones stay `running` until their future
/// ends, and the future's exception is reported the same way.
class Befehl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Befehle entstehen in den View-Models.")
    Q_PROPERTY(bool canExecute READ canExecute NOTIFY canExecuteChanged FINAL)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged FINAL)

public:
    /// What runs; its future ends when the work ends. The parameter is the row's item for commands that
    /// list rows bind, else empty.
    using Ablauf = std::function<QFuture<void>(const QVariant& parameter)>;
    using Pruefung = std::function<bool()>;
    using Fehlerziel = std::function<void(const QString& meldung)>;

    Befehl(Ablauf ablauf, Fehlerziel fehlerziel, Pruefung pruefung = {}, QObject* parent = nullptr);

    /// A command that runs to completion when invoked.
    static Befehl* sync(std::function<void()> aktion, Fehlerziel fehlerziel, Pruefung pruefung,
                        QObject* parent);
    /// A command that starts work and is busy until the work's future ends.
    static Befehl* async(std::function<QFuture<void>()> aktion, Fehlerziel fehlerziel, Pruefung pruefung,
                         QObject* parent);
    /// An asynchronous command bound by list rows, which pass their row object.
    template <typename Zeile>
    static Befehl* asyncMitZeile(std::function<QFuture<void>(Zeile*)> aktion, Fehlerziel fehlerziel,
                                 Pruefung pruefung, QObject* parent) {
        auto ablauf = [aktion = std::move(aktion)](const QVariant& parameter) {
            return aktion(zeileAus<Zeile>(parameter));
        };
        return new Befehl(std::move(ablauf), std::move(fehlerziel), std::move(pruefung), parent);
    }

    bool canExecute() const;
    bool running() const { return m_running; }

    Q_INVOKABLE void execute(const QVariant& parameter = {});
    /// The view model's condition may have changed: views ask `canExecute` again.
    void neuPruefen();

    /// The text a caught exception shows.
    static QString meldungAus(std::exception_ptr fehler);

signals:
    void canExecuteChanged();
    void runningChanged();

private:
    template <typename Zeile> static Zeile* zeileAus(const QVariant& parameter) {
        auto* zeile = qobject_cast<Zeile*>(parameter.value<QObject*>());
        if (!zeile)
            throw std::bad_cast();
        return zeile;
    }

    void beenden(QFuture<void> arbeit);
    void melden(std::exception_ptr fehler);
    void setRunning(bool running);

    Ablauf m_ablauf;
    Fehlerziel m_fehlerziel;
    Pruefung m_pruefung;
    bool m_running = false;
};

} // namespace Ordavin::ViewModels
