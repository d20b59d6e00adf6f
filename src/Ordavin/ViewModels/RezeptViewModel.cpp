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
#include <Ordavin.Kern/Dokumente/Zeilenabgleich.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <limits>
#include <mutex>

namespace Ordavin::ViewModels {

namespace Ablaeufe = Kern::Ablaeufe;
using Kern::Bibliothek::BibliotheksArtikel;
using Kern::Bibliothek::BibliotheksTreffer;
using Kern::Bibliothek::IBibliothek;
using Kern::Bibliothek::Uebernahme;
using Kern::Dokumente::Abgleich;
using Kern::Dokumente::Bearbeitung;
using Kern::Dokumente::RezeptBearbeitung;
using Kern::Dokumente::RezeptText;
using Kern::Dokumente::Zeilenabgleich;
using Kern::Modell::Favorit;
using Kern::Modell::Position;
using Kern::Modell::RezepturVerweis;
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

/// Whether the library marks the line's article with a caution; false without a library or article.
bool Warnung(IBibliothek* bibliothek, const Position& position) {
    if (!position.DokumentId || !bibliothek)
        return false;
    try {
        const auto artikel = bibliothek->Artikel(*position.DokumentId);
        return artikel && artikel->Warnung;
    } catch (...) {
        return false;
    }
}

/// A finished future without a value.
QFuture<void> Fertig() {
    return QtFuture::makeReadyFuture();
}

/// Replaces the rows of the list with one row per record that `machen` gives one for.
template <typename Zeile, typename Satz, typename Machen>
void Fuellen(Liste<Zeile>& liste, const std::vector<Satz>& saetze, Machen machen) {
    std::vector<std::unique_ptr<Zeile>> zeilen;
    zeilen.reserve(saetze.size());
    for (const auto& satz : saetze)
        if (auto zeile = machen(satz))
            zeilen.push_back(std::move(zeile));
    liste.ersetzen(std::move(zeilen));
}

template <typename Zeile> auto Zeilenmacher() {
    return [](const auto& satz) { return std::make_unique<Zeile>(satz); };
}

std::shared_ptr<QPromise<void>> Versprechen() {
    auto versprechen = std::make_shared<QPromise<void>>();
    versprechen->start();
    return versprechen;
}

} // namespace

/// The subscription to the library's change event. The event may come on any thread, also while or after
/// the editor goes: the handler reaches the editor only through this object, which the editor leaves
/// under the lock before it ends.
struct RezeptViewModel::Abo {
    std::mutex Sperre;
    RezeptViewModel* Ziel = nullptr;
    std::weak_ptr<IBibliothek> Bibliothek;
    std::size_t Nummer = 0;
};

RezeptViewModel::RezeptViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Gdt::GdtAuftrag auftrag,
                                 const Kern::Dokumente::IDokumentArt& art, Dialoge::IDialoge& dialoge,
                                 std::function<void()> schliessen, std::optional<Modell::Rezept> vorlage,
                                 bool antwortErwartet, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_auftrag(std::move(auftrag)), m_art(&art),
      m_dialoge(&dialoge), m_schliessen(std::move(schliessen)), m_vorlage(std::move(vorlage)),
      m_antwortErwartet(antwortErwartet), m_behandler(new Liste<BehandlerZeile>(this)),
      m_treffer(new Liste<TrefferViewModel>(this)), m_suchpause(new QTimer(this)),
      m_positionen(new Liste<PositionViewModel>(this)), m_fruehere(new Liste<VorlageViewModel>(this)),
      m_favoriten(new Liste<VorlageViewModel>(this)), m_textbausteine(new Liste<TextbausteinZeile>(this)) {
    m_rezept = Kern::Gdt::GdtAblauf::NeuesRezept(m_auftrag, *m_art, m_einstellungen, std::nullopt,
                                                 Velmora::Core::LocalNow());
    m_darreichungsform = m_rezept.Darreichungsform;
    m_bibliotheksmeldung = BibliothekLaedt;
    m_suchpause->setSingleShot(true);
    m_suchpause->setInterval(Suchpause);
    connect(m_suchpause, &QTimer::timeout, this, &RezeptViewModel::SucheStarten);
}

RezeptViewModel::~RezeptViewModel() {
    if (m_suche)
        m_suche->request_stop();
    if (!m_abo)
        return;
    {
        std::lock_guard sperre(m_abo->Sperre);
        m_abo->Ziel = nullptr;
    }
    if (const auto bibliothek = m_abo->Bibliothek.lock())
        bibliothek->Geaendert().Abbestellen(m_abo->Nummer);
}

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
    const auto verbindung = BibliothekVerbinden();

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
    BehandlerZeigen(*daten.Behandlerliste);
    BehandlerWaehlen();

    if (m_auftrag.Satzart == Kern::Gdt::GdtSatzart::UntersuchungZeigen) {
        if (!daten.VorhandenesGelesen)
            return fehler();
        VorhandenesOeffnen(daten.Vorhandenes);
    } else if (keinePositionen() && m_einstellungen.StandardDarreichungsform != Form::Unbekannt) {
        FormOhneUmrechnungSetzen(m_einstellungen.StandardDarreichungsform);
    }

    if (!daten.Fruehere)
        return fehler();
    Fuellen(*m_fruehere, *daten.Fruehere, [this](const Modell::Rezept& rezept) {
        // The prescription being edited is no earlier one.
        return m_rezept.Id && rezept.Id == m_rezept.Id
                   ? nullptr
                   : VorlageViewModel::AusRezept(
                         rezept, [this](const Modell::Rezept& r) { Uebernehmen(r); }, Fehlerziel());
    });
    emit fruehereChanged();

    Fuellen(*m_favoriten, daten.Favoriten.value_or(std::vector<Favorit>{}), [this](const Favorit& favorit) {
        return VorlageViewModel::AusFavorit(
            favorit, [this](const Favorit& f) { Uebernehmen(f); }, Fehlerziel());
    });
    emit favoritenChanged();
    if (!daten.Favoriten)
        return fehler();

    Fuellen(*m_textbausteine, daten.Textbausteine.value_or(std::vector<Textbaustein>{}),
            Zeilenmacher<TextbausteinZeile>());
    fehler();
}

