#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Sicherung/Sicherungsstand.h>
#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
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

namespace Ordavin::Tests {
struct Ansichtszustand;
}

namespace Ordavin::ViewModels {

/// The backups of the practice: the state of the last nightly one, a backup by hand and a restore, and
/// what became of a restore that a killed program left halfway.
class Sicherungsbereich : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht mit der Seite Einstellungen.")
    Q_PROPERTY(bool sicherungGeladen READ sicherungGeladen NOTIFY sicherungGeladenChanged FINAL)
    Q_PROPERTY(bool sicherungOk READ sicherungOk NOTIFY letzteSicherungChanged FINAL)
    Q_PROPERTY(bool sicherungFehlgeschlagen READ sicherungFehlgeschlagen NOTIFY letzteSicherungChanged FINAL)
    Q_PROPERTY(bool sicherungFehlt READ sicherungFehlt NOTIFY sicherungFehltChanged FINAL)
    Q_PROPERTY(QString sicherungText READ sicherungText NOTIFY sicherungTextChanged FINAL)
    Q_PROPERTY(QString sicherungMeldung READ sicherungMeldung NOTIFY sicherungMeldungChanged FINAL)
    Q_PROPERTY(bool hatSicherungMeldung READ hatSicherungMeldung NOTIFY sicherungMeldungChanged FINAL)
    Q_PROPERTY(bool sicherungMeldungOk READ sicherungMeldungOk NOTIFY sicherungMeldungOkChanged FINAL)
    Q_PROPERTY(bool sichertGerade READ sichertGerade NOTIFY sichertGeradeChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* jetztSichernCommand READ jetztSichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* zurueckspielenCommand READ zurueckspielenCommand CONSTANT FINAL)

public:
    /// `verbunden` says whether the workstation has a database access; without one, and in the first
    /// setup, nothing is loaded.
    Sicherungsbereich(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge, bool ersterStart,
                      std::function<bool()> verbunden, QObject* parent = nullptr);

    /// A stored date and time ("yyyy-MM-dd", "HH:mm:ss") as "dd.MM.yyyy um HH:mm Uhr"; a text that
    /// reads as no time is shown as it stands.
    static QString Anzeige(const std::string& datum, const std::string& uhrzeit);
    /// The same for one text of date and time.
    static QString Anzeige(const std::string& zeitpunkt);

    const std::optional<Kern::Sicherung::Sicherungsstand>& LetzteSicherung() const {
        return m_letzteSicherung;
    }
    bool sicherungGeladen() const { return m_sicherungGeladen; }
    bool sicherungOk() const { return m_letzteSicherung && m_letzteSicherung->Ok; }
    bool sicherungFehlgeschlagen() const { return m_letzteSicherung && !m_letzteSicherung->Ok; }
    bool sicherungFehlt() const { return m_sicherungGeladen && !m_letzteSicherung; }
    QString sicherungText() const { return m_sicherungText; }
    QString sicherungMeldung() const { return m_sicherungMeldung.value_or(QString()); }
    bool hatSicherungMeldung() const { return m_sicherungMeldung.has_value(); }
    bool sicherungMeldungOk() const { return m_sicherungMeldungOk; }
    bool sichertGerade() const { return m_sichertGerade; }
    Befehl* jetztSichernCommand() const { return m_jetztSichernBefehl; }
    Befehl* zurueckspielenCommand() const { return m_zurueckspielenBefehl; }

    QFuture<void> SicherungsstandLaden();
    /// Finishes or undoes a restore that a killed program left halfway, and says so in `SicherungMeldung`.
    QFuture<void> UnterbrochenesZurueckspielenBeenden();
    QFuture<void> JetztSichern();
    QFuture<void> Zurueckspielen();

signals:
    void letzteSicherungChanged();
    void sicherungGeladenChanged();
    void sicherungFehltChanged();
    void sicherungTextChanged();
    void sicherungMeldungChanged();
    void sicherungMeldungOkChanged();
    void sichertGeradeChanged();

private:
    // The view tests bring it into states that only the database or a long run would reach.
    friend struct Ordavin::Tests::Ansichtszustand;

    void setLetzteSicherung(const std::optional<Kern::Sicherung::Sicherungsstand>& wert) {
        setzen(m_letzteSicherung, wert, &Sicherungsbereich::letzteSicherungChanged,
               &Sicherungsbereich::sicherungFehltChanged);
    }
    void setSicherungGeladen(bool wert) {
        setzen(m_sicherungGeladen, wert, &Sicherungsbereich::sicherungGeladenChanged);
    }
    void setSicherungText(const QString& wert) {
        setzen(m_sicherungText, wert, &Sicherungsbereich::sicherungTextChanged);
    }
    void setSicherungMeldung(const std::optional<QString>& wert) {
        setzen(m_sicherungMeldung, wert, &Sicherungsbereich::sicherungMeldungChanged);
    }
    void setSicherungMeldungOk(bool wert) {
        setzen(m_sicherungMeldungOk, wert, &Sicherungsbereich::sicherungMeldungOkChanged);
    }
    void setSichertGerade(bool wert) {
        setzen(m_sichertGerade, wert, &Sicherungsbereich::sichertGeradeChanged);
    }

    /// The workstation's name for the manifest of a backup.
    std::string Rechnername() const;

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    const bool m_ersterStart;
    const std::function<bool()> m_verbunden;
    std::optional<Kern::Sicherung::Sicherungsstand> m_letzteSicherung;
    bool m_sicherungGeladen = false;
    QString m_sicherungText;
    std::optional<QString> m_sicherungMeldung;
    bool m_sicherungMeldungOk = false;
    bool m_sichertGerade = false;

    Befehl* m_jetztSichernBefehl;
    Befehl* m_zurueckspielenBefehl;
};

} // namespace Ordavin::ViewModels
