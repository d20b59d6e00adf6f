/*
 * Drives the settings page by joining five panels into one form that is loaded, checked and saved
 * as a whole. The constructor builds the panels, passes their change signals on as the page's own
 * and fills the form from the settings. m_basis keeps the settings the form started from; a save
 * hands it over together with the form's version, then reloads the form from what was written.
 * Slow work returns futures chained with danach on the page, and the key state is loaded before
 * the backup state.
 */
#include "EinrichtungViewModel.h"

#include "DatenbankrechnerViewModel.h"
#include "Fehlertext.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Laufausgang.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace Ordavin::ViewModels {
// The order matters: the panels must exist before their signals are connected, and the connections
// must stand before the form is filled, or changes made while filling would not reach the view.
EinrichtungViewModel::EinrichtungViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                           Dialoge::IDialoge& dialoge, bool ersterStart, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge), m_ersterStart(ersterStart) {
    const auto fehler = [this](const QString& meldung) { setFehler(meldung); };
    // Handed over as a function, not a value, so the panels can ask for the state at the moment
    // they need it; it is still false while they are built.
    const auto verbunden = [this] { return m_istVerbunden; };
    m_zugang = new Datenbankzugang(m_umgebung, this);
    // Takes the access panel by reference, so m_zugang has to be created first.
    m_codeuebernahme = new Codeuebernahme(*m_zugang, m_dialoge, this);
    m_weitere = new WeitereArbeitsplaetze(m_umgebung, m_dialoge, m_ersterStart, verbunden, this);
    m_sicherung = new Sicherungsbereich(m_umgebung, m_dialoge, m_ersterStart, verbunden, this);
    m_gdt = new GdtSchnittstelle(m_dialoge, fehler, this);
    meldungenWeiterleiten();
    m_datenbankrechnerBefehl = Befehl::async([this] { return DatenbankrechnerStarten(); }, fehler, {}, this);
    m_speichernBefehl = Befehl::sync([this] { Speichern(); }, fehler, {}, this);
    m_abbrechenBefehl = Befehl::sync([this] { emit abgebrochen(); }, fehler, {}, this);

    m_arbeitsplatzVorschlag = Q(Kern::Plattform::Rechnername());
    FormularLaden(m_umgebung->Einstellungen());
    // m_basis was set just before and is not touched here, so whatever this puts into the GDT
    // fields counts as a change against it at the next save.
    m_gdt->VomVorgaengerUebernehmen(*m_umgebung);
}

