#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::Tests {
struct Ansichtszustand;
}

namespace Ordavin::ViewModels {

class Datenbankzugang;

/// Takes over the setup code of another workstation, pasted or from a file: it fills the database
/// access, checks it, and keeps the practice key it carries for the next save.
class Codeuebernahme : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht mit der Seite Einstellungen.")
    Q_PROPERTY(QString codeEingabe READ codeEingabe WRITE setCodeEingabe NOTIFY codeEingabeChanged FINAL)
    Q_PROPERTY(bool codeOk READ codeOk NOTIFY codeOkChanged FINAL)
    Q_PROPERTY(QString codeMeldung READ codeMeldung NOTIFY codeMeldungChanged FINAL)
    Q_PROPERTY(bool hatCodeMeldung READ hatCodeMeldung NOTIFY codeMeldungChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeUebernehmenCommand READ codeUebernehmenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeAusDateiCommand READ codeAusDateiCommand CONSTANT FINAL)

public:
    Codeuebernahme(Datenbankzugang& zugang, Dialoge::IDialoge& dialoge, QObject* parent = nullptr);

    QString codeEingabe() const { return m_codeEingabe; }
    void setCodeEingabe(const QString& wert) {
        setzen(m_codeEingabe, wert, &Codeuebernahme::codeEingabeChanged);
    }
    bool codeOk() const { return m_codeOk; }
    QString codeMeldung() const { return m_codeMeldung.value_or(QString()); }
    bool hatCodeMeldung() const { return m_codeMeldung.has_value(); }
    Befehl* codeUebernehmenCommand() const { return m_codeUebernehmenBefehl; }
    Befehl* codeAusDateiCommand() const { return m_codeAusDateiBefehl; }

    /// Fills the access from the pasted setup code and checks the connection.
    QFuture<void> CodeUebernehmen();
    QFuture<void> CodeAusDatei();

    /// The practice key taken over from a setup code, until the next save.
    const std::optional<std::string>& UebernommenerSchluessel() const { return m_uebernommenerSchluessel; }
    /// The save has stored the key.
    void SchluesselGespeichert() { m_uebernommenerSchluessel.reset(); }

signals:
    void codeEingabeChanged();
    void codeOkChanged();
    void codeMeldungChanged();

private:
    // The view tests bring it into states that only a code would reach.
    friend struct Ordavin::Tests::Ansichtszustand;

    void setCodeOk(bool wert) { setzen(m_codeOk, wert, &Codeuebernahme::codeOkChanged); }
    void setCodeMeldung(const std::optional<QString>& wert) {
        setzen(m_codeMeldung, wert, &Codeuebernahme::codeMeldungChanged);
    }

    Datenbankzugang& m_zugang;
    Dialoge::IDialoge& m_dialoge;
    QString m_codeEingabe;
    bool m_codeOk = false;
    std::optional<QString> m_codeMeldung;
    std::optional<std::string> m_uebernommenerSchluessel;

    Befehl* m_codeUebernehmenBefehl;
    Befehl* m_codeAusDateiBefehl;
};

} // namespace Ordavin::ViewModels
