/*
 * Presents one stored recipient to QML as read-only text, converted from the record at each read.
 * The properties are CONSTANT and have no change signal, so a changed record needs a new row
 * object.
 */
#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// A mail recipient as a list shows it.
class EmpfaengerZeile : public QObject, public Satzzeile<Kern::Modell::Empfaenger> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString email READ email CONSTANT FINAL)
    Q_PROPERTY(QString hinweis READ hinweis CONSTANT FINAL)

public:
    // Passes no QObject parent, so the creator must settle the row's lifetime.
    explicit EmpfaengerZeile(Kern::Modell::Empfaenger empfaenger) : Satzzeile(std::move(empfaenger)) {}

    QString name() const { return text(satz().Name); }
    QString email() const { return text(satz().Email); }
    QString hinweis() const { return text(satz().Hinweis); }
};

} // namespace Ordavin::ViewModels
