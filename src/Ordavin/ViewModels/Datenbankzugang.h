#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Datenbank/Verbindungsangaben.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzEinstellungen.h>
#include <QFuture>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

namespace Ordavin {
class Arbeitsumgebung;
}

namespace Ordavin::Tests {
struct Ansichtszustand;
}

namespace Ordavin::ViewModels {

/// The settings' card of the practice database: where it runs and how to log in, and the connection
/// check, which also prepares the database. Its mark stands for the data it was made for: a change of
/// the form takes it away.
class Datenbankzugang : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht mit der Seite Einstellungen.")
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged FINAL)
    Q_PROPERTY(QVariant port READ port WRITE setPort NOTIFY portChanged FINAL)
    Q_PROPERTY(QString benutzer READ benutzer WRITE setBenutzer NOTIFY benutzerChanged FINAL)
    Q_PROPERTY(QString kennwort READ kennwort WRITE setKennwort NOTIFY kennwortChanged FINAL)
    Q_PROPERTY(
        QString datenbankname READ datenbankname WRITE setDatenbankname NOTIFY datenbanknameChanged FINAL)
    Q_PROPERTY(bool kennwortGespeichert READ kennwortGespeichert NOTIFY kennwortGespeichertChanged FINAL)
    Q_PROPERTY(QString kennwortHinweis READ kennwortHinweis NOTIFY kennwortHinweisChanged FINAL)
    Q_PROPERTY(bool prueft READ prueft NOTIFY prueftChanged FINAL)
    Q_PROPERTY(bool pruefungOk READ pruefungOk NOTIFY pruefungOkChanged FINAL)
    Q_PROPERTY(QString pruefergebnis READ pruefergebnis NOTIFY pruefergebnisChanged FINAL)
    Q_PROPERTY(bool hatPruefung READ hatPruefung NOTIFY pruefergebnisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* pruefenCommand READ pruefenCommand CONSTANT FINAL)

public:
    static constexpr int StandardPort = 27017;

    explicit Datenbankzugang(std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent = nullptr);

    QString server() const { return m_server; }
    void setServer(const QString& wert) {
        if (setzen(m_server, wert, &Datenbankzugang::serverChanged))
            PruefmarkeNachAenderung();
    }
    /// The number box's value; undefined for an empty box, which counts as 27017.
    QVariant port() const;
    void setPort(const QVariant& wert);
    const std::optional<double>& Port() const { return m_port; }
    void SetPort(std::optional<double> wert) {
        if (setzen(m_port, wert, &Datenbankzugang::portChanged))
            PruefmarkeNachAenderung();
    }
    QString benutzer() const { return m_benutzer; }
    void setBenutzer(const QString& wert) {
        if (setzen(m_benutzer, wert, &Datenbankzugang::benutzerChanged))
            PruefmarkeNachAenderung();
        emit kennwortHinweisChanged();
    }
    QString kennwort() const { return m_kennwort; }
    void setKennwort(const QString& wert) {
        if (setzen(m_kennwort, wert, &Datenbankzugang::kennwortChanged))
            PruefmarkeNachAenderung();
    }
    QString datenbankname() const { return m_datenbankname; }
    void setDatenbankname(const QString& wert) {
        if (setzen(m_datenbankname, wert, &Datenbankzugang::datenbanknameChanged))
            PruefmarkeNachAenderung();
    }
    bool kennwortGespeichert() const { return m_kennwortGespeichert; }
    QString kennwortHinweis() const;

    bool prueft() const { return m_prueft; }
    bool pruefungOk() const { return m_pruefungOk; }
    QString pruefergebnis() const { return m_pruefergebnis.value_or(QString()); }
    const std::optional<QString>& Pruefergebnis() const { return m_pruefergebnis; }
    bool hatPruefung() const { return m_pruefergebnis.has_value(); }
    Befehl* pruefenCommand() const { return m_pruefenBefehl; }

    /// Fills the fields from the stored access (the password field empty); saving then changes the access
    /// only where the fields differ from it.
    void FelderSetzen(const std::optional<Kern::Einstellungen::DatenbankZugang>& zugang);
    /// The access as the fields would store it; none while no server is entered.
    std::optional<Kern::Einstellungen::DatenbankZugang> Zugang() const;
    /// The connection data of the fields for a check; none, with the reason in the check's result, while
    /// no server is entered.
    std::optional<Kern::Datenbank::Verbindungsangaben> Angaben();
    /// Why the fields' access cannot be used: a user without a password (typed or stored here).
    std::optional<QString> Zugangsfehler() const;
    /// The last check was of exactly the data the fields hold now, and it failed.
    bool PruefungGescheitert() const;
    /// Checks the connection of the fields and prepares the database; saves nothing.
    QFuture<void> Pruefen();
    /// Shows a check's red or green mark, which stands for the connection data in the fields now.
    void Pruefmarke(bool ok, const QString& text);

signals:
    void serverChanged();
    void portChanged();
    void benutzerChanged();
    void kennwortChanged();
    void datenbanknameChanged();
    void kennwortGespeichertChanged();
    void kennwortHinweisChanged();
    void prueftChanged();
    void pruefungOkChanged();
    void pruefergebnisChanged();

private:
    // The view tests bring it into states that only the database would reach.
    friend struct Ordavin::Tests::Ansichtszustand;

    void setKennwortGespeichert(bool wert) {
        setzen(m_kennwortGespeichert, wert, &Datenbankzugang::kennwortGespeichertChanged);
        emit kennwortHinweisChanged();
    }
    void setPrueft(bool wert) { setzen(m_prueft, wert, &Datenbankzugang::prueftChanged); }
    void setPruefungOk(bool wert) { setzen(m_pruefungOk, wert, &Datenbankzugang::pruefungOkChanged); }
    void setPruefergebnis(const std::optional<QString>& wert) {
        setzen(m_pruefergebnis, wert, &Datenbankzugang::pruefergebnisChanged);
    }

    /// The stored access's password opened here, none when none is stored or it does not open.
    std::optional<std::string> GespeichertesKennwort() const;
    /// The fields' connection data, without a word when they are incomplete.
    std::optional<Kern::Datenbank::Verbindungsangaben> Formularangaben() const;
    /// The connection data as the fields hold them now, complete or not: what a check's mark stands for.
    Kern::Datenbank::Verbindungsangaben Felder() const;
    /// A connection field changed: a mark that stands for other data goes, and with it the check that
    /// saving would ask about. A running check finds out itself when it ends.
    void PruefmarkeNachAenderung();
    /// Takes the mark away, and the check that saving would ask about with it.
    void PruefmarkeWeg();

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    /// The stored access the fields were filled from.
    std::optional<Kern::Einstellungen::DatenbankZugang> m_gespeichert;

    QString m_server;
    std::optional<double> m_port;
    QString m_benutzer;
    QString m_kennwort;
    QString m_datenbankname;
    bool m_kennwortGespeichert = false;
    bool m_prueft = false;
    bool m_pruefungOk = false;
    /// The access data of the last finished check, whose result `m_pruefungOk` holds; none once the
    /// fields hold other data.
    std::optional<Kern::Datenbank::Verbindungsangaben> m_geprueft;
    /// The connection data that the shown mark stands for.
    std::optional<Kern::Datenbank::Verbindungsangaben> m_markeFuer;
    std::optional<QString> m_pruefergebnis;

    Befehl* m_pruefenBefehl;
};

} // namespace Ordavin::ViewModels
