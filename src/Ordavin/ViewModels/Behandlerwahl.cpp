/*
 * Keeps the practitioner rows and the chosen record apart: the choice is a copy of the record, and
 * its row is looked up by id when asked for. The choice changes through SetAusgewaehlterBehandler,
 * which sends the notice and then runs m_gewechselt. BehandlerZeigen rebuilds the rows and appends
 * the deleted practitioner from m_geloeschterBehandler, while BehandlerListe leaves that row out,
 * so a list can be read, changed and shown again without storing the deleted one among the others.
 * BehandlerDialog merges its result in this way, and the add and edit commands build on it.
 */
#include "Behandlerwahl.h"

#include "BehandlerViewModel.h"
#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "RezeptViewModel.h"

#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <algorithm>

namespace Ordavin::ViewModels {

namespace Modell = Kern::Modell;

Behandlerwahl::Behandlerwahl(RezeptViewModel& editor, std::shared_ptr<Arbeitsumgebung> umgebung,
                             Dialoge::IDialoge& dialoge, std::function<void()> gewechselt, QObject* parent)
    : ViewModel(parent), m_editor(editor), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_gewechselt(std::move(gewechselt)), m_behandler(new Liste<BehandlerZeile>(this)) {}

std::vector<Modell::Behandler> Behandlerwahl::BehandlerListe() const {
    std::vector<Modell::Behandler> liste;
    for (int i = 0; i < m_behandler->anzahl(); ++i)
        if (!m_behandler->at(i)->geloescht())
            liste.push_back(m_behandler->at(i)->satz());
    return liste;
}

void Behandlerwahl::BehandlerZeigen(const std::vector<Modell::Behandler>& liste) {
    std::vector<std::unique_ptr<BehandlerZeile>> zeilen;
    zeilen.reserve(liste.size() + 1);
    for (const auto& behandler : liste)
        zeilen.push_back(std::make_unique<BehandlerZeile>(behandler));
    // The deleted row is added just while the list has no record with its id, so one id does not
    // appear twice.
    if (m_geloeschterBehandler && std::none_of(liste.begin(), liste.end(), [&](const Modell::Behandler& b) {
            return b.Id == m_geloeschterBehandler->Id;
        }))
        zeilen.push_back(BehandlerZeile::Geloescht(*m_geloeschterBehandler));
    m_behandler->ersetzen(std::move(zeilen));
}

QObject* Behandlerwahl::ausgewaehlterBehandlerZeile() const {
    if (!m_ausgewaehlterBehandler)
        return nullptr;
    // Rows are replaced whenever the list is shown anew, so the row is found by id and no pointer
    // to it is kept. A choice whose id has no row gives null.
    for (int i = 0; i < m_behandler->anzahl(); ++i)
        if (m_behandler->at(i)->satz().Id == m_ausgewaehlterBehandler->Id)
            return m_behandler->at(i);
    return nullptr;
}

void Behandlerwahl::setAusgewaehlterBehandlerZeile(QObject* zeile) {
    const auto* behandler = qobject_cast<BehandlerZeile*>(zeile);
    SetAusgewaehlterBehandler(behandler ? std::optional(behandler->satz()) : std::nullopt);
}

void Behandlerwahl::SetAusgewaehlterBehandler(const std::optional<Modell::Behandler>& behandler) {
    // An equal record ends here, so m_gewechselt does not run when the same practitioner is set
    // again.
    if (!setzen(m_ausgewaehlterBehandler, behandler, &Behandlerwahl::ausgewaehlterBehandlerChanged))
        return;
    m_gewechselt();
}

bool Behandlerwahl::ohneBehandler() const {
    return m_behandler->anzahl() == 0 && !m_editor.Laedt() && !m_editor.Datenbankmeldung();
}

void Behandlerwahl::BehandlerWaehlen(const std::optional<std::string>& standardId) {
    const auto liste = BehandlerListe();
    if (m_ausgewaehlterBehandler) {
        // A chosen practitioner stays chosen, in the form the database now holds.
        for (const auto& behandler : liste)
            if (behandler.Id == m_ausgewaehlterBehandler->Id)
                SetAusgewaehlterBehandler(behandler);
        return;
    }
    if (const auto vorschlag = Kern::Modell::VorgeschlagenerBehandler(standardId, liste))
        SetAusgewaehlterBehandler(vorschlag);
}

void Behandlerwahl::GespeichertenWaehlen(const std::optional<std::string>& id,
                                         const std::optional<std::string>& name) {
    const auto liste = BehandlerListe();
    // An empty id is compared like any other value; without a match it takes the branch for a
    // deleted practitioner.
    const auto behandler =
        std::find_if(liste.begin(), liste.end(), [&](const Modell::Behandler& b) { return b.Id == id; });
    if (behandler != liste.end()) {
        SetAusgewaehlterBehandler(*behandler);
    } else {
        // Deleted since: the prescription keeps its practitioner, under the stored name, until the
        // user picks another; a save must not hand it to the practice's default.
        Modell::Behandler geloescht;
        geloescht.Id = id;
        geloescht.Name = name.value_or(std::string());
        // This must be set before BehandlerZeigen, which builds the deleted row from it. The
        // choice comes last, so that its notice already finds the row.
        m_geloeschterBehandler = geloescht;
        BehandlerZeigen(liste);
        SetAusgewaehlterBehandler(geloescht);
    }
}

QFuture<std::optional<Modell::Behandler>>
Behandlerwahl::BehandlerDialog(const std::optional<Modell::Behandler>& behandler) {
    using Ergebnis = std::optional<Modell::Behandler>;
    if (!m_editor.ErreichteDatenbank())
        return QtFuture::makeReadyFuture(Ergebnis());
    auto* dialog = new BehandlerViewModel(m_umgebung, behandler, m_behandler->anzahl() == 0, this);
    QFuture<bool> fenster;
    try {
        fenster = m_dialoge.Fenster(dialog);
    } catch (...) {
        // No continuation will run when opening the window throws, so the dialog is released here
        // and the exception travels in the future instead of leaving the call.
        dialog->deleteLater();
        return QtFuture::makeExceptionalFuture<Ergebnis>(std::current_exception());
    }
    return danach(this, fenster, [this, dialog](QFuture<bool> geschlossen) -> Ergebnis {
        // Release is requested first, so it also happens when result() rethrows a failure. The
        // deletion waits for the event loop, which keeps dialog->Ergebnis() readable below.
        dialog->deleteLater();
        if (!geschlossen.result() || !dialog->Ergebnis())
            return std::nullopt;
        const auto ergebnis = *dialog->Ergebnis();
        auto liste = BehandlerListe();
        const auto alt = std::find_if(liste.begin(), liste.end(),
                                      [&](const Modell::Behandler& b) { return b.Id == ergebnis.Id; });
        if (alt != liste.end())
            *alt = ergebnis;
        else
            liste.push_back(ergebnis);
        BehandlerZeigen(liste);
        // Editing another practitioner than the chosen one leaves the choice alone; without a
        // choice the stored one is taken.
        if (!m_ausgewaehlterBehandler || m_ausgewaehlterBehandler->Id == ergebnis.Id)
            SetAusgewaehlterBehandler(ergebnis);
        // The list's rows are new: the chosen row is another object now.
        emit ausgewaehlterBehandlerChanged();
        emit ohneBehandlerChanged();
        return ergebnis;
    });
}

QFuture<void> Behandlerwahl::BehandlerAnlegen() {
    return danach(this, BehandlerDialog(std::nullopt),
                  [this](QFuture<std::optional<Modell::Behandler>> fertig) {
                      // A new practitioner is chosen even when another one was chosen before,
                      // which BehandlerDialog alone would not do. A cancelled dialog keeps the
                      // choice.
                      if (const auto behandler = fertig.result())
                          SetAusgewaehlterBehandler(behandler);
                  });
}

QFuture<void> Behandlerwahl::BehandlerBearbeiten() {
    if (!m_ausgewaehlterBehandler)
        return Fertig();
    // The dialog's failure is the command's to show.
    return danach(this, BehandlerDialog(m_ausgewaehlterBehandler),
                  [](QFuture<std::optional<Modell::Behandler>> fertig) { fertig.waitForFinished(); });
}

} // namespace Ordavin::ViewModels
