#pragma once

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// One mail of the outbox: when, to whom, for which patient and whether it went out. Fixed once created.
class VersandZeile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Zeilen entstehen beim Laden des Versands.")
    Q_PROPERTY(QString zeit READ zeit CONSTANT FINAL)
    Q_PROPERTY(QString empfaenger READ empfaenger CONSTANT FINAL)
    Q_PROPERTY(QString patient READ patient CONSTANT FINAL)
    Q_PROPERTY(QString betreff READ betreff CONSTANT FINAL)
    Q_PROPERTY(QString fehler READ fehler CONSTANT FINAL)
    Q_PROPERTY(bool gesendet READ gesendet CONSTANT FINAL)
    Q_PROPERTY(bool nichtGesendet READ nichtGesendet CONSTANT FINAL)

public:
    explicit VersandZeile(Kern::Modell::Versandeintrag eintrag, QObject* parent = nullptr)
        : QObject(parent), m_eintrag(std::move(eintrag)) {}

    const Kern::Modell::Versandeintrag& Eintrag() const { return m_eintrag; }

    /// The local time of this workstation, "dd.MM.yyyy, HH:mm Uhr".
    QString zeit() const;
    QString empfaenger() const { return QString::fromStdString(m_eintrag.Empfaenger); }
    QString patient() const { return QString::fromStdString(m_eintrag.Patient.value_or("")); }
    QString betreff() const { return QString::fromStdString(m_eintrag.Betreff.value_or("")); }
    QString fehler() const { return QString::fromStdString(m_eintrag.Fehler.value_or("")); }
    bool gesendet() const { return m_eintrag.Status == Kern::Modell::VersandStatus::Gesendet; }
    /// Also an outcome this program has no name for: only a known success counts as sent.
    bool nichtGesendet() const { return !gesendet(); }

private:
    const Kern::Modell::Versandeintrag m_eintrag;
};

} // namespace Ordavin::ViewModels
