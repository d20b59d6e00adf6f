#pragma once

#include "Befehl.h"
#include "ISeite.h"
#include "Objektliste.h"
#include "VersandZeile.h"
#include "ViewModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <memory>
#include <optional>

namespace Ordavin {
class Arbeitsumgebung;
}

namespace Ordavin::ViewModels {

/// The page "Versand" of the administration window: the newest mails that carried prescriptions to
/// pharmacies, sent or not. It only reads the send history, anew at every visit and on request.
class VersandSeiteViewModel : public Ordavin::ViewModels::ViewModel, public ISeite {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* aktualisierenCommand READ aktualisierenCommand CONSTANT FINAL)
    Q_PROPERTY(QString meldung READ meldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(bool hatMeldung READ hatMeldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(bool laedt READ laedt NOTIFY laedtChanged FINAL)
    Q_PROPERTY(bool leer READ leer NOTIFY leerChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* eintraege READ eintraege CONSTANT FINAL)

public:
    /// How many of the newest mails the page lists.
    static constexpr std::int64_t Hoechstzahl = 300;

    explicit VersandSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent = nullptr);

    QFuture<void> Aktivieren() override { return Aktualisieren(); }
    /// Reads the newest mails; a failure shows in `meldung` and keeps the rows. When loads overlap, the
    /// one started last decides what the page shows, whichever ends last.
    QFuture<void> Aktualisieren();

    static QString titel() { return QStringLiteral("Versand"); }
    static QString untertitel() {
        return QStringLiteral("Rezepte, die per E-Mail an Apotheken gegangen sind – die neuesten zuerst.");
    }
    Befehl* aktualisierenCommand() const { return m_aktualisieren; }
    const std::optional<QString>& Meldung() const { return m_meldung; }
    void setMeldung(const std::optional<QString>& meldung);
    QString meldung() const { return m_meldung.value_or(QString()); }
    bool hatMeldung() const { return m_meldung.has_value(); }
    bool laedt() const { return m_laedt; }
    bool leer() const { return !m_laedt && m_eintraege->anzahl() == 0 && !m_meldung; }
    Liste<VersandZeile>* eintraege() const { return m_eintraege; }

signals:
    void meldungChanged();
    void laedtChanged();
    void leerChanged();

private:
    struct Geladen;

    void setLaedt(bool laedt);
    void uebernehmen(Geladen geladen);

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Liste<VersandZeile>* m_eintraege;
    std::optional<QString> m_meldung;
    bool m_laedt = false;
    // Counts the loads started; only the newest may change the page.
    std::uint64_t m_ladung = 0;
    Befehl* m_aktualisieren;
};

} // namespace Ordavin::ViewModels
