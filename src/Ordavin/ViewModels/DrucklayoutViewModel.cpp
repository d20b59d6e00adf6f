/*
 * Runs the editor dialog of one print layout, with the work split among page setup, block list,
 * block editor and preview, whose signals it passes on as its own. The constructor fills the
 * fields from a stored layout or a suggestion and then takes a snapshot. Aktuell goes the other
 * way and builds a layout from the fields, for the preview, the test for unsaved edits and saving.
 * Speichern checks that layout, stores it on the thread pool, takes the default flag from other
 * layouts if needed and closes with true. While m_speichert is set, Abbrechen does nothing.
 */
#include "DrucklayoutViewModel.h"

#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/Standardlayout.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>
#include <algorithm>

namespace Ordavin::ViewModels {
namespace {

using Typ = DrucklayoutViewModel::Typ;
using Dezimal = DrucklayoutViewModel::Dezimal;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

/// A single-precision number of the stored layout, so that 10.5f shows as 10.5.
Dezimal AusFloat(float zahl) {
    // Widening a float to double brings its binary rounding into view: 0.1F becomes about
    // 0.1000000015. A float carries only about seven significant decimal digits, so what follows
    // them is noise.
    return Dezimal::FromDouble(static_cast<double>(zahl), 7);
}

/// A margin as stored: an emptied field gives 10.
float Rand(const std::optional<Dezimal>& wert) {
    // Only an empty field falls back to 10; an entered 0 stays 0. The base font size in Aktuell
    // differs: there 0 or less gives 10 as well.
    return wert ? static_cast<float>(wert->ToDouble()) : 10.0F;
}

// The initial value of m_ablage. Speichern calls it on the thread pool and takes the id of the
// stored layout from the record it returns.
Kern::Modell::Drucklayout StandardSpeichern(const Kern::Datenbank::Datenbank& db,
                                            const Kern::Modell::Drucklayout& layout) {
    return db.Drucklayouts().Speichern(layout, {});
}

// Closes the bracket that the messages open before the cause, so it fits only behind a text ending
// in "(" plus that cause.
const QString Speicherfehlerende =
    QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");

} // namespace

// Members are initialised in the order of their declaration, not of this list: m_istNeu reads
// m_ausgangslayout and so must be declared after it. A suggestion without an id counts as new.
DrucklayoutViewModel::DrucklayoutViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                           Dialoge::IDialoge& dialoge,
                                           std::optional<Kern::Modell::Drucklayout> layout, QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_ausgangslayout(layout ? std::move(*layout) : Kern::Druck::Drucklayouts::Vorschlag("Rezept A5")),
      m_istNeu(!m_ausgangslayout.Id), m_ablage(&StandardSpeichern) {
    const auto& a = m_ausgangslayout;
    // The preview gets a function instead of a layout, so each call sees the fields as they are
    // then. It must not be called before the page setup and the list below exist.
    m_vorschau = new Layoutvorschau([this] { return Aktuell(); }, this);
    const auto planen = [this] { m_vorschau->VorschauPlanen(); };
    m_seite = new Seiteneinrichtung(planen, this);
    // List and editor need each other. The list comes first and its callback reads m_editor
    // through this at call time, so no row may be reported before the editor is assigned in the
    // next statement.
    m_liste = new Blockliste(
        {{Vorlagenbereich::Kopf, a.Kopf},
         {Vorlagenbereich::Fuss, a.Fuss},
         {Vorlagenbereich::Hintergrund, a.Hintergrund}},
        dialoge, [this](StrukturEintrag* zeile) { m_editor->Laden(zeile); }, planen, this);
    m_editor = new Blockeditor(
        *m_liste, dialoge, [this](const std::optional<QString>& fehler) { setFehler(fehler); }, this);
    // Connected before the fields are filled, so that changes made by the setters below are
    // already passed on.
    meldungenWeiterleiten();

    setName(Text(a.Name));
    // The index is the number of the enum value; Aktuell casts it back. The entries of the format
    // list must therefore keep the order of Papierformat.
    setFormatIndex(static_cast<int>(a.Format));
    setQuerformat(a.Querformat);
    setRandOben(AusFloat(a.RandOben));
    setRandUnten(AusFloat(a.RandUnten));
    setRandLinks(AusFloat(a.RandLinks));
    setRandRechts(AusFloat(a.RandRechts));
    setSchriftart(Text(a.Schriftart));
    setGrundschrift(AusFloat(a.Schriftgroesse));
    setStandard(a.Standard);

    const auto zeigen = [this](const QString& meldung) { setFehler(meldung); };
    // Condition of the three commands that act on the selected row. The others get an empty
    // condition.
    const auto mitAuswahl = [this] { return auswahl() != nullptr; };
    m_zeileHinzufuegenCommand = Befehl::sync([this] { ZeileHinzufuegen(); }, zeigen, {}, this);
    m_spalteHinzufuegenCommand = Befehl::sync([this] { SpalteHinzufuegen(); }, zeigen, {}, this);
    m_textHinzufuegenCommand = Befehl::sync([this] { InhaltHinzufuegen(Typ::Text); }, zeigen, {}, this);
    m_bildHinzufuegenCommand = Befehl::sync([this] { InhaltHinzufuegen(Typ::Image); }, zeigen, {}, this);
    m_linieHinzufuegenCommand = Befehl::sync([this] { InhaltHinzufuegen(Typ::Line); }, zeigen, {}, this);
    m_nachObenCommand = Befehl::sync([this] { Verschieben(-1); }, zeigen, mitAuswahl, this);
    m_nachUntenCommand = Befehl::sync([this] { Verschieben(+1); }, zeigen, mitAuswahl, this);
    m_loeschenCommand = Befehl::sync([this] { Loeschen(); }, zeigen, mitAuswahl, this);
    m_bereichLeerenCommand = Befehl::async([this] { return BereichLeeren(); }, zeigen, {}, this);
    m_kopierenCommand = Befehl::async([this] { return Kopieren(); }, zeigen, {}, this);
    m_einfuegenCommand = Befehl::async([this] { return Einfuegen(); }, zeigen, {}, this);
    m_speichernCommand = Befehl::async([this] { return Speichern(); }, zeigen, {}, this);
    m_abbrechenCommand = Befehl::async([this] { return Abbrechen(); }, zeigen, {}, this);
    // The condition is a plain function that announces nothing itself, so a new selection has to
    // trigger the check of these commands. A further command that uses mitAuswahl belongs in this
    // loop too.
    connect(m_liste, &Blockliste::auswahlGewechselt, this, [this] {
        for (auto* befehl : {m_nachObenCommand, m_nachUntenCommand, m_loeschenCommand})
            befehl->neuPruefen();
    });
    // Taken last and through Aktuell, not copied from the given layout, so that its normalising
    // does not count as an edit. A layout stored with an empty font name gives "Arial" here and
    // again in each later comparison, hence no difference.
    m_unveraendert = Aktuell();
}

// The view binds to the properties of this object, while their values change in the four parts. A
// property whose signal is not connected here would keep its old value on screen after such a
// change.
void DrucklayoutViewModel::meldungenWeiterleiten() {
    using D = DrucklayoutViewModel;
    // Connects signal to signal. The parameters are generic because the sources and the signal
    // signatures have different types.
    const auto weiter = [this](auto* quelle, auto signal, auto ziel) { connect(quelle, signal, this, ziel); };
    weiter(m_seite, &Seiteneinrichtung::nameChanged, &D::nameChanged);
    weiter(m_seite, &Seiteneinrichtung::untertitelChanged, &D::untertitelChanged);
    weiter(m_seite, &Seiteneinrichtung::formatIndexChanged, &D::formatIndexChanged);
    weiter(m_seite, &Seiteneinrichtung::querformatChanged, &D::querformatChanged);
    weiter(m_seite, &Seiteneinrichtung::randObenChanged, &D::randObenChanged);
    weiter(m_seite, &Seiteneinrichtung::randUntenChanged, &D::randUntenChanged);
    weiter(m_seite, &Seiteneinrichtung::randLinksChanged, &D::randLinksChanged);
    weiter(m_seite, &Seiteneinrichtung::randRechtsChanged, &D::randRechtsChanged);
    weiter(m_seite, &Seiteneinrichtung::schriftartChanged, &D::schriftartChanged);
    weiter(m_seite, &Seiteneinrichtung::grundschriftChanged, &D::grundschriftChanged);
    weiter(m_seite, &Seiteneinrichtung::standardChanged, &D::standardChanged);
    // The sheet width follows the orientation; a change of it reaches the view with the request.
    weiter(m_vorschau, &Layoutvorschau::geplant, &D::blattbreiteChanged);
    weiter(m_vorschau, &Layoutvorschau::seitenChanged, &D::seitenChanged);
    weiter(m_vorschau, &Layoutvorschau::laedtVorschauChanged, &D::laedtVorschauChanged);
    weiter(m_vorschau, &Layoutvorschau::vorschaufehlerChanged, &D::vorschaufehlerChanged);
    weiter(m_liste, &Blockliste::bereichChanged, &D::bereichChanged);
    weiter(m_liste, &Blockliste::strukturLeerChanged, &D::strukturLeerChanged);
    weiter(m_liste, &Blockliste::auswahlChanged, &D::auswahlChanged);
    weiter(m_liste, &Blockliste::keineAuswahlChanged, &D::keineAuswahlChanged);
    weiter(m_liste, &Blockliste::hinweisChanged, &D::hinweisChanged);
    weiter(m_editor, &Blockeditor::spaltenartIndexChanged, &D::spaltenartIndexChanged);
    weiter(m_editor, &Blockeditor::spaltenbreiteChanged, &D::spaltenbreiteChanged);
    weiter(m_editor, &Blockeditor::blockTextChanged, &D::blockTextChanged);
    weiter(m_editor, &Blockeditor::schriftgroesseChanged, &D::schriftgroesseChanged);
    weiter(m_editor, &Blockeditor::fettChanged, &D::fettChanged);
    weiter(m_editor, &Blockeditor::kursivChanged, &D::kursivChanged);
    weiter(m_editor, &Blockeditor::farbeChanged, &D::farbeChanged);
    weiter(m_editor, &Blockeditor::ausrichtungIndexChanged, &D::ausrichtungIndexChanged);
    weiter(m_editor, &Blockeditor::abstandObenChanged, &D::abstandObenChanged);
    weiter(m_editor, &Blockeditor::abstandUntenChanged, &D::abstandUntenChanged);
    weiter(m_editor, &Blockeditor::leerAusblendenChanged, &D::leerAusblendenChanged);
    weiter(m_editor, &Blockeditor::seitenregelIndexChanged, &D::seitenregelIndexChanged);
    weiter(m_editor, &Blockeditor::bedingungChanged, &D::bedingungChanged);
    weiter(m_editor, &Blockeditor::istPraxislogoChanged, &D::istPraxislogoChanged);
    weiter(m_editor, &Blockeditor::eigenesBildChanged, &D::eigenesBildChanged);
    weiter(m_editor, &Blockeditor::bildhoeheChanged, &D::bildhoeheChanged);
    weiter(m_editor, &Blockeditor::linienstaerkeChanged, &D::linienstaerkeChanged);
}

// Compares values instead of remembering that something was touched: an edit that is undone by
// hand no longer counts as unsaved.
bool DrucklayoutViewModel::Ungespeichert() const {
    // A save that stored the layout but failed afterwards gave it an id; that is no edit of the user's.
    auto jetzt = Aktuell();
    jetzt.Id = m_unveraendert.Id;
    return jetzt != m_unveraendert;
}

// True means the close request is taken over: the cancel command asks the user, and the answer
// decides. False leaves the request to the caller, when nothing is unsaved and also during a save,
// where a question would be pointless.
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
    // The name as typed, not as last saved, since the question is about the current state.
    const auto name = this->name().trimmed();
    // The plus signs bind tighter than the conditional, so name and closing quote belong to the
    // named case only: an empty name gives "Die Vorlage ist noch nicht gespeichert", without
    // quotes.
    const auto text = (name.isEmpty() ? QStringLiteral("Die Vorlage")
                                      : QStringLiteral("Die Vorlage „") + name + QStringLiteral("“")) +
                      QStringLiteral(" ist noch nicht gespeichert. Ohne Speichern schließen?");
    return danach(this,
                  m_dialoge.Fragen(QStringLiteral("Vorlage verwerfen?"), text, QStringLiteral("Verwerfen"),
                                   QStringLiteral("Weiter bearbeiten")),
                  [this](QFuture<bool> antwort) {
                      // Reading the answer rethrows a failure of the question itself; it is shown
                      // as an error and the dialog stays open.
                      try {
                          // A save started while the question was open goes on; it closes the window itself.
                          if (antwort.result() && !m_speichert)
                              emit schliessen(false);
                      } catch (...) {
                          setFehler(Befehl::meldungAus(std::current_exception()));
                      }
                  });
}

