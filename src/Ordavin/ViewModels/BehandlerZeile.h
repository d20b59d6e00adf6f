#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// A practitioner as a list of the editor shows it.
class BehandlerZeile : public QObject, public Satzzeile<Kern::Modell::Behandler> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(bool standard READ standard CONSTANT FINAL)

public:
    explicit BehandlerZeile(Kern::Modell::Behandler behandler) : Satzzeile(std::move(behandler)) {}

    QString name() const { return text(satz().Name); }
    bool standard() const { return satz().Standard; }
};

} // namespace Ordavin::ViewModels
