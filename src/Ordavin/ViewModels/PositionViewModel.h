#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Modell/Position.h>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Dezimal.h>
#include <functional>
#include <optional>
#include <string>

namespace Ordavin::ViewModels {

/// One editable line of the prescription. Only the amount text, the hint and the caution mark change
/// while the line lives; every other change of the prescription builds new lines from model lines.
class PositionViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString rolle READ rolle CONSTANT FINAL)
    Q_PROPERTY(bool hatRolle READ hatRolle CONSTANT FINAL)
    Q_PROPERTY(QString rezeptur READ rezeptur CONSTANT FINAL)
    Q_PROPERTY(bool ausRezeptur READ ausRezeptur CONSTANT FINAL)
    Q_PROPERTY(bool warnung READ warnung NOTIFY warnungChanged FINAL)
    Q_PROPERTY(QString einheit READ einheit CONSTANT FINAL)
    Q_PROPERTY(QString mengeText READ mengeText WRITE setMengeText NOTIFY mengeTextChanged FINAL)
    Q_PROPERTY(bool mengeFehlerhaft READ mengeFehlerhaft NOTIFY mengeFehlerhaftChanged FINAL)
    Q_PROPERTY(QString hinweis READ hinweis WRITE setHinweis NOTIFY hinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* entfernenCommand READ entfernenCommand CONSTANT FINAL)

public:
    using Aenderung = std::function<void()>;
    using Entfernung = std::function<void(PositionViewModel*)>;

    /// `fehlerziel` receives what removing the line throws.
    PositionViewModel(Kern::Modell::Position position, std::optional<std::string> rezeptur, bool warnung,
                      Aenderung geaendert, Entfernung entfernen, Befehl::Fehlerziel fehlerziel = {},
                      QObject* parent = nullptr);

    /// The largest amount a line takes: far beyond any dose, far below where totals could overflow.
    static constexpr std::int64_t HoechsteMenge = 99999;

    /// An amount as the user types it: a point counts as the decimal comma, white space around it and
    /// one sign before or after it are allowed; none for anything else, for a negative value and for
    /// more than `HoechsteMenge`.
    static std::optional<Velmora::Core::Dezimal> MengeLesen(const QString& text);
    /// Why the typed amount is not taken ("… ist keine Zahl.", "… ist zu groß …"); none when it is.
    std::optional<std::string> MengeFehler() const;
    /// "0.##" with a decimal comma; empty for none.
    static QString MengeZeigen(const std::optional<Velmora::Core::Dezimal>& menge);

    const Kern::Modell::Position& Position() const { return m_position; }
    const std::optional<Velmora::Core::Dezimal>& Menge() const { return m_menge; }
    /// The model line with the amount and hint as edited.
    Kern::Modell::Position AlsPosition() const;

    QString name() const { return QString::fromStdString(m_position.Name); }
    QString rolle() const { return QString::fromStdString(m_position.Rolle.value_or(std::string())); }
    bool hatRolle() const { return m_position.Rolle && !m_position.Rolle->empty(); }
    QString rezeptur() const { return QString::fromStdString(m_rezeptur.value_or(std::string())); }
    const std::optional<std::string>& Rezeptur() const { return m_rezeptur; }
    bool ausRezeptur() const { return m_rezeptur.has_value(); }
    bool warnung() const { return m_warnung; }
    /// The caution mark as the library, once loaded, gives it; the line and its input stay as they are.
    void SetWarnung(bool warnung);
    QString einheit() const { return QString::fromStdString(m_position.Einheit.value_or(std::string())); }

    const QString& mengeText() const { return m_mengeText; }
    void setMengeText(const QString& text);
    bool mengeFehlerhaft() const { return !m_mengeText.trimmed().isEmpty() && !m_menge; }
    const QString& hinweis() const { return m_hinweis; }
    void setHinweis(const QString& text);

    Befehl* entfernenCommand();

signals:
    void mengeTextChanged();
    void mengeFehlerhaftChanged();
    void hinweisChanged();
    void warnungChanged();

private:
    const Kern::Modell::Position m_position;
    const std::optional<std::string> m_rezeptur;
    std::optional<Velmora::Core::Dezimal> MengeAus(const QString& text) const;

    bool m_warnung;
    Aenderung m_geaendert;
    Entfernung m_entfernen;
    Befehl::Fehlerziel m_fehlerziel;
    QString m_mengeText;
    std::optional<Velmora::Core::Dezimal> m_menge;
    QString m_hinweis;
    Befehl* m_entfernenCommand = nullptr;
};

} // namespace Ordavin::ViewModels