DrucklayoutViewModel::~DrucklayoutViewModel() = default;

QString DrucklayoutViewModel::titel() const {
    // m_istNeu dates from the constructor. A save that stored the layout but failed later sets the
    // id in m_ausgangslayout, yet the title stays the same.
    return m_istNeu ? QStringLiteral("Druckvorlage anlegen") : QStringLiteral("Druckvorlage bearbeiten");
}

// ---- the layout ----------------------------------------------------------------------------------------

Kern::Modell::Drucklayout DrucklayoutViewModel::Aktuell() const {
    // Starts from the opened layout, so that the id and whatever has no field here survive
    // editing.
    auto layout = m_ausgangslayout;
    layout.Name = name().trimmed().toStdString();
    // Keeps the cast within the values 0 to 2: an index of -1, no selection, becomes 0, and 5
    // becomes 2. A further paper format needs a higher limit.
    layout.Format = static_cast<Kern::Modell::Papierformat>(std::clamp(formatIndex(), 0, 2));
    layout.Querformat = querformat();
    layout.RandOben = Rand(randOben());
    layout.RandUnten = Rand(randUnten());
    layout.RandLinks = Rand(randLinks());
    layout.RandRechts = Rand(randRechts());
    const auto schrift = schriftart().trimmed();
    layout.Schriftart = schrift.isEmpty() ? std::string("Arial") : schrift.toStdString();
    const auto& grundschrift = this->grundschrift();
    // An empty field, 0 and negative sizes all give 10; 8.5 stays 8.5.
    layout.Schriftgroesse =
        grundschrift && *grundschrift > Dezimal(0) ? static_cast<float>(grundschrift->ToDouble()) : 10.0F;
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
    layout.Standard = standard();
    return layout;
}

