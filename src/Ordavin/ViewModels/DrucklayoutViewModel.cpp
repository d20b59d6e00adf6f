#include "DrucklayoutViewModel.h"

#include "Druckfehlertext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/Standardlayout.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/Rezeptdruck.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/Time.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>
#include <Velmora.PrintDesigner.Core/LayoutZwischenablage.h>
#include <algorithm>
#include <cmath>

namespace Ordavin::ViewModels {
namespace {

using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
using Velmora::PrintDesigner::Core::Dsl::IstSpaltenart;
using Typ = DrucklayoutViewModel::Typ;
using Dezimal = DrucklayoutViewModel::Dezimal;

constexpr double ZeilenEinzug = 0;
constexpr double SpaltenEinzug = 18;
constexpr double BlockEinzug = 36;
const char* const Praxislogo = "Betriebstaette.Logo";

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

/// A number of a script as the editors show it: the double's shortest exact digits.
std::optional<Dezimal> Dezimalzahl(const std::optional<double>& zahl) {
    if (!zahl)
        return std::nullopt;
    return Dezimal::FromDouble(*zahl, 15);
}

/// A single-precision number of the stored layout, so that 10.5f shows as 10.5.
Dezimal AusFloat(float zahl) {
    return Dezimal::FromDouble(static_cast<double>(zahl), 7);
}

std::optional<double> AlsDouble(const std::optional<Dezimal>& wert) {
    return wert ? std::optional(wert->ToDouble()) : std::nullopt;
}

/// Today on the machine's wall clock.
std::chrono::year_month_day HeuteLokal() {
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(Velmora::Core::LocalNow()));
}

/// A margin as stored: an emptied field gives 10.
float Rand(const std::optional<Dezimal>& wert) {
    return wert ? static_cast<float>(wert->ToDouble()) : 10.0F;
}

Kern::Modell::Drucklayout StandardSpeichern(const Kern::Datenbank::Datenbank& db,
                                            const Kern::Modell::Drucklayout& layout) {
    return db.Drucklayouts().Speichern(layout, {});
}

/// What loading found; what failed to load stays unset.
struct Praxisstand {
    std::optional<Kern::Modell::Praxisdaten> praxis;
    bool behandlerGeladen = false;
    std::optional<Kern::Modell::Behandler> behandler;
};

const QString Speicherfehlerende =
    QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");

std::vector<Platzhalter> Platzhaltertabelle() {
    return {
        {"Praxis", "Name der Praxis", "{[Betriebstaette.Name]}"},
        {"Praxis", "Namenszusatz", "{[Betriebstaette.Namenszusatz]}"},
        {"Praxis", "Anschrift in einer Zeile", "{[Betriebstaette.Adresszeile]}"},
        {"Praxis", "Straße", "{[Betriebstaette.Strasse]}"},
        {"Praxis", "PLZ und Ort", "{[Betriebstaette.Plz]} {[Betriebstaette.Ort]}"},
        {"Praxis", "Telefon", "{[Betriebstaette.Telefon]}"},
        {"Praxis", "Fax", "{[Betriebstaette.Fax]}"},
        {"Praxis", "E-Mail", "{[Betriebstaette.Email]}"},
        {"Praxis", "Internet", "{[Betriebstaette.Web]}"},
        {"Behandler", "Name", "{[Leistungserbringer.Fullname]}"},
        {"Behandler", "Praxiszeilen", "{[Leistungserbringer.Praxiszeilen]}"},
        {"Patient", "Name", "{[Patient.Fullname]}"},
        {"Patient", "Anschrift (mehrzeilig)", "{[Patient.Adresse]}"},
        {"Patient", "Anschrift in einer Zeile", "{[Patient.AdresseInline]}"},
        {"Patient", "Anrede („Sehr geehrte Frau …“)", "{[Patient.Anredeformel]}"},
        {"Patient", "Geburtsdatum", "{FormatDate([Patient.Geburtsdatum])}"},
        {"Patient", "Telefon", "{[Patient.KontaktlisteDruck]}"},
        {"Rezept", "Datum", "{FormatDate([Akte.Datum])}"},
        {"Rezept", "Ort und Datum", "{[Betriebstaette.Ort]}, den {FormatDate([Akte.Datum])}"},
        {"Rezept", "Seite x von y", "Seite #CurrentPageNumber von #TotalPages"},
    };
}

std::vector<Farbvorschlag> Farbtabelle() {
    return {{"Schwarz", "#000000"}, {"Dunkelgrau", "#4b5563"}, {"Grau", "#9ca3af"}, {"Hellgrau", "#e5e7eb"},
            {"Orange", "#b45309"},  {"Blau", "#1d4ed8"},       {"Grün", "#15803d"}, {"Rot", "#b91c1c"}};
}

} // namespace

