#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Datenbank/RezeptAblage.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <string>

namespace Ordavin::ViewModels {

/// One patient in the patient list of the prescriptions page: the name as lists show it, birth date and
/// number, and how many prescriptions lie outside the recycle bin.
class PatientZeile : public QObject, public Satzzeile<Kern::Datenbank::PatientEintrag> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString details READ details CONSTANT FINAL)
    Q_PROPERTY(QString anzahl READ anzahl CONSTANT FINAL)

public:
    explicit PatientZeile(Kern::Datenbank::PatientEintrag eintrag) : Satzzeile(std::move(eintrag)) {}

    const Kern::Datenbank::PatientEintrag& Eintrag() const { return satz(); }

    /// "geb. 05.03.1970 · Nr. 4711"; a part without its value is left out.
    static std::string Details(const Kern::Modell::PatientDaten& patient);
    /// "1 Rezept", "2 Rezepte".
    static std::string Anzahl(std::int32_t anzahl);

    QString name() const { return text(satz().Patient.ListenName()); }
    QString details() const { return text(Details(satz().Patient)); }
    QString anzahl() const { return text(Anzahl(satz().Anzahl)); }
};

} // namespace Ordavin::ViewModels
