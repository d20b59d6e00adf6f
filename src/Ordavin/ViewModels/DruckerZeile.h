/*
 * Wraps one printer record for QML: the constructor moves it into the Satzzeile base, and both
 * properties read it from there. They are CONSTANT and so announce no change; a changed printer
 * needs a new row.
 */
#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Druck/Druckweg.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// A printer as the print dialog's list shows it.
class DruckerZeile : public QObject, public Satzzeile<Kern::Druck::Drucker> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString bezeichnung READ bezeichnung CONSTANT FINAL)
    Q_PROPERTY(bool standard READ standard CONSTANT FINAL)

public:
    explicit DruckerZeile(Kern::Druck::Drucker drucker) : Satzzeile(std::move(drucker)) {}

    QString bezeichnung() const { return text(satz().Text()); }
    bool standard() const { return satz().Standard; }
};

} // namespace Ordavin::ViewModels