DrucklayoutViewModel::DrucklayoutViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                           Dialoge::IDialoge& dialoge,
                                           std::optional<Kern::Modell::Drucklayout> layout, QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_ausgangslayout(layout ? std::move(*layout) : Kern::Druck::Drucklayouts::Vorschlag("Rezept A5")),
      m_istNeu(!m_ausgangslayout.Id), m_vorschauTimer(new QTimer(this)),
      m_darstellung(&DrucklayoutViewModel::Seitenbilder), m_ablage(&StandardSpeichern),
      m_uhr(&HeuteLokal), m_formate{QStringLiteral("A5 (148 × 210 mm)"), QStringLiteral("A4 (210 × 297 mm)"),
                                    QStringLiteral("A6 (105 × 148 mm)")},
      m_schriftvorschlaege{QStringLiteral("Arial"),           QStringLiteral("Calibri"),
                           QStringLiteral("Helvetica"),       QStringLiteral("Segoe UI"),
                           QStringLiteral("Times New Roman"), QStringLiteral("Georgia"),
                           QStringLiteral("Verdana")},
      m_seitenregeln{QStringLiteral("Auf jeder Seite"), QStringLiteral("Nur auf der ersten Seite"),
                     QStringLiteral("Ab der zweiten Seite")} {
    // A run of edits renders once, after the last of them.
    m_vorschauTimer->setSingleShot(true);
    m_vorschauTimer->setInterval(250);
    connect(m_vorschauTimer, &QTimer::timeout, this, [this] {
        // While the practice's data loads, the load draws once it has them.
        if (m_vorschauanfragen == m_geplanteAnfrage && !m_laedtPraxis)
            Vorschau();
    });
    {
        std::vector<std::unique_ptr<FarbvorschlagZeile>> zeilen;
        for (auto& vorschlag : Farbtabelle())
            zeilen.push_back(std::make_unique<FarbvorschlagZeile>(std::move(vorschlag)));
        m_farben.ersetzen(std::move(zeilen));
    }
    {
        std::vector<std::unique_ptr<PlatzhalterZeile>> zeilen;
        for (auto& platzhalter : Platzhaltertabelle())
            zeilen.push_back(std::make_unique<PlatzhalterZeile>(std::move(platzhalter)));
        m_platzhalterListe.ersetzen(std::move(zeilen));
    }

    const auto& a = m_ausgangslayout;
    setName(Text(a.Name));
    setFormatIndex(static_cast<int>(a.Format));
    setQuerformat(a.Querformat);
    setRandOben(AusFloat(a.RandOben));
    setRandUnten(AusFloat(a.RandUnten));
    setRandLinks(AusFloat(a.RandLinks));
    setRandRechts(AusFloat(a.RandRechts));
    setSchriftart(Text(a.Schriftart));
    setGrundschrift(AusFloat(a.Schriftgroesse));
    setStandard(a.Standard);

    const std::pair<Vorlagenbereich, const std::optional<std::string>*> skripte[] = {
        {Vorlagenbereich::Kopf, &a.Kopf},
        {Vorlagenbereich::Fuss, &a.Fuss},
        {Vorlagenbereich::Hintergrund, &a.Hintergrund}};
    for (const auto& [bereich, text] : skripte) {
        auto skript = std::make_unique<Skriptbereich>();
        skript->dokument =
            Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(text->value_or(""));
        skript->bearbeitung = std::make_unique<LayoutScriptBearbeitung>(skript->dokument);
        skript->bearbeitung->Normalisieren();
        m_skripte.emplace(bereich, std::move(skript));
    }

    const auto zeigen = [this](const QString& meldung) { setFehler(meldung); };
    const auto mitAuswahl = [this] { return m_auswahl != nullptr; };
    m_zeileHinzufuegenCommand = Befehl::sync([this] { ZeileHinzufuegen(); }, zeigen, {}, this);
    m_spalteHinzufuegenCommand = Befehl::sync([this] { SpalteHinzufuegen(); }, zeigen, {}, this);
    m_textHinzufuegenCommand = Befehl::sync([this] { InhaltHinzufuegen(Typ::Text); }, zeigen, {}, this);
    m_bildHinzufuegenCommand = Befehl::sync([this] { InhaltHinzufuegen(Typ::Image); }, zeigen, {}, this);
    m_linieHinzufuegenCommand = Befehl::sync([this] { InhaltHinzufuegen(Typ::Line); }, zeigen, {}, this);
    m_nachObenCommand = Befehl::sync([this] { Verschieben(-1); }, zeigen, mitAuswahl, this);
    m_nachUntenCommand = Befehl::sync([this] { Verschieben(+1); }, zeigen, mitAuswahl, this);
    m_loeschenCommand = Befehl::sync([this] { Loeschen(); }, zeigen, mitAuswahl, this);
    m_bereichLeerenCommand = Befehl::async([this] { return BereichLeeren(); }, zeigen, {}, this);
    m_platzhalterAnhaengenCommand = new Befehl(
        [this](const QVariant& parameter) {
            // The view hands over a bare expression when its text box is not there to take it.
            if (parameter.typeId() == QMetaType::QString) {
                const Platzhalter ausdruck{"", "", parameter.toString().toStdString()};
                PlatzhalterAnhaengen(&ausdruck);
                return QtFuture::makeReadyFuture();
            }
            const auto* zeile = qobject_cast<PlatzhalterZeile*>(parameter.value<QObject*>());
            PlatzhalterAnhaengen(zeile ? &zeile->satz() : nullptr);
            return QtFuture::makeReadyFuture();
        },
        zeigen, {}, this);
    m_farbeWaehlenCommand = new Befehl(
        [this](const QVariant& parameter) {
            const auto* zeile = qobject_cast<FarbvorschlagZeile*>(parameter.value<QObject*>());
            FarbeWaehlen(zeile ? &zeile->satz() : nullptr);
            return QtFuture::makeReadyFuture();
        },
        zeigen, {}, this);
    m_bildHochladenCommand = Befehl::async([this] { return BildHochladen(); }, zeigen, {}, this);
    m_kopierenCommand = Befehl::async([this] { return Kopieren(); }, zeigen, {}, this);
    m_einfuegenCommand = Befehl::async([this] { return Einfuegen(); }, zeigen, {}, this);
    m_speichernCommand = Befehl::async([this] { return Speichern(); }, zeigen, {}, this);
    m_abbrechenCommand = Befehl::async([this] { return Abbrechen(); }, zeigen, {}, this);
    m_unveraendert = Aktuell();
}

bool DrucklayoutViewModel::Ungespeichert() const {
    // A save that stored the layout but failed afterwards gave it an id; that is no edit of the user's.
    auto jetzt = Aktuell();
    jetzt.Id = m_unveraendert.Id;
    return jetzt != m_unveraendert;
}

bool DrucklayoutViewModel::schliessenAbfangen() {
    if (m_speichert || !Ungespeichert())
        return false;
    m_abbrechenCommand->execute();
    return true;
}

QFuture<void> DrucklayoutViewModel::Abbrechen() {
    if (m_speichert)
        return QtFuture::makeReadyFuture();
    if (!Ungespeichert()) {
        emit schliessen(false);
        return QtFuture::makeReadyFuture();
    }
    const auto name = m_name.trimmed();
    const auto text = (name.isEmpty() ? QStringLiteral("Die Vorlage")
                                      : QStringLiteral("Die Vorlage „") + name + QStringLiteral("“")) +
                      QStringLiteral(" ist noch nicht gespeichert. Ohne Speichern schließen?");
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    danach(this,
           m_dialoge.Fragen(QStringLiteral("Vorlage verwerfen?"), text, QStringLiteral("Verwerfen"),
                            QStringLiteral("Weiter bearbeiten")),
           [this, ende](QFuture<bool> antwort) {
               try {
                   // A save started while the question was open goes on; it closes the window itself.
                   if (antwort.result() && !m_speichert)
                       emit schliessen(false);
               } catch (...) {
                   setFehler(Befehl::meldungAus(std::current_exception()));
               }
               ende->finish();
           });
    return ende->future();
}

DrucklayoutViewModel::~DrucklayoutViewModel() = default;

QString DrucklayoutViewModel::titel() const {
    return m_istNeu ? QStringLiteral("Druckvorlage anlegen") : QStringLiteral("Druckvorlage bearbeiten");
}

LayoutScriptBearbeitung* DrucklayoutViewModel::skript(Vorlagenbereich bereich) const {
    const auto gefunden = m_skripte.find(bereich);
    return gefunden == m_skripte.end() ? nullptr : gefunden->second->bearbeitung.get();
}

// ---- page settings -------------------------------------------------------------------------------------

void DrucklayoutViewModel::setName(const QString& wert) {
    setzen(m_name, wert, &DrucklayoutViewModel::nameChanged, &DrucklayoutViewModel::untertitelChanged);
}

QString DrucklayoutViewModel::untertitel() const {
    const auto name = m_name.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Neue Vorlage");
    const auto format =
        Kern::Druck::Papierformate::Name(static_cast<Kern::Modell::Papierformat>(m_formatIndex));
    return QStringLiteral("„") + name + QStringLiteral("“ · ") + Text(format) +
           (m_querformat ? QStringLiteral(" quer") : QString());
}

