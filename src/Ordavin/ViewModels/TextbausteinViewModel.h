#pragma once

#include "Befehl.h"
#include "DialogViewModel.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace Ordavin {
class Arbeitsumgebung;
}

namespace Ordavin::ViewModels {

/// The text-block dialog: a ready-made sentence for a prescription's intake note, optionally in a group.
class TextbausteinViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(QString gruppe READ gruppe WRITE setGruppe NOTIFY gruppeChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)

public:
    /// `baustein` none creates a new text block. Reads nothing from the database.
    TextbausteinViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                          std::optional<Kern::Modell::Textbaustein> baustein, QObject* parent = nullptr);

    QString titel() const override;
    double breite() const override { return 620; }

    /// The record to store, or none with `fehler` saying what is missing.
    std::optional<Kern::Modell::Textbaustein> zusammenbauen();

    const QString& text() const { return m_text; }
    void setText(const QString& wert) { setzen(m_text, wert, &TextbausteinViewModel::textChanged); }
    const QString& gruppe() const { return m_gruppe; }
    void setGruppe(const QString& wert) { setzen(m_gruppe, wert, &TextbausteinViewModel::gruppeChanged); }

    Befehl* speichernCommand() const { return m_speichernCommand; }
    Befehl* abbrechenCommand() const { return m_abbrechenCommand; }

signals:
    void textChanged();
    void gruppeChanged();

private:
    QFuture<void> speichern();

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    const std::optional<Kern::Modell::Textbaustein> m_baustein;
    QString m_text;
    QString m_gruppe;
    Befehl* m_speichernCommand;
    Befehl* m_abbrechenCommand;
};

} // namespace Ordavin::ViewModels
