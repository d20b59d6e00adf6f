#pragma once

#include "BehandlerZeile.h"
#include "Objektliste.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QFuture>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

class RezeptViewModel;

/// The editor's practitioner choice: the practice's practitioners, the one the prescription is written
/// for, and the dialogs that add or edit one. A stored prescription whose practitioner has been deleted
/// since keeps it, shown as deleted, until the user picks another.
class Behandlerwahl : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Rezepteditor.")
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* behandler READ behandlerListe CONSTANT FINAL)
    Q_PROPERTY(QObject* ausgewaehlterBehandler READ ausgewaehlterBehandlerZeile WRITE
                   setAusgewaehlterBehandlerZeile NOTIFY ausgewaehlterBehandlerChanged FINAL)
    Q_PROPERTY(bool ohneBehandler READ ohneBehandler NOTIFY ohneBehandlerChanged FINAL)

public:
    /// `gewechselt` runs after the chosen practitioner changed and its notice went out.
    Behandlerwahl(RezeptViewModel& editor, std::shared_ptr<Arbeitsumgebung> umgebung,
                  Dialoge::IDialoge& dialoge, std::function<void()> gewechselt, QObject* parent = nullptr);

    Objektliste* behandlerListe() const { return m_behandler; }
    /// The number of rows, a deleted practitioner's among them.
    int Anzahl() const { return m_behandler->anzahl(); }
    /// The practice's practitioners, without a deleted one.
    std::vector<Kern::Modell::Behandler> BehandlerListe() const;
    /// The practitioner rows: the practice's, and a stored prescription's deleted one after them.
    void BehandlerZeigen(const std::vector<Kern::Modell::Behandler>& liste);
    const std::optional<Kern::Modell::Behandler>& AusgewaehlterBehandler() const {
        return m_ausgewaehlterBehandler;
    }
    void SetAusgewaehlterBehandler(const std::optional<Kern::Modell::Behandler>& behandler);
    QObject* ausgewaehlterBehandlerZeile() const;
    void setAusgewaehlterBehandlerZeile(QObject* zeile);
    bool ohneBehandler() const;
    /// The editor's loading or database state changed, and with it whether the hint shows.
    void OhneBehandlerMelden() { emit ohneBehandlerChanged(); }

    /// After the list was read: the chosen practitioner in its current form, else the practice's
    /// default (`standardId`) or its only one.
    void BehandlerWaehlen(const std::optional<std::string>& standardId);
    /// A stored prescription's practitioner, also when it has been deleted since (then under `name`).
    void GespeichertenWaehlen(const std::optional<std::string>& id, const std::optional<std::string>& name);

    /// Opens the practitioner dialog; the stored practitioner, or none when nothing was stored.
    QFuture<std::optional<Kern::Modell::Behandler>>
    BehandlerDialog(const std::optional<Kern::Modell::Behandler>& behandler);
    QFuture<void> BehandlerAnlegen();
    QFuture<void> BehandlerBearbeiten();

signals:
    void ausgewaehlterBehandlerChanged();
    void ohneBehandlerChanged();

private:
    RezeptViewModel& m_editor;
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    std::function<void()> m_gewechselt;
    Liste<BehandlerZeile>* m_behandler;
    std::optional<Kern::Modell::Behandler> m_ausgewaehlterBehandler;
    /// The stored prescription's practitioner when the practice has deleted it since.
    std::optional<Kern::Modell::Behandler> m_geloeschterBehandler;
};

} // namespace Ordavin::ViewModels
