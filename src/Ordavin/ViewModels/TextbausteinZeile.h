/*
 * Read-only list row over one text-block record, which the Satzzeile base takes over; both
 * properties are computed from it on each read.
 */
#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// A text block as a list shows it.
class TextbausteinZeile : public QObject, public Satzzeile<Kern::Modell::Textbaustein> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString text READ text CONSTANT FINAL)
    Q_PROPERTY(QString gruppe READ gruppe CONSTANT FINAL)

public:
    explicit TextbausteinZeile(Kern::Modell::Textbaustein baustein) : Satzzeile(std::move(baustein)) {}

    // The qualifier is needed: this class's own text() hides the base function of that name.
    QString text() const { return Satzzeile::text(satz().Text); }
    QString gruppe() const { return Satzzeile::text(satz().Gruppe); }
};

} // namespace Ordavin::ViewModels
