#include "EinrichtungViewModel.h"

#include "DatenbankrechnerViewModel.h"
#include "Fehlertext.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "Ordavin/Programminfo.h"
#include "Rueckweg.h"

#include <Ordavin.Kern/Ablaeufe/Praxissicherung.h>
#include <Ordavin.Kern/Einstellungen/Einrichtungscode.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <Ordavin.Kern/Sicherung/SicherungsFehler.h>
#include <QException>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Core/Time.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace Ordavin::ViewModels {
namespace {

namespace fs = std::filesystem;
using Kern::Ablaeufe::Praxissicherung;
using Kern::Einstellungen::Einrichtungscode;
using Kern::Gdt::GdtZeichensatz;
using Kern::Sicherung::SicherungsFehler;
using Kern::Sicherung::Sicherungsstand;

constexpr int StandardPort = 27017;
const QString Verbunden = QStringLiteral("Verbunden. Die Datenbank ist bereit.");
const QString KeineVerbindung =
    QStringLiteral("Der Stand der Sicherung ist gerade nicht zu lesen (keine Verbindung zur Datenbank).");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QFuture<void> Fertig() {
    return QtFuture::makeReadyFuture();
}

// Rethrows the failure of a finished run as it was thrown: the thread pool wraps what is no QException.
template <typename T> void Ausgang(QFuture<T>& lauf) {
    try {
        lauf.waitForFinished();
    } catch (const QUnhandledException& verpackt) {
        if (verpackt.exception())
            std::rethrow_exception(verpackt.exception());
        throw;
    }
}

// A port number box holds a decimal; the fraction is cut off, and an empty box means the standard port.
std::int32_t Portnummer(const std::optional<double>& port) {
    if (!port || !std::isfinite(*port))
        return StandardPort;
    const double ganz = std::trunc(*port);
    if (ganz < std::numeric_limits<std::int32_t>::min() || ganz > std::numeric_limits<std::int32_t>::max())
        return StandardPort;
    return static_cast<std::int32_t>(ganz);
}

// The local time as it stands in file names: "yyyy-MM-dd-HHmmss".
std::string Zeitstempel() {
    const auto jetzt = Velmora::Core::LocalNow();
    const auto tag = std::chrono::floor<std::chrono::days>(jetzt);
    const std::chrono::year_month_day datum{tag};
    const Velmora::Core::TimeOfDay zeit(std::chrono::duration_cast<std::chrono::seconds>(jetzt - tag));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u-%02d%02d%02d", static_cast<int>(datum.year()),
                  static_cast<unsigned>(datum.month()), static_cast<unsigned>(datum.day()), zeit.Hours(),
                  zeit.Minutes(), zeit.Seconds());
    return text;
}

// "yyyy-MM-dd HH:mm[:ss]" as the invariant culture writes it; none for any other text.
bool Zahl(std::string_view text, std::size_t von, std::size_t laenge, int& wert) {
    if (von + laenge > text.size())
        return false;
    wert = 0;
    for (std::size_t i = von; i < von + laenge; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        wert = wert * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<std::pair<std::chrono::year_month_day, Velmora::Core::TimeOfDay>>
Zeitpunkt(std::string_view text) {
    text = Velmora::Core::Text::Trim(text);
    int jahr = 0, monat = 0, tag = 0, stunde = 0, minute = 0, sekunde = 0;
    if (!Zahl(text, 0, 4, jahr) || text.size() < 10 || text[4] != '-' || !Zahl(text, 5, 2, monat) ||
        text[7] != '-' || !Zahl(text, 8, 2, tag))
        return std::nullopt;
    if (text.size() > 10) {
        if ((text[10] != ' ' && text[10] != 'T') || !Zahl(text, 11, 2, stunde) || text.size() < 16 ||
            text[13] != ':' || !Zahl(text, 14, 2, minute))
            return std::nullopt;
        if (text.size() != 16 && (text.size() != 19 || text[16] != ':' || !Zahl(text, 17, 2, sekunde)))
            return std::nullopt;
    }
    const std::chrono::year_month_day datum{std::chrono::year(jahr),
                                            std::chrono::month(static_cast<unsigned>(monat)),
                                            std::chrono::day(static_cast<unsigned>(tag))};
    if (!datum.ok() || stunde > 23 || minute > 59 || sekunde > 59)
        return std::nullopt;
    return std::pair(datum, Velmora::Core::TimeOfDay(stunde, minute, sekunde));
}

QString SicherungsSatz(const std::optional<Sicherungsstand>& stand) {
    if (!stand)
        return QStringLiteral(
            "Es gibt noch keine nächtliche Sicherung. Am Rechner der Datenbank richtet „Diesen "
            "Rechner zur Datenbank machen“ sie ein; bis dahin bitte von Hand sichern.");
    const auto wann = EinrichtungViewModel::Anzeige(stand->Datum, stand->Uhrzeit);
    const auto wo = Q(stand->Rechner.value_or(std::string()));
    if (stand->Ok)
        return QStringLiteral("Letzte nächtliche Sicherung: ") + wann + QStringLiteral(" auf „") + wo +
               QStringLiteral("“, ") + QString::number(stand->Dokumente) + QStringLiteral(" Einträge.");
    return QStringLiteral("Die letzte nächtliche Sicherung (") + wann + QStringLiteral(" auf „") + wo +
           QStringLiteral("“) ist fehlgeschlagen: ") + Q(stand->Meldung.value_or(std::string()));
}

} // namespace

EinrichtungViewModel::EinrichtungViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                           Dialoge::IDialoge& dialoge, bool ersterStart, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge), m_ersterStart(ersterStart),
      m_code(new EinrichtungscodeViewModel(this)) {
    const auto pruefFehler = [this](const QString& meldung) {
        setPrueft(false);
        Pruefmarke(false, meldung);
    };
    const auto fehler = [this](const QString& meldung) { setFehler(meldung); };
    const auto codeFehler = [this](const QString& meldung) {
        setCodeOk(false);
        setCodeMeldung(meldung);
    };
    const auto codeMeldung = [this](const QString& meldung) { m_code->setMeldung(meldung); };
    const auto sicherungFehler = [this](const QString& meldung) {
        setSicherungMeldungOk(false);
        setSicherungMeldung(meldung);
    };
    m_pruefenBefehl = Befehl::async([this] { return Pruefen(); }, pruefFehler, {}, this);
    m_datenbankrechnerBefehl = Befehl::async([this] { return DatenbankrechnerStarten(); }, fehler, {}, this);
    m_importWaehlenBefehl = Befehl::async([this] { return ImportWaehlen(); }, fehler, {}, this);
    m_exportWaehlenBefehl = Befehl::async([this] { return ExportWaehlen(); }, fehler, {}, this);
    m_speichernBefehl = Befehl::sync([this] { Speichern(); }, fehler, {}, this);
    m_abbrechenBefehl = Befehl::sync([this] { emit abgebrochen(); }, fehler, {}, this);
    m_codeUebernehmenBefehl = Befehl::async([this] { return CodeUebernehmen(); }, codeFehler, {}, this);
    m_codeAusDateiBefehl = Befehl::async([this] { return CodeAusDatei(); }, codeFehler, {}, this);
    m_codeZeigenBefehl = Befehl::async([this] { return CodeZeigen(); }, codeMeldung, {}, this);
    m_codeKopierenBefehl =
        Befehl::async([this] { return m_code->Kopieren(m_dialoge); }, codeMeldung, {}, this);
    m_codeSpeichernBefehl =
        Befehl::async([this] { return m_code->Speichern(m_dialoge); }, codeMeldung, {}, this);
    m_schluesselNeuAnlegenBefehl =
        Befehl::async([this] { return SchluesselNeuAnlegen(); }, codeMeldung, {}, this);
    m_jetztSichernBefehl = Befehl::async([this] { return JetztSichern(); }, sicherungFehler, {}, this);
    m_zurueckspielenBefehl = Befehl::async([this] { return Zurueckspielen(); }, sicherungFehler, {}, this);

    m_zeichensatz = Zeichensaetze().at(1);
    m_arbeitsplatzVorschlag = Q(Kern::Plattform::Rechnername());
    FormularLaden(m_umgebung->Einstellungen());
    GdtVomVorgaengerUebernehmen();
}

