#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Rezept.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <string>

namespace Ordavin::ViewModels {

/// One prescription in the list of the prescriptions page: when it was written, what it holds, and its
/// dosage form and practitioner. In the recycle bin, where prescriptions of every patient stand together,
/// the patient's name comes first in the subtitle.
class RezeptZeile : public QObject, public Satzzeile<Kern::Modell::Rezept> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString datum READ datum CONSTANT FINAL)
    Q_PROPERTY(bool istAltrezept READ istAltrezept CONSTANT FINAL)
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)

public:
    RezeptZeile(Kern::Modell::Rezept rezept, bool mitPatient)
        : Satzzeile(std::move(rezept)), m_mitPatient(mitPatient) {}

    const Kern::Modell::Rezept& Rezept() const { return satz(); }
    bool MitPatient() const { return m_mitPatient; }

    /// "05.03.2025, 14:07 Uhr".
    static std::string Datum(const Kern::Modell::Rezept& rezept);
    /// A taken-over prescription: its first line that is no "Rp." heading. Any other: its formulas and
    /// single medicines, "Xiao Yao San und 2 weitere".
    static std::string Titel(const Kern::Modell::Rezept& rezept);
    static std::string Untertitel(const Kern::Modell::Rezept& rezept, bool mitPatient);

    QString datum() const { return text(Datum(satz())); }
    bool istAltrezept() const { return satz().IstAltrezept(); }
    QString titel() const { return text(Titel(satz())); }
    QString untertitel() const { return text(Untertitel(satz(), m_mitPatient)); }

private:
    const bool m_mitPatient;
};

} // namespace Ordavin::ViewModels
