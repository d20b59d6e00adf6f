#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <string>

namespace Ordavin::ViewModels {

/// A favourite as the master-data page lists it, with its content on one line.
class FavoritZeile : public QObject, public Satzzeile<Kern::Modell::Favorit> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString bezeichnung READ bezeichnung CONSTANT FINAL)
    Q_PROPERTY(bool mussGeprueftWerden READ mussGeprueftWerden CONSTANT FINAL)
    Q_PROPERTY(QString inhalt READ inhalt CONSTANT FINAL)

public:
    explicit FavoritZeile(Kern::Modell::Favorit favorit) : Satzzeile(std::move(favorit)) {}

    /// A taken-over favourite without lines shows its old text on one line; every other one its dosage
    /// form and the names of its formulas and own lines ("Granulat: Sìwù tāng, …").
    static std::string Inhalt(const Kern::Modell::Favorit& favorit);

    QString bezeichnung() const { return text(satz().Bezeichnung); }
    bool mussGeprueftWerden() const { return satz().MussGeprueftWerden; }
    QString inhalt() const { return text(Inhalt(satz())); }
};

} // namespace Ordavin::ViewModels
