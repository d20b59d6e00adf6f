/*
 * Builds the pages of the administration window, lists them and opens the first one. The
 * constructor creates each page before its row and chooses the start page when the list is
 * complete, so that page is already activated during construction. Later changes take the same way
 * through setAktiveSeite(), which checks the row, stores it, starts the page's loading if it has
 * any and then notifies the views.
 */
#include "VerwaltungViewModel.h"

#include "BaustelleSeiteViewModel.h"
#include "EinrichtungViewModel.h"
#include "ISeite.h"
#include "InfoSeiteViewModel.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "StammdatenSeiteViewModel.h"
#include "UpdateViewModel.h"

#include <QtDebug>

namespace Ordavin::ViewModels {
namespace {

// The parent is handed on to the builder or the placeholder page, so that the window can own the
// page through Qt's object tree.
QObject* bauen(const VerwaltungViewModel::Seitenbau& bau, const QString& titel, const QString& untertitel,
               QObject* eltern) {
    if (bau)
        return bau(eltern);
    return new BaustelleSeiteViewModel(
        titel, untertitel, QStringLiteral("Diese Seite kommt mit einer der nächsten Versionen von Ordavin."),
        eltern);
}

} // namespace

VerwaltungViewModel::VerwaltungViewModel(const Kern::Befehlszeile::Aufruf& aufruf, UpdateViewModel& update,
                                         Dialoge::IDialoge& dialoge,
                                         std::shared_ptr<Arbeitsumgebung> umgebung,
                                         const std::optional<QString>& startseite, NeuesRezept neuesRezept,
                                         const Seitenbauer& bauer, QObject* parent)
    : ViewModel(parent), m_update(&update), m_seiten(new Liste<SeitenEintrag>(this)),
      m_neuesRezept(std::move(neuesRezept)) {
    QStringList hinweise;
    for (const auto& hinweis : aufruf.Hinweise)
        hinweise.append(QString::fromStdString(hinweis));
    // This page and the settings page are kept in members because startseite() finds their rows by
    // pointer.
    m_info = new InfoSeiteViewModel(update, dialoge, hinweise, this);
    m_einstellungen = new EinrichtungViewModel(umgebung, dialoge, false, this);
    m_rezepte = bauen(bauer.rezepte, QStringLiteral("Rezepte"),
                      QStringLiteral("Alle Rezepte der Praxis, zum Suchen, Drucken und Senden."), this);

    // The title is more than a label: startseite() compares it with the requested name.
    const auto eintrag = [this](const char* titel, const char* symbol, QObject* seite) {
        m_seiten->anhaengen(
            std::make_unique<SeitenEintrag>(QString::fromUtf8(titel), QString::fromUtf8(symbol), seite));
    };
    // The order of these calls is the order of the rows, and the first row is also the fallback
    // start page.
    eintrag("Rezepte", "fa-file-prescription", m_rezepte);
    eintrag("Versand", "fa-paper-plane",
            bauen(bauer.versand, QStringLiteral("Versand"),
                  QStringLiteral("Was per E-Mail verschickt wurde."), this));
    eintrag("Stammdaten", "fa-address-book",
            bauen(bauer.stammdaten, StammdatenSeiteViewModel::titel(), StammdatenSeiteViewModel::untertitel(),
                  this));
    eintrag(
        "Praxis", "fa-notes-medical",
        bauen(bauer.praxis, QStringLiteral("Praxis"), QStringLiteral("Die Einstellungen der Praxis."), this));
    eintrag("Einstellungen", "fa-gear", m_einstellungen);
    eintrag("Info", "fa-circle-info", m_info);

    // Needs the complete list, so it comes last. The "this->" is required because the parameter of
    // the same name hides the method.
    setAktiveSeite(this->startseite(aufruf, startseite, umgebung->Einstellungen().IstEingerichtet()));
}

// Compares pages by address and gives null when no row holds the page.
SeitenEintrag* VerwaltungViewModel::eintragMit(const QObject* seite) const {
    for (int i = 0; i < m_seiten->anzahl(); ++i) {
        if (m_seiten->at(i)->seite() == seite)
            return m_seiten->at(i);
    }
    return nullptr;
}

SeitenEintrag* VerwaltungViewModel::startseite(const Kern::Befehlszeile::Aufruf& aufruf,
                                               const std::optional<QString>& name, bool eingerichtet) const {
    // A requested name outranks the rules below, even when it is unknown. The comparison is exact:
    // "Info" opens the info page, while "info" matches nothing and opens the first row, "Rezepte".
    if (name) {
        for (int i = 0; i < m_seiten->anzahl(); ++i) {
            if (m_seiten->at(i)->titel() == *name)
                return m_seiten->at(i);
        }
        return m_seiten->at(0);
    }
    // Hints come before a missing setup: if both apply, the info page opens, since it was given
    // the hints.
    if (aufruf.Startart == Kern::Befehlszeile::Startart::Hilfe || !aufruf.Hinweise.empty())
        return eintragMit(m_info);
    if (!eingerichtet)
        return eintragMit(m_einstellungen);
    return m_seiten->at(0);
}

void VerwaltungViewModel::setAktiveSeite(SeitenEintrag* eintrag) {
    // Choosing the page already shown does not load it again.
    if (eintrag == m_aktiveSeite)
        return;
    // The row found for the page must be this very object, so a foreign row that points to one of
    // the window's pages is refused as well.
    if (eintrag && eintragMit(eintrag->seite()) != eintrag) {
        qWarning() << "Keine Seite dieses Fensters:" << eintrag;
        return;
    }
    // Stored before the activation, so that code run by Aktivieren() already finds the new page as
    // the active one.
    m_aktiveSeite = eintrag;
    if (eintrag) {
        // Pages that do not implement ISeite are simply shown, with nothing to start.
        if (auto* seite = dynamic_cast<ISeite*>(eintrag->seite())) {
            // Started and left to the page: the window does not wait, and the page shows its own errors.
            try {
                // Only exceptions thrown before the future is returned are caught here; a failure
                // inside the future does not pass this way.
                seite->Aktivieren();
            } catch (...) {
                qWarning() << "Die Seite ließ sich nicht laden:" << eintrag->titel();
            }
        }
    }
    // Sent also when the selection is cleared or the activation threw, because the active page has
    // changed in both cases.
    emit aktiveSeiteChanged();
}

} // namespace Ordavin::ViewModels
