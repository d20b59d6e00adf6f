/*
 * Keeps the state behind a dialog that brings data over from an older database. QML writes the
 * access fields through the setters, and Zugang() turns them into the connection record. Values
 * that may be absent are std::optional for C++ callers and have a second getter in a form QML can
 * read. Two flags steer the dialog: m_arbeitet holds back closing, and either m_arbeitet or
 * m_fertig makes kannStarten() false.
 */
#pragma once

#include "Befehl.h"
#include "Datenbankhinweise.h"
#include "DialogViewModel.h"

#include <Ordavin.Kern/Altdaten/AltZugang.h>
#include <Ordavin.Kern/Altdaten/Uebernahme.h>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace Ordavin {
// The forward declaration is enough here, because this header only holds a shared_ptr to the
// class.
class Arbeitsumgebung;
}

namespace Ordavin::ViewModels {

/// The dialog "Daten aus Sorvenic übernehmen": the access to Sorvenic's database, a check that counts
/// what it holds, and the take-over with its progress and summary. Taking over twice does no harm:
/// what came over before is skipped.
class UebernahmeViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString vorschlagHinweis READ vorschlagHinweisText CONSTANT FINAL)
    Q_PROPERTY(bool hatVorschlagHinweis READ hatVorschlagHinweis CONSTANT FINAL)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged FINAL)
    /// A number, or undefined while the box is empty.
    Q_PROPERTY(QVariant port READ portWert WRITE setPortWert NOTIFY portChanged FINAL)
    Q_PROPERTY(
        QString datenbankname READ datenbankname WRITE setDatenbankname NOTIFY datenbanknameChanged FINAL)
    Q_PROPERTY(QString benutzer READ benutzer WRITE setBenutzer NOTIFY benutzerChanged FINAL)
    Q_PROPERTY(QString kennwort READ kennwort WRITE setKennwort NOTIFY kennwortChanged FINAL)
    Q_PROPERTY(QString bestand READ bestandText NOTIFY bestandChanged FINAL)
    Q_PROPERTY(bool hatBestand READ hatBestand NOTIFY hatBestandChanged FINAL)
    Q_PROPERTY(bool arbeitet READ arbeitet NOTIFY arbeitetChanged FINAL)
    Q_PROPERTY(bool fertig READ fertig NOTIFY fertigChanged FINAL)
    Q_PROPERTY(bool kannStarten READ kannStarten NOTIFY kannStartenChanged FINAL)
    Q_PROPERTY(QString schritt READ schrittText NOTIFY schrittChanged FINAL)
    Q_PROPERTY(int prozent READ prozent NOTIFY prozentChanged FINAL)
    Q_PROPERTY(QStringList ergebnis READ ergebnis NOTIFY ergebnisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* pruefenCommand READ pruefenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* uebernehmenCommand READ uebernehmenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* zumachenCommand READ zumachenCommand CONSTANT FINAL)

