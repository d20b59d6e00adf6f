#pragma once

#include "Satzzeile.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <string>

namespace Ordavin::ViewModels {

/// A practitioner as a list shows it. On the master-data page whether it is the practice's default
/// practitioner is the page's finding when it loaded; the editor's list shows the record's own flag.
class BehandlerZeile : public QObject, public Satzzeile<Kern::Modell::Behandler> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(bool standard READ standard CONSTANT FINAL)
    Q_PROPERTY(QString praxis READ praxis CONSTANT FINAL)
    Q_PROPERTY(bool mitMail READ mitMail CONSTANT FINAL)
    Q_PROPERTY(QString mail READ mail CONSTANT FINAL)
    Q_PROPERTY(bool geloescht READ geloescht CONSTANT FINAL)

public:
    explicit BehandlerZeile(Kern::Modell::Behandler behandler)
        : Satzzeile(std::move(behandler)), m_standard(satz().Standard) {}
    BehandlerZeile(Kern::Modell::Behandler behandler, bool standard)
        : Satzzeile(std::move(behandler)), m_standard(standard) {}
    /// The practitioner a stored prescription names but the practice has deleted since: only its id and
    /// name are known.
    static std::unique_ptr<BehandlerZeile> Geloescht(Kern::Modell::Behandler behandler) {
        auto zeile = std::make_unique<BehandlerZeile>(std::move(behandler), false);
        zeile->m_geloescht = true;
        return zeile;
    }

    /// The first practice line that is not blank, without the white space around it; "" without one.
    static std::string Praxis(const Kern::Modell::Behandler& behandler);
    /// A mail server is entered; a server of blanks counts, since the dialog would show it.
    static bool MitMail(const Kern::Modell::Behandler& behandler);
    /// The sender address, else "noch kein E-Mail-Konto".
    static std::string Mail(const Kern::Modell::Behandler& behandler);

    QString name() const { return text(m_geloescht ? satz().Name + " (gelöscht)" : satz().Name); }
    bool geloescht() const { return m_geloescht; }
    bool standard() const { return m_standard; }
    QString praxis() const { return text(Praxis(satz())); }
    bool mitMail() const { return MitMail(satz()); }
    QString mail() const { return text(Mail(satz())); }

private:
    const bool m_standard;
    bool m_geloescht = false;
};

} // namespace Ordavin::ViewModels