void DrucklayoutViewModel::setFormatIndex(int wert) {
    if (setzen(m_formatIndex, wert, &DrucklayoutViewModel::formatIndexChanged,
               &DrucklayoutViewModel::untertitelChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setQuerformat(bool wert) {
    if (setzen(m_querformat, wert, &DrucklayoutViewModel::querformatChanged,
               &DrucklayoutViewModel::untertitelChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setRandOben(const std::optional<Dezimal>& wert) {
    if (setzen(m_randOben, wert, &DrucklayoutViewModel::randObenChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setRandUnten(const std::optional<Dezimal>& wert) {
    if (setzen(m_randUnten, wert, &DrucklayoutViewModel::randUntenChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setRandLinks(const std::optional<Dezimal>& wert) {
    if (setzen(m_randLinks, wert, &DrucklayoutViewModel::randLinksChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setRandRechts(const std::optional<Dezimal>& wert) {
    if (setzen(m_randRechts, wert, &DrucklayoutViewModel::randRechtsChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setSchriftart(const QString& wert) {
    if (setzen(m_schriftart, wert, &DrucklayoutViewModel::schriftartChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setGrundschrift(const std::optional<Dezimal>& wert) {
    if (setzen(m_grundschrift, wert, &DrucklayoutViewModel::grundschriftChanged))
        VorschauPlanen();
}

void DrucklayoutViewModel::setStandard(bool wert) {
    setzen(m_standard, wert, &DrucklayoutViewModel::standardChanged);
}

// ---- the layout and its preview ------------------------------------------------------------------------

Kern::Modell::Drucklayout DrucklayoutViewModel::Aktuell() const {
    auto layout = m_ausgangslayout;
    layout.Name = m_name.trimmed().toStdString();
    layout.Format = static_cast<Kern::Modell::Papierformat>(std::clamp(m_formatIndex, 0, 2));
    layout.Querformat = m_querformat;
    layout.RandOben = Rand(m_randOben);
    layout.RandUnten = Rand(m_randUnten);
    layout.RandLinks = Rand(m_randLinks);
    layout.RandRechts = Rand(m_randRechts);
    const auto schrift = m_schriftart.trimmed();
    layout.Schriftart = schrift.isEmpty() ? std::string("Arial") : schrift.toStdString();
    layout.Schriftgroesse = m_grundschrift && *m_grundschrift > Dezimal(0)
                                ? static_cast<float>(m_grundschrift->ToDouble())
                                : 10.0F;
    // An area without rows is stored as no script, so that the prescription prints its standard there.
    const auto skripttext = [this](Vorlagenbereich bereich) -> std::optional<std::string> {
        auto text = skript(bereich)->Skript();
        // The text is JSON or nothing: white space is ASCII, and a picture's bytes need no conversion.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos)
            return std::nullopt;
        return text;
    };
    layout.Kopf = skripttext(Vorlagenbereich::Kopf);
    layout.Fuss = skripttext(Vorlagenbereich::Fuss);
    layout.Hintergrund = skripttext(Vorlagenbereich::Hintergrund);
    layout.Standard = m_standard;
    return layout;
}

Kern::Modell::Rezept DrucklayoutViewModel::Beispielrezept(const Kern::Modell::Behandler& behandler,
                                                          std::chrono::year_month_day heute) {
    using namespace std::chrono;
    Kern::Modell::Rezept rezept;
    Kern::Modell::PatientDaten patientin;
    patientin.Vorname = "Erika";
    patientin.Nachname = "Mustermann";
    patientin.Strasse = "Lindenallee 12";
    patientin.Postleitzahl = "50667";
    patientin.Ort = "Köln";
    patientin.Telefon = "0221 123456";
    patientin.Geburtsdatum = year{1968} / August / 12;
    patientin.Geschlecht = Kern::Modell::Geschlecht::Weiblich;
    rezept.Patient = std::move(patientin);
    rezept.Datum = heute;
    rezept.Uhrzeit = Velmora::Core::TimeOfDay(9, 30, 0);
    rezept.BehandlerName = behandler.Name;
    rezept.Darreichungsform = Kern::Modell::Darreichungsform::Granulat;
    rezept.AnzahlTagesdosen = 7;
    rezept.Rezepturen = {{1, "Sìwù tāng (Vier-Dinge-Dekokt) 四物汤"}};
    const auto position = [](std::int64_t id, std::string name, std::string_view menge) {
        Kern::Modell::Position p;
        p.DokumentId = id;
        p.Name = std::move(name);
        p.Menge = Dezimal::Parse(menge);
        p.Einheit = "g";
        p.AusRezeptur = 1;
        return p;
    };
    rezept.Positionen = {position(11, "Angelicae sinensis radix (Dāngguī)", "1.5"),
                         position(12, "Paeoniae radix alba (Báisháo)", "2"),
                         position(13, "Chuanxiong rhizoma (Chuānxiōng)", "1"),
                         position(14, "Rehmanniae radix praeparata (Shúdìhuáng)", "2.5")};
    rezept.Einnahmehinweis = "2 x täglich 1 Beutel in 200 ml warmem Wasser";
    return rezept;
}

Kern::Modell::Behandler DrucklayoutViewModel::Musterbehandler(const Kern::Modell::Praxisdaten& praxis) {
    Kern::Modell::Behandler behandler;
    behandler.Name = "Dr. med. Mustermann";
    behandler.Praxiszeilen = "Praxis für Chinesische Medizin";
    behandler.Ort = praxis.Ort;
    return behandler;
}

std::vector<QByteArray> DrucklayoutViewModel::Seitenbilder(const Kern::Modell::Rezept& rezept,
                                                           const Kern::Modell::Behandler& behandler,
                                                           const Kern::Druck::Druckvorlage& vorlage) {
    return Kern::Druck::Rezeptdruck::Rendern(rezept, behandler, vorlage).PngSeiten(VorschauDpi);
}

void DrucklayoutViewModel::VerzoegerungSetzen(std::chrono::milliseconds verzoegerung) {
    m_vorschauTimer->setInterval(verzoegerung);
}

void DrucklayoutViewModel::VorschauPlanen() {
    // The sheet width follows the orientation; a change of it reaches the view with the request.
    emit blattbreiteChanged();
    m_geplanteAnfrage = ++m_vorschauanfragen;
    m_vorschauTimer->start();
}

QFuture<void> DrucklayoutViewModel::Vorschau() {
    const auto nummer = ++m_vorschauanfragen;
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    try {
        // Everything the worker reads is built here and handed over as copies; it never sees the designer.
        Kern::Druck::Druckvorlage vorlage{Aktuell(), m_praxis, {}};
        auto behandler = m_musterbehandler ? *m_musterbehandler : Musterbehandler(m_praxis);
        const auto heute = m_uhr();
        setLaedtVorschau(true);
        auto bilder = QtConcurrent::run(
            [darstellung = m_darstellung, vorlage = std::move(vorlage), behandler = std::move(behandler),
             heute] { return darstellung(Beispielrezept(behandler, heute), behandler, vorlage); });
        danach(this, bilder, [this, nummer, ende](QFuture<std::vector<QByteArray>> ergebnis) {
            vorschauZeigen(nummer, ergebnis);
            ende->finish();
        });
    } catch (...) {
        vorschauFehlgeschlagen(nummer, std::current_exception());
        ende->finish();
    }
    return ende->future();
}

void DrucklayoutViewModel::vorschauZeigen(std::int64_t nummer,
                                          const QFuture<std::vector<QByteArray>>& ergebnis) {
    // A newer request owns the preview; this result is dropped unseen.
    if (nummer != m_vorschauanfragen)
        return;
    try {
        const auto bilder = ergebnis.result();
        std::vector<QImage> seiten;
        for (const auto& png : bilder) {
            if (seiten.size() == VorschauSeiten)
                break;
            QImage bild;
            if (!bild.loadFromData(png, "PNG"))
                throw std::runtime_error("eine Seite ließ sich nicht lesen");
            seiten.push_back(std::move(bild));
        }
        // Decoded first, so that a page that does not decode leaves the last preview standing.
        m_seiten = std::move(seiten);
        emit seitenChanged();
        setVorschaufehler(std::nullopt);
        setLaedtVorschau(false);
    } catch (...) {
        vorschauFehlgeschlagen(nummer, std::current_exception());
    }
}

void DrucklayoutViewModel::vorschauFehlgeschlagen(std::int64_t nummer, std::exception_ptr fehler) {
    if (nummer != m_vorschauanfragen)
        return;
    setVorschaufehler(Druckfehlertext(fehler, QStringLiteral("Die Vorschau ließ sich nicht erstellen ("),
                                      QStringLiteral(").")));
    setLaedtVorschau(false);
}

QVariantList DrucklayoutViewModel::seitenWert() const {
    QVariantList liste;
    for (const auto& seite : m_seiten)
        liste.push_back(QVariant::fromValue(seite));
    return liste;
}

void DrucklayoutViewModel::setLaedtVorschau(bool wert) {
    setzen(m_laedtVorschau, wert, &DrucklayoutViewModel::laedtVorschauChanged);
}

void DrucklayoutViewModel::setVorschaufehler(const std::optional<QString>& wert) {
    setzen(m_vorschaufehler, wert, &DrucklayoutViewModel::vorschaufehlerChanged);
}

void DrucklayoutViewModel::setSpeichert(bool wert) {
    setzen(m_speichert, wert, &DrucklayoutViewModel::speichertChanged,
           &DrucklayoutViewModel::darfSchliessenChanged);
}

std::shared_ptr<Kern::Datenbank::Datenbank> DrucklayoutViewModel::datenbankOderKeine() const {
    try {
        return m_umgebung ? m_umgebung->Datenbank() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// ---- loading -------------------------------------------------------------------------------------------

QFuture<void> DrucklayoutViewModel::laden() {
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    // Without the practice's data the designer still shows its structure and a preview: a database
    // that cannot be opened counts as none.
    // An edit planned before or during the load would draw without the practice's data, and then the
    // load once more: the load's own drawing takes it in.
    m_laedtPraxis = true;
    const auto erstesBild = [this, ende] {
        m_laedtPraxis = false;
        m_vorschauTimer->stop();
        StrukturAufbauen();
        danach(this, Vorschau(), [ende](QFuture<void>) { ende->finish(); });
    };
    const auto db = datenbankOderKeine();
    if (!db) {
        erstesBild();
        return ende->future();
    }
    auto geladen = QtConcurrent::run([db] {
        Praxisstand stand;
        try {
            const auto einstellungen = db->Einstellungen().Laden({});
            stand.praxis = einstellungen.Praxis.value_or(Kern::Modell::Praxisdaten{});
            stand.behandler = Kern::Modell::VorgeschlagenerBehandler(einstellungen.StandardBehandlerId,
                                                                     db->Behandler().Alle({}));
            stand.behandlerGeladen = true;
        } catch (...) {
            // What loaded before the failure is used; the rest keeps its defaults.
        }
        return stand;
    });
    danach(this, geladen, [this, erstesBild](QFuture<Praxisstand> ergebnis) {
        try {
            const auto stand = ergebnis.result();
            if (stand.praxis)
                m_praxis = *stand.praxis;
            if (stand.behandlerGeladen)
                m_musterbehandler = stand.behandler;
        } catch (...) {
        }
        erstesBild();
    });
    return ende->future();
}

// ---- clipboard -----------------------------------------------------------------------------------------

Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument* DrucklayoutViewModel::aktuellesDokument() const {
    const auto gefunden = m_skripte.find(m_bereich);
    return gefunden == m_skripte.end() ? nullptr : &gefunden->second->dokument;
}

QFuture<void> DrucklayoutViewModel::Kopieren() {
    auto* dokument = aktuellesDokument();
    if (!dokument)
        return QtFuture::makeReadyFuture();
    const auto knoten = ausgewaehlterKnoten();
    const auto kopie =
        Velmora::PrintDesigner::Core::LayoutZwischenablage::Kopieren(*dokument, knoten ? knoten->NodeId : "");
    if (!kopie) {
        setHinweis(QStringLiteral("Hier ist noch nichts zum Kopieren."));
        return QtFuture::makeReadyFuture();
    }
    const auto unerreichbar =
        QStringLiteral("Die Zwischenablage ist gerade nicht erreichbar. Bitte noch einmal versuchen.");
    QFuture<bool> kopiert;
    try {
        kopiert = m_dialoge.Kopieren(Text(kopie->Text));
    } catch (...) {
        setHinweis(unerreichbar);
        return QtFuture::makeReadyFuture();
    }
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    danach(this, kopiert,
           [this, ende, unerreichbar, beschreibung = Text(kopie->Beschreibung)](QFuture<bool> ergebnis) {
               bool ok = false;
               try {
                   ok = ergebnis.result();
               } catch (...) {
               }
               setHinweis(
                   ok ? beschreibung +
                            QStringLiteral(" kopiert. Mit „Einfügen“ in Kopf, Fuß, eine andere Vorlage "
                                           "oder den Designer der KAVIRON einsetzen.")
                      : unerreichbar);
               ende->finish();
           });
    return ende->future();
}

QFuture<void> DrucklayoutViewModel::Einfuegen() {
    if (!aktuellesDokument())
        return QtFuture::makeReadyFuture();
    // The paste goes where it was asked for, also when the area changes while the clipboard is read.
    const auto bereich = m_bereich;
    const auto knoten = ausgewaehlterKnoten();
    const auto auswahlId = knoten ? knoten->NodeId : std::string();
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    danach(this, m_dialoge.ZwischenablageLesen(),
           [this, ende, bereich, auswahlId](QFuture<std::optional<QString>> gelesen) {
               std::optional<QString> text;
               try {
                   text = gelesen.result();
               } catch (...) {
               }
               try {
                   auto& dokument = m_skripte.at(bereich)->dokument;
                   auto* bearbeitung = skript(bereich);
                   const auto ergebnis = Velmora::PrintDesigner::Core::LayoutZwischenablage::Einfuegen(
                       dokument, auswahlId, text.value_or(QString()).toStdString());
                   setHinweis(Text(ergebnis.Meldung));
                   if (ergebnis.Erfolg) {
                       bearbeitung->Normalisieren();
                       const auto neu =
                           ergebnis.NeueAuswahlId ? bearbeitung->Finde(*ergebnis.NeueAuswahlId) : nullptr;
                       if (bereich == m_bereich)
                           StrukturAufbauen(neu);
                       VorschauPlanen();
                   }
               } catch (...) {
                   ende->setException(std::current_exception());
               }
               ende->finish();
           });
    return ende->future();
}

// ---- saving --------------------------------------------------------------------------------------------

QFuture<void> DrucklayoutViewModel::Speichern() {
    setFehler(std::nullopt);
    if (m_name.trimmed().isEmpty()) {
        setFehler(QStringLiteral("Bitte der Vorlage einen Namen geben, z. B. „Rezept A5“."));
        setBereich(Vorlagenbereich::Seite);
        return QtFuture::makeReadyFuture();
    }
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    try {
        db = m_umgebung ? m_umgebung->Datenbank() : nullptr;
    } catch (...) {
        setFehler(QStringLiteral("Die Vorlage ließ sich nicht speichern (") +
                  Befehl::meldungAus(std::current_exception()) + Speicherfehlerende);
        return QtFuture::makeReadyFuture();
    }
    if (!db) {
        setFehler(
            QStringLiteral("Dieser Arbeitsplatz ist nicht mit der Datenbank der Praxis verbunden. Bitte "
                           "unter Einstellungen einrichten."));
        return QtFuture::makeReadyFuture();
    }
    const auto layout = Aktuell();
    const std::pair<const char*, const std::optional<std::string>*> skripte[] = {
        {"Kopf", &layout.Kopf}, {"Fuß", &layout.Fuss}, {"Hintergrund", &layout.Hintergrund}};
    for (const auto& [bereich, text] : skripte) {
        if (!*text)
            continue;
        // Opening reads a script that does not read strictly as an empty area: such a one is never stored.
        if (!Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::LiestSichGleich(**text)) {
            setFehler(QStringLiteral("Der ") + QString::fromUtf8(bereich) +
                      QStringLiteral(" ließe sich so nicht wieder öffnen: Er ist zu tief verschachtelt. Bitte "
                                     "den Aufbau vereinfachen."));
            return QtFuture::makeReadyFuture();
        }
        auto dokument = Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(**text);
        const auto pruefung = Velmora::PrintDesigner::Core::Dsl::LayoutScriptRules::Validate(dokument);
        if (!pruefung.IsValid()) {
            setFehler(QStringLiteral("Der ") + QString::fromUtf8(bereich) +
                      QStringLiteral(" ist so nicht druckbar: ") + Text(pruefung.Issues.front().Message) +
                      QStringLiteral(" Bitte den Aufbau prüfen."));
            return QtFuture::makeReadyFuture();
        }
    }

    setSpeichert(true);
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    auto gespeichert = QtConcurrent::run([ablage = m_ablage, db, layout] { return ablage(*db, layout); });
    danach(this, gespeichert, [this, db, ende](QFuture<Kern::Modell::Drucklayout> ergebnis) {
        Kern::Modell::Drucklayout satz;
        try {
            satz = ergebnis.result();
        } catch (...) {
            speichernGescheitert(std::current_exception(), ende);
            return;
        }
        // The layout now has its document: a retry after a later failure replaces it instead of storing
        // it a second time.
        m_ausgangslayout.Id = satz.Id;
        andereStandardsLoesen(db, std::move(satz), ende);
    });
    return ende->future();
}

void DrucklayoutViewModel::andereStandardsLoesen(std::shared_ptr<Kern::Datenbank::Datenbank> db,
                                                 Kern::Modell::Drucklayout gespeichert,
                                                 std::shared_ptr<QPromise<void>> ende) {
    QFuture<void> geloest = QtFuture::makeReadyFuture();
    if (gespeichert.Standard && gespeichert.Id)
        // One default layout per practice: the others lose their flag, and only it.
        geloest = QtConcurrent::run(
            [db, id = *gespeichert.Id] { Kern::Datenbank::StandardlayoutSetzen(*db, id, {}); });
    danach(this, geloest, [this, ende](QFuture<void> ergebnis) {
        try {
            ergebnis.waitForFinished();
        } catch (...) {
            speichernGescheitert(std::current_exception(), ende);
            return;
        }
        emit schliessen(true);
        setSpeichert(false);
        ende->finish();
    });
}

void DrucklayoutViewModel::speichernGescheitert(std::exception_ptr fehler,
                                                const std::shared_ptr<QPromise<void>>& ende) {
    setFehler(QStringLiteral("Die Vorlage ließ sich nicht speichern (") + Befehl::meldungAus(fehler) +
              Speicherfehlerende);
    setSpeichert(false);
    ende->finish();
}

// ---- area and structure list ---------------------------------------------------------------------------

void DrucklayoutViewModel::setBereich(Vorlagenbereich wert) {
    if (m_bereich == wert)
        return;
    m_bereich = wert;
    setHinweis(std::nullopt);
    // The node selected before belongs to another script and is not found there.
    StrukturAufbauen();
    emit bereichChanged();
    emit keineAuswahlChanged();
}

QString DrucklayoutViewModel::bereichshinweis() const {
    switch (m_bereich) {
    case Vorlagenbereich::Kopf:
        return QStringLiteral("Steht oben auf jeder Seite. Leer = der Standardkopf mit Behandler und "
                              "Praxiszeilen. „Rp.:“ mit Ort und Datum setzt das Rezept selbst darunter.");
    case Vorlagenbereich::Fuss:
        return QStringLiteral(
            "Steht unten auf jeder Seite. Leer = „Für“ mit Anschrift des Patienten und "
            "Unterschriftslinie. Ohne Patient im Fuß setzt das Rezept „Für“ selbst ans Ende.");
    case Vorlagenbereich::Hintergrund:
        return QStringLiteral(
            "Liegt hinter dem Rezept, z. B. Briefpapier, Logo oder Wasserzeichen in heller Farbe.");
    default:
        return QStringLiteral("Papier, Ränder und Grundschrift der Vorlage.");
    }
}

void DrucklayoutViewModel::StrukturAufbauen(const Knoten& knoten) {
    const auto auszuwaehlen = knoten ? knoten : ausgewaehlterKnoten();
    std::vector<std::unique_ptr<StrukturEintrag>> zeilen;
    if (auto* skript = aktuellesSkript()) {
        int zeilennummer = 0;
        for (const auto& zeile : skript->Wurzel()->Children) {
            const auto spalten = LayoutScriptBearbeitung::Spalten(zeile);
            const auto spaltentext =
                spalten.size() == 1 ? QStringLiteral("1 Spalte")
                                    : QString::number(static_cast<qsizetype>(spalten.size())) + " Spalten";
            zeilen.push_back(std::make_unique<StrukturEintrag>(
                zeile, "Zeile " + QString::number(++zeilennummer), spaltentext,
                QStringLiteral("fa-table-rows"), ZeilenEinzug));
            int spaltennummer = 0;
            for (const auto& spalte : spalten) {
                zeilen.push_back(
                    std::make_unique<StrukturEintrag>(spalte, "Spalte " + QString::number(++spaltennummer),
                                                      Text(LayoutScriptBearbeitung::Spaltenbreite(spalte)),
                                                      QStringLiteral("fa-table-columns"), SpaltenEinzug));
                for (const auto& block : LayoutScriptBearbeitung::Bloecke(spalte))
                    zeilen.push_back(std::make_unique<StrukturEintrag>(
                        block, Text(LayoutScriptBearbeitung::Art(block)),
                        Text(LayoutScriptBearbeitung::Vorschau(block)), Symbol(block), BlockEinzug));
            }
        }
    }
    // The selection is looked up before the old lines go, so that it never points at a line of the old list.
    StrukturEintrag* neueAuswahl = nullptr;
    for (const auto& zeile : zeilen)
        if (auszuwaehlen && zeile->knoten() == auszuwaehlen) {
            neueAuswahl = zeile.get();
            break;
        }
    m_struktur.ersetzen(std::move(zeilen));
    emit strukturLeerChanged();
    setAuswahl(neueAuswahl);
}

void DrucklayoutViewModel::Geaendert() {
    auto* skript = aktuellesSkript();
    const int stelle = [&] {
        for (int i = 0; i < m_struktur.anzahl(); ++i)
            if (m_auswahl && m_struktur.at(i) == m_auswahl)
                return i;
        return -1;
    }();
    if (skript && stelle >= 0) {
        const auto knoten = m_auswahl->knoten();
        std::unique_ptr<StrukturEintrag> ersatz;
        if (skript->IstBlock(knoten))
            ersatz = std::make_unique<StrukturEintrag>(knoten, Text(LayoutScriptBearbeitung::Art(knoten)),
                                                       Text(LayoutScriptBearbeitung::Vorschau(knoten)),
                                                       Symbol(knoten), BlockEinzug);
        else if (IstSpaltenart(knoten->Type))
            ersatz = std::make_unique<StrukturEintrag>(knoten, m_auswahl->titel(),
                                                       Text(LayoutScriptBearbeitung::Spaltenbreite(knoten)),
                                                       m_auswahl->symbol(), SpaltenEinzug);
        if (ersatz) {
            m_laedtAuswahl = true;
            auto* neu = ersatz.get();
            m_struktur.ersetzen(stelle, std::move(ersatz));
            setAuswahl(neu);
            m_laedtAuswahl = false;
        }
    }
    VorschauPlanen();
}

void DrucklayoutViewModel::setAuswahl(StrukturEintrag* zeile) {
    if (m_auswahl == zeile)
        return;
    m_auswahl = zeile;
    OnAuswahlChanged(zeile);
    emit auswahlChanged();
    emit keineAuswahlChanged();
    for (auto* befehl : {m_nachObenCommand, m_nachUntenCommand, m_loeschenCommand})
        befehl->neuPruefen();
}

DrucklayoutViewModel::Knoten DrucklayoutViewModel::Block() const {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    return skript && knoten && skript->IstBlock(knoten) ? knoten : nullptr;
}

bool DrucklayoutViewModel::istZeile() const {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    return skript && knoten && skript->IstZeile(knoten);
}

bool DrucklayoutViewModel::istSpalte() const {
    const auto knoten = ausgewaehlterKnoten();
    return knoten && IstSpaltenart(knoten->Type);
}

bool DrucklayoutViewModel::inhaltIst(Typ typ) const {
    const auto inhalt = LayoutScriptBearbeitung::Inhalt(Block());
    return inhalt && inhalt->Type == typ;
}

bool DrucklayoutViewModel::kannSpalte() const {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    return skript && knoten && skript->ZeileVon(knoten);
}

DrucklayoutViewModel::Knoten DrucklayoutViewModel::ausgewaehlteSpalte() const {
    const auto knoten = ausgewaehlterKnoten();
    return aktuellesSkript() && knoten && IstSpaltenart(knoten->Type) ? knoten : nullptr;
}

void DrucklayoutViewModel::OnAuswahlChanged(StrukturEintrag* zeile) {
    if (m_laedtAuswahl)
        return;
    m_laedtAuswahl = true;
    try {
        editorenLaden(zeile);
    } catch (...) {
        m_laedtAuswahl = false;
        throw;
    }
    m_laedtAuswahl = false;
}

void DrucklayoutViewModel::editorenLaden(StrukturEintrag* zeile) {
    const auto knoten = zeile ? zeile->knoten() : nullptr;
    if (knoten && IstSpaltenart(knoten->Type)) {
        setSpaltenartIndex(knoten->Type == Typ::ConstantItem ? 1 : knoten->Type == Typ::AutoItem ? 2 : 0);
        setSpaltenbreite(Dezimalzahl(knoten->NumberValue));
    }
    const auto block = Block();
    if (!block)
        return;
    using B = LayoutScriptBearbeitung;
    const auto inhalt = B::Inhalt(block);
    const auto textOderNichts = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional(Text(text));
    };
    setBlockText(inhalt && inhalt->Type == Typ::Text ? std::optional(Text(inhalt->TextValue.value_or("")))
                                                     : std::nullopt);
    setSchriftgroesse(Zahl(block, Typ::FontSize));
    setFett(B::Hat(block, Typ::Bold) || B::Hat(block, Typ::SemiBold));
    setKursiv(B::Hat(block, Typ::Italic));
    setFarbe(textOderNichts(B::Text(block, Typ::FontColor)));
    setAusrichtungIndex(B::Hat(block, Typ::AlignCenter) ? 1 : B::Hat(block, Typ::AlignRight) ? 2 : 0);
    setAbstandOben(Zahl(block, Typ::PaddingTop));
    setAbstandUnten(Zahl(block, Typ::PaddingBottom));
    setLeerAusblenden(B::Hat(block, Typ::CollapseIfEmpty));
    setSeitenregelIndex(B::Hat(block, Typ::ShowOnce) ? 1 : B::Hat(block, Typ::SkipOnce) ? 2 : 0);
    setBedingung(textOderNichts(B::Text(block, Typ::ShowIf)));
    const bool hatBytes = inhalt && inhalt->ByteValue && !inhalt->ByteValue->empty();
    setIstPraxislogo(!hatBytes);
    setEigenesBild(hatBytes ? BitmapAus(*inhalt->ByteValue) : std::nullopt);
    setBildhoehe(Zahl(block, Typ::Height));
    setLinienstaerke(inhalt && inhalt->Type == Typ::Line
                         ? std::optional(Dezimalzahl(inhalt->NumberValue).value_or(Dezimal(1)))
                         : std::nullopt);
}

// ---- editors of the selection --------------------------------------------------------------------------

void DrucklayoutViewModel::setSpaltenartIndex(int wert) {
    if (setzen(m_spaltenartIndex, wert, &DrucklayoutViewModel::spaltenartIndexChanged))
        OnSpaltenartIndexChanged();
}

void DrucklayoutViewModel::setSpaltenbreite(const std::optional<Dezimal>& wert) {
    if (setzen(m_spaltenbreite, wert, &DrucklayoutViewModel::spaltenbreiteChanged))
        OnSpaltenbreiteChanged();
}

void DrucklayoutViewModel::setBlockText(const std::optional<QString>& wert) {
    if (setzen(m_blockText, wert, &DrucklayoutViewModel::blockTextChanged))
        OnBlockTextChanged();
}

void DrucklayoutViewModel::setSchriftgroesse(const std::optional<Dezimal>& wert) {
    if (setzen(m_schriftgroesse, wert, &DrucklayoutViewModel::schriftgroesseChanged))
        OnSchriftgroesseChanged();
}

void DrucklayoutViewModel::setFett(bool wert) {
    if (setzen(m_fett, wert, &DrucklayoutViewModel::fettChanged))
        OnFettChanged();
}

void DrucklayoutViewModel::setKursiv(bool wert) {
    if (setzen(m_kursiv, wert, &DrucklayoutViewModel::kursivChanged))
        OnKursivChanged();
}

void DrucklayoutViewModel::setFarbe(const std::optional<QString>& wert) {
    if (setzen(m_farbe, wert, &DrucklayoutViewModel::farbeChanged))
        OnFarbeChanged();
}

void DrucklayoutViewModel::setAusrichtungIndex(int wert) {
    if (setzen(m_ausrichtungIndex, wert, &DrucklayoutViewModel::ausrichtungIndexChanged))
        OnAusrichtungIndexChanged();
}

void DrucklayoutViewModel::setAbstandOben(const std::optional<Dezimal>& wert) {
    if (setzen(m_abstandOben, wert, &DrucklayoutViewModel::abstandObenChanged))
        OnAbstandObenChanged();
}

void DrucklayoutViewModel::setAbstandUnten(const std::optional<Dezimal>& wert) {
    if (setzen(m_abstandUnten, wert, &DrucklayoutViewModel::abstandUntenChanged))
        OnAbstandUntenChanged();
}

void DrucklayoutViewModel::setLeerAusblenden(bool wert) {
    if (setzen(m_leerAusblenden, wert, &DrucklayoutViewModel::leerAusblendenChanged))
        OnLeerAusblendenChanged();
}

void DrucklayoutViewModel::setSeitenregelIndex(int wert) {
    if (setzen(m_seitenregelIndex, wert, &DrucklayoutViewModel::seitenregelIndexChanged))
        OnSeitenregelIndexChanged();
}

void DrucklayoutViewModel::setBedingung(const std::optional<QString>& wert) {
    if (setzen(m_bedingung, wert, &DrucklayoutViewModel::bedingungChanged))
        OnBedingungChanged();
}

void DrucklayoutViewModel::setIstPraxislogo(bool wert) {
    if (setzen(m_istPraxislogo, wert, &DrucklayoutViewModel::istPraxislogoChanged))
        OnIstPraxislogoChanged();
}

void DrucklayoutViewModel::setEigenesBild(const std::optional<QImage>& wert) {
    // Pictures compare by identity: a new decode is a new picture even with the same pixels.
    const bool gleich = m_eigenesBild.has_value() == wert.has_value() &&
                        (!wert || m_eigenesBild->cacheKey() == wert->cacheKey());
    if (gleich)
        return;
    m_eigenesBild = wert;
    emit eigenesBildChanged();
}

void DrucklayoutViewModel::setBildhoehe(const std::optional<Dezimal>& wert) {
    if (setzen(m_bildhoehe, wert, &DrucklayoutViewModel::bildhoeheChanged))
        OnBildhoeheChanged();
}

void DrucklayoutViewModel::setLinienstaerke(const std::optional<Dezimal>& wert) {
    if (setzen(m_linienstaerke, wert, &DrucklayoutViewModel::linienstaerkeChanged))
        OnLinienstaerkeChanged();
}

void DrucklayoutViewModel::setHinweis(const std::optional<QString>& wert) {
    setzen(m_hinweis, wert, &DrucklayoutViewModel::hinweisChanged);
}

// ---- change handlers -----------------------------------------------------------------------------------

void DrucklayoutViewModel::amBlock(const std::function<void(const Knoten&)>& aenderung) {
    if (m_laedtAuswahl)
        return;
    const auto block = Block();
    if (!block)
        return;
    aenderung(block);
    Geaendert();
}

void DrucklayoutViewModel::setzeEinstellung(const Knoten& block, Typ typ,
                                            const std::optional<Dezimal>& wert) {
    if (wert)
        LayoutScriptBearbeitung::Einstellung(block, typ)->NumberValue = wert->ToDouble();
    else
        LayoutScriptBearbeitung::Entfernen(block, typ);
}

void DrucklayoutViewModel::schalteEinstellung(const Knoten& block, Typ typ, bool an) {
    if (an)
        LayoutScriptBearbeitung::Einstellung(block, typ);
    else
        LayoutScriptBearbeitung::Entfernen(block, typ);
}

void DrucklayoutViewModel::OnSpaltenartIndexChanged() {
    if (m_laedtAuswahl)
        return;
    const auto spalte = ausgewaehlteSpalte();
    if (!spalte)
        return;
    const auto art = m_spaltenartIndex == 1   ? Typ::ConstantItem
                     : m_spaltenartIndex == 2 ? Typ::AutoItem
                                              : Typ::RelativeItem;
    aktuellesSkript()->SetzeSpaltenart(spalte, art);
    // The width follows the new kind without being written back by its own handler.
    m_laedtAuswahl = true;
    setSpaltenbreite(Dezimalzahl(spalte->NumberValue));
    m_laedtAuswahl = false;
    Geaendert();
}

void DrucklayoutViewModel::OnSpaltenbreiteChanged() {
    if (m_laedtAuswahl)
        return;
    const auto spalte = ausgewaehlteSpalte();
    if (!spalte)
        return;
    if (spalte->Type == Typ::ConstantItem)
        LayoutScriptBearbeitung::SetzeSpaltenbreite(spalte, AlsDouble(m_spaltenbreite));
    Geaendert();
}

void DrucklayoutViewModel::OnBlockTextChanged() {
    amBlock([&](const Knoten& block) {
        const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
        if (inhalt && inhalt->Type == Typ::Text)
            inhalt->TextValue = m_blockText.value_or(QString()).toStdString();
    });
}

void DrucklayoutViewModel::OnSchriftgroesseChanged() {
    amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::FontSize, m_schriftgroesse); });
}

void DrucklayoutViewModel::OnFettChanged() {
    amBlock([&](const Knoten& block) {
        LayoutScriptBearbeitung::Entfernen(block, Typ::SemiBold);
        schalteEinstellung(block, Typ::Bold, m_fett);
    });
}

void DrucklayoutViewModel::OnKursivChanged() {
    amBlock([&](const Knoten& block) { schalteEinstellung(block, Typ::Italic, m_kursiv); });
}

void DrucklayoutViewModel::OnFarbeChanged() {
    if (m_laedtAuswahl)
        return;
    const auto block = Block();
    if (!block)
        return;
    static const QRegularExpression sechsStellen(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const auto farbe = m_farbe.value_or(QString()).trimmed();
    if (farbe.isEmpty())
        LayoutScriptBearbeitung::Entfernen(block, Typ::FontColor);
    else if (sechsStellen.match(farbe).hasMatch())
        LayoutScriptBearbeitung::Einstellung(block, Typ::FontColor)->TextValue = farbe.toStdString();
    else
        // Half-typed colours leave the block as it was until the text is a colour.
        return;
    Geaendert();
}

void DrucklayoutViewModel::OnAusrichtungIndexChanged() {
    amBlock([&](const Knoten& block) {
        const auto ausrichtung = m_ausrichtungIndex == 1   ? Typ::AlignCenter
                                 : m_ausrichtungIndex == 2 ? Typ::AlignRight
                                                           : Typ::AlignLeft;
        LayoutScriptBearbeitung::SetzeEine(block, ausrichtung, LayoutScriptBearbeitung::Ausrichtungen());
    });
}

void DrucklayoutViewModel::OnAbstandObenChanged() {
    amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::PaddingTop, m_abstandOben); });
}

void DrucklayoutViewModel::OnAbstandUntenChanged() {
    amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::PaddingBottom, m_abstandUnten); });
}

void DrucklayoutViewModel::OnLeerAusblendenChanged() {
    amBlock([&](const Knoten& block) { schalteEinstellung(block, Typ::CollapseIfEmpty, m_leerAusblenden); });
}

void DrucklayoutViewModel::OnSeitenregelIndexChanged() {
    amBlock([&](const Knoten& block) {
        const auto regel = m_seitenregelIndex == 1   ? std::optional(Typ::ShowOnce)
                           : m_seitenregelIndex == 2 ? std::optional(Typ::SkipOnce)
                                                     : std::nullopt;
        LayoutScriptBearbeitung::SetzeSeitenregel(block, regel);
    });
}

void DrucklayoutViewModel::OnBedingungChanged() {
    amBlock([&](const Knoten& block) {
        const auto bedingung = m_bedingung.value_or(QString());
        if (bedingung.trimmed().isEmpty())
            LayoutScriptBearbeitung::Entfernen(block, Typ::ShowIf);
        else
            LayoutScriptBearbeitung::Einstellung(block, Typ::ShowIf)->TextValue = bedingung.toStdString();
    });
}

void DrucklayoutViewModel::OnIstPraxislogoChanged() {
    // Switching to the own picture changes nothing until a file is uploaded.
    if (m_laedtAuswahl || !m_istPraxislogo || !aktuellesSkript())
        return;
    if (const auto block = Block()) {
        const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
        if (inhalt && inhalt->Type == Typ::Image) {
            inhalt->ByteValue.reset();
            inhalt->TextValue = Praxislogo;
        }
        Geaendert();
    }
    setEigenesBild(std::nullopt);
}

void DrucklayoutViewModel::OnBildhoeheChanged() {
    amBlock([&](const Knoten& block) { setzeEinstellung(block, Typ::Height, m_bildhoehe); });
}

void DrucklayoutViewModel::OnLinienstaerkeChanged() {
    amBlock([&](const Knoten& block) {
        const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
        if (inhalt && inhalt->Type == Typ::Line)
            LayoutScriptBearbeitung::SetzeLinienstaerke(inhalt, AlsDouble(m_linienstaerke));
    });
}

// ---- structure commands --------------------------------------------------------------------------------

void DrucklayoutViewModel::ZeileHinzufuegen() {
    auto* skript = aktuellesSkript();
    if (!skript)
        return;
    StrukturAufbauen(skript->ZeileHinzufuegen());
    VorschauPlanen();
}

void DrucklayoutViewModel::SpalteHinzufuegen() {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    if (!skript || !knoten)
        return;
    const auto zeile = skript->ZeileVon(knoten);
    if (!zeile)
        return;
    const auto spalte = skript->SpalteHinzufuegen(zeile);
    if (!spalte)
        return;
    StrukturAufbauen(spalte);
    VorschauPlanen();
}

void DrucklayoutViewModel::InhaltHinzufuegen(Typ art) {
    auto* skript = aktuellesSkript();
    if (!skript)
        return;
    const auto knoten = ausgewaehlterKnoten();
    Knoten spalte;
    if (knoten && IstSpaltenart(knoten->Type)) {
        spalte = knoten;
    } else if (knoten && skript->IstBlock(knoten)) {
        spalte = skript->SpalteVon(knoten);
    } else if (knoten && skript->IstZeile(knoten)) {
        const auto spalten = LayoutScriptBearbeitung::Spalten(knoten);
        if (!spalten.empty())
            spalte = spalten.front();
    }
    if (!spalte) {
        const auto spalten = LayoutScriptBearbeitung::Spalten(skript->ZeileHinzufuegen());
        if (!spalten.empty())
            spalte = spalten.front();
    }
    const auto block = skript->BlockHinzufuegen(spalte, art);
    if (!block) {
        if (spalte)
            setHinweis(Text(std::string(LayoutScriptBearbeitung::ZuTief)));
        return;
    }
    if (art == Typ::Image) {
        LayoutScriptBearbeitung::Inhalt(block)->TextValue = Praxislogo;
        LayoutScriptBearbeitung::Einstellung(block, Typ::Height)->NumberValue = 20;
    }
    StrukturAufbauen(block);
    VorschauPlanen();
}

void DrucklayoutViewModel::Verschieben(int schritt) {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    if (!skript || !knoten)
        return;
    if (skript->Verschieben(knoten, schritt)) {
        StrukturAufbauen(knoten);
        VorschauPlanen();
        return;
    }
    if (!skript->IstBlock(knoten))
        return;
    // At the edge of its column a block goes on into the neighbouring column, across rows too.
    const auto eigene = skript->SpalteVon(knoten);
    LayoutScriptBearbeitung::NodeList alleSpalten;
    for (const auto& zeile : skript->Wurzel()->Children)
        for (const auto& spalte : LayoutScriptBearbeitung::Spalten(zeile))
            alleSpalten.push_back(spalte);
    const auto stelle = std::ranges::find(alleSpalten, eigene) - alleSpalten.begin();
    const auto ziel = stelle + schritt;
    if (!eigene || ziel < 0 || ziel >= static_cast<std::ptrdiff_t>(alleSpalten.size()))
        return;
    const auto zielSpalte = alleSpalten[static_cast<std::size_t>(ziel)];
    const auto index = schritt > 0 ? std::optional(0) : std::nullopt;
    if (!skript->BlockVerschieben(knoten, zielSpalte, index)) {
        setHinweis(Text(std::string(LayoutScriptBearbeitung::ZuTief)));
        return;
    }
    StrukturAufbauen(knoten);
    VorschauPlanen();
}

void DrucklayoutViewModel::Loeschen() {
    auto* skript = aktuellesSkript();
    const auto knoten = ausgewaehlterKnoten();
    if (!skript || !knoten)
        return;
    Knoten naechste;
    if (const auto verweigert = skript->Loeschen(knoten, naechste)) {
        setHinweis(Text(*verweigert));
        return;
    }
    setHinweis(std::nullopt);
    StrukturAufbauen(naechste);
    VorschauPlanen();
}

QFuture<void> DrucklayoutViewModel::BereichLeeren() {
    auto* skript = aktuellesSkript();
    if (!skript || skript->Wurzel()->Children.empty())
        return QtFuture::makeReadyFuture();
    const auto bereich = m_bereich;
    const auto name = bereich == Vorlagenbereich::Fuss          ? QStringLiteral("Fuß")
                      : bereich == Vorlagenbereich::Hintergrund ? QStringLiteral("Hintergrund")
                                                                : QStringLiteral("Kopf");
    auto antwort = m_dialoge.Fragen(
        name + " leeren?",
        "Alle Zeilen im " + name +
            " werden entfernt. Erst mit „Speichern“ gilt es für die Vorlage; leer druckt das "
            "Rezept den Standard.",
        QStringLiteral("Leeren"), QStringLiteral("Abbrechen"));
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    danach(this, antwort, [this, ende, bereich](QFuture<bool> ja) {
        try {
            // The area may have changed while the question was open; the answer was about that one.
            if (ja.result())
                if (auto* skript = this->skript(bereich)) {
                    skript->AllesLeeren();
                    if (bereich == m_bereich) {
                        StrukturAufbauen();
                        setAuswahl(nullptr);
                    }
                    VorschauPlanen();
                }
        } catch (...) {
            ende->setException(std::current_exception());
        }
        ende->finish();
    });
    return ende->future();
}

void DrucklayoutViewModel::PlatzhalterAnhaengen(const Platzhalter* platzhalter) {
    if (!platzhalter || !aktuellesSkript() || !istText())
        return;
    const auto ausdruck = Text(platzhalter->Ausdruck);
    const auto bisher = m_blockText.value_or(QString());
    setBlockText(bisher.isEmpty() ? ausdruck : bisher + " " + ausdruck);
}

void DrucklayoutViewModel::FarbeWaehlen(const Farbvorschlag* vorschlag) {
    if (!vorschlag || !aktuellesSkript())
        return;
    setFarbe(Text(vorschlag->Wert));
}

QFuture<void> DrucklayoutViewModel::BildHochladen() {
    if (!aktuellesSkript())
        return QtFuture::makeReadyFuture();
    setFehler(std::nullopt);
    if (!istBild())
        return QtFuture::makeReadyFuture();
    auto ende = std::make_shared<QPromise<void>>();
    ende->start();
    // Whatever fails beyond the reader's own refusals ends the command's future and reaches `fehler`.
    const auto scheitern = [ende] {
        ende->setException(std::current_exception());
        ende->finish();
    };
    danach(this, m_dialoge.BildWaehlen(QStringLiteral("Bild für die Druckvorlage wählen")),
           [this, ende, scheitern](QFuture<std::optional<QString>> gewaehlt) {
               try {
                   const auto pfad = gewaehlt.result();
                   if (!pfad) {
                       ende->finish();
                       return;
                   }
                   const Bildleser::Texte texte{
                       QStringLiteral("Das Bild ist größer als 2 MB. Bitte eine kleinere Fassung wählen."),
                       QStringLiteral(
                           "Das ist kein PNG- oder JPEG-Bild. Bitte ein Bild als PNG oder JPEG wählen.")};
                   danach(this, Bildleser::LesenImHintergrund(*pfad, texte),
                          [this, ende, scheitern](QFuture<Bildleser::Ergebnis> gelesen) {
                              try {
                                  bildUebernehmen(gelesen.result());
                                  ende->finish();
                              } catch (...) {
                                  scheitern();
                              }
                          });
               } catch (...) {
                   scheitern();
               }
           });
    return ende->future();
}

void DrucklayoutViewModel::bildUebernehmen(const Bildleser::Ergebnis& gelesen) {
    if (!gelesen.bytes) {
        setFehler(gelesen.fehler);
        return;
    }
    if (const auto inhalt = LayoutScriptBearbeitung::Inhalt(Block()); inhalt && inhalt->Type == Typ::Image) {
        inhalt->ByteValue = std::vector<std::uint8_t>(gelesen.bytes->begin(), gelesen.bytes->end());
        inhalt->TextValue = "";
    }
    // The upload itself stands for the own picture; the logo handler must not undo it.
    m_laedtAuswahl = true;
    setIstPraxislogo(false);
    m_laedtAuswahl = false;
    setEigenesBild(gelesen.bild.isNull() ? std::nullopt : std::optional(gelesen.bild));
    Geaendert();
}

// ---- helpers -------------------------------------------------------------------------------------------

QString DrucklayoutViewModel::Symbol(const Knoten& block) {
    const auto inhalt = LayoutScriptBearbeitung::Inhalt(block);
    switch (inhalt ? inhalt->Type : Typ::Text) {
    case Typ::Column:
    case Typ::Row:
        return QStringLiteral("fa-layer-group");
    case Typ::Image:
        return QStringLiteral("fa-image");
    case Typ::Line:
        return QStringLiteral("fa-minus");
    default:
        return QStringLiteral("fa-font");
    }
}

std::optional<Dezimal> DrucklayoutViewModel::Zahl(const Knoten& block, Typ typ) {
    return Dezimalzahl(LayoutScriptBearbeitung::Zahl(block, typ));
}

std::optional<QImage> DrucklayoutViewModel::BitmapAus(const std::vector<std::uint8_t>& bytes) {
    QImage bild;
    if (!bild.loadFromData(bytes.data(), static_cast<int>(bytes.size())) || bild.isNull())
        return std::nullopt;
    return bild;
}

QVariant DrucklayoutViewModel::zahlWert(const std::optional<Dezimal>& wert) {
    return wert ? QVariant(wert->ToDouble()) : QVariant();
}

std::optional<Dezimal> DrucklayoutViewModel::zahlAus(const QVariant& wert) {
    bool zahl = false;
    const double d = wert.toDouble(&zahl);
    if (!wert.isValid() || wert.isNull() || !zahl || !std::isfinite(d))
        return std::nullopt;
    return Dezimal::FromDouble(d, 15);
}

std::optional<QString> DrucklayoutViewModel::textAus(const std::optional<QString>& bisher,
                                                     const QString& wert) {
    if (!bisher && wert.isEmpty())
        return std::nullopt;
    return wert;
}

} // namespace Ordavin::ViewModels
