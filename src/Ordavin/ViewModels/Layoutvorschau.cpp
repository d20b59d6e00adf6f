#include "Layoutvorschau.h"

#include "Druckfehlertext.h"
#include "Fortsetzung.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/Rezeptdruck.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Time.h>
#include <stdexcept>

namespace Ordavin::ViewModels {
namespace {

/// Today on the machine's wall clock.
std::chrono::year_month_day HeuteLokal() {
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(Velmora::Core::LocalNow()));
}

/// What loading found; what failed to load stays unset.
struct Praxisstand {
    std::optional<Kern::Modell::Praxisdaten> praxis;
    bool behandlerGeladen = false;
    std::optional<Kern::Modell::Behandler> behandler;
};

} // namespace

Layoutvorschau::Layoutvorschau(std::function<Kern::Modell::Drucklayout()> layout, QObject* parent)
    : ViewModel(parent), m_layout(std::move(layout)), m_vorschauTimer(new QTimer(this)),
      m_darstellung(&Layoutvorschau::Seitenbilder), m_uhr(&HeuteLokal) {
    // A run of edits renders once, after the last of them.
    m_vorschauTimer->setSingleShot(true);
    m_vorschauTimer->setInterval(250);
    connect(m_vorschauTimer, &QTimer::timeout, this, [this] {
        // While the practice's data loads, the load draws once it has them.
        if (m_vorschauanfragen == m_geplanteAnfrage && !m_laedtPraxis)
            Vorschau();
    });
}

Kern::Modell::Rezept Layoutvorschau::Beispielrezept(const Kern::Modell::Behandler& behandler,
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
        p.Menge = Velmora::Core::Dezimal::Parse(menge);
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

Kern::Modell::Behandler Layoutvorschau::Musterbehandler(const Kern::Modell::Praxisdaten& praxis) {
    Kern::Modell::Behandler behandler;
    behandler.Name = "Dr. med. Mustermann";
    behandler.Praxiszeilen = "Praxis für Chinesische Medizin";
    behandler.Ort = praxis.Ort;
    return behandler;
}

std::vector<QByteArray> Layoutvorschau::Seitenbilder(const Kern::Modell::Rezept& rezept,
                                                     const Kern::Modell::Behandler& behandler,
                                                     const Kern::Druck::Druckvorlage& vorlage) {
    return Kern::Druck::Rezeptdruck::Rendern(rezept, behandler, vorlage).PngSeiten(VorschauDpi);
}

void Layoutvorschau::VerzoegerungSetzen(std::chrono::milliseconds verzoegerung) {
    m_vorschauTimer->setInterval(verzoegerung);
}

void Layoutvorschau::VorschauPlanen() {
    emit geplant();
    m_geplanteAnfrage = ++m_vorschauanfragen;
    m_vorschauTimer->start();
}

QFuture<void> Layoutvorschau::Vorschau() {
    const auto nummer = ++m_vorschauanfragen;
    try {
        // Everything the worker reads is built here and handed over as copies; it never sees the designer.
        Kern::Druck::Druckvorlage vorlage{m_layout(), m_praxis, {}};
        auto behandler = m_musterbehandler ? *m_musterbehandler : Musterbehandler(m_praxis);
        const auto heute = m_uhr();
        setLaedtVorschau(true);
        auto bilder = QtConcurrent::run(
            [darstellung = m_darstellung, vorlage = std::move(vorlage), behandler = std::move(behandler),
             heute] { return darstellung(Beispielrezept(behandler, heute), behandler, vorlage); });
        return danach(this, bilder, [this, nummer](QFuture<std::vector<QByteArray>> ergebnis) {
            vorschauZeigen(nummer, ergebnis);
        });
    } catch (...) {
        vorschauFehlgeschlagen(nummer, std::current_exception());
        return QtFuture::makeReadyFuture();
    }
}

void Layoutvorschau::vorschauZeigen(std::int64_t nummer, const QFuture<std::vector<QByteArray>>& ergebnis) {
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

void Layoutvorschau::vorschauFehlgeschlagen(std::int64_t nummer, std::exception_ptr fehler) {
    if (nummer != m_vorschauanfragen)
        return;
    setVorschaufehler(Druckfehlertext(fehler, QStringLiteral("Die Vorschau ließ sich nicht erstellen ("),
                                      QStringLiteral(").")));
    setLaedtVorschau(false);
}

QVariantList Layoutvorschau::seitenWert() const {
    QVariantList liste;
    for (const auto& seite : m_seiten)
        liste.push_back(QVariant::fromValue(seite));
    return liste;
}

void Layoutvorschau::setLaedtVorschau(bool wert) {
    setzen(m_laedtVorschau, wert, &Layoutvorschau::laedtVorschauChanged);
}

void Layoutvorschau::setVorschaufehler(const std::optional<QString>& wert) {
    setzen(m_vorschaufehler, wert, &Layoutvorschau::vorschaufehlerChanged);
}

QFuture<void> Layoutvorschau::Laden(std::shared_ptr<Kern::Datenbank::Datenbank> db,
                                    std::function<void()> vorDemErstenBild) {
    // Without the practice's data the designer still shows its structure and a preview: a database
    // that cannot be opened counts as none.
    // An edit planned before or during the load would draw without the practice's data, and then the
    // load once more: the load's own drawing takes it in.
    m_laedtPraxis = true;
    const auto erstesBild = [this, vorDemErstenBild = std::move(vorDemErstenBild)] {
        m_laedtPraxis = false;
        m_vorschauTimer->stop();
        vorDemErstenBild();
        // The load ends with its first picture, drawn or failed: a failure shows in the preview.
        return danach(this, Vorschau(), [](const QFuture<void>&) {});
    };
    if (!db)
        return erstesBild();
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
    return danach(this, geladen, [this, erstesBild](QFuture<Praxisstand> ergebnis) {
        try {
            const auto stand = ergebnis.result();
            if (stand.praxis)
                m_praxis = *stand.praxis;
            if (stand.behandlerGeladen)
                m_musterbehandler = stand.behandler;
        } catch (...) {
            // Without the practice's data the preview draws with what it holds already.
        }
        return erstesBild();
    });
}

} // namespace Ordavin::ViewModels
