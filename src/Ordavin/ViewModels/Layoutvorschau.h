#pragma once

#include "ViewModel.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ordavin::Kern::Datenbank {
class Datenbank;
}
namespace Ordavin::Kern::Druck {
struct Druckvorlage;
}

namespace Ordavin::ViewModels {

/// The designer's preview panel: the sample prescription printed with the layout as the editors stand,
/// rendered off the UI thread once the input has paused. Only the newest request or run reaches the
/// pages; the practice's data and sample practitioner are loaded once.
class Layoutvorschau : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Designer.")
    Q_PROPERTY(QVariantList seiten READ seitenWert NOTIFY seitenChanged FINAL)
    Q_PROPERTY(bool laedtVorschau READ laedtVorschau NOTIFY laedtVorschauChanged FINAL)
    Q_PROPERTY(QString vorschaufehler READ vorschaufehlerText NOTIFY vorschaufehlerChanged FINAL)
    Q_PROPERTY(bool hatVorschaufehler READ hatVorschaufehler NOTIFY vorschaufehlerChanged FINAL)

public:
    /// Renders every page of the sample prescription as PNG bytes; runs on the thread pool.
    using Darstellung = std::function<std::vector<QByteArray>(
        const Kern::Modell::Rezept&, const Kern::Modell::Behandler&, const Kern::Druck::Druckvorlage&)>;
    using Uhr = std::function<std::chrono::year_month_day()>;

    static constexpr double VorschauDpi = 84;
    static constexpr std::size_t VorschauSeiten = 2;

    /// `layout` gives the layout as the editors stand, at the moment a run starts.
    Layoutvorschau(std::function<Kern::Modell::Drucklayout()> layout, QObject* parent = nullptr);

    static Kern::Modell::Rezept Beispielrezept(const Kern::Modell::Behandler& behandler,
                                               std::chrono::year_month_day heute);
    static Kern::Modell::Behandler Musterbehandler(const Kern::Modell::Praxisdaten& praxis);
    static std::vector<QByteArray> Seitenbilder(const Kern::Modell::Rezept& rezept,
                                                const Kern::Modell::Behandler& behandler,
                                                const Kern::Druck::Druckvorlage& vorlage);
    void DarstellungSetzen(Darstellung darstellung) { m_darstellung = std::move(darstellung); }
    void UhrSetzen(Uhr uhr) { m_uhr = std::move(uhr); }
    void VerzoegerungSetzen(std::chrono::milliseconds verzoegerung);

    /// Loads the practice data and the sample practitioner (without a database: none), runs
    /// `vorDemErstenBild`, then renders the first preview directly.
    QFuture<void> Laden(std::shared_ptr<Kern::Datenbank::Datenbank> db,
                        std::function<void()> vorDemErstenBild);
    std::int64_t vorschauanfragen() const { return m_vorschauanfragen; }
    void VorschauPlanen();
    QFuture<void> Vorschau();
    const std::vector<QImage>& seiten() const { return m_seiten; }
    QVariantList seitenWert() const;
    bool laedtVorschau() const { return m_laedtVorschau; }
    const std::optional<QString>& vorschaufehler() const { return m_vorschaufehler; }
    QString vorschaufehlerText() const { return m_vorschaufehler.value_or(QString()); }
    bool hatVorschaufehler() const { return m_vorschaufehler.has_value(); }
    const Kern::Modell::Praxisdaten& praxis() const { return m_praxis; }
    const std::optional<Kern::Modell::Behandler>& musterbehandler() const { return m_musterbehandler; }

signals:
    /// A request was planned; the sheet width may have changed with it.
    void geplant();
    void seitenChanged();
    void laedtVorschauChanged();
    void vorschaufehlerChanged();

private:
    void setLaedtVorschau(bool wert);
    void setVorschaufehler(const std::optional<QString>& wert);
    /// The end of a run on the UI thread: only the current run touches the preview.
    void vorschauZeigen(std::int64_t nummer, const QFuture<std::vector<QByteArray>>& ergebnis);
    void vorschauFehlgeschlagen(std::int64_t nummer, std::exception_ptr fehler);

    std::function<Kern::Modell::Drucklayout()> m_layout;
    std::int64_t m_vorschauanfragen = 0;
    /// The request the timer stands for.
    std::int64_t m_geplanteAnfrage = 0;
    bool m_laedtPraxis = false;
    QTimer* m_vorschauTimer;
    Darstellung m_darstellung;
    Uhr m_uhr;
    std::vector<QImage> m_seiten;
    bool m_laedtVorschau = true;
    std::optional<QString> m_vorschaufehler;
    Kern::Modell::Praxisdaten m_praxis;
    std::optional<Kern::Modell::Behandler> m_musterbehandler;
};

} // namespace Ordavin::ViewModels
