#pragma once

#include "Objektliste.h"
#include "SeitenEintrag.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Befehlszeile/Aufruf.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

class EinrichtungViewModel;
class InfoSeiteViewModel;
class UpdateViewModel;

/// The administration window: its six pages, created once and kept between visits, and the page the
/// content area shows. A page is activated each time it becomes the active page.
class VerwaltungViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString fenstertitel READ fenstertitel CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* seiten READ seiten CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::UpdateViewModel* update READ update CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::SeitenEintrag* aktiveSeite READ aktiveSeite WRITE setAktiveSeite NOTIFY
                   aktiveSeiteChanged FINAL)

public:
    /// Opens a window for a new prescription after the template; the callback runs when it has closed.
    using NeuesRezept =
        std::function<void(const Kern::Modell::Rezept& vorlage, std::function<void()> danach)>;

    /// Builds the view model of one of the pages that take the work environment and dialog service.
    using Seitenbau = std::function<QObject*(QObject* eltern)>;

    /// How the pages of prescriptions, outbox, master data and practice come about; empty builders
    /// give the page that says it is not there yet.
    struct Seitenbauer {
        Seitenbau rezepte;
        Seitenbau versand;
        Seitenbau stammdaten;
        Seitenbau praxis;
    };

    VerwaltungViewModel(const Kern::Befehlszeile::Aufruf& aufruf, UpdateViewModel& update,
                        Dialoge::IDialoge& dialoge, std::shared_ptr<Arbeitsumgebung> umgebung,
                        const std::optional<QString>& startseite, NeuesRezept neuesRezept,
                        const Seitenbauer& bauer = {}, QObject* parent = nullptr);

    static QString fenstertitel() { return QStringLiteral("Ordavin"); }
    Objektliste* seiten() const { return m_seiten; }
    Liste<SeitenEintrag>& Seiten() const { return *m_seiten; }
    UpdateViewModel* update() const { return m_update; }
    QObject* RezepteSeite() const { return m_rezepte; }
    SeitenEintrag* aktiveSeite() const { return m_aktiveSeite; }
    /// Only a row of this window's list, or none; anything else is refused and changes nothing.
    void setAktiveSeite(SeitenEintrag* eintrag);

signals:
    void aktiveSeiteChanged();

private:
    SeitenEintrag* eintragMit(const QObject* seite) const;
    SeitenEintrag* startseite(const Kern::Befehlszeile::Aufruf& aufruf, const std::optional<QString>& name,
                              bool eingerichtet) const;

    UpdateViewModel* m_update;
    InfoSeiteViewModel* m_info;
    EinrichtungViewModel* m_einstellungen;
    QObject* m_rezepte;
    Liste<SeitenEintrag>* m_seiten;
    SeitenEintrag* m_aktiveSeite = nullptr;
    // Kept for the prescriptions page, which opens its new prescriptions through it.
    NeuesRezept m_neuesRezept;
};

} // namespace Ordavin::ViewModels
