/*
 * Turns the fields of a login form into an access to store (Zugang, password protected) or
 * connection data to try (Felder, password in the clear). FelderSetzen fills the fields and keeps
 * the stored access, whose password stands in while the password field is empty. Pruefen takes one
 * snapshot of the fields, tries it on a worker thread and shows the answer only if Felder still
 * gives the same data. m_markeFuer and m_geprueft tie the shown mark and the last finished check
 * to their data.
 */
#include "Datenbankzugang.h"

#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Laufausgang.h"
#include "Ordavin/Arbeitsumgebung.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Ordavin::ViewModels {
namespace {

const QString Verbunden = QStringLiteral("Verbunden. Die Datenbank ist bereit.");

// A port number box holds a decimal; the fraction is cut off, and an empty box means the standard port.
std::int32_t Portnummer(const std::optional<double>& port) {
    if (!port || !std::isfinite(*port))
        return Datenbankzugang::StandardPort;
    const double ganz = std::trunc(*port);
    // Tested before the cast, since converting a double outside the int32 range is undefined:
    // 27018.9 gives 27018, while 3000000000 gives 27017.
    if (ganz < std::numeric_limits<std::int32_t>::min() || ganz > std::numeric_limits<std::int32_t>::max())
        return Datenbankzugang::StandardPort;
    return static_cast<std::int32_t>(ganz);
}

} // namespace

Datenbankzugang::Datenbankzugang(std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)) {
    m_pruefenBefehl = Befehl::async([this] { return Pruefen(); },
                                    [this](const QString& meldung) {
                                        // A run that fails before Pruefen's continuation would
                                        // otherwise leave m_prueft true, and
                                        // PruefmarkeNachAenderung does nothing while it is.
                                        setPrueft(false);
                                        Pruefmarke(false, meldung);
                                    },
                                    {}, this);
}

QVariant Datenbankzugang::port() const {
    if (!m_port)
        return {};
    return QVariant(*m_port);
}

void Datenbankzugang::setPort(const QVariant& wert) {
    if (!wert.isValid() || wert.isNull()) {
        SetPort(std::nullopt);
        return;
    }
    if (wert.typeId() == QMetaType::QString && wert.toString().trimmed().isEmpty()) {
        SetPort(std::nullopt);
        return;
    }
    bool zahl = false;
    const double port = wert.toDouble(&zahl);
    if (zahl)
        SetPort(port);
}

QString Datenbankzugang::kennwortHinweis() const {
    if (m_benutzer.trimmed().isEmpty())
        return QStringLiteral("Ohne Benutzer meldet sich Ordavin nicht an der Datenbank an.");
    return m_kennwortGespeichert
               ? QStringLiteral("Ein Kennwort ist gespeichert. Nur ausfüllen, um es zu ändern.")
               : QStringLiteral("Das Kennwort steht geschützt nur auf diesem Rechner.");
}

void Datenbankzugang::FelderSetzen(const std::optional<Kern::Einstellungen::DatenbankZugang>& zugang) {
    // Set before the fields: a setter that changes its value can reach Felder through
    // PruefmarkeNachAenderung, and Felder reads the stored password from here.
    m_gespeichert = zugang;
    setServer(zugang ? Q(zugang->Server) : QString());
    SetPort(zugang ? std::optional<double>(zugang->Port) : std::optional<double>(StandardPort));
    // No stored user is no login: the field stays blank, as the access is stored.
    setBenutzer(zugang && zugang->Benutzer ? Q(*zugang->Benutzer) : QString());
    setDatenbankname(zugang && !zugang->Datenbankname.empty() ? Q(zugang->Datenbankname)
                                                              : QStringLiteral("ordavin"));
    // If the stored password opens to the text just typed, clearing the field keeps the mark,
    // because Felder then falls back on the same password.
    setKennwort(QString());
    setKennwortGespeichert(zugang && zugang->KennwortGeschuetzt.has_value());
}

std::optional<Kern::Einstellungen::DatenbankZugang> Datenbankzugang::Zugang() const {
    // Without a server the form holds no access; saving asks for one first.
    const auto server = Leer(m_server);
    if (!server)
        return std::nullopt;
    Kern::Einstellungen::DatenbankZugang zugang;
    zugang.Server = *server;
    zugang.Port = Portnummer(m_port);
    zugang.Benutzer = Leer(m_benutzer);
    // An empty field means keep, not delete: the stored password is passed on in its protected
    // form without being opened. Only a typed one is protected anew.
    zugang.KennwortGeschuetzt = !m_kennwort.isEmpty()
                                    ? std::optional(m_umgebung->Schutz().Schuetzen(m_kennwort.toStdString()))
                                    : (m_gespeichert ? m_gespeichert->KennwortGeschuetzt : std::nullopt);
    zugang.Datenbankname = Leer(m_datenbankname).value_or("ordavin");
    return zugang;
}

std::optional<std::string> Datenbankzugang::GespeichertesKennwort() const {
    if (!m_gespeichert || !m_gespeichert->KennwortGeschuetzt)
        return std::nullopt;
    return m_umgebung->Schutz().Oeffnen(*m_gespeichert->KennwortGeschuetzt);
}