const QList<ZeichensatzEintrag>& EinrichtungViewModel::Zeichensaetze() {
    static const QList<ZeichensatzEintrag> eintraege = {
        {GdtZeichensatz::SiebenBit, QStringLiteral("7 Bit (DIN 66003)")},
        {GdtZeichensatz::Cp437, QStringLiteral("IBM CP437 (Vorgabe, wie bisher)")},
        {GdtZeichensatz::Iso88591, QStringLiteral("ISO 8859-1")},
        {GdtZeichensatz::Iso885915, QStringLiteral("ISO 8859-15 (GDT 3.5)")},
    };
    return eintraege;
}

std::optional<std::string> EinrichtungViewModel::Leer(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const auto utf8 = Velmora::Core::Text::ToValidUtf8(text->toStdString());
    const auto getrimmt = Velmora::Core::Text::Trim(utf8);
    if (getrimmt.empty())
        return std::nullopt;
    return std::string(getrimmt);
}

QString EinrichtungViewModel::Anzeige(const std::string& datum, const std::string& uhrzeit) {
    return Anzeige(datum + " " + uhrzeit);
}

QString EinrichtungViewModel::Anzeige(const std::string& zeitpunkt) {
    const auto gelesen = Zeitpunkt(zeitpunkt);
    if (!gelesen)
        return Q(zeitpunkt);
    return Q(Velmora::Core::GermanFormat::Date(gelesen->first) + " um " +
             Velmora::Core::GermanFormat::ShortTime(gelesen->second) + " Uhr");
}

QString EinrichtungViewModel::titel() const {
    return m_ersterStart ? QStringLiteral("Ordavin einrichten") : QStringLiteral("Einstellungen");
}

QString EinrichtungViewModel::untertitel() const {
    return m_ersterStart
               ? QStringLiteral("Einmal je Arbeitsplatz: Wo liegt die Datenbank der Praxis, und wo "
                                "tauscht das Praxissystem die GDT-Dateien aus?")
               : QStringLiteral("Datenbank der Praxis, GDT-Schnittstelle, weitere Arbeitsplätze und "
                                "Datensicherung.");
}

QVariant EinrichtungViewModel::port() const {
    if (!m_port)
        return {};
    return QVariant(*m_port);
}

