#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// The workstation's connection to the practice database: server, port, user and password. Saving
/// protects the password for this user and keeps the settings; the first setup can be cancelled.
class EinrichtungViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(bool ersterStart READ ersterStart CONSTANT FINAL)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged FINAL)
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged FINAL)
    Q_PROPERTY(QString benutzer READ benutzer WRITE setBenutzer NOTIFY benutzerChanged FINAL)
    Q_PROPERTY(QString kennwort READ kennwort WRITE setKennwort NOTIFY kennwortChanged FINAL)
    Q_PROPERTY(QString fehler READ fehler NOTIFY fehlerChanged FINAL)
    Q_PROPERTY(bool hatFehler READ hatFehler NOTIFY fehlerChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ abbrechenCommand CONSTANT FINAL)

public:
    EinrichtungViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                         bool ersterStart, QObject* parent = nullptr);

    QString titel() const;
    bool ersterStart() const { return m_ersterStart; }
    QString server() const { return m_server; }
    void setServer(const QString& wert) { setzen(m_server, wert, &EinrichtungViewModel::serverChanged); }
    int port() const { return m_port; }
    void setPort(int wert) { setzen(m_port, wert, &EinrichtungViewModel::portChanged); }
    QString benutzer() const { return m_benutzer; }
    void setBenutzer(const QString& wert) {
        setzen(m_benutzer, wert, &EinrichtungViewModel::benutzerChanged);
    }
    QString kennwort() const { return m_kennwort; }
    void setKennwort(const QString& wert) {
        setzen(m_kennwort, wert, &EinrichtungViewModel::kennwortChanged);
    }
    QString fehler() const { return m_fehler; }
    bool hatFehler() const { return !m_fehler.isEmpty(); }
    Befehl* speichernCommand() const { return m_speichern; }
    Befehl* abbrechenCommand() const { return m_abbrechen; }

signals:
    /// The settings were saved.
    void gespeichert();
    /// The user cancelled the first setup.
    void abgebrochen();
    void serverChanged();
    void portChanged();
    void benutzerChanged();
    void kennwortChanged();
    void fehlerChanged();

private:
    QFuture<void> speichern();
    void setFehler(const QString& fehler) { setzen(m_fehler, fehler, &EinrichtungViewModel::fehlerChanged); }

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    bool m_ersterStart;
    QString m_server;
    int m_port = 27017;
    QString m_benutzer;
    QString m_kennwort;
    QString m_fehler;
    Befehl* m_speichern;
    Befehl* m_abbrechen;
};

} // namespace Ordavin::ViewModels
