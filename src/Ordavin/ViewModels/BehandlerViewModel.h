#pragma once

#include "Befehl.h"
#include "DialogViewModel.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <QFuture>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Ordavin {
class Arbeitsumgebung;
}

namespace Ordavin::ViewModels {

/// The practitioner dialog: what the prescription prints about the practitioner, and the mail account
/// through which prescriptions go to pharmacies. A new mail password is encrypted with the practice key
/// before it is stored; a stored one never comes back into the form. A test message goes through the
/// account as typed, without saving anything.
class BehandlerViewModel : public Ordavin::ViewModels::DialogViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString praxiszeilen READ praxiszeilen WRITE setPraxiszeilen NOTIFY praxiszeilenChanged FINAL)
    Q_PROPERTY(QString ort READ ort WRITE setOrt NOTIFY ortChanged FINAL)
    Q_PROPERTY(QString mailSignatur READ mailSignatur WRITE setMailSignatur NOTIFY mailSignaturChanged FINAL)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged FINAL)
    /// A number, or undefined while the field is empty.
    Q_PROPERTY(QVariant port READ portWert WRITE setPortWert NOTIFY portChanged FINAL)
    Q_PROPERTY(bool istTls READ istTls WRITE setIstTls NOTIFY istTlsChanged FINAL)
    Q_PROPERTY(bool istStartTls READ istStartTls WRITE setIstStartTls NOTIFY istStartTlsChanged FINAL)
    Q_PROPERTY(QString benutzer READ benutzer WRITE setBenutzer NOTIFY benutzerChanged FINAL)
    Q_PROPERTY(QString kennwort READ kennwort WRITE setKennwort NOTIFY kennwortChanged FINAL)
    Q_PROPERTY(QString kennwortHinweis READ kennwortHinweis CONSTANT FINAL)
    Q_PROPERTY(QString absenderName READ absenderName WRITE setAbsenderName NOTIFY absenderNameChanged FINAL)
    Q_PROPERTY(QString absenderAdresse READ absenderAdresse WRITE setAbsenderAdresse NOTIFY
                   absenderAdresseChanged FINAL)
    Q_PROPERTY(QString erfolg READ erfolgText NOTIFY erfolgChanged FINAL)
    Q_PROPERTY(bool hatErfolg READ hatErfolg NOTIFY hatErfolgChanged FINAL)
    Q_PROPERTY(bool arbeitet READ arbeitet NOTIFY arbeitetChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* testnachrichtCommand READ testnachrichtCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)

