#include "RezeptViewModel.h"

#include "BehandlerViewModel.h"
#include "DruckViewModel.h"
#include "Fehlertext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "SendenViewModel.h"

#include <Ordavin.Kern/Ablaeufe/Editordaten.h>
#include <Ordavin.Kern/Ablaeufe/GdtAblauf.h>
#include <Ordavin.Kern/Ablaeufe/RezeptSicherung.h>
#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Dokumente/RezeptBearbeitung.h>
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <QCoreApplication>
#include <QEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <limits>

namespace Ordavin::ViewModels {

namespace Ablaeufe = Kern::Ablaeufe;
using Kern::Bibliothek::IBibliothek;
using Kern::Dokumente::Bearbeitung;
using Kern::Dokumente::RezeptBearbeitung;
using Kern::Dokumente::RezeptText;
using Kern::Modell::Favorit;
using Kern::Modell::Textbaustein;
using Velmora::Core::Dezimal;
using Form = Kern::Modell::Darreichungsform;
namespace Modell = Kern::Modell;
namespace Format = Velmora::Core::GermanFormat;

const QString RezeptViewModel::BibliothekLaedt = QStringLiteral("Die Bibliothek wird geladen …");
const QString RezeptViewModel::KeineBibliothek = QStringLiteral(
    "Es ist noch keine Bibliothek eingespielt. Ohne Bibliothek lässt sich kein Rezept schreiben.");
const QString RezeptViewModel::OhneDatenbank =
    QStringLiteral("Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis verbunden. Bitte unter "
                   "Einstellungen einrichten.");
const QString RezeptViewModel::SpeichernErstWieder =
    QStringLiteral(" Speichern geht erst wieder, wenn die Datenbank erreichbar ist.");
const QString RezeptViewModel::EingabenErhalten =
    QStringLiteral("Das gespeicherte Rezept wurde nicht neu geladen, damit Ihre Eingaben erhalten bleiben.");

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Darreichung(Form form) {
    return RezeptText::Darreichung(form);
}

bool Leer(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

/// A step that waits until everything queued before it has run, the first frame among it.
class Aufschub : public QEvent {
public:
    explicit Aufschub(std::function<void()> schritt) : QEvent(Typ()), Schritt(std::move(schritt)) {}
    static QEvent::Type Typ() {
        static const auto typ = static_cast<QEvent::Type>(QEvent::registerEventType());
        return typ;
    }
    std::function<void()> Schritt;
};

/// A finished future without a value.
QFuture<void> Fertig() {
    return QtFuture::makeReadyFuture();
}

std::shared_ptr<QPromise<void>> Versprechen() {
    auto versprechen = std::make_shared<QPromise<void>>();
    versprechen->start();
    return versprechen;
}

} // namespace

RezeptViewModel::RezeptViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Gdt::GdtAuftrag auftrag,
                                 const Kern::Dokumente::IDokumentArt& art, Dialoge::IDialoge& dialoge,
                                 std::function<void()> schliessen, std::optional<Modell::Rezept> vorlage,
                                 bool antwortErwartet, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_auftrag(std::move(auftrag)), m_art(&art),
      m_dialoge(&dialoge), m_schliessen(std::move(schliessen)), m_vorlage(std::move(vorlage)),
      m_antwortErwartet(antwortErwartet) {
    const auto bibliothek = [this] { return Bibliothek(); };
    m_suchbereich = new Rezeptsuche(
        bibliothek, [this] { return m_alttext.has_value(); },
        [this](TrefferViewModel* treffer) { TrefferEinfuegen(treffer); }, this);
    m_zeilen = new Rezeptzeilen(
        bibliothek, Fehlerziel(), [this] { GeaendertMelden(); }, this);
    m_anschluss = new Bibliotheksanschluss(m_umgebung, *m_zeilen, BibliothekLaedt, KeineBibliothek, this);
    m_vorlagen = new Rezeptvorlagen(*this, *m_zeilen, dialoge, this);
    m_behandlerwahl = new Behandlerwahl(
        *this, m_umgebung, dialoge,
        [this] {
            emit kannSpeichernChanged();
            GeaendertMelden();
        },
        this);
    meldungenWeiterleiten();
    m_rezept = Kern::Gdt::GdtAblauf::NeuesRezept(m_auftrag, *m_art, m_einstellungen, std::nullopt,
                                                 Velmora::Core::LocalNow());
    m_darreichungsform = m_rezept.Darreichungsform;
}

void RezeptViewModel::meldungenWeiterleiten() {
    using R = RezeptViewModel;
    const auto weiter = [this](auto* quelle, auto signal, auto ziel) { connect(quelle, signal, this, ziel); };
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
}

RezeptViewModel::~RezeptViewModel() = default;

bool RezeptViewModel::event(QEvent* ereignis) {
    if (ereignis->type() == Aufschub::Typ()) {
        static_cast<Aufschub*>(ereignis)->Schritt();
        return true;
    }
    return ViewModel::event(ereignis);
}

Befehl::Fehlerziel RezeptViewModel::Fehlerziel() {
    return [this](const QString& meldung) { m_dialoge->Melden(QStringLiteral("Rezept"), meldung); };
}

std::shared_ptr<IBibliothek> RezeptViewModel::Bibliothek() const {
    return m_umgebung->Bibliothek();
}

// ---- the loading run ------------------------------------------------------------------------------------

QFuture<void> RezeptViewModel::Laden() {
    auto versprechen = Versprechen();
    SetLaedt(true);
    FlagsMelden();
    // Posted behind the window's first frame, so that the window paints before loading begins.
    QCoreApplication::postEvent(this,
                                new Aufschub([this, versprechen] { ladenNachDemErstenBild(versprechen); }),
                                Qt::LowEventPriority);
    return versprechen->future();
}

void RezeptViewModel::ladenNachDemErstenBild(std::shared_ptr<QPromise<void>> versprechen) {
    const auto verbindung = m_anschluss->Verbinden();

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
    danach(this, pruefung, [this, versprechen, verbindung](QFuture<Pruefung> geprueft) {
        // After the database part: the library, then the template.
        const auto weiter = [this, versprechen, verbindung] {
            danach(this, verbindung, [this, versprechen](QFuture<void>) { LadenAbschliessen(versprechen); });
        };
        Pruefung ergebnis;
        try {
            ergebnis = geprueft.result();
        } catch (...) {
            SetDatenbankmeldung(QStringLiteral("Die Daten der Praxis ließen sich nicht laden (") +
                                Befehl::meldungAus(std::current_exception()) + QStringLiteral(").") +
                                SpeichernErstWieder);
            DatenbankteilBeenden();
            weiter();
            return;
        }
        m_datenbank = ergebnis.Datenbank;
        if (!m_datenbank || ergebnis.Meldung) {
            SetDatenbankmeldung(m_datenbank ? Q(*ergebnis.Meldung) + SpeichernErstWieder : OhneDatenbank);
            DatenbankteilBeenden();
            // Without a database the run ends here; the library still connects and shows its state.
            versprechen->finish();
            return;
        }
        SetDatenbankmeldung(std::nullopt);

        auto lesen = QtConcurrent::run([db = m_datenbank, auftrag = m_auftrag] {
            return Kern::Dokumente::Editordaten::Lesen(*db, auftrag, FruehereHoechstens);
        });
        danach(this, lesen, [this, weiter](QFuture<Kern::Dokumente::Editordaten> gelesen) {
            try {
                PraxisdatenAnwenden(gelesen.result());
            } catch (...) {
                SetDatenbankmeldung(QStringLiteral("Die Daten der Praxis ließen sich nicht laden (") +
                                    Befehl::meldungAus(std::current_exception()) + QStringLiteral(").") +
                                    SpeichernErstWieder);
            }
            DatenbankteilBeenden();
            weiter();
        });
    });
}

void RezeptViewModel::PraxisdatenAnwenden(const Kern::Dokumente::Editordaten& daten) {
    const auto fehler = [&] {
        if (daten.Fehler)
            SetDatenbankmeldung(QStringLiteral("Die Daten der Praxis ließen sich nicht laden (") +
                                Q(*daten.Fehler) + QStringLiteral(").") + SpeichernErstWieder);
    };
    if (!daten.Einstellungen)
        return fehler();
    m_einstellungen = *daten.Einstellungen;

    if (!daten.Behandlerliste)
        return fehler();
    m_behandlerwahl->BehandlerZeigen(*daten.Behandlerliste);
    m_behandlerwahl->BehandlerWaehlen(m_einstellungen.StandardBehandlerId);

    if (m_auftrag.Satzart == Kern::Gdt::GdtSatzart::UntersuchungZeigen) {
        if (!daten.VorhandenesGelesen)
            return fehler();
        VorhandenesOeffnen(daten.Vorhandenes);
    } else if (keinePositionen() && m_einstellungen.StandardDarreichungsform != Form::Unbekannt) {
        FormOhneUmrechnungSetzen(m_einstellungen.StandardDarreichungsform);
    }

    if (!daten.Fruehere)
        return fehler();
    m_vorlagen->FruehereZeigen(*daten.Fruehere, m_rezept.Id);
    m_vorlagen->FavoritenZeigen(daten.Favoriten.value_or(std::vector<Favorit>{}));
    if (!daten.Favoriten)
        return fehler();
    m_vorlagen->TextbausteineZeigen(daten.Textbausteine.value_or(std::vector<Textbaustein>{}));
    fehler();
}

void RezeptViewModel::VorhandenesOeffnen(const std::optional<Modell::Rezept>& gespeichert) {
    if (!gespeichert) {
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
    m_rezept = *gespeichert;
    FormOhneUmrechnungSetzen(gespeichert->Darreichungsform);
    if (gespeichert->IstAltrezept()) {
        SetAlttext(Q(gespeichert->AltText.value_or(std::string())));
        HinweiseZeigen({"Dieses Rezept stammt aus Sorvenic und lässt sich nur ansehen."});
    }
    m_zeilen->RezepturenSetzen(gespeichert->Rezepturen);
    PositionenSetzen(gespeichert->Positionen);
    SetAnzahlTagesdosen(gespeichert->AnzahlTagesdosen ? std::optional(Dezimal(*gespeichert->AnzahlTagesdosen))
                                                      : std::nullopt);
    setEinnahmehinweis(Q(gespeichert->Einnahmehinweis.value_or(std::string())));
    setZubereitungshinweis(Q(gespeichert->Zubereitungshinweis.value_or(std::string())));
    if (gespeichert->BehandlerId)
        m_behandlerwahl->GespeichertenWaehlen(gespeichert->BehandlerId, gespeichert->BehandlerName);
    emit datumTextChanged();
    SetGeaendert(false);
}

void RezeptViewModel::FormOhneUmrechnungSetzen(Form form) {
    m_formOhneUmrechnung = true;
    SetDarreichungsform(form);
    m_formOhneUmrechnung = false;
}

void RezeptViewModel::DatenbankteilBeenden() {
    SetLaedt(false);
    FlagsMelden();
}

void RezeptViewModel::LadenAbschliessen(std::shared_ptr<QPromise<void>> versprechen) {
    if (!m_vorlage) {
        versprechen->finish();
        return;
    }
    const auto vorlage = *m_vorlage;
    m_vorlage.reset();
    danach(this, VorlageAnwenden(vorlage), [this, versprechen](QFuture<void> angewandt) {
        try {
            angewandt.waitForFinished();
        } catch (...) {
            Fehlerziel()(Befehl::meldungAus(std::current_exception()));
        }
        versprechen->finish();
    });
}

void RezeptViewModel::GeaendertMelden() {
    if (m_laedt && keinePositionen())
        return;
    ++m_aenderungen;
    SetGeaendert(true);
}

// ---- members of the state ---------------------------------------------------------------------------------

QString RezeptViewModel::fenstertitel() const {
    return Q(m_art->Name()) + QStringLiteral(" für ") + patientName() + QStringLiteral(" – Ordavin");
}

QString RezeptViewModel::art() const {
    return Q(m_art->Name());
}

QString RezeptViewModel::datumText() const {
    return Q(Format::LongDate(m_rezept.Datum));
}

QString RezeptViewModel::patientName() const {
    return Q(m_auftrag.Patient.VollerName());
}

QString RezeptViewModel::patientZeile() const {
    return PatientZeile(m_auftrag.Patient);
}

QString RezeptViewModel::PatientZeile(const Kern::Modell::PatientDaten& patient) {
    QStringList teile;
    if (patient.Geburtsdatum)
        teile << QStringLiteral("geb. ") + Q(Format::Date(*patient.Geburtsdatum));
    if (!Leer(patient.Nummer))
        teile << QStringLiteral("Nr. ") + Q(*patient.Nummer);
    const auto adresse = Kern::Modell::PatientDaten::Verbinden(", ", {patient.Strasse, patient.PlzOrt()});
    if (!adresse.empty())
        teile << Q(adresse);
    return teile.join(QStringLiteral(" · "));
}

QString RezeptViewModel::auftragshinweise() const {
    QStringList zeilen;
    for (const auto& hinweis : m_auftrag.Hinweise)
        zeilen << Q(hinweis);
    return zeilen.join(QLatin1Char('\n'));
}

void RezeptViewModel::SetDarreichungsform(Form form) {
    if (form == m_darreichungsform)
        return;
    m_darreichungsform = form;
    OnDarreichungsformChanged(form);
    emit darreichungsformChanged();
    GeaendertMelden();
}

bool RezeptViewModel::kannSpeichern() const {
    return !speichert() && !m_alttext && !m_datenbankmeldung &&
           m_umgebung->Einstellungen().IstEingerichtet() && !m_laedt;
}

bool RezeptViewModel::kannAbschliessen() const {
    if (speichert() || m_laedt)
        return false;
    if (m_alttext)
        return !m_datenbankmeldung;
    return kannSpeichern();
}

void RezeptViewModel::setEinnahmehinweis(const QString& text) {
    if (setzen(m_einnahmehinweis, text, &RezeptViewModel::einnahmehinweisChanged))
        GeaendertMelden();
}

void RezeptViewModel::setZubereitungshinweis(const QString& text) {
    if (setzen(m_zubereitungshinweis, text, &RezeptViewModel::zubereitungshinweisChanged))
        GeaendertMelden();
}

void RezeptViewModel::SetLaedt(bool laedt) {
    setzen(m_laedt, laedt, &RezeptViewModel::laedtChanged);
}

void RezeptViewModel::SetGeaendert(bool geaendert) {
    setzen(m_geaendert, geaendert, &RezeptViewModel::geaendertChanged);
}

void RezeptViewModel::SetDatenbankmeldung(std::optional<QString> meldung) {
    if (setzen(m_datenbankmeldung, std::move(meldung), &RezeptViewModel::datenbankmeldungChanged))
        FlagsMelden();
}

void RezeptViewModel::SetAlttext(std::optional<QString> text) {
    setzen(m_alttext, std::move(text), &RezeptViewModel::alttextChanged,
           &RezeptViewModel::kannSpeichernChanged);
}

void RezeptViewModel::FlagsMelden() {
    emit kannSpeichernChanged();
    m_behandlerwahl->OhneBehandlerMelden();
}

// ---- search ---------------------------------------------------------------------------------------------

void RezeptViewModel::TrefferEinfuegen(TrefferViewModel* treffer) {
    const auto bibliothek = Bibliothek();
    const auto dokumentId = treffer->Treffer().DokumentId;
    const auto uebernahme = bibliothek->FuerRezept(dokumentId, m_darreichungsform, true);
    if (!uebernahme) {
        HinweiseZeigen({treffer->Treffer().Titel + " fehlt in der Bibliothek."});
        return;
    }
    const int vorher = Positionen().anzahl();
    Anwenden(RezeptBearbeitung::Hinzufuegen(AktuellePositionen(), Rezepturen(), *uebernahme));
    m_suchbereich->SetArtikel(bibliothek->Artikel(dokumentId));
    sucheSchliessen();
    if (Positionen().anzahl() > vorher)
        emit trefferUebernommen(vorher);
}

// ---- lines ----------------------------------------------------------------------------------------------

void RezeptViewModel::OnDarreichungsformChanged(Form form) {
    if (m_formOhneUmrechnung || keinePositionen() || m_alttext)
        return;
    Bearbeitung bearbeitung;
    try {
        if (Bibliotheksfehler())
            throw std::runtime_error(Bibliotheksfehler()->toStdString());
        bearbeitung =
            RezeptBearbeitung::FormWechseln(AktuellePositionen(), Rezepturen(), form, *Bibliothek());
    } catch (...) {
        HinweiseZeigen({"Die Mengen ließen sich nicht für " + Darreichung(form) + " umrechnen (" +
                        Befehl::meldungAus(std::current_exception()).toStdString() + ")."});
        return;
    }
    bearbeitung.Hinweise.insert(bearbeitung.Hinweise.begin(),
                                "Mengen für " + Darreichung(form) + " aus der Bibliothek übernommen.");
    Anwenden(bearbeitung);
}

// ---- commands -------------------------------------------------------------------------------------------

Befehl* RezeptViewModel::Asynchron(Befehl*& befehl, QFuture<void> (RezeptViewModel::*aktion)()) {
    if (!befehl)
        befehl = Befehl::async([this, aktion] { return (this->*aktion)(); }, Fehlerziel(), {}, this);
    return befehl;
}

Befehl* RezeptViewModel::ErneutVersuchenCommand() {
    return Asynchron(m_erneutVersuchenCommand, &RezeptViewModel::Laden);
}

Befehl* RezeptViewModel::TrefferUebernehmenCommand() {
    if (!m_trefferUebernehmenCommand)
        m_trefferUebernehmenCommand = new Befehl(
            [this](const QVariant& parameter) {
                TrefferUebernehmen(qobject_cast<TrefferViewModel*>(parameter.value<QObject*>()));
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
                TextbausteinEinfuegen(zeile ? std::optional(zeile->satz()) : std::nullopt);
                return Fertig();
            },
            Fehlerziel(), {}, this);
    return m_textbausteinEinfuegenCommand;
}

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

// ---- checking, saving and closing ----------------------------------------------------------------------

namespace {

std::optional<std::string> Getrimmt(const QString& text) {
    const auto getrimmt = text.trimmed();
    if (getrimmt.isEmpty())
        return std::nullopt;
    return getrimmt.toStdString();
}

template <typename T> QFuture<T> Sofort(T wert) {
    return QtFuture::makeReadyFuture(std::move(wert));
}

} // namespace

Ablaeufe::Rezepteingabe RezeptViewModel::Eingabe() const {
    Ablaeufe::Rezepteingabe eingabe;
    eingabe.Rezept = m_rezept;
    eingabe.AuftragsPatient = m_auftrag.Patient;
    eingabe.Behandler = AusgewaehlterBehandler();
    eingabe.Behandlerzahl = static_cast<std::size_t>(m_behandlerwahl->Anzahl());
    eingabe.Darreichungsform = m_darreichungsform;
    eingabe.Positionen = AktuellePositionen();
    // Only the first faulty amount is named.
    for (int i = 0; i < Positionen().anzahl() && !eingabe.Mengefehler; ++i)
        eingabe.Mengefehler = Positionen().at(i)->MengeFehler();
    eingabe.Rezepturen = Rezepturen();
    eingabe.AnzahlTagesdosen = AnzahlTagesdosen();
    eingabe.Einnahmehinweis = Getrimmt(m_einnahmehinweis).value_or("");
    eingabe.Zubereitungshinweis = Getrimmt(m_zubereitungshinweis).value_or("");
    eingabe.Geaendert = m_geaendert;
    return eingabe;
}

std::vector<std::string> RezeptViewModel::Pruefen() const {
    return Ablaeufe::Pruefen(Eingabe());
}

bool RezeptViewModel::VorabPruefen() {
    if (m_alttext)
        return true;
    const auto texte = Pruefen();
    if (texte.empty())
        return true;
    HinweiseZeigen(texte);
    return false;
}

Modell::Rezept RezeptViewModel::Zusammenbauen() const {
    return Ablaeufe::Zusammenbauen(Eingabe());
}

QFuture<std::optional<Modell::Rezept>> RezeptViewModel::SichernAsync() {
    using Ergebnis = std::optional<Modell::Rezept>;
    if (m_alttext)
        return Sofort(Ergebnis(m_rezept));
    if (!kannSpeichern() || !m_datenbank)
        return Sofort(Ergebnis());
    const auto eingabe = Eingabe();
    if (const auto texte = Ablaeufe::Pruefen(eingabe); !texte.empty()) {
        HinweiseZeigen(texte);
        return Sofort(Ergebnis());
    }
    if (Ablaeufe::Unveraendert(eingabe))
        return Sofort(Ergebnis(m_rezept));

    std::optional<Ablaeufe::Antwortziel> antwort;
    if (m_antwortErwartet)
        antwort = Ablaeufe::Antwortziel{m_auftrag, m_umgebung->Einstellungen().Gdt};
    const Ablaeufe::RezeptSicherung sicherung(
        m_datenbank, Ablaeufe::Zusammenbauen(eingabe), AusgewaehlterBehandler(), m_einstellungen,
        m_umgebung->Einstellungen().Name(), std::move(antwort), m_sicherungslauf.NeueId(m_rezept));
    m_sicherungslauf.Beginnen();
    emit speichertChanged();
    emit kannSpeichernChanged();
    if (m_abbrechenCommand)
        m_abbrechenCommand->neuPruefen();
    m_aenderungenBeimSpeichern = m_aenderungen;
    auto versprechen = std::make_shared<QPromise<Ergebnis>>();
    versprechen->start();
    // The save runs to its answer on the thread pool whatever becomes of this editor; only showing its
    // outcome needs the editor.
    auto lauf = QtConcurrent::run([sicherung] { return sicherung.Sichern(); });
    danach(this, lauf, [this, versprechen](QFuture<Ablaeufe::Sicherungsergebnis> fertig) {
        Ablaeufe::Sicherungsergebnis ergebnis;
        try {
            ergebnis = fertig.result();
        } catch (...) {
            ergebnis.Speicherfehler = Befehl::meldungAus(std::current_exception()).toStdString();
        }
        if (ergebnis.Gespeichert) {
            m_rezept = *ergebnis.Gespeichert;
            // What was typed while the save ran is not in what it stored: the editor stays changed, and
            // open, so that it is neither lost nor shown as saved.
            if (m_aenderungen == m_aenderungenBeimSpeichern)
                SetGeaendert(false);
        }
        std::vector<std::pair<QString, QString>> meldungen;
        for (const auto& fehler : ergebnis.Fehler())
            meldungen.emplace_back(Q(Ablaeufe::Titel(fehler).value_or("")), Q(fehler.Text));
        // The save counts as running until its boxes are closed.
        NacheinanderMelden(std::move(meldungen), [this, versprechen, ergebnis] {
            SicherungBeenden(ergebnis);
            versprechen->addResult(ergebnis.Gespeichert);
            versprechen->finish();
        });
    });
    return versprechen->future();
}

void RezeptViewModel::NacheinanderMelden(std::vector<std::pair<QString, QString>> meldungen,
                                         std::function<void()> weiter) {
    if (meldungen.empty()) {
        weiter();
        return;
    }
    const auto [titel, text] = meldungen.front();
    meldungen.erase(meldungen.begin());
    MeldenUndWeiter(titel, text,
                    [this, meldungen = std::move(meldungen), weiter = std::move(weiter)]() mutable {
                        NacheinanderMelden(std::move(meldungen), std::move(weiter));
                    });
}

void RezeptViewModel::MeldenUndWeiter(const QString& titel, const QString& text,
                                      std::function<void()> weiter) {
    QFuture<void> gezeigt;
    try {
        gezeigt = m_dialoge->Melden(titel, text);
    } catch (...) {
        weiter();
        return;
    }
    danach(this, gezeigt, [weiter = std::move(weiter)](QFuture<void>) { weiter(); });
}

void RezeptViewModel::SicherungBeenden(const Ablaeufe::Sicherungsergebnis& ergebnis) {
    m_sicherungslauf.Beenden(ergebnis);
    emit speichertChanged();
    emit kannSpeichernChanged();
    if (m_abbrechenCommand)
        m_abbrechenCommand->neuPruefen();
    if (m_schliessenWartet) {
        m_schliessenWartet = false;
        Schliessen();
    }
}

void RezeptViewModel::Schliessen() {
    // A running save is never cut short: the window closes once it has stored, filed and answered.
    if (speichert()) {
        m_schliessenWartet = true;
        return;
    }
    if (m_schliessen)
        m_schliessen();
}

QFuture<bool> RezeptViewModel::DarfSchliessenAsync() {
    if (!m_geaendert)
        return Sofort(true);
    auto text = QStringLiteral("Das Rezept für ") + Q(m_auftrag.Patient.VollerName()) +
                QStringLiteral(" ist noch nicht gespeichert. Ohne Speichern schließen?");
    if (m_antwortErwartet)
        text += QStringLiteral(" Das Praxissystem bekommt dann keine Rückmeldung.");
    return m_dialoge->Fragen(QStringLiteral("Rezept verwerfen?"), text, QStringLiteral("Verwerfen"),
                             QStringLiteral("Weiter bearbeiten"));
}

QFuture<void> RezeptViewModel::Speichern() {
    auto versprechen = Versprechen();
    danach(this, SichernAsync(), [this, versprechen](QFuture<std::optional<Modell::Rezept>> fertig) {
        try {
            if (fertig.result() && !m_geaendert)
                Schliessen();
        } catch (...) {
            versprechen->setException(std::current_exception());
        }
        versprechen->finish();
    });
    return versprechen->future();
}

QFuture<void> RezeptViewModel::Drucken() {
    if (!kannAbschliessen() || !VorabPruefen())
        return Fertig();
    return MitDialog(new DruckViewModel(
        m_umgebung, Zusammenbauen(), AusgewaehlterBehandler(), [this] { return SichernAsync(); }, *m_dialoge,
        true, this));
}

QFuture<void> RezeptViewModel::Senden() {
    if (!kannAbschliessen() || !VorabPruefen())
        return Fertig();
    auto behandlerschritt = [this](const std::optional<Modell::Behandler>& behandler) {
        if (!behandler)
            return QtFuture::makeReadyFuture(std::optional<Modell::Behandler>());
        return BehandlerDialog(behandler);
    };
    return MitDialog(new SendenViewModel(
        m_umgebung, Zusammenbauen(), AusgewaehlterBehandler(), [this] { return SichernAsync(); }, *m_dialoge,
        std::move(behandlerschritt), true, this));
}

QFuture<void> RezeptViewModel::MitDialog(DialogViewModel* dialog) {
    QFuture<bool> fenster;
    try {
        fenster = m_dialoge->Fenster(dialog);
    } catch (...) {
        dialog->deleteLater();
        throw;
    }
    auto versprechen = Versprechen();
    danach(this, fenster, [this, dialog, versprechen](QFuture<bool> geschlossen) {
        dialog->deleteLater();
        try {
            if (geschlossen.result())
                Schliessen();
        } catch (...) {
            versprechen->setException(std::current_exception());
        }
        versprechen->finish();
    });
    return versprechen->future();
}

QFuture<void> RezeptViewModel::Abbrechen() {
    // While a save runs there is nothing to cancel: it ends with the answer to the practice system.
    if (speichert())
        return Fertig();
    if (!m_geaendert) {
        // Nothing to ask: the window closes at once, not one turn of the event loop later.
        Schliessen();
        return Fertig();
    }
    auto versprechen = Versprechen();
    danach(this, DarfSchliessenAsync(), [this, versprechen](QFuture<bool> antwort) {
        try {
            if (antwort.result()) {
                SetGeaendert(false);
                Schliessen();
            }
        } catch (...) {
            versprechen->setException(std::current_exception());
        }
        versprechen->finish();
    });
    return versprechen->future();
}

Befehl* RezeptViewModel::SpeichernCommand() {
    return Asynchron(m_speichernCommand, &RezeptViewModel::Speichern);
}

Befehl* RezeptViewModel::DruckenCommand() {
    return Asynchron(m_druckenCommand, &RezeptViewModel::Drucken);
}

Befehl* RezeptViewModel::SendenCommand() {
    return Asynchron(m_sendenCommand, &RezeptViewModel::Senden);
}

Befehl* RezeptViewModel::AbbrechenCommand() {
    if (!m_abbrechenCommand)
        m_abbrechenCommand = Befehl::async([this] { return Abbrechen(); }, Fehlerziel(),
                                           [this] { return !speichert(); }, this);
    return m_abbrechenCommand;
}

void RezeptViewModel::schliessenPruefen() {
    AbbrechenCommand()->execute();
}

void RezeptViewModel::schliessenFragen() {
    danach(this, DarfSchliessenAsync(), [this](QFuture<bool> antwort) {
        try {
            if (antwort.result())
                Schliessen();
        } catch (...) {
            Fehlerziel()(Befehl::meldungAus(std::current_exception()));
        }
    });
}

} // namespace Ordavin::ViewModels
