/*
 * Declares the state behind the send dialog: one entry object per recipient, and a view model that
 * QML reads through properties and drives through commands. A changed tick raises gewaehltChanged,
 * which the view model passes on as kannSendenChanged, so the availability of sending follows the
 * list. Sender and account hint are optional in C++ and reach QML as plain text, empty when there
 * is none. Both types are created in C++ and only used from QML. The long-running steps return
 * futures, and m_arbeitet keeps the dialog open while a send is under way.
 */
#pragma once

#include "Befehl.h"
#include "DialogViewModel.h"
#include "Objektliste.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QFuture>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// One stored recipient of the send dialog with its tick box.
class EmpfaengerEintrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Einträge entstehen im Sendedialog.")
    Q_PROPERTY(bool gewaehlt READ gewaehlt WRITE setGewaehlt NOTIFY gewaehltChanged FINAL)
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString email READ email CONSTANT FINAL)

public:
    // The record is taken by value and moved in. eintragen() passes no parent, because it gives
    // the entry to the list as a unique_ptr.
    explicit EmpfaengerEintrag(Kern::Modell::Empfaenger empfaenger, QObject* parent = nullptr)
        : QObject(parent), m_empfaenger(std::move(empfaenger)) {}

    // The reference is valid only as long as the entry lives; Senden() copies the record into its
    // mail order.
    const Kern::Modell::Empfaenger& Empfaenger() const { return m_empfaenger; }
    bool gewaehlt() const { return m_gewaehlt; }
    void setGewaehlt(bool wert) {
        // An equal value emits nothing. Otherwise a binding that writes the same value back would
        // have kannSenden evaluated again for no reason.
        if (m_gewaehlt == wert)
            return;
        m_gewaehlt = wert;
        emit gewaehltChanged();
    }
    QString name() const { return QString::fromStdString(m_empfaenger.Name); }
    QString email() const { return QString::fromStdString(m_empfaenger.Email); }

signals:
    void gewaehltChanged();

private:
    // Const, because name and email are CONSTANT properties: QML would not notice a change.
    const Kern::Modell::Empfaenger m_empfaenger;
    bool m_gewaehlt = false;
};

/// The dialog that mails one prescription as PDF through the practitioner's account to ticked
/// recipients, records every attempt in the send history and, when asked, prints one copy on the
/// printer this workstation remembers.
class SendenViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString absender READ absenderText NOTIFY absenderChanged FINAL)
    Q_PROPERTY(QString kontoHinweis READ kontoHinweisText NOTIFY kontoHinweisChanged FINAL)
    /// Names the characters of the prescription that no font of this machine has; empty when all have one.
    Q_PROPERTY(QString schriftwarnung READ schriftwarnung NOTIFY schriftwarnungChanged FINAL)
    Q_PROPERTY(bool hatKontoHinweis READ hatKontoHinweis NOTIFY hatKontoHinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* kontoEinrichtenCommand READ kontoEinrichtenCommand CONSTANT FINAL)
    Q_PROPERTY(bool kannKontoEinrichten READ kannKontoEinrichten CONSTANT FINAL)
    Q_PROPERTY(bool keineEmpfaenger READ keineEmpfaenger NOTIFY keineEmpfaengerChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* empfaenger READ empfaenger CONSTANT FINAL)
    Q_PROPERTY(QString neuName READ neuName WRITE setNeuName NOTIFY neuNameChanged FINAL)
    Q_PROPERTY(QString neuEmail READ neuEmail WRITE setNeuEmail NOTIFY neuEmailChanged FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* empfaengerAnlegenCommand READ empfaengerAnlegenCommand CONSTANT FINAL)
    Q_PROPERTY(QString betreff READ betreff WRITE setBetreff NOTIFY betreffChanged FINAL)
    Q_PROPERTY(QString nachricht READ nachricht WRITE setNachricht NOTIFY nachrichtChanged FINAL)
    Q_PROPERTY(QString anhang READ anhang CONSTANT FINAL)
    Q_PROPERTY(bool auchDrucken READ auchDrucken WRITE setAuchDrucken NOTIFY auchDruckenChanged FINAL)
    Q_PROPERTY(QString auchDruckenText READ auchDruckenText CONSTANT FINAL)
    Q_PROPERTY(bool kannAuchDrucken READ kannAuchDrucken CONSTANT FINAL)
    Q_PROPERTY(QString erklaerung READ erklaerung CONSTANT FINAL)
    Q_PROPERTY(bool arbeitet READ arbeitet NOTIFY arbeitetChanged FINAL)
    Q_PROPERTY(bool kannSenden READ kannSenden NOTIFY kannSendenChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* sendenCommand READ sendenCommand CONSTANT FINAL)