public:
    static constexpr std::int32_t StartTlsPort = 587;
    static constexpr std::int32_t TlsPort = 465;

    /// `behandler` none creates a new practitioner; `istErster` says it will be the practice's first,
    /// which makes it the default. Reads nothing from the database.
    BehandlerViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                       std::optional<Kern::Modell::Behandler> behandler, bool istErster,
                       QObject* parent = nullptr);

    QString titel() const override;
    double breite() const override { return 780; }
    bool darfSchliessen() const override { return !m_arbeitet; }

    /// None for a blank text, else the text without the white space around it.
    static std::optional<std::string> Leer(const QString& text);
    /// The port as stored: 587 for none, kept within 1..65535, the fraction dropped.
    static std::int32_t Portnummer(const std::optional<double>& port);

    /// Checks the form and builds the record to store; none when the form is incomplete or the practice
    /// key cannot be had, and `fehler` then says why. Any other failure ends the future with it.
    QFuture<std::optional<Kern::Modell::Behandler>> zusammenbauen();
    /// After a successful save: the record as the store returned it, with its id.
    const std::optional<Kern::Modell::Behandler>& Ergebnis() const { return m_ergebnis; }

    const QString& name() const { return m_name; }
    void setName(const QString& wert) { setzen(m_name, wert, &BehandlerViewModel::nameChanged); }
    const QString& praxiszeilen() const { return m_praxiszeilen; }
    void setPraxiszeilen(const QString& wert) {
        setzen(m_praxiszeilen, wert, &BehandlerViewModel::praxiszeilenChanged);
    }
    const QString& ort() const { return m_ort; }
    void setOrt(const QString& wert) { setzen(m_ort, wert, &BehandlerViewModel::ortChanged); }
    const QString& mailSignatur() const { return m_mailSignatur; }
    void setMailSignatur(const QString& wert) {
        setzen(m_mailSignatur, wert, &BehandlerViewModel::mailSignaturChanged);
    }
    const QString& server() const { return m_server; }
    void setServer(const QString& wert) { setzen(m_server, wert, &BehandlerViewModel::serverChanged); }
    const std::optional<double>& port() const { return m_port; }
    void setPort(std::optional<double> wert) { setzen(m_port, wert, &BehandlerViewModel::portChanged); }
    bool istTls() const { return m_istTls; }
    void setIstTls(bool wert);
    bool istStartTls() const { return !m_istTls; }
    void setIstStartTls(bool wert) { setIstTls(!wert); }
    const QString& benutzer() const { return m_benutzer; }
    void setBenutzer(const QString& wert) { setzen(m_benutzer, wert, &BehandlerViewModel::benutzerChanged); }
    const QString& kennwort() const { return m_kennwort; }
    void setKennwort(const QString& wert) { setzen(m_kennwort, wert, &BehandlerViewModel::kennwortChanged); }
    QString kennwortHinweis() const;
    const QString& absenderName() const { return m_absenderName; }
    void setAbsenderName(const QString& wert) {
        setzen(m_absenderName, wert, &BehandlerViewModel::absenderNameChanged);
    }
    const QString& absenderAdresse() const { return m_absenderAdresse; }
    void setAbsenderAdresse(const QString& wert) {
        setzen(m_absenderAdresse, wert, &BehandlerViewModel::absenderAdresseChanged);
    }
    const std::optional<QString>& erfolg() const { return m_erfolg; }
    QString erfolgText() const { return m_erfolg.value_or(QString()); }
    bool hatErfolg() const { return m_erfolg.has_value(); }
    bool arbeitet() const { return m_arbeitet; }

    Befehl* speichernCommand() const { return m_speichernCommand; }
    Befehl* testnachrichtCommand() const { return m_testnachrichtCommand; }
    Befehl* abbrechenCommand() const { return m_abbrechenCommand; }

signals:
    void nameChanged();
    void praxiszeilenChanged();
    void ortChanged();
    void mailSignaturChanged();
    void serverChanged();
    void portChanged();
    void istTlsChanged();
    void istStartTlsChanged();
    void benutzerChanged();
    void kennwortChanged();
    void absenderNameChanged();
    void absenderAdresseChanged();
    void erfolgChanged();
    void hatErfolgChanged();
    void arbeitetChanged();

private:
    QVariant portWert() const;
    void setPortWert(const QVariant& wert);
    /// An empty port, 587 and 465 follow the security choice; a port of the user's own stays.
    void portRegel();
    void setErfolg(std::optional<QString> wert) {
        setzen(m_erfolg, std::move(wert), &BehandlerViewModel::erfolgChanged,
               &BehandlerViewModel::hatErfolgChanged);
    }
    void setArbeitet(bool wert) {
        setzen(m_arbeitet, wert, &BehandlerViewModel::arbeitetChanged,
               &BehandlerViewModel::darfSchliessenChanged);
    }
    QFuture<void> speichern();
    QFuture<void> testnachricht();

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    const std::optional<Kern::Modell::Behandler> m_behandler;
    const bool m_istErster;
    std::optional<Kern::Modell::Behandler> m_ergebnis;

    QString m_name;
    QString m_praxiszeilen;
    QString m_ort;
    QString m_mailSignatur;
    QString m_server;
    std::optional<double> m_port = StartTlsPort;
    bool m_istTls = false;
    QString m_benutzer;
    QString m_kennwort;
    QString m_absenderName;
    QString m_absenderAdresse;
    std::optional<QString> m_erfolg;
    bool m_arbeitet = false;

    Befehl* m_speichernCommand;
    Befehl* m_testnachrichtCommand;
    Befehl* m_abbrechenCommand;
};

} // namespace Ordavin::ViewModels
