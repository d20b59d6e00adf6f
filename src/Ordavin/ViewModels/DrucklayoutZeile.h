#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <string>

namespace Ordavin::ViewModels {

/// A print layout as the master-data page lists it, with a one-line description.
class DrucklayoutZeile : public QObject, public Satzzeile<Kern::Modell::Drucklayout> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(bool standard READ standard CONSTANT FINAL)
    Q_PROPERTY(QString beschreibung READ beschreibung CONSTANT FINAL)

public:
    explicit DrucklayoutZeile(Kern::Modell::Drucklayout layout) : Satzzeile(std::move(layout)) {}

    /// Paper, own areas and font: "A4 quer · eigener Kopf, Hintergrund · Arial 10,5 pt". German
    /// whatever the machine's locale, like the rest of the program.
    static std::string Beschreibung(const Kern::Modell::Drucklayout& layout);

    QString name() const { return text(satz().Name); }
    bool standard() const { return satz().Standard; }
    QString beschreibung() const { return text(Beschreibung(satz())); }
};

} // namespace Ordavin::ViewModels