void RezeptViewModel::BehandlerWaehlen() {
    const auto liste = BehandlerListe();
    if (m_ausgewaehlterBehandler) {
        // A chosen practitioner stays chosen, in the form the database now holds.
        for (const auto& behandler : liste)
            if (behandler.Id == m_ausgewaehlterBehandler->Id)
                SetAusgewaehlterBehandler(behandler);
        return;
    }
    if (const auto vorschlag =
            Kern::Modell::VorgeschlagenerBehandler(m_einstellungen.StandardBehandlerId, liste))
        SetAusgewaehlterBehandler(vorschlag);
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
    m_rezepturen = gespeichert->Rezepturen;
    PositionenSetzen(gespeichert->Positionen);
    SetAnzahlTagesdosen(gespeichert->AnzahlTagesdosen ? std::optional(Dezimal(*gespeichert->AnzahlTagesdosen))
                                                      : std::nullopt);
    setEinnahmehinweis(Q(gespeichert->Einnahmehinweis.value_or(std::string())));
    setZubereitungshinweis(Q(gespeichert->Zubereitungshinweis.value_or(std::string())));
    if (gespeichert->BehandlerId) {
        const auto liste = BehandlerListe();
        const auto behandler = std::find_if(liste.begin(), liste.end(), [&](const Modell::Behandler& b) {
            return b.Id == gespeichert->BehandlerId;
        });
        if (behandler != liste.end()) {
            SetAusgewaehlterBehandler(*behandler);
        } else {
            // Deleted since: the prescription keeps its practitioner, under the stored name, until the
            // user picks another; a save must not hand it to the practice's default.
            Modell::Behandler geloescht;
            geloescht.Id = gespeichert->BehandlerId;
            geloescht.Name = gespeichert->BehandlerName.value_or(std::string());
            m_geloeschterBehandler = geloescht;
            BehandlerZeigen(liste);
            SetAusgewaehlterBehandler(geloescht);
        }
    }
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

QFuture<void> RezeptViewModel::BibliothekVerbinden() {
    auto versprechen = Versprechen();
    danach(this, m_umgebung->BibliothekStarten(), [this, versprechen](QFuture<void> gestartet) {
        try {
            gestartet.waitForFinished();
        } catch (...) {
            // Without a word the banner would say "loading" for ever.
            m_bibliotheksfehler = Befehl::meldungAus(std::current_exception());
            SetBibliotheksmeldung(QStringLiteral("Die Bibliothek ließ sich nicht starten (") +
                                  *m_bibliotheksfehler +
                                  QStringLiteral("). Ohne Bibliothek lässt sich kein Rezept schreiben."));
            versprechen->finish();
            return;
        }
        m_bibliotheksfehler.reset();
        if (!m_abo) {
            const auto bibliothek = Bibliothek();
            m_abo = std::make_shared<Abo>();
            m_abo->Ziel = this;
            m_abo->Bibliothek = bibliothek;
            m_abo->Nummer = bibliothek->Geaendert().Abonnieren([abo = m_abo] {
                std::lock_guard sperre(abo->Sperre);
                if (auto* ziel = abo->Ziel)
                    QMetaObject::invokeMethod(
                        ziel, [ziel] { ziel->BibliothekStandZeigen(); }, Qt::QueuedConnection);
            });
        }
        BibliothekStandZeigen();
        // The lines look up their caution mark in the library that is loaded now. They stay the lines
        // they are: a text typed meanwhile, valid or not, and the focus in it are kept.
        std::shared_ptr<IBibliothek> geladen;
        try {
            geladen = Bibliothek();
        } catch (...) {
            // No library: the lines keep no caution mark until one is loaded.
        }
        const auto& zeilen = Positionen();
        for (int i = 0; i < zeilen.anzahl(); ++i)
            zeilen.at(i)->SetWarnung(Warnung(geladen.get(), zeilen.at(i)->Position()));
        versprechen->finish();
    });
    return versprechen->future();
}

void RezeptViewModel::BibliothekStandZeigen() {
    Kern::Bibliothek::BibliotheksStand stand;
    try {
        stand = Bibliothek()->Stand();
    } catch (...) {
        return;
    }
    if (!stand.Geladen)
        SetBibliotheksmeldung(BibliothekLaedt);
    else if (stand.Leer())
        SetBibliotheksmeldung(KeineBibliothek);
    else if (!stand.Probleme.empty()) {
        QStringList probleme;
        for (const auto& problem : stand.Probleme)
            probleme << Q(problem);
        SetBibliotheksmeldung(probleme.join(u' '));
    } else
        SetBibliotheksmeldung(std::nullopt);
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

std::vector<Modell::Behandler> RezeptViewModel::BehandlerListe() const {
    std::vector<Modell::Behandler> liste;
    for (int i = 0; i < m_behandler->anzahl(); ++i)
        if (!m_behandler->at(i)->geloescht())
            liste.push_back(m_behandler->at(i)->satz());
    return liste;
}

void RezeptViewModel::BehandlerZeigen(const std::vector<Modell::Behandler>& liste) {
    std::vector<std::unique_ptr<BehandlerZeile>> zeilen;
    zeilen.reserve(liste.size() + 1);
    for (const auto& behandler : liste)
        zeilen.push_back(std::make_unique<BehandlerZeile>(behandler));
    if (m_geloeschterBehandler && std::none_of(liste.begin(), liste.end(), [&](const Modell::Behandler& b) {
            return b.Id == m_geloeschterBehandler->Id;
        }))
        zeilen.push_back(BehandlerZeile::Geloescht(*m_geloeschterBehandler));
    m_behandler->ersetzen(std::move(zeilen));
}

QObject* RezeptViewModel::ausgewaehlterBehandlerZeile() const {
    if (!m_ausgewaehlterBehandler)
        return nullptr;
    for (int i = 0; i < m_behandler->anzahl(); ++i)
        if (m_behandler->at(i)->satz().Id == m_ausgewaehlterBehandler->Id)
            return m_behandler->at(i);
    return nullptr;
}

void RezeptViewModel::setAusgewaehlterBehandlerZeile(QObject* zeile) {
    const auto* behandler = qobject_cast<BehandlerZeile*>(zeile);
    SetAusgewaehlterBehandler(behandler ? std::optional(behandler->satz()) : std::nullopt);
}

void RezeptViewModel::SetAusgewaehlterBehandler(const std::optional<Modell::Behandler>& behandler) {
    if (!setzen(m_ausgewaehlterBehandler, behandler, &RezeptViewModel::ausgewaehlterBehandlerChanged,
                &RezeptViewModel::kannSpeichernChanged))
        return;
    GeaendertMelden();
}

bool RezeptViewModel::ohneBehandler() const {
    return m_behandler->anzahl() == 0 && !m_laedt && !m_datenbankmeldung;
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

void RezeptViewModel::SetBibliotheksmeldung(std::optional<QString> meldung) {
    setzen(m_bibliotheksmeldung, std::move(meldung), &RezeptViewModel::bibliotheksmeldungChanged);
}

void RezeptViewModel::SetAlttext(std::optional<QString> text) {
    setzen(m_alttext, std::move(text), &RezeptViewModel::alttextChanged,
           &RezeptViewModel::kannSpeichernChanged);
}

void RezeptViewModel::FlagsMelden() {
    emit kannSpeichernChanged();
    emit ohneBehandlerChanged();
}

// ---- search ---------------------------------------------------------------------------------------------

void RezeptViewModel::setSuchtext(const QString& text) {
    if (!setzen(m_suchtext, text, &RezeptViewModel::suchtextChanged))
        return;
    // The hits shown are the previous text's from now on, and a hit asked for before is not this text's.
    m_trefferZumText = false;
    m_nachSucheUebernehmen = false;
    if (m_suche)
        m_suche->request_stop();
    m_suche = std::make_shared<std::stop_source>();
    m_suchpause->stop();
    if (text.trimmed().isEmpty()) {
        SetAusgewaehlterTreffer(nullptr);
        m_treffer->leeren();
        setSucheOffen(false);
        SetSuchhinweis(std::nullopt);
        return;
    }
    m_suchpause->start();
}

void RezeptViewModel::SucheStarten() {
    const auto suche = m_suche;
    const QString text = m_suchtext;
    std::shared_ptr<IBibliothek> bibliothek;
    try {
        bibliothek = Bibliothek();
    } catch (...) {
        // Without a library there is nothing to find; the banner says why.
        return;
    }
    auto treffer = QtConcurrent::run([bibliothek, text = text.toStdString(), stop = suche->get_token()] {
        return bibliothek->Suchen(text, Suchtreffer, stop);
    });
    danach(this, treffer, [this, suche, text](QFuture<std::vector<BibliotheksTreffer>> gefunden) {
        if (suche->stop_requested())
            return;
        std::vector<BibliotheksTreffer> liste;
        try {
            liste = gefunden.result();
        } catch (...) {
            // A failed search leaves the hit list as it was.
            return;
        }
        TrefferZeigen(std::move(liste), text);
    });
}

void RezeptViewModel::TrefferZeigen(std::vector<BibliotheksTreffer> treffer, const QString& text) {
    std::vector<std::unique_ptr<TrefferViewModel>> zeilen;
    for (auto& eintrag : treffer)
        zeilen.push_back(std::make_unique<TrefferViewModel>(std::move(eintrag)));
    SetAusgewaehlterTreffer(nullptr);
    m_treffer->ersetzen(std::move(zeilen));
    SetAusgewaehlterTreffer(m_treffer->at(0));
    m_trefferZumText = true;
    if (m_nachSucheUebernehmen) {
        m_nachSucheUebernehmen = false;
        if (m_treffer->anzahl() > 0) {
            TrefferUebernehmen(m_treffer->at(0));
            return;
        }
    }
    if (m_treffer->anzahl() > 0) {
        SetSuchhinweis(std::nullopt);
    } else {
        bool geladen = false;
        try {
            geladen = Bibliothek()->Stand().Geladen;
        } catch (...) {
            // A library that cannot be asked counts as not loaded.
        }
        SetSuchhinweis(geladen
                           ? QStringLiteral("Nichts gefunden zu „") + text.trimmed() + QStringLiteral("“.")
                           : QStringLiteral("Die Bibliothek wird noch geladen …"));
    }
    setSucheOffen(true);
}

void RezeptViewModel::setSucheOffen(bool offen) {
    setzen(m_sucheOffen, offen, &RezeptViewModel::sucheOffenChanged);
}

void RezeptViewModel::SetSuchhinweis(std::optional<QString> hinweis) {
    setzen(m_suchhinweis, std::move(hinweis), &RezeptViewModel::suchhinweisChanged);
}

void RezeptViewModel::SetAusgewaehlterTreffer(TrefferViewModel* treffer) {
    setzen(m_ausgewaehlterTreffer, treffer, &RezeptViewModel::ausgewaehlterTrefferChanged);
}

void RezeptViewModel::SetArtikel(std::optional<BibliotheksArtikel> artikel) {
    if (artikel == m_artikel)
        return;
    m_artikel = std::move(artikel);
    // The old article goes once the views have let it go.
    if (m_artikelZeile)
        m_artikelZeile->deleteLater();
    m_artikelZeile = m_artikel ? new ArtikelZeile(*m_artikel, this) : nullptr;
    emit artikelChanged();
}

void RezeptViewModel::trefferWechseln(int schritt) {
    const int anzahl = m_treffer->anzahl();
    if (anzahl == 0)
        return;
    int index = -1;
    for (int i = 0; i < anzahl; ++i)
        if (m_treffer->at(i) == m_ausgewaehlterTreffer)
            index = i;
    auto* treffer = m_treffer->at(std::clamp(index + schritt, 0, anzahl - 1));
    SetAusgewaehlterTreffer(treffer);
    try {
        SetArtikel(Bibliothek()->Artikel(treffer->Treffer().DokumentId));
    } catch (...) {
        SetArtikel(std::nullopt);
    }
}

void RezeptViewModel::sucheSchliessen() {
    if (!m_suchtext.isEmpty())
        setSuchtext(QString());
    setSucheOffen(false);
}

void RezeptViewModel::TrefferUebernehmen(TrefferViewModel* treffer) {
    if (!treffer && !m_trefferZumText && !m_suchtext.trimmed().isEmpty() && !m_alttext) {
        // Enter came before the search of the text typed last: that search runs now, and its first hit
        // is taken when it comes. The hits on show belong to an older text and are never taken.
        m_nachSucheUebernehmen = true;
        if (m_suchpause->isActive()) {
            m_suchpause->stop();
            SucheStarten();
        }
        return;
    }
    if (!treffer)
        treffer = m_ausgewaehlterTreffer ? m_ausgewaehlterTreffer : m_treffer->at(0);
    if (!treffer || m_alttext)
        return;
    const auto bibliothek = Bibliothek();
    const auto dokumentId = treffer->Treffer().DokumentId;
    const auto uebernahme = bibliothek->FuerRezept(dokumentId, m_darreichungsform, true);
    if (!uebernahme) {
        HinweiseZeigen({treffer->Treffer().Titel + " fehlt in der Bibliothek."});
        return;
    }
    const int vorher = m_positionen->anzahl();
    Anwenden(RezeptBearbeitung::Hinzufuegen(AktuellePositionen(), m_rezepturen, *uebernahme));
    SetArtikel(bibliothek->Artikel(dokumentId));
    sucheSchliessen();
    if (m_positionen->anzahl() > vorher)
        emit trefferUebernommen(vorher);
}

// ---- lines ----------------------------------------------------------------------------------------------

std::vector<Position> RezeptViewModel::AktuellePositionen() const {
    std::vector<Position> positionen;
    positionen.reserve(static_cast<std::size_t>(m_positionen->anzahl()));
    for (int i = 0; i < m_positionen->anzahl(); ++i)
        positionen.push_back(m_positionen->at(i)->AlsPosition());
    return positionen;
}

void RezeptViewModel::PositionenSetzen(const std::vector<Position>& positionen) {
    std::shared_ptr<IBibliothek> bibliothek;
    try {
        bibliothek = Bibliothek();
    } catch (...) {
        // Without a library no line carries a caution mark.
    }
    std::vector<std::unique_ptr<PositionViewModel>> zeilen;
    zeilen.reserve(positionen.size());
    for (const auto& position : positionen) {
        std::optional<std::string> rezeptur;
        if (position.AusRezeptur) {
            const auto verweis =
                std::find_if(m_rezepturen.begin(), m_rezepturen.end(),
                             [&](const RezepturVerweis& r) { return r.DokumentId == *position.AusRezeptur; });
            if (verweis != m_rezepturen.end())
                rezeptur = verweis->Name;
        }
        zeilen.push_back(std::make_unique<PositionViewModel>(
            position, std::move(rezeptur), Warnung(bibliothek.get(), position),
            [this] { PositionGeaendert(); }, [this](PositionViewModel* zeile) { Entfernen(zeile); },
            Fehlerziel()));
    }
    m_positionen->ersetzen(std::move(zeilen));
    PositionGeaendert();
}

namespace {

const auto MengenAnfang = QStringLiteral("Die Menge bei ");

} // namespace

void RezeptViewModel::PositionGeaendert() {
    // A corrected amount takes its complaint away at once; the other hints stay.
    QStringList bleiben;
    for (const auto& hinweis : m_hinweise) {
        bool gilt = !hinweis.startsWith(MengenAnfang);
        for (int i = 0; !gilt && i < m_positionen->anzahl(); ++i)
            if (const auto fehler = m_positionen->at(i)->MengeFehler())
                gilt = hinweis == QString::fromStdString(*fehler);
        if (gilt)
            bleiben << hinweis;
    }
    setzen(m_hinweise, bleiben, &RezeptViewModel::hinweiseChanged);
    emit positionenGeaendert();
    emit gesamtChanged();
    GeaendertMelden();
}

void RezeptViewModel::Entfernen(PositionViewModel* position) {
    for (int i = 0; i < m_positionen->anzahl(); ++i) {
        if (m_positionen->at(i) != position)
            continue;
        m_positionen->entfernen(i);
        break;
    }
    std::vector<RezepturVerweis> bleiben;
    const auto positionen = AktuellePositionen();
    for (const auto& verweis : m_rezepturen)
        if (std::any_of(positionen.begin(), positionen.end(),
                        [&](const Position& p) { return p.AusRezeptur == verweis.DokumentId; }))
            bleiben.push_back(verweis);
    m_rezepturen = std::move(bleiben);
    PositionGeaendert();
}

void RezeptViewModel::Anwenden(const Bearbeitung& bearbeitung) {
    m_rezepturen = bearbeitung.Rezepturen;
    PositionenSetzen(bearbeitung.Positionen);
    HinweiseZeigen(bearbeitung.Hinweise);
    GeaendertMelden();
}

std::optional<std::string> RezeptViewModel::Summe() const {
    return RezeptText::Summe(AktuellePositionen());
}

void RezeptViewModel::SetAnzahlTagesdosen(const std::optional<Dezimal>& anzahl) {
    if (!setzen(m_anzahlTagesdosen, anzahl, &RezeptViewModel::anzahlTagesdosenChanged,
                &RezeptViewModel::gesamtChanged))
        return;
    GeaendertMelden();
}

QVariant RezeptViewModel::anzahlTagesdosenWert() const {
    return m_anzahlTagesdosen ? QVariant(m_anzahlTagesdosen->ToDouble()) : QVariant();
}

void RezeptViewModel::setAnzahlTagesdosenWert(const QVariant& wert) {
    bool zahl = false;
    const double anzahl = wert.toDouble(&zahl);
    SetAnzahlTagesdosen(wert.isValid() && !wert.isNull() && zahl
                            ? std::optional(Dezimal::FromDouble(anzahl, 15))
                            : std::nullopt);
}

std::optional<std::string> RezeptViewModel::Gesamt() const {
    if (!m_anzahlTagesdosen || m_anzahlTagesdosen->IsNegative() || m_anzahlTagesdosen->IsZero())
        return std::nullopt;
    try {
        auto positionen = AktuellePositionen();
        for (auto& position : positionen)
            if (position.Menge)
                position.Menge = *position.Menge * *m_anzahlTagesdosen;
        const auto summe = RezeptText::Summe(positionen);
        if (!summe)
            return std::nullopt;
        return m_anzahlTagesdosen->Format(0, ',') + " Tagesdosen: " + *summe;
    } catch (const Velmora::Core::DezimalFehler&) {
        // A total beyond the decimal range is no total to show.
        return std::nullopt;
    }
}

void RezeptViewModel::HinweiseZeigen(const std::vector<std::string>& texte) {
    QStringList hinweise;
    for (const auto& text : texte)
        hinweise << Q(text);
    setzen(m_hinweise, hinweise, &RezeptViewModel::hinweiseChanged);
}

void RezeptViewModel::HinweiseSchliessen() {
    HinweiseZeigen({});
}

void RezeptViewModel::OnDarreichungsformChanged(Form form) {
    if (m_formOhneUmrechnung || keinePositionen() || m_alttext)
        return;
    Bearbeitung bearbeitung;
    try {
        if (m_bibliotheksfehler)
            throw std::runtime_error(m_bibliotheksfehler->toStdString());
        bearbeitung =
            RezeptBearbeitung::FormWechseln(AktuellePositionen(), m_rezepturen, form, *Bibliothek());
    } catch (...) {
        HinweiseZeigen({"Die Mengen ließen sich nicht für " + Darreichung(form) + " umrechnen (" +
                        Befehl::meldungAus(std::current_exception()).toStdString() + ")."});
        return;
    }
    bearbeitung.Hinweise.insert(bearbeitung.Hinweise.begin(),
                                "Mengen für " + Darreichung(form) + " aus der Bibliothek übernommen.");
    Anwenden(bearbeitung);
}

// ---- templates, favourites, text blocks and practitioners
// ---------------------------------------------------

void RezeptViewModel::Uebernehmen(const Modell::Rezept& rezept) {
    if (rezept.IstAltrezept()) {
        (void)TextUebernehmen(rezept.AltText.value_or(std::string()), rezept.Einnahmehinweis);
        return;
    }
    VorlageUebernehmen(rezept.Positionen, rezept.Rezepturen, rezept.Darreichungsform, rezept.Einnahmehinweis,
                       rezept.AnzahlTagesdosen);
}

void RezeptViewModel::Uebernehmen(const Favorit& favorit) {
    if (favorit.MussGeprueftWerden && !Leer(favorit.AltText)) {
        (void)TextUebernehmen(*favorit.AltText, favorit.Einnahmehinweis);
        return;
    }
    VorlageUebernehmen(favorit.Positionen, favorit.Rezepturen, favorit.Darreichungsform,
                       favorit.Einnahmehinweis, std::nullopt);
}

void RezeptViewModel::VorlageUebernehmen(const std::vector<Position>& positionen,
                                         const std::vector<RezepturVerweis>& rezepturen, Form form,
                                         const std::optional<std::string>& einnahmehinweis,
                                         std::optional<std::int32_t> tagesdosen, bool alsKopie) {
    if (m_alttext)
        return;
    Kern::Dokumente::Bearbeitung bearbeitung{positionen, rezepturen, {}};
    if (!alsKopie) {
        Uebernahme inhalt;
        inhalt.Positionen = positionen;
        inhalt.Rezeptart = Kern::Modell::Rezeptart::Arzneimittel;
        bearbeitung = RezeptBearbeitung::Hinzufuegen(AktuellePositionen(), m_rezepturen, inhalt);
        for (const auto& verweis : rezepturen)
            if (std::none_of(m_rezepturen.begin(), m_rezepturen.end(),
                             [&](const RezepturVerweis& r) { return r.DokumentId == verweis.DokumentId; }))
                bearbeitung.Rezepturen.push_back(verweis);
    }

    if (form != Form::Unbekannt && form != m_darreichungsform) {
        const auto vorher = "Die Vorlage war für " + Darreichung(form) + "; die Mengen für " +
                            Darreichung(m_darreichungsform);
        try {
            if (m_bibliotheksfehler)
                throw std::runtime_error(m_bibliotheksfehler->toStdString());
            auto gewechselt = RezeptBearbeitung::FormWechseln(bearbeitung.Positionen, bearbeitung.Rezepturen,
                                                              m_darreichungsform, *Bibliothek());
            std::vector<std::string> hinweise{vorher + " kommen aus der Bibliothek."};
            hinweise.insert(hinweise.end(), bearbeitung.Hinweise.begin(), bearbeitung.Hinweise.end());
            hinweise.insert(hinweise.end(), gewechselt.Hinweise.begin(), gewechselt.Hinweise.end());
            bearbeitung = {std::move(gewechselt.Positionen), std::move(gewechselt.Rezepturen),
                           std::move(hinweise)};
        } catch (...) {
            // The lines come over as the template has them; the card says what is missing.
            bearbeitung.Hinweise.insert(bearbeitung.Hinweise.begin(),
                                        vorher + " ließen sich nicht aus der Bibliothek holen (" +
                                            Befehl::meldungAus(std::current_exception()).toStdString() +
                                            "). Bitte die Mengen selbst prüfen.");
        }
    }
    Anwenden(bearbeitung);
    EinnahmehinweisErgaenzen(einnahmehinweis);
    if (!m_anzahlTagesdosen && tagesdosen && *tagesdosen > 0)
        SetAnzahlTagesdosen(Dezimal(*tagesdosen));
}

void RezeptViewModel::EinnahmehinweisErgaenzen(const std::optional<std::string>& hinweis) {
    if (m_einnahmehinweis.trimmed().isEmpty() && !Leer(hinweis))
        setEinnahmehinweis(Q(*hinweis));
}

namespace {

/// The lines of an old text that are not blank, for a hint that names them.
std::string Zeilen(const std::string& text) {
    std::string zeilen;
    std::size_t anfang = 0;
    while (anfang <= text.size()) {
        const auto ende = std::min(text.find('\n', anfang), text.size());
        const auto zeile = Velmora::Core::Text::Trim(std::string_view(text).substr(anfang, ende - anfang));
        if (!zeile.empty())
            zeilen += (zeilen.empty() ? "" : "; ") + std::string(zeile);
        anfang = ende + 1;
    }
    return zeilen;
}

} // namespace

QFuture<Abgleich> RezeptViewModel::Abgleichen(const std::string& text) {
    return QtConcurrent::run([bibliothek = Bibliothek(), text, form = m_darreichungsform] {
        return Zeilenabgleich::Abgleichen(text, *bibliothek, form, {});
    });
}

QFuture<void> RezeptViewModel::TextUebernehmen(const std::string& text,
                                               const std::optional<std::string>& einnahmehinweis) {
    if (m_alttext)
        return Fertig();
    if (m_bibliotheksfehler) {
        HinweiseZeigen({"Ohne Bibliothek ließen sich diese Zeilen nicht übernehmen: " + Zeilen(text)});
        EinnahmehinweisErgaenzen(einnahmehinweis);
        return Fertig();
    }
    auto versprechen = Versprechen();
    auto abgleich = Abgleichen(text);
    danach(this, abgleich, [this, versprechen, einnahmehinweis](QFuture<Abgleich> fertig) {
        try {
            const auto ergebnis = fertig.result();
            Uebernahme inhalt;
            inhalt.Positionen = ergebnis.Positionen;
            inhalt.Rezeptart = Kern::Modell::Rezeptart::Arzneimittel;
            auto bearbeitung = RezeptBearbeitung::Hinzufuegen(AktuellePositionen(), m_rezepturen, inhalt);
            auto hinweise = ergebnis.Hinweise();
            hinweise.insert(hinweise.end(), bearbeitung.Hinweise.begin(), bearbeitung.Hinweise.end());
            bearbeitung.Hinweise = std::move(hinweise);
            Anwenden(bearbeitung);
            EinnahmehinweisErgaenzen(einnahmehinweis);
        } catch (...) {
            // Nobody awaits a card's take-over: its failure is shown here.
            Fehlerziel()(Befehl::meldungAus(std::current_exception()));
        }
        versprechen->finish();
    });
    return versprechen->future();
}

QFuture<void> RezeptViewModel::VorlageAnwenden(const Modell::Rezept& vorlage) {
    if (vorlage.BehandlerId)
        for (const auto& behandler : BehandlerListe())
            if (behandler.Id == vorlage.BehandlerId)
                SetAusgewaehlterBehandler(behandler);
    if (!vorlage.IstAltrezept()) {
        // A copy equals its original: every line with its formula and amounts and both notes, taken as
        // they stand rather than merged like a card taken into a prescription.
        VorlageUebernehmen(vorlage.Positionen, vorlage.Rezepturen, vorlage.Darreichungsform,
                           vorlage.Einnahmehinweis, vorlage.AnzahlTagesdosen, true);
        if (m_zubereitungshinweis.trimmed().isEmpty() && !Leer(vorlage.Zubereitungshinweis))
            setZubereitungshinweis(Q(*vorlage.Zubereitungshinweis));
        std::vector<std::string> hinweise{"Übernommen aus dem Rezept vom " + Format::Date(vorlage.Datum) +
                                          ". Bitte prüfen und speichern."};
        for (const auto& hinweis : m_hinweise)
            hinweise.push_back(hinweis.toStdString());
        HinweiseZeigen(hinweise);
        return Fertig();
    }
    const auto text = vorlage.AltText.value_or(std::string());
    if (m_bibliotheksfehler) {
        HinweiseZeigen({"Ohne Bibliothek ließen sich diese Zeilen nicht übernehmen: " + Zeilen(text)});
        EinnahmehinweisErgaenzen(vorlage.Einnahmehinweis);
        return Fertig();
    }
    auto versprechen = Versprechen();
    auto abgleich = Abgleichen(text);
    danach(this, abgleich, [this, versprechen, vorlage](QFuture<Abgleich> fertig) {
        try {
            const auto ergebnis = fertig.result();
            Anwenden({ergebnis.Positionen, {}, ergebnis.Hinweise()});
            EinnahmehinweisErgaenzen(vorlage.Einnahmehinweis);
        } catch (...) {
            versprechen->setException(std::current_exception());
        }
        versprechen->finish();
    });
    return versprechen->future();
}

void RezeptViewModel::TextbausteinEinfuegen(const std::optional<Textbaustein>& baustein) {
    if (!baustein)
        return;
    const auto text = Q(baustein->Text);
    if (m_einnahmehinweis.trimmed().isEmpty()) {
        setEinnahmehinweis(text);
        return;
    }
    QString hinweis = m_einnahmehinweis;
    while (!hinweis.isEmpty() && hinweis.back().isSpace())
        hinweis.chop(1);
    setEinnahmehinweis(hinweis + u'\n' + text);
}

void RezeptViewModel::Speicherfehler(const QString& titel, const QString& was, std::exception_ptr fehler) {
    m_dialoge->Melden(titel,
                      was + QStringLiteral(" ließ sich nicht speichern (") + Befehl::meldungAus(fehler) +
                          QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
}

QFuture<void> RezeptViewModel::AlsTextbausteinMerken() {
    const auto text = m_einnahmehinweis.trimmed();
    if (!m_datenbank || text.isEmpty())
        return Fertig();
    Textbaustein neu;
    neu.Text = text.toStdString();
    auto versprechen = Versprechen();
    auto gespeichert =
        QtConcurrent::run([db = m_datenbank, neu] { return db->Textbausteine().Speichern(neu, {}); });
    danach(this, gespeichert, [this, versprechen](QFuture<Textbaustein> fertig) {
        try {
            m_textbausteine->anhaengen(std::make_unique<TextbausteinZeile>(fertig.result()));
            HinweiseZeigen({"Der Einnahmehinweis steht jetzt bei den Textbausteinen."});
        } catch (...) {
            Speicherfehler(QStringLiteral("Textbaustein nicht gespeichert"),
                           QStringLiteral("Der Textbaustein"), std::current_exception());
        }
        versprechen->finish();
    });
    return versprechen->future();
}

QFuture<void> RezeptViewModel::AlsFavoritSpeichern() {
    if (!m_datenbank || keinePositionen())
        return Fertig();
    const auto positionen = AktuellePositionen();
    const auto vorschlag = Q(!m_rezepturen.empty() ? m_rezepturen.front().Name : positionen.front().Name);
    auto versprechen = Versprechen();
    auto name = m_dialoge->TextEingeben(
        QStringLiteral("Als Favorit speichern"),
        QStringLiteral("Unter welchem Namen soll das Rezept bei den Favoriten stehen?"), vorschlag);
    danach(this, name, [this, versprechen](QFuture<std::optional<QString>> eingegeben) {
        std::optional<QString> bezeichnung;
        try {
            bezeichnung = eingegeben.result();
        } catch (...) {
            versprechen->setException(std::current_exception());
            versprechen->finish();
            return;
        }
        if (!bezeichnung || bezeichnung->trimmed().isEmpty()) {
            versprechen->finish();
            return;
        }
        Favorit neu;
        neu.Bezeichnung = bezeichnung->trimmed().toStdString();
        neu.Darreichungsform = m_darreichungsform;
        neu.Positionen = AktuellePositionen();
        neu.Rezepturen = m_rezepturen;
        const auto hinweis = m_einnahmehinweis.trimmed();
        if (!hinweis.isEmpty())
            neu.Einnahmehinweis = hinweis.toStdString();
        auto gespeichert =
            QtConcurrent::run([db = m_datenbank, neu] { return db->Favoriten().Speichern(neu, {}); });
        danach(this, gespeichert, [this, versprechen](QFuture<Favorit> fertig) {
            try {
                const auto favorit = fertig.result();
                m_favoriten->anhaengen(VorlageViewModel::AusFavorit(
                    favorit, [this](const Favorit& f) { Uebernehmen(f); }, Fehlerziel()));
                emit favoritenChanged();
                HinweiseZeigen({"„" + favorit.Bezeichnung + "“ steht jetzt bei den Favoriten."});
            } catch (...) {
                Speicherfehler(QStringLiteral("Favorit nicht gespeichert"), QStringLiteral("Der Favorit"),
                               std::current_exception());
            }
            versprechen->finish();
        });
    });
    return versprechen->future();
}

QFuture<std::optional<Modell::Behandler>>
RezeptViewModel::BehandlerDialog(const std::optional<Modell::Behandler>& behandler) {
    if (!m_datenbank)
        return QtFuture::makeReadyFuture(std::optional<Modell::Behandler>());
    auto versprechen = std::make_shared<QPromise<std::optional<Modell::Behandler>>>();
    versprechen->start();
    auto* dialog = new BehandlerViewModel(m_umgebung, behandler, m_behandler->anzahl() == 0, this);
    QFuture<bool> fenster;
    try {
        fenster = m_dialoge->Fenster(dialog);
    } catch (...) {
        dialog->deleteLater();
        versprechen->setException(std::current_exception());
        versprechen->finish();
        return versprechen->future();
    }
    danach(this, fenster, [this, dialog, versprechen](QFuture<bool> geschlossen) {
        dialog->deleteLater();
        try {
            if (!geschlossen.result() || !dialog->Ergebnis()) {
                versprechen->addResult(std::nullopt);
                versprechen->finish();
                return;
            }
            const auto ergebnis = *dialog->Ergebnis();
            auto liste = BehandlerListe();
            const auto alt = std::find_if(liste.begin(), liste.end(),
                                          [&](const Modell::Behandler& b) { return b.Id == ergebnis.Id; });
            if (alt != liste.end())
                *alt = ergebnis;
            else
                liste.push_back(ergebnis);
            BehandlerZeigen(liste);
            if (!m_ausgewaehlterBehandler || m_ausgewaehlterBehandler->Id == ergebnis.Id)
                SetAusgewaehlterBehandler(ergebnis);
            // The list's rows are new: the chosen row is another object now.
            emit ausgewaehlterBehandlerChanged();
            emit ohneBehandlerChanged();
            versprechen->addResult(std::optional(ergebnis));
        } catch (...) {
            versprechen->setException(std::current_exception());
        }
        versprechen->finish();
    });
    return versprechen->future();
}

QFuture<void> RezeptViewModel::BehandlerAnlegen() {
    auto versprechen = Versprechen();
    danach(this, BehandlerDialog(std::nullopt),
           [this, versprechen](QFuture<std::optional<Modell::Behandler>> fertig) {
               try {
                   if (const auto behandler = fertig.result())
                       SetAusgewaehlterBehandler(behandler);
               } catch (...) {
                   versprechen->setException(std::current_exception());
               }
               versprechen->finish();
           });
    return versprechen->future();
}

QFuture<void> RezeptViewModel::BehandlerBearbeiten() {
    if (!m_ausgewaehlterBehandler)
        return Fertig();
    auto versprechen = Versprechen();
    danach(this, BehandlerDialog(m_ausgewaehlterBehandler),
           [versprechen](QFuture<std::optional<Modell::Behandler>> fertig) {
               try {
                   fertig.waitForFinished();
               } catch (...) {
                   versprechen->setException(std::current_exception());
               }
               versprechen->finish();
           });
    return versprechen->future();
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
    eingabe.Behandler = m_ausgewaehlterBehandler;
    eingabe.Behandlerzahl = static_cast<std::size_t>(m_behandler->anzahl());
    eingabe.Darreichungsform = m_darreichungsform;
    eingabe.Positionen = AktuellePositionen();
    // Only the first faulty amount is named.
    for (int i = 0; i < m_positionen->anzahl() && !eingabe.Mengefehler; ++i)
        eingabe.Mengefehler = m_positionen->at(i)->MengeFehler();
    eingabe.Rezepturen = m_rezepturen;
    eingabe.AnzahlTagesdosen = m_anzahlTagesdosen;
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
        m_datenbank, Ablaeufe::Zusammenbauen(eingabe), m_ausgewaehlterBehandler, m_einstellungen,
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
        m_umgebung, Zusammenbauen(), m_ausgewaehlterBehandler, [this] { return SichernAsync(); }, *m_dialoge,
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
        m_umgebung, Zusammenbauen(), m_ausgewaehlterBehandler, [this] { return SichernAsync(); }, *m_dialoge,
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
