#include "Befehl.h"

#include "Fehlertext.h"

#include <QException>
#include <QFutureWatcher>
#include <QtDebug>

namespace Ordavin::ViewModels {

Befehl::Befehl(Ablauf ablauf, Fehlerziel fehlerziel, Pruefung pruefung, QObject* parent)
    : QObject(parent), m_ablauf(std::move(ablauf)), m_fehlerziel(std::move(fehlerziel)),
      m_pruefung(std::move(pruefung)) {}

Befehl* Befehl::sync(std::function<void()> aktion, Fehlerziel fehlerziel, Pruefung pruefung,
                     QObject* parent) {
    return new Befehl(
        [aktion = std::move(aktion)](const QVariant&) {
            aktion();
            return QtFuture::makeReadyFuture();
        },
        std::move(fehlerziel), std::move(pruefung), parent);
}

Befehl* Befehl::async(std::function<QFuture<void>()> aktion, Fehlerziel fehlerziel, Pruefung pruefung,
                      QObject* parent) {
    return new Befehl([aktion = std::move(aktion)](const QVariant&) { return aktion(); },
                      std::move(fehlerziel), std::move(pruefung), parent);
}

bool Befehl::canExecute() const {
    if (m_running)
        return false;
    try {
        return !m_pruefung || m_pruefung();
    } catch (...) {
        // A condition that fails cannot allow the action.
        return false;
    }
}

void Befehl::execute(const QVariant& parameter) {
    // A second click while the work runs, or on a button that should be off, does nothing.
    if (!canExecute())
        return;
    setRunning(true);
    QFuture<void> arbeit;
    try {
        arbeit = m_ablauf(parameter);
    } catch (...) {
        melden(std::current_exception());
        setRunning(false);
        return;
    }
    if (arbeit.isFinished()) {
        beenden(arbeit);
        return;
    }
    auto* waechter = new QFutureWatcher<void>(this);
    connect(waechter, &QFutureWatcher<void>::finished, this, [this, waechter] {
        beenden(waechter->future());
        waechter->deleteLater();
    });
    waechter->setFuture(arbeit);
}

void Befehl::neuPruefen() {
    emit canExecuteChanged();
}

void Befehl::beenden(QFuture<void> arbeit) {
    try {
        // Rethrows what the work threw.
        arbeit.waitForFinished();
    } catch (...) {
        melden(std::current_exception());
    }
    setRunning(false);
}

QString Befehl::meldungAus(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const QUnhandledException& verpackt) {
        // The thread pool wraps exceptions that are not QExceptions.
        if (verpackt.exception())
            return meldungAus(verpackt.exception());
    } catch (const std::exception& e) {
        // System and database errors in German; the program's own failures carry their message.
        return Fehlertext(e);
    } catch (...) {
        // Not an exception the program knows: the general sentence below.
    }
    return QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
}

void Befehl::melden(std::exception_ptr fehler) {
    const auto meldung = meldungAus(fehler);
    try {
        m_fehlerziel(meldung);
    } catch (...) {
        qCritical().noquote() << "Fehler, der sich nicht anzeigen ließ:" << meldung;
    }
}

void Befehl::setRunning(bool running) {
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
    emit canExecuteChanged();
}

} // namespace Ordavin::ViewModels