public:
    // The qualified name is needed: in its own initializer the plain name would mean the member
    // being declared, not the constant of the namespace.
    static constexpr auto KeineDatenbank = ViewModels::KeineDatenbank;
    static constexpr auto Vorschlag = "Server und Port stammen aus den Einstellungen von Sorvenic an diesem "
                                      "Rechner.";

    explicit UebernahmeViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent = nullptr);

    QString titel() const override { return QStringLiteral("Daten aus Sorvenic übernehmen"); }
    double breite() const override { return 720; }
    // Answers no during a run and yes again as soon as m_arbeitet is reset, whether or not the run
    // succeeded.
    bool darfSchliessen() const override { return !m_arbeitet; }

    // C++ callers can tell an absent hint from an empty one here. QML has no std::optional, so it
    // reads the text and the yes/no getter below instead.
    const std::optional<QString>& vorschlagHinweis() const { return m_vorschlagHinweis; }
    QString vorschlagHinweisText() const { return m_vorschlagHinweis.value_or(QString()); }
    bool hatVorschlagHinweis() const { return m_vorschlagHinweis.has_value(); }
    QString server() const { return m_server; }
    void setServer(const QString& wert);
    // A double because numbers in QML are doubles: a typed 5433 arrives as 5433.0.
    const std::optional<double>& port() const { return m_port; }
    void setPort(const std::optional<double>& wert);
    // The test is on the optional and not on the number, so a port of 0 is passed on as 0; only an
    // absent port gives the invalid QVariant that QML sees as undefined.
    QVariant portWert() const { return m_port ? QVariant(*m_port) : QVariant(); }
    void setPortWert(const QVariant& wert);
    QString datenbankname() const { return m_datenbankname; }
    void setDatenbankname(const QString& wert);
    QString benutzer() const { return m_benutzer; }
    void setBenutzer(const QString& wert);
    QString kennwort() const { return m_kennwort; }
    void setKennwort(const QString& wert);
    const std::optional<QString>& bestand() const { return m_bestand; }
    QString bestandText() const { return m_bestand.value_or(QString()); }
    // Reads the same field as bestandText() but is announced by its own signal, so a change
    // between absent and present concerns both bestandChanged and hatBestandChanged.
    bool hatBestand() const { return m_bestand.has_value(); }
    bool arbeitet() const { return m_arbeitet; }
    bool fertig() const { return m_fertig; }
    // Derived from two flags, so bindings learn of a new answer only if a change of either flag
    // also emits kannStartenChanged. With m_fertig set it stays false even when nothing is
    // running.
    bool kannStarten() const { return !m_arbeitet && !m_fertig; }
    const std::optional<QString>& schritt() const { return m_schritt; }
    // There is no yes/no getter beside this one: to QML, no step and an empty step look the same.
    QString schrittText() const { return m_schritt.value_or(QString()); }
    int prozent() const { return m_prozent; }
    QStringList ergebnis() const { return m_ergebnis; }

    // The command properties are CONSTANT, so QML may read each pointer once and keep it; the
    // pointers must not be exchanged later.
    Befehl* pruefenCommand() const { return m_pruefenCommand; }
    Befehl* uebernehmenCommand() const { return m_uebernehmenCommand; }
    Befehl* zumachenCommand() const { return m_zumachenCommand; }

    /// Checks the old database and counts its rows; the future ends once the dialog shows the outcome.
    QFuture<void> Pruefen();
    /// Runs the take-over; the future ends once the dialog shows the outcome.
    QFuture<void> Uebernehmen();
    void Zumachen();

    /// The summary lines of a result, in display order.
    static QStringList Zusammenfassung(const Kern::Altdaten::UebernahmeErgebnis& ergebnis);

    /// The access record from the fields: trimmed texts, an empty port counting 5432.
    Kern::Altdaten::AltZugang Zugang() const;

signals:
    void serverChanged();
    void portChanged();
    void datenbanknameChanged();
    void benutzerChanged();
    void kennwortChanged();
    void bestandChanged();
    void hatBestandChanged();
    void arbeitetChanged();
    void fertigChanged();
    void kannStartenChanged();
    void schrittChanged();
    void prozentChanged();
    void ergebnisChanged();

private:
    // These setters are private and their properties have no WRITE, so QML can show the progress
    // and the outcome but not change them.
    void setBestand(const std::optional<QString>& wert);
    void setArbeitet(bool wert);
    void setFertig(bool wert);
    void setSchritt(const std::optional<QString>& wert);
    void setProzent(int wert);
    void setErgebnis(const QStringList& wert);

    // Shared ownership keeps the work environment alive at least as long as this dialog.
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    // Its two properties are CONSTANT and have no signal, so it must be settled before QML first
    // reads it; a later change would not reach the screen.
    std::optional<QString> m_vorschlagHinweis;
    QString m_server;
    // Stays empty while the box is empty: Zugang() is const, so the port it puts in for an empty
    // box goes into the record and not back into this field.
    std::optional<double> m_port;
    QString m_datenbankname;
    QString m_benutzer;
    QString m_kennwort;
    std::optional<QString> m_bestand;
    bool m_arbeitet = false;
    bool m_fertig = false;
    std::optional<QString> m_schritt;
    int m_prozent = 0;
    QStringList m_ergebnis;
    // The command pointers have no default value, so the constructor has to set them before
    // anything reads them.
    Befehl* m_pruefenCommand;
    Befehl* m_uebernehmenCommand;
    Befehl* m_zumachenCommand;
};

} // namespace Ordavin::ViewModels
