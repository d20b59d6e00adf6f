/*
 * Holds the state of an editing form: three texts that QML reads and writes, two commands, and the
 * untouched original record beside them. Writing a text only stores it and signals the change;
 * checks wait until zusammenbauen is called. Whether the original is present decides between
 * creating and editing.
 */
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

/// The recipient dialog: name, mail address and a note of a pharmacy that prescriptions are mailed to.
class EmpfaengerViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged FINAL)
    Q_PROPERTY(QString hinweis READ hinweis WRITE setHinweis NOTIFY hinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)

public:
    /// `empfaenger` none creates a new recipient. Reads nothing from the database.
    EmpfaengerViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                        std::optional<Kern::Modell::Empfaenger> empfaenger, QObject* parent = nullptr);

    // The answer stays the same for the dialog's lifetime, because the original it depends on is
    // const.
    QString titel() const override;
    double breite() const override { return 560; }

    /// The record to store, or none with `fehler` saying what is missing.
    std::optional<Kern::Modell::Empfaenger> zusammenbauen();

    const QString& name() const { return m_name; }
    // Input is kept exactly as typed. Trimming happens only in the assembled record: " Linden "
    // stays in the field with its spaces, while the record gets "Linden".
    void setName(const QString& wert) { setzen(m_name, wert, &EmpfaengerViewModel::nameChanged); }
    const QString& email() const { return m_email; }
    void setEmail(const QString& wert) { setzen(m_email, wert, &EmpfaengerViewModel::emailChanged); }
    const QString& hinweis() const { return m_hinweis; }
    void setHinweis(const QString& wert) { setzen(m_hinweis, wert, &EmpfaengerViewModel::hinweisChanged); }

    Befehl* speichernCommand() const { return m_speichernCommand; }
    Befehl* abbrechenCommand() const { return m_abbrechenCommand; }

signals:
    void nameChanged();
    void emailChanged();
    void hinweisChanged();

private:
    // Started through the save command, which the constructor binds to it.
    QFuture<void> speichern();

    // Shared ownership keeps the environment alive as long as the dialog. It must not be null,
    // since saving dereferences it without a check.
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    // Never updated, not even after a save: zusammenbauen works on a copy, so each attempt starts
    // from the same record.
    const std::optional<Kern::Modell::Empfaenger> m_empfaenger;
    QString m_name;
    QString m_email;
    QString m_hinweis;
    // Both commands have no initialiser and are assigned in the constructor body. Their properties
    // are CONSTANT, so the pointers must not be exchanged later.
    Befehl* m_speichernCommand;
    Befehl* m_abbrechenCommand;
};

} // namespace Ordavin::ViewModels
