#pragma once

#include "Befehl.h"
#include "Objektliste.h"
#include "PositionViewModel.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Dokumente/Bearbeitung.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Dezimal.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Bibliothek {
class IBibliothek;
}

namespace Ordavin::ViewModels {

/// The editor's lines panel: the editable lines with the formulas they come from, the number of daily
/// doses with the sum and total, and the hint card above the lines. Every edit of a line tells the
/// editor through `geaendertMelden`.
class Rezeptzeilen : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Rezepteditor.")
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* positionen READ positionenListe CONSTANT FINAL)
    Q_PROPERTY(bool keinePositionen READ keinePositionen NOTIFY positionenGeaendert FINAL)
    Q_PROPERTY(QString summe READ summeText NOTIFY positionenGeaendert FINAL)
    /// A number, or undefined for none.
    Q_PROPERTY(QVariant anzahlTagesdosen READ anzahlTagesdosenWert WRITE setAnzahlTagesdosenWert NOTIFY
                   anzahlTagesdosenChanged FINAL)
    Q_PROPERTY(QString gesamt READ gesamtText NOTIFY gesamtChanged FINAL)
    Q_PROPERTY(QStringList hinweise READ hinweise NOTIFY hinweiseChanged FINAL)

public:
    /// The library as far as the editor reached it; throws without one.
    using Bibliotheksquelle = std::function<std::shared_ptr<Kern::Bibliothek::IBibliothek>()>;

    Rezeptzeilen(Bibliotheksquelle bibliothek, Befehl::Fehlerziel fehlerziel,
                 std::function<void()> geaendertMelden, QObject* parent = nullptr);

    /// Whether the library marks the line's article with a caution; false without a library or article.
    static bool Warnung(Kern::Bibliothek::IBibliothek* bibliothek, const Kern::Modell::Position& position);

    const std::vector<Kern::Modell::RezepturVerweis>& Rezepturen() const { return m_rezepturen; }
    void RezepturenSetzen(std::vector<Kern::Modell::RezepturVerweis> rezepturen) {
        m_rezepturen = std::move(rezepturen);
    }
    Liste<PositionViewModel>& Positionen() const { return *m_positionen; }
    Objektliste* positionenListe() const { return m_positionen; }
    bool keinePositionen() const { return m_positionen->anzahl() == 0; }
    /// The model lines, one per editable line, in list order.
    std::vector<Kern::Modell::Position> AktuellePositionen() const;
    /// Rebuilds every editable line from the model lines.
    void PositionenSetzen(const std::vector<Kern::Modell::Position>& positionen);
    /// Applies an editing result: formula references, lines, hints, changed flag.
    void Anwenden(const Kern::Dokumente::Bearbeitung& bearbeitung);
    void Entfernen(PositionViewModel* position);
    std::optional<std::string> Summe() const;
    QString summeText() const { return QString::fromStdString(Summe().value_or(std::string())); }
    const std::optional<Velmora::Core::Dezimal>& AnzahlTagesdosen() const { return m_anzahlTagesdosen; }
    void SetAnzahlTagesdosen(const std::optional<Velmora::Core::Dezimal>& anzahl);
    QVariant anzahlTagesdosenWert() const;
    void setAnzahlTagesdosenWert(const QVariant& wert);
    std::optional<std::string> Gesamt() const;
    QString gesamtText() const { return QString::fromStdString(Gesamt().value_or(std::string())); }
    const QStringList& hinweise() const { return m_hinweise; }
    void HinweiseZeigen(const std::vector<std::string>& texte);
    void HinweiseSchliessen();

signals:
    void positionenGeaendert();
    void anzahlTagesdosenChanged();
    void gesamtChanged();
    void hinweiseChanged();

private:
    void PositionGeaendert();

    Bibliotheksquelle m_bibliothek;
    Befehl::Fehlerziel m_fehlerziel;
    std::function<void()> m_geaendertMelden;
    std::vector<Kern::Modell::RezepturVerweis> m_rezepturen;
    Liste<PositionViewModel>* m_positionen;
    std::optional<Velmora::Core::Dezimal> m_anzahlTagesdosen;
    QStringList m_hinweise;
};

} // namespace Ordavin::ViewModels
