/*
 * Runs the editor for one prescription and joins its parts: head, search, lines, library
 * connection, templates, choice of practitioner and completion. Laden lets the window paint, then
 * starts the library connection and the database check side by side, applies the practice's data,
 * and comes to the template once the library connection has ended. Whether the editor may save
 * follows from shared state, above all m_laedt, m_datenbankmeldung and m_alttext, so changes to
 * these are announced through kannSpeichernChanged. Edits pass through GeaendertMelden, whose
 * counter lets Gesichert tell whether something was typed during a save.
 */
#include "RezeptViewModel.h"

#include "Fehlertext.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Nachrangig.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Ablaeufe/Editordaten.h>
#include <Ordavin.Kern/Ablaeufe/GdtAblauf.h>
#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Dokumente/RezeptBearbeitung.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/GermanFormat.h>
#include <algorithm>

namespace Ordavin::ViewModels {

using Kern::Bibliothek::IBibliothek;
using Kern::Dokumente::RezeptBearbeitung;
using Kern::Modell::Favorit;
using Kern::Modell::Textbaustein;
using Velmora::Core::Dezimal;
using Form = Kern::Modell::Darreichungsform;
namespace Modell = Kern::Modell;
namespace Format = Velmora::Core::GermanFormat;

// This text and the next are handed to the library connection, which uses them for its own state.
const QString RezeptViewModel::BibliothekLaedt = QStringLiteral("Die Bibliothek wird geladen …");
const QString RezeptViewModel::KeineBibliothek = QStringLiteral(
    "Es ist noch keine Bibliothek eingespielt. Ohne Bibliothek lässt sich kein Rezept schreiben.");
const QString RezeptViewModel::OhneDatenbank =
    QStringLiteral("Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis verbunden. Bitte unter "
                   "Einstellungen einrichten.");
// Begins with a blank because it is appended to another sentence.
const QString RezeptViewModel::SpeichernErstWieder =
    QStringLiteral(" Speichern geht erst wieder, wenn die Datenbank erreichbar ist.");
// Shown by VorhandenesOeffnen when it leaves the editor's contents alone.
const QString RezeptViewModel::EingabenErhalten =
    QStringLiteral("Das gespeicherte Rezept wurde nicht neu geladen, damit Ihre Eingaben erhalten bleiben.");

// The parts are built in the order of their needs: the head takes its form from the new
// prescription, and both the library connection and the templates take the lines, so the lines
// come before them. The signals are joined last, once the parts exist. Nothing is loaded here.
RezeptViewModel::RezeptViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Gdt::GdtAuftrag auftrag,
                                 const Kern::Dokumente::IDokumentArt& art, Dialoge::IDialoge& dialoge,
                                 std::function<void()> schliessen, std::optional<Modell::Rezept> vorlage,
                                 bool antwortErwartet, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_auftrag(std::move(auftrag)), m_art(&art),
      m_dialoge(&dialoge), m_vorlage(std::move(vorlage)), m_antwortErwartet(antwortErwartet) {
    // The order alone is enough for a first, empty prescription. The practice's settings are not
    // loaded yet at this point; PraxisdatenAnwenden brings in the default form and practitioner
    // later.
    m_rezept = Kern::Gdt::GdtAblauf::NeuesRezept(m_auftrag, *m_art, m_einstellungen, std::nullopt,
                                                 Velmora::Core::LocalNow());
    m_kopf = new Rezeptkopf(*this, m_rezept.Darreichungsform, this);
    // A function and not a pointer, so that each use asks the environment for the library it has
    // at that moment; at construction it may still be missing.
    const auto bibliothek = [this] { return Bibliothek(); };
    m_suchbereich = new Rezeptsuche(
        bibliothek, [this] { return m_alttext.has_value(); },
        [this](TrefferViewModel* treffer) { TrefferEinfuegen(treffer); }, this);
    m_zeilen = new Rezeptzeilen(
        bibliothek, Fehlerziel(), [this] { GeaendertMelden(); }, this);
    m_anschluss = new Bibliotheksanschluss(m_umgebung, *m_zeilen, BibliothekLaedt, KeineBibliothek, this);
    m_vorlagen = new Rezeptvorlagen(*this, *m_zeilen, dialoge, this);
    // The callback counts a change reported by this part as an edit, as the one given to the lines
    // does.
    m_behandlerwahl = new Behandlerwahl(
        *this, m_umgebung, dialoge,
        [this] {
            emit kannSpeichernChanged();
            GeaendertMelden();
        },
        this);
    m_abschluss = new Rezeptabschluss(*this, m_umgebung, dialoge, std::move(schliessen), this);
    meldungenWeiterleiten();
}

// Passes the parts' signals on as the editor's own, so that a view can bind to this one object
// without knowing how it is divided.
void RezeptViewModel::meldungenWeiterleiten() {
    using R = RezeptViewModel;
    // Connects signal to signal, with no slot between. The editor is the receiver, so a connection
    // ends with either object.
    const auto weiter = [this](auto* quelle, auto signal, auto ziel) { connect(quelle, signal, this, ziel); };
    weiter(m_kopf, &Rezeptkopf::datumTextChanged, &R::datumTextChanged);
    weiter(m_kopf, &Rezeptkopf::darreichungsformChanged, &R::darreichungsformChanged);
    weiter(m_suchbereich, &Rezeptsuche::suchtextChanged, &R::suchtextChanged);
    weiter(m_suchbereich, &Rezeptsuche::sucheOffenChanged, &R::sucheOffenChanged);
    weiter(m_suchbereich, &Rezeptsuche::suchhinweisChanged, &R::suchhinweisChanged);
    weiter(m_suchbereich, &Rezeptsuche::ausgewaehlterTrefferChanged, &R::ausgewaehlterTrefferChanged);
    weiter(m_suchbereich, &Rezeptsuche::artikelChanged, &R::artikelChanged);
    weiter(m_zeilen, &Rezeptzeilen::positionenGeaendert, &R::positionenGeaendert);
    weiter(m_zeilen, &Rezeptzeilen::anzahlTagesdosenChanged, &R::anzahlTagesdosenChanged);
    weiter(m_zeilen, &Rezeptzeilen::gesamtChanged, &R::gesamtChanged);
    weiter(m_zeilen, &Rezeptzeilen::hinweiseChanged, &R::hinweiseChanged);
    weiter(m_anschluss, &Bibliotheksanschluss::bibliotheksmeldungChanged, &R::bibliotheksmeldungChanged);
    weiter(m_vorlagen, &Rezeptvorlagen::fruehereChanged, &R::fruehereChanged);
    weiter(m_vorlagen, &Rezeptvorlagen::favoritenChanged, &R::favoritenChanged);
    weiter(m_behandlerwahl, &Behandlerwahl::ausgewaehlterBehandlerChanged, &R::ausgewaehlterBehandlerChanged);
    weiter(m_behandlerwahl, &Behandlerwahl::ohneBehandlerChanged, &R::ohneBehandlerChanged);
    // Whether the editor may save follows from whether it saves.
    weiter(m_abschluss, &Rezeptabschluss::speichertChanged, &R::speichertChanged);
    // The same source signal as in the line above, now for the derived value, which would
    // otherwise stay stale during and after a save.
    weiter(m_abschluss, &Rezeptabschluss::speichertChanged, &R::kannSpeichernChanged);
}

RezeptViewModel::~RezeptViewModel() = default;

// Failures of the editor's commands appear as a dialog. The returned function uses this object, so
// it must not be called after the editor is gone.
Befehl::Fehlerziel RezeptViewModel::Fehlerziel() {
    return [this](const QString& meldung) { m_dialoge->Melden(QStringLiteral("Rezept"), meldung); };
}

std::shared_ptr<IBibliothek> RezeptViewModel::Bibliothek() const {
    return m_umgebung->Bibliothek();
}

// ---- the loading run ------------------------------------------------------------------------------------

QFuture<void> RezeptViewModel::Laden() {
    // Also the action of the retry command, so it may run more than once for one editor. Setting
    // the flag first bars saving until the database part has ended.
    SetLaedt(true);
    FlagsMelden();
    // Behind the window's first frame, so that the window paints before loading begins.
    return danach(this, Nachrangig(), [this] { return ladenNachDemErstenBild(); });
}

QFuture<void> RezeptViewModel::ladenNachDemErstenBild() {
    // Started before the database check and awaited only after it, so neither holds up the other
    // and the library connects even if the database fails.
    const auto verbindung = m_anschluss->Verbinden();

    // A null database means that the workstation is not connected yet. A message beside a database
    // means that the check found a reason not to use it.
    struct Pruefung {
        std::shared_ptr<Kern::Datenbank::Datenbank> Datenbank;
        std::optional<std::string> Meldung;
    };
    auto pruefung = QtConcurrent::run([umgebung = m_umgebung] {
        Pruefung ergebnis;
        ergebnis.Datenbank = umgebung->Datenbank();
        if (ergebnis.Datenbank)
            ergebnis.Meldung = ergebnis.Datenbank->PruefenUndEinrichten({});
        return ergebnis;
    });
    // Takes the future and not its value, so that an exception from the check is caught here and
    // turned into a notice.
    return danach(this, pruefung, [this, verbindung](QFuture<Pruefung> geprueft) -> QFuture<void> {
        // After the database part: the library, then the template.
        const auto weiter = [this, verbindung] {
            // Waits for the connection without looking at its outcome, so the template's turn
            // comes even after a failed one.
            return danach(this, verbindung, [this](QFuture<void>) { return LadenAbschliessen(); });
        };
        Pruefung ergebnis;
        try {
            // result() throws again whatever the pool task threw.
            ergebnis = geprueft.result();
        } catch (...) {
            SetDatenbankmeldung(QStringLiteral("Die Daten der Praxis ließen sich nicht laden (") +
                                Befehl::meldungAus(std::current_exception()) + QStringLiteral(").") +
                                SpeichernErstWieder);
            // Each path through the database part has to end with this call. Without it m_laedt
            // would stay true and the editor could not save any more.
            DatenbankteilBeenden();
            // After a failed check the run still goes on to the library and the template, although
            // saving stays barred by the notice.
            return weiter();
        }
        m_datenbank = ergebnis.Datenbank;
        if (!m_datenbank || ergebnis.Meldung) {
            // With a database the check's own text is shown, followed by the remark about saving.
            // Without one the text already says what to do.
            SetDatenbankmeldung(m_datenbank ? Q(*ergebnis.Meldung) + SpeichernErstWieder : OhneDatenbank);
            // The template is not reached on this path and stays in m_vorlage, so a later
            // successful run still applies it.
            DatenbankteilBeenden();
            // Without a database the run ends here; the library still connects and shows its state.
            return QtFuture::makeReadyFuture();
        }
        // Removes the notice of an earlier attempt before reading, so that only a new failure can
        // set one again.
        SetDatenbankmeldung(std::nullopt);

        // The task gets its own copies of the database pointer and the order and does not touch
        // the editor.
        auto lesen = QtConcurrent::run([db = m_datenbank, auftrag = m_auftrag] {
            return Kern::Dokumente::Editordaten::Lesen(*db, auftrag, FruehereHoechstens);
        });
        return danach(this, lesen, [this, weiter](QFuture<Kern::Dokumente::Editordaten> gelesen) {
            try {
                // Both the reading and the applying lie inside the try block, so an exception from
                // either ends in the same notice.
                PraxisdatenAnwenden(gelesen.result());
            } catch (...) {
                SetDatenbankmeldung(QStringLiteral("Die Daten der Praxis ließen sich nicht laden (") +
                                    Befehl::meldungAus(std::current_exception()) + QStringLiteral(").") +
                                    SpeichernErstWieder);
            }
            // Comes before waiting for the library, so a slow connection does not keep the loading
            // state, and with it the ban on saving, in place.
            DatenbankteilBeenden();
            return weiter();
        });
    });
}

// Applies the parts in a fixed order and stops at the first one missing. If the earlier
// prescriptions are missing, for example, settings and practitioners are already in place, and the
// error notice explains the rest and bars saving. Without an error in the data no notice is set.
void RezeptViewModel::PraxisdatenAnwenden(const Kern::Dokumente::Editordaten& daten) {
    const auto fehler = [&] {
        if (daten.Fehler)
            SetDatenbankmeldung(QStringLiteral("Die Daten der Praxis ließen sich nicht laden (") +
                                Q(*daten.Fehler) + QStringLiteral(").") + SpeichernErstWieder);
    };
    if (!daten.Einstellungen)
        return fehler();
    // Must come first, since the default practitioner and the default form below are taken from
    // it.
    m_einstellungen = *daten.Einstellungen;

    if (!daten.Behandlerliste)
        return fehler();
    // The list goes in before the choice, so that the default can be found in it.
    m_behandlerwahl->BehandlerZeigen(*daten.Behandlerliste);
    m_behandlerwahl->BehandlerWaehlen(m_einstellungen.StandardBehandlerId);

    // An order to show an examination opens the stored prescription, and the default form is left
    // out because a stored one brings its own. "Not read" and "read, but nothing found" are
    // different cases: the first is an error, the second is passed on as none.
    if (m_auftrag.Satzart == Kern::Gdt::GdtSatzart::UntersuchungZeigen) {
        if (!daten.VorhandenesGelesen)
            return fehler();
        VorhandenesOeffnen(daten.Vorhandenes);
    } else if (keinePositionen() && m_einstellungen.StandardDarreichungsform != Form::Unbekannt) {
        // The default form is set only while there are no lines, so a retry does not change the
        // form under lines already entered.
        m_kopf->FormOhneUmrechnungSetzen(m_einstellungen.StandardDarreichungsform);
    }

    if (!daten.Fruehere)
        return fehler();
    // Passes the id of the prescription open now, which VorhandenesOeffnen may just have replaced,
    // so this has to come after it.
    m_vorlagen->FruehereZeigen(*daten.Fruehere, m_rezept.Id);
    // The list is passed on even when it could not be read, then as an empty one, before the error
    // ends the method. The text modules below are treated alike.
    m_vorlagen->FavoritenZeigen(daten.Favoriten.value_or(std::vector<Favorit>{}));
    if (!daten.Favoriten)
        return fehler();
    m_vorlagen->TextbausteineZeigen(daten.Textbausteine.value_or(std::vector<Textbaustein>{}));
    // Covers a failure in the last part, the text modules; when everything was read, it does
    // nothing.
    fehler();
}

// Ends in one of three ways: nothing stored gives a hint and leaves the new prescription open,
// unsaved edits give a hint and stay, and otherwise the stored prescription replaces the editor's
// contents.
void RezeptViewModel::VorhandenesOeffnen(const std::optional<Modell::Rezept>& gespeichert) {
    if (!gespeichert) {
        // The time is named only together with a date. With neither, the sentence reads "Das
        // Rezept gibt es in Ordavin nicht."
        std::string genauer;
        if (m_auftrag.Datum) {
            genauer = " vom " + Format::Date(*m_auftrag.Datum);
            if (m_auftrag.Uhrzeit)
                genauer += ", " + Format::ShortTime(*m_auftrag.Uhrzeit) + " Uhr";
        }
        HinweiseZeigen(
            {"Das Rezept" + genauer + " gibt es in Ordavin nicht. Sie können hier ein neues schreiben."});
        return;
    }
    // Opening again would replace what the user typed since; those edits are not to be dropped unasked.
    if (m_geaendert) {
        HinweiseZeigen({EingabenErhalten.toStdString()});
        return;
    }
    // The record is replaced as a whole first; the calls below then bring the parts and the
    // visible fields into line with it.
    m_rezept = *gespeichert;
    m_kopf->FormOhneUmrechnungSetzen(gespeichert->Darreichungsform);
    if (gespeichert->IstAltrezept()) {
        // A missing old text is shown as an empty one and not as none, because m_alttext being set
        // is what makes the prescription read-only.
        SetAlttext(Q(gespeichert->AltText.value_or(std::string())));
        HinweiseZeigen({"Dieses Rezept stammt aus Sorvenic und lässt sich nur ansehen."});
    }
    m_zeilen->RezepturenSetzen(gespeichert->Rezepturen);
    PositionenSetzen(gespeichert->Positionen);
    SetAnzahlTagesdosen(gespeichert->AnzahlTagesdosen ? std::optional(Dezimal(*gespeichert->AnzahlTagesdosen))
                                                      : std::nullopt);
    setEinnahmehinweis(Q(gespeichert->Einnahmehinweis.value_or(std::string())));
    setZubereitungshinweis(Q(gespeichert->Zubereitungshinweis.value_or(std::string())));
    // Only a stored id overrides the choice; otherwise the default practitioner set during loading
    // stays chosen.
    if (gespeichert->BehandlerId)
        m_behandlerwahl->GespeichertenWaehlen(gespeichert->BehandlerId, gespeichert->BehandlerName);
    m_kopf->DatumMelden();
    // The setters above report their changes as edits, so the flag is reset at the very end. Only
    // the flag goes back, the counter keeps its value.
    SetGeaendert(false);
}

void RezeptViewModel::DatenbankteilBeenden() {
    SetLaedt(false);
    FlagsMelden();
}

// The template is taken out of the member before it is applied, so that a further loading run does
// not apply it a second time, even if applying it failed.
QFuture<void> RezeptViewModel::LadenAbschliessen() {
    if (!m_vorlage)
        return Fertig();
    const auto vorlage = *m_vorlage;
    m_vorlage.reset();
    return danach(this, VorlageAnwenden(vorlage), [this](QFuture<void> angewandt) {
        try {
            // The future has already ended here; the call serves to throw its exception again,
            // which is then shown as a dialog and does not make the loading run fail.
            angewandt.waitForFinished();
        } catch (...) {
            Fehlerziel()(Befehl::meldungAus(std::current_exception()));
        }
    });
}

// What loading itself sets in an editor without lines is not an edit by the user, so it is not
// counted. As soon as there are lines, changes count even while loading.
void RezeptViewModel::GeaendertMelden() {
    if (m_laedt && keinePositionen())
        return;
    ++m_aenderungen;
    SetGeaendert(true);
}

// The number is the counter's value from the start of the save. If the save began at 7 and one
// more change was reported meanwhile, the counter stands at 8, and the editor stays marked as
// changed.
void RezeptViewModel::Gesichert(const Modell::Rezept& rezept, std::uint64_t aenderungen) {
    m_rezept = rezept;
    // What was typed while the save ran is not in what it stored: the editor stays changed, and open, so
    // that it is neither lost nor shown as saved.
    if (m_aenderungen == aenderungen)
        SetGeaendert(false);
}

// ---- members of the state ---------------------------------------------------------------------------------

QString RezeptViewModel::auftragshinweise() const {
    // One line for each hint of the order; without hints the text is empty.
    QStringList zeilen;
    for (const auto& hinweis : m_auftrag.Hinweise)
        zeilen << Q(hinweis);
    return zeilen.join(QLatin1Char('\n'));
}

// An old prescription, a database notice, a running load or a running save each rule out saving,
// and the workstation must be set up. A new condition here also needs a place that emits
// kannSpeichernChanged.
bool RezeptViewModel::kannSpeichern() const {
    return !speichert() && !m_alttext && !m_datenbankmeldung &&
           m_umgebung->Einstellungen().IstEingerichtet() && !m_laedt;
}

// An old prescription can never be saved, so kannSpeichern would refuse it for good. For that case
// only the running work and the database notice are asked here.
bool RezeptViewModel::kannAbschliessen() const {
    if (speichert() || m_laedt)
        return false;
    if (m_alttext)
        return !m_datenbankmeldung;
    return kannSpeichern();
}

// setzen returns true only for a real change, so setting the same text again does not mark the
// editor as changed.
void RezeptViewModel::setEinnahmehinweis(const QString& text) {
    if (setzen(m_einnahmehinweis, text, &RezeptViewModel::einnahmehinweisChanged))
        GeaendertMelden();
}

void RezeptViewModel::setZubereitungshinweis(const QString& text) {
    if (setzen(m_zubereitungshinweis, text, &RezeptViewModel::zubereitungshinweisChanged))
        GeaendertMelden();
}

// Announces only the flag itself. kannSpeichern depends on it as well, so callers follow up with
// FlagsMelden.
void RezeptViewModel::SetLaedt(bool laedt) {
    setzen(m_laedt, laedt, &RezeptViewModel::laedtChanged);
}

void RezeptViewModel::SetGeaendert(bool geaendert) {
    setzen(m_geaendert, geaendert, &RezeptViewModel::geaendertChanged);
}

// Unlike SetLaedt, this renews the dependent values itself, and only when the notice really
// changed.
void RezeptViewModel::SetDatenbankmeldung(std::optional<QString> meldung) {
    if (setzen(m_datenbankmeldung, std::move(meldung), &RezeptViewModel::datenbankmeldungChanged))
        FlagsMelden();
}

// One change, two signals: the old text also decides whether saving is possible.
void RezeptViewModel::SetAlttext(std::optional<QString> text) {
    setzen(m_alttext, std::move(text), &RezeptViewModel::alttextChanged,
           &RezeptViewModel::kannSpeichernChanged);
}

// Renews the values computed from several members, which have no setter of their own that could
// announce them.
void RezeptViewModel::FlagsMelden() {
    emit kannSpeichernChanged();
    m_behandlerwahl->OhneBehandlerMelden();
}

// ---- search ---------------------------------------------------------------------------------------------

void RezeptViewModel::TrefferEinfuegen(TrefferViewModel* treffer) {
    // The hit must not be null here. Its document is looked up for the current form, merged with
    // the present lines and recipes, and the result is applied as a whole; a document the library
    // does not have leaves the editor as it was, with a hint.
    const auto bibliothek = Bibliothek();
    const auto dokumentId = treffer->Treffer().DokumentId;
    const auto uebernahme = bibliothek->FuerRezept(dokumentId, Darreichungsform(), true);
    if (!uebernahme) {
        HinweiseZeigen({treffer->Treffer().Titel + " fehlt in der Bibliothek."});
        return;
    }
    // Remembers the count so that growth can be recognised. With 3 lines before and 4 after, the
    // signal carries 3, the zero-based index of a line appended at the end. If the number of lines
    // does not grow, no signal follows.
    const int vorher = Positionen().anzahl();
    Anwenden(RezeptBearbeitung::Hinzufuegen(AktuellePositionen(), Rezepturen(), *uebernahme));
    m_suchbereich->SetArtikel(bibliothek->Artikel(dokumentId));
    sucheSchliessen();
    if (Positionen().anzahl() > vorher)
        emit trefferUebernommen(vorher);
}

// ---- commands -------------------------------------------------------------------------------------------

Befehl* RezeptViewModel::Asynchron(Befehl*& befehl, QFuture<void> (RezeptViewModel::*aktion)()) {
    // Creates the command on first request and keeps it in the member passed by reference, so
    // later requests get the same object. The editor is its parent and deletes it.
    if (!befehl)
        befehl = Befehl::async([this, aktion] { return (this->*aktion)(); }, Fehlerziel(), {}, this);
    return befehl;
}

// A retry repeats the whole loading run, including the library connection.
Befehl* RezeptViewModel::ErneutVersuchenCommand() {
    return Asynchron(m_erneutVersuchenCommand, &RezeptViewModel::Laden);
}

Befehl* RezeptViewModel::TrefferUebernehmenCommand() {
    if (!m_trefferUebernehmenCommand)
        m_trefferUebernehmenCommand = new Befehl(
            [this](const QVariant& parameter) {
                // The parameter arrives from the view as a plain QObject; an object of another
                // type becomes null in the cast.
                TrefferUebernehmen(qobject_cast<TrefferViewModel*>(parameter.value<QObject*>()));
                // The work is already done at this point. The command expects a future, so it gets
                // a finished one.
                return Fertig();
            },
            Fehlerziel(), {}, this);
    return m_trefferUebernehmenCommand;
}

Befehl* RezeptViewModel::HinweiseSchliessenCommand() {
    if (!m_hinweiseSchliessenCommand)
        m_hinweiseSchliessenCommand = Befehl::sync([this] { HinweiseSchliessen(); }, Fehlerziel(), {}, this);
    return m_hinweiseSchliessenCommand;
}

Befehl* RezeptViewModel::TextbausteinEinfuegenCommand() {
    if (!m_textbausteinEinfuegenCommand)
        m_textbausteinEinfuegenCommand = new Befehl(
            [this](const QVariant& parameter) {
                const auto* zeile = qobject_cast<TextbausteinZeile*>(parameter.value<QObject*>());
                // Without a suitable row, none is passed on, so the null pointer is not followed.
                TextbausteinEinfuegen(zeile ? std::optional(zeile->satz()) : std::nullopt);
                return Fertig();
            },
            Fehlerziel(), {}, this);
    return m_textbausteinEinfuegenCommand;
}

// The remaining commands share the lazy creation in Asynchron and differ only in the member they
// fill and the method they start.
Befehl* RezeptViewModel::AlsTextbausteinMerkenCommand() {
    return Asynchron(m_alsTextbausteinMerkenCommand, &RezeptViewModel::AlsTextbausteinMerken);
}

Befehl* RezeptViewModel::AlsFavoritSpeichernCommand() {
    return Asynchron(m_alsFavoritSpeichernCommand, &RezeptViewModel::AlsFavoritSpeichern);
}

Befehl* RezeptViewModel::BehandlerAnlegenCommand() {
    return Asynchron(m_behandlerAnlegenCommand, &RezeptViewModel::BehandlerAnlegen);
}

Befehl* RezeptViewModel::BehandlerBearbeitenCommand() {
    return Asynchron(m_behandlerBearbeitenCommand, &RezeptViewModel::BehandlerBearbeiten);
}

} // namespace Ordavin::ViewModels