void EinrichtungViewModel::setPort(const QVariant& wert) {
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

QString EinrichtungViewModel::kennwortHinweis() const {
    if (m_benutzer.trimmed().isEmpty())
        return QStringLiteral("Ohne Benutzer meldet sich Ordavin nicht an der Datenbank an.");
    return m_kennwortGespeichert
               ? QStringLiteral("Ein Kennwort ist gespeichert. Nur ausfüllen, um es zu ändern.")
               : QStringLiteral("Das Kennwort steht geschützt nur auf diesem Rechner.");
}

QVariantList EinrichtungViewModel::zeichensaetze() const {
    QVariantList liste;
    for (const auto& eintrag : Zeichensaetze())
        liste.append(QVariant::fromValue(eintrag));
    return liste;
}

void EinrichtungViewModel::setZeichensatz(const ZeichensatzEintrag& wert) {
    if (Zeichensaetze().contains(wert))
        setzen(m_zeichensatz, wert, &EinrichtungViewModel::zeichensatzChanged);
}

QVariant EinrichtungViewModel::schluesselstand() const {
    if (!m_schluesselstand)
        return {};
    return static_cast<int>(*m_schluesselstand);
}

bool EinrichtungViewModel::schluesselProblem() const {
    return !m_ersterStart && (m_schluesselstand == Stand::Fehlt || m_schluesselstand == Stand::Anderer);
}

QString EinrichtungViewModel::schluesselTitel() const {
    return m_schluesselstand == Stand::Anderer
               ? QStringLiteral("Dieser Arbeitsplatz hat einen anderen Praxisschlüssel als die Praxis")
               : QStringLiteral("Diesem Arbeitsplatz fehlt der Praxisschlüssel");
}

void EinrichtungViewModel::FormularLaden(
    const Kern::Einstellungen::ArbeitsplatzEinstellungen& einstellungen) {
    m_basis = einstellungen;
    DatenbankFelderSetzen(einstellungen.Datenbank);
    const auto& gdt = einstellungen.Gdt;
    setImportdatei(Q(gdt.Importdatei.value_or(std::string())));
    setExportdatei(Q(gdt.Exportdatei.value_or(std::string())));
    // A set the form does not offer shows as the default, as in a new form.
    auto zeichensatz = Zeichensaetze().at(1);
    for (const auto& eintrag : Zeichensaetze()) {
        if (eintrag.Wert == gdt.Zeichensatz)
            zeichensatz = eintrag;
    }
    setZeichensatz(zeichensatz);
    setImportdateiLoeschen(gdt.ImportdateiLoeschen);
    setGdtId(Q(gdt.GdtId));
    setArbeitsplatzname(Q(einstellungen.Arbeitsplatzname.value_or(std::string())));
    setIstVerbunden(einstellungen.Datenbank.has_value());
}

Kern::Einstellungen::ArbeitsplatzEinstellungen
EinrichtungViewModel::FormularUeber(const Kern::Einstellungen::ArbeitsplatzEinstellungen& basis) const {
    auto neu = basis;
    const auto& schutz = m_umgebung->Schutz();
    // Without a server the form holds no access; saving asks for one first.
    if (const auto server = Leer(m_server)) {
        Kern::Einstellungen::DatenbankZugang zugang;
        zugang.Server = *server;
        zugang.Port = Portnummer(m_port);
        zugang.Benutzer = Leer(m_benutzer);
        zugang.KennwortGeschuetzt =
            !m_kennwort.isEmpty() ? std::optional(schutz.Schuetzen(m_kennwort.toStdString()))
                                  : (basis.Datenbank ? basis.Datenbank->KennwortGeschuetzt : std::nullopt);
        zugang.Datenbankname = Leer(m_datenbankname).value_or("ordavin");
        neu.Datenbank = zugang;
    }
    neu.Arbeitsplatzname = Leer(m_arbeitsplatzname);
    if (m_uebernommenerSchluessel)
        neu.PraxisschluesselGeschuetzt = schutz.Schuetzen(*m_uebernommenerSchluessel);
    neu.Gdt.Importdatei = Leer(m_importdatei);
    neu.Gdt.Exportdatei = Leer(m_exportdatei);
    neu.Gdt.Zeichensatz = m_zeichensatz.Wert;
    neu.Gdt.ImportdateiLoeschen = m_importdateiLoeschen;
    neu.Gdt.GdtId = Leer(m_gdtId).value_or("KAVIRON");
    return neu;
}

void EinrichtungViewModel::DatenbankFelderLaden() {
    // The access was saved by another way (the database-machine dialog): it is the form's new start.
    m_basis.Datenbank = m_umgebung->Einstellungen().Datenbank;
    DatenbankFelderSetzen(m_basis.Datenbank);
}

void EinrichtungViewModel::DatenbankFelderSetzen(
    const std::optional<Kern::Einstellungen::DatenbankZugang>& zugang) {
    setServer(zugang ? Q(zugang->Server) : QString());
    SetPort(zugang ? std::optional<double>(zugang->Port) : std::optional<double>(StandardPort));
    // No stored user is no login: the field stays blank, as the access is stored.
    setBenutzer(zugang && zugang->Benutzer ? Q(*zugang->Benutzer) : QString());
    setDatenbankname(zugang && !zugang->Datenbankname.empty() ? Q(zugang->Datenbankname)
                                                              : QStringLiteral("ordavin"));
    setKennwort(QString());
    setKennwortGespeichert(zugang && zugang->KennwortGeschuetzt.has_value());
}

void EinrichtungViewModel::GdtVomVorgaengerUebernehmen() {
    if (Leer(m_importdatei) || Leer(m_exportdatei) || !m_umgebung->AltKonfigurationLesen)
        return;
    const auto alt = m_umgebung->AltKonfigurationLesen();
    if (!alt || (!alt->Importdatei && !alt->Exportdatei))
        return;
    m_importdatei = Q(alt->Importdatei.value_or(std::string()));
    m_exportdatei = Q(alt->Exportdatei.value_or(std::string()));
    if (alt->Zeichensatz) {
        for (const auto& eintrag : Zeichensaetze()) {
            if (eintrag.Wert == *alt->Zeichensatz)
                m_zeichensatz = eintrag;
        }
    }
    m_gdtHinweis =
        QStringLiteral("Die GDT-Dateien sind von Sorvenic übernommen – dann bleibt die Einstellung im "
                       "Praxissystem, wie sie ist.");
}

std::optional<std::string> EinrichtungViewModel::GespeichertesKennwort() const {
    const auto& zugang = m_basis.Datenbank;
    if (!zugang || !zugang->KennwortGeschuetzt)
        return std::nullopt;
    return m_umgebung->Schutz().Oeffnen(*zugang->KennwortGeschuetzt);
}

std::optional<QString> EinrichtungViewModel::Zugangsfehler() const {
    const auto benutzer = Leer(m_benutzer);
    if (!benutzer || !m_kennwort.isEmpty() || GespeichertesKennwort())
        return std::nullopt;
    return QStringLiteral("Zum Benutzer „") + Q(*benutzer) +
           QStringLiteral(
               "“ fehlt das Kennwort. Bitte das Kennwort eintragen oder das Feld „Benutzer“ leeren "
               "– dann meldet sich Ordavin ohne Benutzer an.");
}

std::optional<Kern::Datenbank::Verbindungsangaben> EinrichtungViewModel::Angaben() {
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

std::optional<Kern::Datenbank::Verbindungsangaben> EinrichtungViewModel::Formularangaben() const {
    if (!Leer(m_server) || Zugangsfehler())
        return std::nullopt;
    return Felder();
}

Kern::Datenbank::Verbindungsangaben EinrichtungViewModel::Felder() const {
    Kern::Datenbank::Verbindungsangaben angaben;
    angaben.Server = Leer(m_server).value_or(std::string());
    angaben.Port = Portnummer(m_port);
    angaben.Benutzer = Leer(m_benutzer);
    angaben.Kennwort =
        !m_kennwort.isEmpty() ? std::optional(m_kennwort.toStdString()) : GespeichertesKennwort();
    angaben.Datenbankname = Leer(m_datenbankname).value_or("ordavin");
    return angaben;
}

void EinrichtungViewModel::Pruefmarke(bool ok, const QString& text) {
    m_markeFuer = Felder();
    setPruefungOk(ok);
    setPruefergebnis(text);
}

void EinrichtungViewModel::PruefmarkeNachAenderung() {
    if (m_prueft || !m_pruefergebnis || m_markeFuer == Felder())
        return;
    PruefmarkeWeg();
}

void EinrichtungViewModel::PruefmarkeWeg() {
    m_markeFuer.reset();
    m_geprueft.reset();
    setPruefungOk(false);
    setPruefergebnis(std::nullopt);
}

QFuture<void> EinrichtungViewModel::Pruefen() {
    const auto angaben = Angaben();
    if (!angaben)
        return Fertig();
    setPrueft(true);
    setPruefergebnis(QStringLiteral("Verbindung wird geprüft …"));
    struct Ergebnis {
        bool ok;
        QString text;
    };
    return QtConcurrent::run([angaben = *angaben]() -> Ergebnis {
               std::optional<std::string> meldung;
               try {
                   // A client of its own: the check never touches the work environment's database.
                   const Kern::Datenbank::Datenbank datenbank(angaben);
                   meldung = datenbank.PruefenUndEinrichten({});
               } catch (const std::invalid_argument&) {
                   if (Kern::Datenbank::IstGueltigerHost(angaben.Server))
                       throw;
                   return {false,
                           QStringLiteral("„") + Q(angaben.Server) +
                               QStringLiteral("“ ist kein gültiger Rechnername. Bitte den Namen oder die "
                                              "IP-Adresse des Datenbankrechners eintragen.")};
               }
               if (meldung)
                   return {false, Q(*meldung)};
               return {true, Verbunden};
           })
        .then(Rueckweg(), [this, seite = QPointer<EinrichtungViewModel>(this),
                           geprueft = *angaben](QFuture<Ergebnis> lauf) {
            if (!seite)
                throw SeiteGeschlossen();
            setPrueft(false);
            Ausgang(lauf);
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

QFuture<void> EinrichtungViewModel::Waehlen(const QString& titel, const QString& feld, const QString& vorgabe,
                                            void (EinrichtungViewModel::*setzer)(const QString&)) {
    const auto vorschlag = Leer(feld);
    return m_dialoge.DateipfadWaehlen(titel, vorschlag ? Q(*vorschlag) : vorgabe)
        .then(Rueckweg(), [this, seite = QPointer<EinrichtungViewModel>(this),
                           setzer](const std::optional<QString>& pfad) {
            if (!seite)
                throw SeiteGeschlossen();
            if (pfad)
                (this->*setzer)(*pfad);
        });
}

QFuture<void> EinrichtungViewModel::ImportWaehlen() {
    return Waehlen(QStringLiteral("GDT-Datei vom Praxissystem"), m_importdatei, QStringLiteral("PVS2TCM.gdt"),
                   &EinrichtungViewModel::setImportdatei);
}

QFuture<void> EinrichtungViewModel::ExportWaehlen() {
    return Waehlen(QStringLiteral("GDT-Datei an das Praxissystem"), m_exportdatei,
                   QStringLiteral("TCM2PVS.gdt"), &EinrichtungViewModel::setExportdatei);
}

void EinrichtungViewModel::Speichern() {
    setFehler(std::nullopt);
    setErfolg(std::nullopt);
    if (!Leer(m_server)) {
        setFehler(
            QStringLiteral("Bitte den Rechner eintragen, auf dem die Datenbank der Praxis läuft (Name oder "
                           "IP-Adresse)."));
        return;
    }
    // A user without a password would lock every page out of the database.
    if (const auto fehler = Zugangsfehler()) {
        setFehler(*fehler);
        return;
    }
    const bool gescheitert = m_geprueft && !m_pruefungOk && m_geprueft == Formularangaben();
    if (!gescheitert) {
        SpeichernOhneFrage(false);
        return;
    }
    m_dialoge
        .Fragen(QStringLiteral("Zugang speichern?"),
                QStringLiteral("Mit diesen Angaben ließ sich die Datenbank eben nicht erreichen. Trotzdem "
                               "speichern?"),
                QStringLiteral("Trotzdem speichern"), QStringLiteral("Abbrechen"))
        .then(Rueckweg(),
              [this, seite = QPointer<EinrichtungViewModel>(this)](bool trotzdem) {
                  if (seite && trotzdem)
                      SpeichernOhneFrage(true);
              })
        .onFailed([] {});
}

void EinrichtungViewModel::SpeichernOhneFrage(bool ungeprueft) {
    if (!Leer(m_server))
        return;
    Kern::Einstellungen::ArbeitsplatzEinstellungen geschrieben;
    try {
        // Only what the form changes goes over the file as it is now: since the form was filled,
        // another process of this workstation may have written the practice key, a printer or more.
        geschrieben = m_umgebung->EinstellungenUebernehmen(m_basis, FormularUeber(m_basis));
    } catch (const std::exception& fehler) {
        // Nothing of the save happens without the file: the form keeps what was typed.
        setFehler(QStringLiteral("Die Einstellungen ließen sich nicht speichern (") + Fehlertext(fehler) +
                  QStringLiteral(")."));
        return;
    }
    m_uebernommenerSchluessel.reset();
    // The form shows the file as saved, with what other processes wrote, and starts from it anew.
    FormularLaden(geschrieben);
    setErfolg(m_ersterStart ? std::nullopt
              : ungeprueft
                  ? std::optional(QStringLiteral("Die Einstellungen sind gespeichert. Die Verbindung zur "
                                                 "Datenbank ging bei der Prüfung nicht – bitte die Angaben "
                                                 "prüfen."))
                  : std::optional(QStringLiteral("Die Einstellungen sind gespeichert.")));
    emit gespeichert();
    if (!m_ersterStart) {
        // Nobody waits for the reload; what fails in it ends there, and the page keeps what it showed.
        SchluesselstandLaden().onFailed([] {});
    }
}

QFuture<void> EinrichtungViewModel::CodeUebernehmen() {
    Einrichtungscode code;
    try {
        code = Einrichtungscode::Lesen(m_codeEingabe.toStdString());
    } catch (const Kern::Einstellungen::EinrichtungscodeFehler& fehler) {
        setCodeOk(false);
        setCodeMeldung(QString::fromUtf8(fehler.what()));
        return Fertig();
    }
    setServer(Q(code.Server));
    SetPort(code.Port);
    setBenutzer(Q(code.Benutzer.value_or(std::string())));
    setKennwort(Q(code.Kennwort.value_or(std::string())));
    setDatenbankname(Q(code.Datenbankname));
    m_uebernommenerSchluessel = code.Praxisschluessel;
    setCodeEingabe(QString());
    setCodeOk(true);
    setCodeMeldung(QStringLiteral("Übernommen. Die Verbindung wird geprüft; danach unten „Speichern“."));
    return Pruefen();
}

QFuture<void> EinrichtungViewModel::CodeAusDatei() {
    return m_dialoge
        .DateiOeffnen(QStringLiteral("Einrichtungscode öffnen"),
                      QStringLiteral("Einrichtungscode (Textdatei)"), {QStringLiteral("txt")})
        .then(Rueckweg(),
              [this, seite = QPointer<EinrichtungViewModel>(this)](const std::optional<QString>& pfad) {
                  if (!seite)
                      throw SeiteGeschlossen();
                  if (!pfad)
                      return Fertig();
                  std::ifstream ein(fs::path(pfad->toStdString()), std::ios::binary);
                  std::ostringstream inhalt;
                  if (ein)
                      inhalt << ein.rdbuf();
                  if (!ein || ein.bad()) {
                      const std::error_code ursache(errno ? errno : EIO, std::generic_category());
                      setCodeOk(false);
                      setCodeMeldung(QStringLiteral("Die Datei ließ sich nicht lesen (") +
                                     Q(Kern::Plattform::SystemfehlerText(ursache)) + QStringLiteral(")."));
                      return Fertig();
                  }
                  setCodeEingabe(Q(
                      Velmora::Core::Text::FromBytesWithByteOrderMark(inhalt.str()).value_or(std::string())));
                  return CodeUebernehmen();
              })
        .unwrap();
}

QFuture<void> EinrichtungViewModel::CodeZeigen() {
    struct Ergebnis {
        std::optional<Stand> stand;
        std::optional<Einrichtungscode> code;
    };
    return QtConcurrent::run([umgebung = m_umgebung]() {
               auto stand = umgebung->PraxisschluesselStand({});
               if (stand == Stand::NochKeiner) {
                   try {
                       umgebung->PraxisschluesselSicherstellen({});
                   } catch (const Velmora::Core::OperationCanceled&) {
                       throw;
                   } catch (...) {
                       // The code is then made with the state as it reads now.
                   }
                   stand = umgebung->PraxisschluesselStand({});
               }
               return stand;
           })
        .then(Rueckweg(), [this,
                           seite = QPointer<EinrichtungViewModel>(this)](QFuture<std::optional<Stand>> lauf) {
            if (!seite)
                throw SeiteGeschlossen();
            Ausgang(lauf);
            if (const auto stand = lauf.result())
                setSchluesselstand(stand);
            const auto code = m_umgebung->EinrichtungscodeErstellen(m_schluesselstand != Stand::Anderer);
            if (!code) {
                m_code->Setzen(std::nullopt);
                setCodeHinweis(std::nullopt);
                m_code->setMeldung(QStringLiteral(
                    "Der Code lässt sich an diesem Arbeitsplatz nicht erstellen: Das Datenbank-Kennwort ist "
                    "hier "
                    "nicht zu öffnen. Bitte an einem anderen Arbeitsplatz holen oder das Kennwort oben neu "
                    "eintragen."));
                return;
            }
            m_code->Setzen(Q(code->AlsText()));
            m_code->setSichtbar(true);
            std::optional<QString> hinweis;
            if (!code->Praxisschluessel && m_schluesselstand == Stand::Anderer)
                hinweis = QStringLiteral("Der Code enthält keinen Praxisschlüssel, weil der dieses "
                                         "Arbeitsplatzes nicht zur Praxis passt. "
                                         "Ein neuer Arbeitsplatz kann damit Rezepte schreiben, aber keine "
                                         "Mails senden – den Code dafür an "
                                         "einem Arbeitsplatz holen, der schon sendet.");
            else if (!code->Praxisschluessel && m_schluesselstand == Stand::Fehlt)
                hinweis = QStringLiteral("Der Code enthält den Praxisschlüssel nicht, weil er diesem "
                                         "Arbeitsplatz fehlt. Ein neuer "
                                         "Arbeitsplatz kann damit Rezepte schreiben, aber keine Mails senden "
                                         "– den Code dafür an einem "
                                         "Arbeitsplatz holen, der schon sendet.");
            setCodeHinweis(hinweis);
        });
}

QFuture<void> EinrichtungViewModel::SchluesselstandLaden() {
    if (m_ersterStart || !m_istVerbunden)
        return Fertig();
    return QtConcurrent::run([umgebung = m_umgebung] { return umgebung->PraxisschluesselStand({}); })
        .then(Rueckweg(),
              [this, seite = QPointer<EinrichtungViewModel>(this)](const std::optional<Stand>& stand) {
                  if (!seite)
                      throw SeiteGeschlossen();
                  setSchluesselstand(stand);
              });
}

QFuture<void> EinrichtungViewModel::SchluesselNeuAnlegen() {
    const auto text = QStringLiteral("Nur, wenn kein Arbeitsplatz der Praxis den Praxisschlüssel mehr hat. "
                                     "Sonst bitte dort den Einrichtungscode "
                                     "holen.\n\nEin neuer Schlüssel gilt für die ganze Praxis:\n• Die "
                                     "Mailkennwörter aller Behandler (Stammdaten › "
                                     "Behandler) bitte neu eintragen.\n• Die übrigen Arbeitsplätze brauchen "
                                     "danach den neuen Einrichtungscode.");
    return m_dialoge
        .Fragen(QStringLiteral("Neuen Praxisschlüssel anlegen?"), text, QStringLiteral("Neu anlegen"),
                QStringLiteral("Abbrechen"))
        .then(Rueckweg(),
              [this, seite = QPointer<EinrichtungViewModel>(this)](bool neu) {
                  if (!seite)
                      throw SeiteGeschlossen();
                  if (!neu)
                      return Fertig();
                  return QtConcurrent::run(
                             [umgebung = m_umgebung] { umgebung->PraxisschluesselErsetzen({}); })
                      .then(Rueckweg(),
                            [this, seite = QPointer<EinrichtungViewModel>(this)] {
                                if (!seite)
                                    throw SeiteGeschlossen();
                                return SchluesselstandLaden();
                            })
                      .unwrap()
                      .then(Rueckweg(),
                            [this, seite = QPointer<EinrichtungViewModel>(this)](QFuture<void> lauf) {
                                if (!seite)
                                    throw SeiteGeschlossen();
                                try {
                                    Ausgang(lauf);
                                    m_code->Setzen(std::nullopt);
                                    setCodeHinweis(std::nullopt);
                                    m_code->setMeldung(QStringLiteral(
                                        "Ein neuer Praxisschlüssel gilt jetzt. Bitte Mailkennwörter neu "
                                        "eintragen und den "
                                        "übrigen Arbeitsplätzen den neuen Einrichtungscode geben."));
                                } catch (const Velmora::Core::OperationCanceled&) {
                                    throw;
                                } catch (const std::exception& fehler) {
                                    m_code->setMeldung(
                                        QStringLiteral("Der neue Praxisschlüssel ließ sich nicht anlegen (") +
                                        Fehlertext(fehler) +
                                        QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis "
                                                       "erreichbar ist."));
                                }
                            });
              })
        .unwrap();
}

QFuture<void> EinrichtungViewModel::SicherungsstandLaden() {
    if (m_ersterStart || !m_istVerbunden)
        return Fertig();
    struct Ergebnis {
        bool datenbank = false;
        std::optional<Sicherungsstand> stand;
    };
    return QtConcurrent::run([umgebung = m_umgebung] {
               Ergebnis ergebnis;
               const auto datenbank = umgebung->Datenbank();
               if (!datenbank)
                   return ergebnis;
               ergebnis.datenbank = true;
               ergebnis.stand = Praxissicherung(datenbank).Stand();
               return ergebnis;
           })
        .then(Rueckweg(), [this, seite = QPointer<EinrichtungViewModel>(this)](QFuture<Ergebnis> lauf) {
            if (!seite)
                throw SeiteGeschlossen();
            try {
                Ausgang(lauf);
            } catch (...) {
                setSicherungText(KeineVerbindung);
                return;
            }
            const auto ergebnis = lauf.result();
            if (!ergebnis.datenbank)
                return;
            setLetzteSicherung(ergebnis.stand);
            setSicherungGeladen(true);
            emit sicherungFehltChanged();
            setSicherungText(SicherungsSatz(ergebnis.stand));
        });
}

QFuture<void> EinrichtungViewModel::UnterbrochenesZurueckspielenBeenden() {
    if (m_ersterStart || !m_istVerbunden || m_sichertGerade)
        return Fertig();
    return QtConcurrent::run([umgebung = m_umgebung] {
               std::optional<std::string> bericht;
               const auto datenbank = umgebung->Datenbank();
               if (!datenbank)
                   return bericht;
               return Praxissicherung(datenbank).UnterbrochenesZurueckspielenBeenden();
           })
        .then(Rueckweg(),
              [this, seite = QPointer<EinrichtungViewModel>(this)](QFuture<std::optional<std::string>> lauf) {
                  if (!seite)
                      throw SeiteGeschlossen();
                  try {
                      Ausgang(lauf);
                  } catch (const SicherungsFehler& fehler) {
                      setSicherungMeldungOk(false);
                      setSicherungMeldung(QString::fromUtf8(fehler.what()));
                      return;
                  } catch (...) {
                      // Without a connection the state of the backup says so next.
                      return;
                  }
                  if (const auto bericht = lauf.result()) {
                      setSicherungMeldungOk(false);
                      setSicherungMeldung(Q(*bericht));
                  }
              });
}

std::string EinrichtungViewModel::Rechnername() const {
    return m_umgebung->Einstellungen().Name();
}

QFuture<void> EinrichtungViewModel::JetztSichern() {
    if (m_sichertGerade || !m_umgebung->Datenbank())
        return Fertig();
    const auto vorschlag = Q("ordavin-" + Zeitstempel() + ".zip");
    return m_dialoge
        .DateiSpeichern(QStringLiteral("Sicherung speichern"), vorschlag, QStringLiteral("zip"),
                        QStringLiteral("Sicherung von Ordavin"))
        .then(Rueckweg(),
              [this, seite = QPointer<EinrichtungViewModel>(this)](const std::optional<QString>& wahl) {
                  if (!seite)
                      throw SeiteGeschlossen();
                  const auto datenbank = m_umgebung->Datenbank();
                  if (!wahl || m_sichertGerade || !datenbank)
                      return Fertig();
                  const auto datei = fs::path(wahl->toStdString());
                  setSichertGerade(true);
                  setSicherungMeldung(QStringLiteral("Wird gesichert …"));
                  setSicherungMeldungOk(true);
                  return QtConcurrent::run([datenbank, datei, rechner = Rechnername()] {
                             return Praxissicherung(datenbank).Sichern(datei, Programminfo::Version(),
                                                                       rechner);
                         })
                      .then(Rueckweg(), [this, seite = QPointer<EinrichtungViewModel>(this),
                                         datei](QFuture<Kern::Sicherung::SicherungsInhalt> lauf) {
                          if (!seite)
                              throw SeiteGeschlossen();
                          setSichertGerade(false);
                          try {
                              Ausgang(lauf);
                              setSicherungMeldung(QStringLiteral("Gesichert: ") +
                                                  QString::number(lauf.result().Dokumente()) +
                                                  QStringLiteral(" Einträge in „") +
                                                  Q(datei.filename().string()) + QStringLiteral("“."));
                          } catch (const std::exception&) {
                              setSicherungMeldungOk(false);
                              setSicherungMeldung(
                                  Q(Praxissicherung::Sicherungsfehler(std::current_exception()).Text));
                          }
                      });
              })
        .unwrap();
}

QFuture<void> EinrichtungViewModel::Zurueckspielen() {
    if (m_sichertGerade || !m_umgebung->Datenbank())
        return Fertig();
    return m_dialoge
        .DateiOeffnen(QStringLiteral("Sicherung zurückspielen"), QStringLiteral("Sicherung von Ordavin"),
                      {QStringLiteral("zip")})
        .then(
            Rueckweg(),
            [this, seite = QPointer<EinrichtungViewModel>(this)](const std::optional<QString>& wahl) {
                if (!seite)
                    throw SeiteGeschlossen();
                if (!wahl)
                    return Fertig();
                const auto datei = fs::path(wahl->toStdString());
                Kern::Sicherung::SicherungsInhalt inhalt;
                try {
                    inhalt = Praxissicherung::Lesen(datei);
                } catch (const SicherungsFehler& fehler) {
                    setSicherungMeldungOk(false);
                    setSicherungMeldung(QString::fromUtf8(fehler.what()));
                    return Fertig();
                }
                const auto zeit = Anzeige(inhalt.Zeit);
                const auto frage =
                    QStringLiteral("Die Sicherung vom ") + zeit + QStringLiteral(" (") +
                    QString::number(inhalt.Dokumente()) +
                    QStringLiteral(
                        " Einträge) ersetzt den jetzigen Stand für alle Arbeitsplätze. Was seitdem "
                        "gespeichert wurde, ist danach nicht mehr da.\n\nVorher wird der jetzige Stand "
                        "an diesem Arbeitsplatz gesichert – so lässt sich das Zurückspielen rückgängig "
                        "machen.\n\nBitte vorher an den übrigen Arbeitsplätzen Ordavin schließen.");
                return m_dialoge
                    .Fragen(QStringLiteral("Sicherung zurückspielen?"), frage,
                            QStringLiteral("Zurückspielen"), QStringLiteral("Abbrechen"))
                    .then(
                        Rueckweg(),
                        [this, seite = QPointer<EinrichtungViewModel>(this), datei, zeit](bool zurueck) {
                            if (!seite)
                                throw SeiteGeschlossen();
                            const auto datenbank = m_umgebung->Datenbank();
                            if (!zurueck || m_sichertGerade || !datenbank)
                                return Fertig();
                            const auto ordner = m_umgebung->Arbeitsordner() / "Sicherungen";
                            const auto vorher = ordner / ("vor-zurueckspielen-" + Zeitstempel() + ".zip");
                            setSichertGerade(true);
                            setSicherungMeldungOk(true);
                            setSicherungMeldung(QStringLiteral("Der jetzige Stand wird gesichert …"));
                            const Praxissicherung sicherung(datenbank);
                            // What became of a restore that a killed program left halfway, told
                            // before whatever this one ends with.
                            const auto bericht = std::make_shared<std::optional<std::string>>();
                            const auto mitBericht = [bericht](const QString& meldung) {
                                return *bericht ? Q(**bericht) + QStringLiteral(" ") + meldung : meldung;
                            };
                            return QtConcurrent::run([sicherung, vorher, rechner = Rechnername(), bericht] {
                                       sicherung.Vorsichern(vorher, Programminfo::Version(), rechner,
                                                            *bericht);
                                   })
                                .then(Rueckweg(),
                                      [this, seite = QPointer<EinrichtungViewModel>(this), sicherung, datei] {
                                          if (!seite)
                                              throw SeiteGeschlossen();
                                          setSicherungMeldung(
                                              QStringLiteral("Die Sicherung wird zurückgespielt …"));
                                          return QtConcurrent::run(
                                              [sicherung, datei] { sicherung.Zurueckspielen(datei); });
                                      })
                                .unwrap()
                                .then(Rueckweg(),
                                      [this, seite = QPointer<EinrichtungViewModel>(this), zeit, vorher,
                                       mitBericht] {
                                          if (!seite)
                                              throw SeiteGeschlossen();
                                          setSicherungMeldung(mitBericht(
                                              QStringLiteral("Zurückgespielt: der Stand vom ") + zeit +
                                              QStringLiteral(". Der vorherige Stand liegt in „") +
                                              Q(vorher.string()) + QStringLiteral("“.")));
                                          return SicherungsstandLaden();
                                      })
                                .unwrap()
                                .then(Rueckweg(), [this, seite = QPointer<EinrichtungViewModel>(this), ordner,
                                                   mitBericht](QFuture<void> lauf) {
                                    if (!seite)
                                        throw SeiteGeschlossen();
                                    setSichertGerade(false);
                                    try {
                                        Ausgang(lauf);
                                    } catch (const std::exception&) {
                                        setSicherungMeldungOk(false);
                                        setSicherungMeldung(mitBericht(Q(Praxissicherung::Zurueckspielfehler(
                                                                             std::current_exception(), ordner)
                                                                             .Text)));
                                    }
                                });
                        })
                    .unwrap();
            })
        .unwrap();
}

QFuture<void> EinrichtungViewModel::Aktivieren() {
    QFuture<void> lauf;
    try {
        // The key state comes from the file as it is now: another process may have made the key.
        m_umgebung->EinstellungenNeuLesen();
        lauf = SchluesselstandLaden()
                   .then(Rueckweg(),
                         [this, seite = QPointer<EinrichtungViewModel>(this)] {
                             if (!seite)
                                 throw SeiteGeschlossen();
                             return UnterbrochenesZurueckspielenBeenden();
                         })
                   .unwrap()
                   .then(Rueckweg(),
                         [this, seite = QPointer<EinrichtungViewModel>(this)] {
                             if (!seite)
                                 throw SeiteGeschlossen();
                             return SicherungsstandLaden();
                         })
                   .unwrap();
    } catch (...) {
        return Fertig();
    }
    // The window neither waits for the activation nor looks at its outcome: a failure ends here.
    return lauf.onFailed([] {});
}

bool EinrichtungViewModel::kannDatenbankrechner() const {
    return static_cast<bool>(m_umgebung->Starter);
}

QFuture<void> EinrichtungViewModel::DatenbankrechnerStarten() {
    if (!m_umgebung->Starter || !m_umgebung->DatenbankrechnerVorlageLesen)
        return Fertig();
    const QString titel = QStringLiteral("Diesen Rechner zur Datenbank machen");
    // The survey asks the system (service, installed servers, free ports), so it runs on the pool.
    return QtConcurrent::run([umgebung = m_umgebung] { return umgebung->DatenbankrechnerVorlageLesen(); })
        .then(Rueckweg(),
              [this, seite = QPointer<EinrichtungViewModel>(this),
               titel](QFuture<DatenbankrechnerVorlage> lauf) {
                  if (!seite)
                      throw SeiteGeschlossen();
                  Ausgang(lauf);
                  const auto vorlage = lauf.result();
                  if (vorlage.Fehler)
                      return m_dialoge.Melden(titel, Q(*vorlage.Fehler));
                  auto starter = m_umgebung->Starter();
                  if (!starter)
                      return Fertig();
                  auto* dialog = new DatenbankrechnerViewModel(m_umgebung, m_dialoge, std::move(starter),
                                                               vorlage.Vorhanden, vorlage.DienstDa,
                                                               vorlage.Port, std::nullopt, {}, this);
                  return m_dialoge.Fenster(dialog)
                      .then(Rueckweg(),
                            [this, seite,
                             dialog = QPointer<DatenbankrechnerViewModel>(dialog)](QFuture<bool> fenster) {
                                if (!seite)
                                    throw SeiteGeschlossen();
                                const bool fertig = dialog && dialog->fertig();
                                if (dialog)
                                    dialog->deleteLater();
                                Ausgang(fenster);
                                if (!fertig)
                                    return Fertig();
                                DatenbankFelderLaden();
                                setIstVerbunden(true);
                                Pruefmarke(true, QStringLiteral(
                                                     "Verbunden. Die Datenbank läuft auf diesem Rechner."));
                                return SchluesselstandLaden()
                                    .then(Rueckweg(),
                                          [this, seite] {
                                              if (!seite)
                                                  throw SeiteGeschlossen();
                                              return SicherungsstandLaden();
                                          })
                                    .unwrap();
                            })
                      .unwrap();
              })
        .unwrap();
}

} // namespace Ordavin::ViewModels