public:
    /// Yields the prescription to send (the editor saves it first), or none to stop quietly.
    using Vorbereitung = std::function<QFuture<std::optional<Kern::Modell::Rezept>>()>;
    /// Edits the practitioner's account; gives the stored practitioner, or none when cancelled.
    using Behandlerschritt = std::function<QFuture<std::optional<Kern::Modell::Behandler>>(
        const std::optional<Kern::Modell::Behandler>&)>;

    // dialoge is kept as a reference and must outlive this object, and umgebung must not be null.
    // Both callbacks are called without a test for emptiness, so they have to be filled.
    // mitSpeichern only selects the wording of explanations and errors; the saving itself is up to
    // vorbereiten.
    SendenViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Modell::Rezept rezept,
                    std::optional<Kern::Modell::Behandler> behandler, Vorbereitung vorbereiten,
                    Dialoge::IDialoge& dialoge, Behandlerschritt behandlerschritt, bool mitSpeichern,
                    QObject* parent = nullptr);

    QString titel() const override;
    double breite() const override { return 760; }
    QFuture<void> laden() override;
    // Keeps the window open during a send, because the continuations still use the members and the
    // outcome has to be shown.
    bool darfSchliessen() const override { return !m_arbeitet; }

    // This form keeps "none" apart from an empty text for C++ callers; the variants ending in Text
    // serve the properties.
    std::optional<QString> absender() const;
    QString absenderText() const { return absender().value_or(QString()); }
    std::optional<QString> kontoHinweis() const;
    QString kontoHinweisText() const { return kontoHinweis().value_or(QString()); }
    bool hatKontoHinweis() const { return kontoHinweis().has_value(); }
    const QString& schriftwarnung() const { return m_schriftwarnung; }
    bool kannKontoEinrichten() const { return m_behandler.has_value(); }
    // Also true until laden() has added the first entry, because it merely counts.
    bool keineEmpfaenger() const { return m_empfaenger->anzahl() == 0; }
    Liste<EmpfaengerEintrag>* empfaenger() const { return m_empfaenger; }
    const QString& neuName() const { return m_neuName; }
    // The setters go through setzen with the signal of their field, so that input from QML and
    // changes made in C++, such as clearing the fields after a quick add, both reach the display.
    void setNeuName(const QString& wert) { setzen(m_neuName, wert, &SendenViewModel::neuNameChanged); }
    const QString& neuEmail() const { return m_neuEmail; }
    void setNeuEmail(const QString& wert) { setzen(m_neuEmail, wert, &SendenViewModel::neuEmailChanged); }
    const QString& betreff() const { return m_betreff; }
    void setBetreff(const QString& wert) { setzen(m_betreff, wert, &SendenViewModel::betreffChanged); }
    const QString& nachricht() const { return m_nachricht; }
    void setNachricht(const QString& wert) { setzen(m_nachricht, wert, &SendenViewModel::nachrichtChanged); }
    QString anhang() const;
    bool auchDrucken() const { return m_auchDrucken; }
    // Merely stores the wish. abschliessen() reads it after the mail is out, so a change made
    // during sending still counts.
    void setAuchDrucken(bool wert) { setzen(m_auchDrucken, wert, &SendenViewModel::auchDruckenChanged); }
    QString auchDruckenText() const;
    bool kannAuchDrucken() const { return m_drucker.has_value(); }
    QString erklaerung() const;
    bool arbeitet() const { return m_arbeitet; }
    bool kannSenden() const;
    // After KontoEinrichten() this can be another record than the one passed to the constructor.
    const std::optional<Kern::Modell::Behandler>& behandler() const { return m_behandler; }

    Befehl* kontoEinrichtenCommand();
    Befehl* empfaengerAnlegenCommand();
    Befehl* abbrechenCommand();
    Befehl* sendenCommand();

    // The commands run these three. Failures of the started work are told to the user and not
    // passed on through the future, so its normal end does not mean success.
    QFuture<void> EmpfaengerAnlegen();
    QFuture<void> KontoEinrichten();
    QFuture<void> Senden();

signals:
    void schriftwarnungChanged();
    void absenderChanged();
    void kontoHinweisChanged();
    void hatKontoHinweisChanged();
    void keineEmpfaengerChanged();
    void neuNameChanged();
    void neuEmailChanged();
    void betreffChanged();
    void nachrichtChanged();
    void auchDruckenChanged();
    void arbeitetChanged();
    void kannSendenChanged();

private:
    void eintragen(const Kern::Modell::Empfaenger& empfaenger, bool gewaehlt);
    void setArbeitet(bool wert);
    QString vorsatz() const;
    std::shared_ptr<Kern::Datenbank::Datenbank> datenbank() const;
    /// After a sent mail: the optional copy, then the dialog closes with true; the future ends with it.
    QFuture<void> abschliessen(const Kern::Modell::Rezept& rezept, const Kern::Druck::Druckvorlage& vorlage);

    // Shared, because the jobs hold a copy and need it even if the dialog is closed before they
    // end.
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    // Serves the suggested texts, the attachment name shown and the font check. The prescription
    // that is sent comes from m_vorbereiten.
    const Kern::Modell::Rezept m_rezept;
    // Replaced when KontoEinrichten() yields a stored practitioner, and never reset to none.
    std::optional<Kern::Modell::Behandler> m_behandler;
    Vorbereitung m_vorbereiten;
    Dialoge::IDialoge& m_dialoge;
    Behandlerschritt m_behandlerschritt;
    const bool m_mitSpeichern;
    // Read once at construction, so the print option and its text stay as their CONSTANT
    // properties promise. None means that no printer is remembered.
    const std::optional<std::string> m_drucker;

    // Never null: the constructor creates it with this as parent.
    Liste<EmpfaengerEintrag>* m_empfaenger;
    QString m_neuName;
    QString m_neuEmail;
    QString m_schriftwarnung;
    // Subject and message start as suggestions and belong to the user after that; only an unedited
    // message is made anew when the practitioner changes.
    QString m_betreff;
    QString m_nachricht;
    bool m_auchDrucken = false;
    // Changed only through setArbeitet(), which also announces the properties that depend on it.
    bool m_arbeitet = false;

    // The commands stay null until their getter is first called, so code in here has to use the
    // getters.
    Befehl* m_kontoEinrichtenCommand = nullptr;
    Befehl* m_empfaengerAnlegenCommand = nullptr;
    Befehl* m_abbrechenCommand = nullptr;
    Befehl* m_sendenCommand = nullptr;
};

} // namespace Ordavin::ViewModels