void DrucklayoutViewModel::setSpeichert(bool wert) {
    // Both signals belong to this one flag, because a running save also affects whether the dialog
    // may close.
    setzen(m_speichert, wert, &DrucklayoutViewModel::speichertChanged,
           &DrucklayoutViewModel::darfSchliessenChanged);
}

// For loading only, where a missing or failing database is no reason to stop. Speichern fetches
// the database itself, because there the cause has to reach the user.
std::shared_ptr<Kern::Datenbank::Datenbank> DrucklayoutViewModel::datenbankOderKeine() const {
    try {
        return m_umgebung ? m_umgebung->Datenbank() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

QFuture<void> DrucklayoutViewModel::laden() {
    return m_vorschau->Laden(datenbankOderKeine(), [this] { StrukturAufbauen(); });
}

// ---- saving --------------------------------------------------------------------------------------------

QFuture<void> DrucklayoutViewModel::Speichern() {
    // Removes the message of an earlier attempt. All checks up to setSpeichert(true) return with
    // the flag still unset, so the user can correct the layout and try again.
    setFehler(std::nullopt);
    if (name().trimmed().isEmpty()) {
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
    // Also reached without a working environment, which gives a null pointer above rather than an
    // exception.
    if (!db) {
        setFehler(
            QStringLiteral("Dieser Arbeitsplatz ist nicht mit der Datenbank der Praxis verbunden. Bitte "
                           "unter Einstellungen einrichten."));
        return QtFuture::makeReadyFuture();
    }
    // One copy serves the checks and the store, so exactly what was checked is stored; edits made
    // while the save runs are not in it.
    const auto layout = Aktuell();
    // Holds pointers into layout, which therefore has to outlive this table. The area names are
    // UTF-8, hence fromUtf8 in the messages.
    const std::pair<const char*, const std::optional<std::string>*> skripte[] = {
        {"Kopf", &layout.Kopf}, {"Fuß", &layout.Fuss}, {"Hintergrund", &layout.Hintergrund}};
    for (const auto& [bereich, text] : skripte) {
        if (!*text)
            continue;
        // Opening reads a script that does not read strictly as an empty area: such a one is never stored.
        if (!Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::LiestSichGleich(**text)) {
            setFehler(
                QStringLiteral("Der ") + QString::fromUtf8(bereich) +
                QStringLiteral(" ließe sich so nicht wieder öffnen: Er ist zu tief verschachtelt. Bitte "
                               "den Aufbau vereinfachen."));
            return QtFuture::makeReadyFuture();
        }
        auto dokument = Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(**text);
        const auto pruefung = Velmora::PrintDesigner::Core::Dsl::LayoutScriptRules::Validate(dokument);
        // Only the first issue is shown. Taking it relies on an invalid result listing at least
        // one.
        if (!pruefung.IsValid()) {
            setFehler(QStringLiteral("Der ") + QString::fromUtf8(bereich) +
                      QStringLiteral(" ist so nicht druckbar: ") + Text(pruefung.Issues.front().Message) +
                      QStringLiteral(" Bitte den Aufbau prüfen."));
            return QtFuture::makeReadyFuture();
        }
    }

    // Set before the work starts, so that cancelling and closing already see the running save.
    setSpeichert(true);
    // The task captures copies and the shared database pointer, not this: the pool thread touches
    // no member of the dialog, and the database lives until the task ends.
    auto gespeichert = QtConcurrent::run([ablage = m_ablage, db, layout] { return ablage(*db, layout); });
    return danach(this, gespeichert, [this, db](QFuture<Kern::Modell::Drucklayout> ergebnis) {
        Kern::Modell::Drucklayout satz;
        // A failure on the pool thread is rethrown by result() and ends the save here, before any
        // other layout loses its flag.
        try {
            satz = ergebnis.result();
        } catch (...) {
            speichernGescheitert(std::current_exception());
            return QtFuture::makeReadyFuture();
        }
        // The layout now has its document: a retry after a later failure replaces it instead of storing
        // it a second time.
        m_ausgangslayout.Id = satz.Id;
        return andereStandardsLoesen(db, std::move(satz));
    });
}

QFuture<void> DrucklayoutViewModel::andereStandardsLoesen(std::shared_ptr<Kern::Datenbank::Datenbank> db,
                                                          Kern::Modell::Drucklayout gespeichert) {
    // Stays a finished future for a layout that is not the default, so both cases go on through
    // the same continuation.
    QFuture<void> geloest = QtFuture::makeReadyFuture();
    if (gespeichert.Standard && gespeichert.Id)
        // One default layout per practice: the others lose their flag, and only it.
        geloest = QtConcurrent::run(
            [db, id = *gespeichert.Id] { Kern::Datenbank::StandardlayoutSetzen(*db, id, {}); });
    return danach(this, geloest, [this](QFuture<void> ergebnis) {
        try {
            // There is no value to fetch; the call is made because it rethrows the failure of the
            // task.
            ergebnis.waitForFinished();
        } catch (...) {
            speichernGescheitert(std::current_exception());
            return;
        }
        // Closes while the flag is still set. m_unveraendert keeps the state from opening, so with
        // the flag cleared first schliessenAbfangen would take the saved edits for unsaved ones
        // and ask. This object must survive the signal, since setSpeichert follows.
        emit schliessen(true);
        setSpeichert(false);
    });
}

// Common end of both steps when they fail. The dialog stays open with its fields, and clearing the
// flag lets the user save again or cancel.
void DrucklayoutViewModel::speichernGescheitert(std::exception_ptr fehler) {
    setFehler(QStringLiteral("Die Vorlage ließ sich nicht speichern (") + Befehl::meldungAus(fehler) +
              Speicherfehlerende);
    setSpeichert(false);
}

} // namespace Ordavin::ViewModels