std::optional<QString> Datenbankzugang::Zugangsfehler() const {
    const auto benutzer = Leer(m_benutzer);
    // The order matters for the work done: the stored password is opened only when a user is
    // entered and nothing is typed.
    if (!benutzer || !m_kennwort.isEmpty() || GespeichertesKennwort())
        return std::nullopt;
    return QStringLiteral("Zum Benutzer „") + Q(*benutzer) +
           QStringLiteral(
               "“ fehlt das Kennwort. Bitte das Kennwort eintragen oder das Feld „Benutzer“ leeren "
               "– dann meldet sich Ordavin ohne Benutzer an.");
}

std::optional<Kern::Datenbank::Verbindungsangaben> Datenbankzugang::Angaben() {
    if (!Leer(m_server)) {
        Pruefmarke(false, QStringLiteral("Bitte zuerst den Rechner der Datenbank eintragen."));
        return std::nullopt;
    }
    if (const auto fehler = Zugangsfehler()) {
        Pruefmarke(false, *fehler);
        return std::nullopt;
    }
    return Formularangaben();
}

std::optional<Kern::Datenbank::Verbindungsangaben> Datenbankzugang::Formularangaben() const {
    if (!Leer(m_server) || Zugangsfehler())
        return std::nullopt;
    return Felder();
}

Kern::Datenbank::Verbindungsangaben Datenbankzugang::Felder() const {
    Kern::Datenbank::Verbindungsangaben angaben;
    // Incomplete fields still give a value, so the mark that asks for a server can be tied to
    // them. An empty form gives server "", port 27017 and name "ordavin"; typing a server makes
    // the data differ and the mark goes.
    angaben.Server = Leer(m_server).value_or(std::string());
    angaben.Port = Portnummer(m_port);
    angaben.Benutzer = Leer(m_benutzer);
    angaben.Kennwort =
        !m_kennwort.isEmpty() ? std::optional(m_kennwort.toStdString()) : GespeichertesKennwort();
    angaben.Datenbankname = Leer(m_datenbankname).value_or("ordavin");
    return angaben;
}

bool Datenbankzugang::PruefungGescheitert() const {
    // The first test is needed because two empty optionals compare equal: no check so far and an
    // incomplete form would otherwise count as a failed check.
    return m_geprueft && !m_pruefungOk && m_geprueft == Formularangaben();
}

void Datenbankzugang::Pruefmarke(bool ok, const QString& text) {
    m_markeFuer = Felder();
    setPruefungOk(ok);
    setPruefergebnis(text);
}

void Datenbankzugang::PruefmarkeNachAenderung() {
    // During a check m_pruefergebnis holds the progress text while m_markeFuer still belongs to an
    // earlier mark, so comparing them would wipe the progress.
    if (m_prueft || !m_pruefergebnis || m_markeFuer == Felder())
        return;
    PruefmarkeWeg();
}

void Datenbankzugang::PruefmarkeWeg() {
    m_markeFuer.reset();
    m_geprueft.reset();
    setPruefungOk(false);
    setPruefergebnis(std::nullopt);
}

QFuture<void> Datenbankzugang::Pruefen() {
    const auto angaben = Angaben();
    if (!angaben)
        return QtFuture::makeReadyFuture();
    setPrueft(true);
    setPruefergebnis(QStringLiteral("Verbindung wird geprüft …"));
    struct Ergebnis {
        bool ok;
        QString text;
    };
    auto pruefung = QtConcurrent::run([angaben = *angaben]() -> Ergebnis {
        std::optional<std::string> meldung;
        try {
            // A client of its own: the check never touches the work environment's database.
            const Kern::Datenbank::Datenbank datenbank(angaben);
            meldung = datenbank.PruefenUndEinrichten({});
        } catch (const std::invalid_argument&) {
            // With a valid host name the exception has another cause, so it travels on through the
            // future instead of blaming the name.
            if (Kern::Datenbank::IstGueltigerHost(angaben.Server))
                throw;
            return {false, QStringLiteral("„") + Q(angaben.Server) +
                               QStringLiteral("“ ist kein gültiger Rechnername. Bitte den Namen oder die "
                                              "IP-Adresse des Datenbankrechners eintragen.")};
        }
        if (meldung)
            return {false, Q(*meldung)};
        return {true, Verbunden};
    });
    return danach(this, pruefung, [this, geprueft = *angaben](QFuture<Ergebnis> lauf) {
        // Lowered before the result is read, since result() rethrows what the worker threw and the
        // lines after it would not run.
        setPrueft(false);
        Laufausgang(lauf);
        const auto ergebnis = lauf.result();
        // Changed while the check ran: its answer is about data the form no longer holds.
        if (Felder() != geprueft) {
            PruefmarkeWeg();
            return;
        }
        m_geprueft = geprueft;
        Pruefmarke(ergebnis.ok, ergebnis.text);
    });
}

} // namespace Ordavin::ViewModels