void EinrichtungViewModel::meldungenWeiterleiten() {
    using E = EinrichtungViewModel;
    // Connects signal to signal, so the page emits its own when a panel does. The view binds to
    // the page's properties; one that reads from a panel and has no entry here would keep showing
    // its old value.
    const auto weiter = [this](auto* quelle, auto signal, auto ziel) { connect(quelle, signal, this, ziel); };
    weiter(m_zugang, &Datenbankzugang::serverChanged, &E::serverChanged);
    weiter(m_zugang, &Datenbankzugang::portChanged, &E::portChanged);
    weiter(m_zugang, &Datenbankzugang::benutzerChanged, &E::benutzerChanged);
    weiter(m_zugang, &Datenbankzugang::kennwortChanged, &E::kennwortChanged);
    weiter(m_zugang, &Datenbankzugang::datenbanknameChanged, &E::datenbanknameChanged);
    weiter(m_zugang, &Datenbankzugang::kennwortGespeichertChanged, &E::kennwortGespeichertChanged);
    weiter(m_zugang, &Datenbankzugang::kennwortHinweisChanged, &E::kennwortHinweisChanged);
    weiter(m_zugang, &Datenbankzugang::prueftChanged, &E::prueftChanged);
    weiter(m_zugang, &Datenbankzugang::pruefungOkChanged, &E::pruefungOkChanged);
    weiter(m_zugang, &Datenbankzugang::pruefergebnisChanged, &E::pruefergebnisChanged);
    weiter(m_codeuebernahme, &Codeuebernahme::codeEingabeChanged, &E::codeEingabeChanged);
    weiter(m_codeuebernahme, &Codeuebernahme::codeOkChanged, &E::codeOkChanged);
    weiter(m_codeuebernahme, &Codeuebernahme::codeMeldungChanged, &E::codeMeldungChanged);
    weiter(m_weitere, &WeitereArbeitsplaetze::schluesselstandChanged, &E::schluesselstandChanged);
    weiter(m_weitere, &WeitereArbeitsplaetze::codeHinweisChanged, &E::codeHinweisChanged);
    weiter(m_sicherung, &Sicherungsbereich::letzteSicherungChanged, &E::letzteSicherungChanged);
    weiter(m_sicherung, &Sicherungsbereich::sicherungGeladenChanged, &E::sicherungGeladenChanged);
    weiter(m_sicherung, &Sicherungsbereich::sicherungFehltChanged, &E::sicherungFehltChanged);
    weiter(m_sicherung, &Sicherungsbereich::sicherungTextChanged, &E::sicherungTextChanged);
    weiter(m_sicherung, &Sicherungsbereich::sicherungMeldungChanged, &E::sicherungMeldungChanged);
    weiter(m_sicherung, &Sicherungsbereich::sicherungMeldungOkChanged, &E::sicherungMeldungOkChanged);
    weiter(m_sicherung, &Sicherungsbereich::sichertGeradeChanged, &E::sichertGeradeChanged);
    weiter(m_gdt, &GdtSchnittstelle::importdateiChanged, &E::importdateiChanged);
    weiter(m_gdt, &GdtSchnittstelle::exportdateiChanged, &E::exportdateiChanged);
    weiter(m_gdt, &GdtSchnittstelle::zeichensatzChanged, &E::zeichensatzChanged);
    weiter(m_gdt, &GdtSchnittstelle::importdateiLoeschenChanged, &E::importdateiLoeschenChanged);
    weiter(m_gdt, &GdtSchnittstelle::gdtIdChanged, &E::gdtIdChanged);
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

// Replaces everything typed and makes these settings the new m_basis. istVerbunden here means only
// that an access is stored, not that the database answered: settings without one give false, and
// the part for further workstations stays hidden.
void EinrichtungViewModel::FormularLaden(
    const Kern::Einstellungen::ArbeitsplatzEinstellungen& einstellungen) {
    m_basis = einstellungen;
    m_zugang->FelderSetzen(einstellungen.Datenbank);
    m_gdt->Laden(einstellungen.Gdt);
    setArbeitsplatzname(Q(einstellungen.Arbeitsplatzname.value_or(std::string())));
    setIstVerbunden(einstellungen.Datenbank.has_value());
}

// Starts from a copy, so settings the form does not show pass through unchanged. If the panel
// yields no access, the one in `basis` stays. The page itself is not altered.
Kern::Einstellungen::ArbeitsplatzEinstellungen
EinrichtungViewModel::FormularUeber(const Kern::Einstellungen::ArbeitsplatzEinstellungen& basis) const {
    auto neu = basis;
    if (auto zugang = m_zugang->Zugang())
        neu.Datenbank = std::move(zugang);
    // A blank name is stored as no name; FormularLaden turns that back into an empty field.
    neu.Arbeitsplatzname = Leer(m_arbeitsplatzname);
    // The key is replaced only if a setup code was taken over, and it goes through Schuetzen
    // before it enters the settings.
    if (const auto& schluessel = m_codeuebernahme->UebernommenerSchluessel())
        neu.PraxisschluesselGeschuetzt = m_umgebung->Schutz().Schuetzen(*schluessel);
    neu.Gdt = m_gdt->Ueber(basis.Gdt);
    return neu;
}

void EinrichtungViewModel::DatenbankFelderLaden() {
    // The access was saved by another way (the database-machine dialog): it is the form's new start.
    m_basis.Datenbank = m_umgebung->Einstellungen().Datenbank;
    // Only the access is renewed. Unsaved entries for GDT and the workstation name stay in the
    // form and still count as changes against the rest of m_basis.
    m_zugang->FelderSetzen(m_basis.Datenbank);
}

void EinrichtungViewModel::Speichern() {
    // Both messages are cleared first, so an early return below leaves just its own reason on the
    // page.
    setFehler(std::nullopt);
    setErfolg(std::nullopt);
    if (!Leer(m_zugang->server())) {
        setFehler(
            QStringLiteral("Bitte den Rechner eintragen, auf dem die Datenbank der Praxis läuft (Name oder "
                           "IP-Adresse)."));
        return;
    }
    // A user without a password would lock every page out of the database.
    if (const auto fehler = m_zugang->Zugangsfehler()) {
        setFehler(*fehler);
        return;
    }
    // The question comes up only after a failed check. Otherwise the save runs at once, and
    // `false` selects the plain success text.
    if (!m_zugang->PruefungGescheitert()) {
        SpeichernOhneFrage(false);
        return;
    }
    auto trotzdem = m_dialoge.Fragen(
        QStringLiteral("Zugang speichern?"),
        QStringLiteral("Mit diesen Angaben ließ sich die Datenbank eben nicht erreichen. Trotzdem "
                       "speichern?"),
        QStringLiteral("Trotzdem speichern"), QStringLiteral("Abbrechen"));
    // The command ends here; the answer saves when it comes, and a closed page saves nothing.
    danach(this, trotzdem, [this](bool speichern) {
        if (speichern)
            SpeichernOhneFrage(true);
    });
}

void EinrichtungViewModel::SpeichernOhneFrage(bool ungeprueft) {
    // Tested again because the answer to the question comes later, and the server field may have
    // been emptied by then. It ends without a message.
    if (!Leer(m_zugang->server()))
        return;
    Kern::Einstellungen::ArbeitsplatzEinstellungen geschrieben;
    // Building the new settings is inside the try as well, so a failure while protecting the key
    // is reported like a failed write.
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
    // Only after the write has succeeded: after a failure the key taken over is still there for
    // the next attempt.
    m_codeuebernahme->SchluesselGespeichert();
    // The form shows the file as saved, with what other processes wrote, and starts from it anew.
    FormularLaden(geschrieben);
    // The first setup shows no success text. On the settings page, a save confirmed despite the
    // failed check (ungeprueft true) gets the text that asks to check the entries again.
    setErfolg(m_ersterStart ? std::nullopt
              : ungeprueft
                  ? std::optional(QStringLiteral("Die Einstellungen sind gespeichert. Die Verbindung zur "
                                                 "Datenbank ging bei der Prüfung nicht – bitte die Angaben "
                                                 "prüfen."))
                  : std::optional(QStringLiteral("Die Einstellungen sind gespeichert.")));
    // Emitted last, when form, m_basis and messages already show the saved state to whoever
    // listens.
    emit gespeichert();
    if (!m_ersterStart) {
        // Nobody waits for the reload; what fails in it ends there, and the page keeps what it showed.
        m_weitere->SchluesselstandLaden().onFailed([] {});
    }
}

QFuture<void> EinrichtungViewModel::Aktivieren() {
    QFuture<void> lauf;
    // Catches what is thrown before a future exists, such as a settings file that cannot be read;
    // failures inside the running chain go to onFailed below.
    try {
        // The key state comes from the file as it is now: another process may have made the key.
        m_umgebung->EinstellungenNeuLesen();
        // Three steps, one after the other: the key state, then ending an interrupted restore,
        // then the backup state, which is thus read after the restore has been dealt with.
        lauf = danach(this, m_weitere->SchluesselstandLaden(), [this] {
            return danach(this, m_sicherung->UnterbrochenesZurueckspielenBeenden(),
                          [this] { return m_sicherung->SicherungsstandLaden(); });
        });
    } catch (...) {
        return Fertig();
    }
    // The window neither waits for the activation nor looks at its outcome: a failure ends here.
    return lauf.onFailed([] {});
}

// Asks only whether a starter can be made; none is created here.
bool EinrichtungViewModel::kannDatenbankrechner() const {
    return static_cast<bool>(m_umgebung->Starter);
}

QFuture<void> EinrichtungViewModel::DatenbankrechnerStarten() {
    // Both functions are needed; without either the command ends at once and no dialog opens.
    if (!m_umgebung->Starter || !m_umgebung->DatenbankrechnerVorlageLesen)
        return Fertig();
    const QString titel = QStringLiteral("Diesen Rechner zur Datenbank machen");
    // The survey asks the system (service, installed servers, free ports), so it runs on the pool.
    auto umschau =
        QtConcurrent::run([umgebung = m_umgebung] { return umgebung->DatenbankrechnerVorlageLesen(); });
    // The pool job holds the work environment through its own shared pointer and never touches the
    // page, so it can finish even if the page is closed. Everything that uses the page waits for
    // this continuation.
    return danach(this, umschau, [this, titel](QFuture<DatenbankrechnerVorlage> lauf) {
        // Must stay ahead of result(): a cancelled run has no result to read.
        Laufausgang(lauf);
        const auto vorlage = lauf.result();
        // A survey that reports an error shows its message in place of the dialog.
        if (vorlage.Fehler)
            return m_dialoge.Melden(titel, Q(*vorlage.Fehler));
        auto starter = m_umgebung->Starter();
        if (!starter)
            return Fertig();
        // The page is the parent, so the dialog is deleted with it if the page goes while the
        // window is open.
        auto* dialog =
            new DatenbankrechnerViewModel(m_umgebung, m_dialoge, std::move(starter), vorlage.Vorhanden,
                                          vorlage.DienstDa, vorlage.Port, std::nullopt, {}, this);
        // Takes the future rather than its bool, so the dialog can be released before the window's
        // outcome is looked at. The QPointer turns null if the dialog was destroyed meanwhile.
        return danach(this, m_dialoge.Fenster(dialog),
                      [this, dialog = QPointer<DatenbankrechnerViewModel>(dialog)](QFuture<bool> fenster) {
                          // Read before the dialog is released. Whether the page changes depends
                          // on the dialog's fertig(), not on the bool the window returned.
                          const bool fertig = dialog && dialog->fertig();
                          if (dialog)
                              dialog->deleteLater();
                          Laufausgang(fenster);
                          if (!fertig)
                              return Fertig();
                          DatenbankFelderLaden();
                          // Needed here because DatenbankFelderLaden renews only the fields and
                          // m_basis, whereas FormularLaden also sets this flag.
                          setIstVerbunden(true);
                          m_zugang->Pruefmarke(
                              true, QStringLiteral("Verbunden. Die Datenbank läuft auf diesem Rechner."));
                          // The new access may bring another key state and other backups, so both
                          // are loaded again, in the order Aktivieren uses.
                          return danach(this, m_weitere->SchluesselstandLaden(),
                                        [this] { return m_sicherung->SicherungsstandLaden(); });
                      });
    });
}

} // namespace Ordavin::ViewModels
