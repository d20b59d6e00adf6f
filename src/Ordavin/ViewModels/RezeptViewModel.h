#pragma once

#include "ViewModel.h"

#include <Ordavin.Kern/Dokumente/IDokumentArt.h>
#include <Ordavin.Kern/Gdt/GdtAuftrag.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <QFuture>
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

/// The prescription of one call: the request it answers, its document kind, and whether the practice
/// system waits for an answer. The window asks it before closing.
class RezeptViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString patient READ patient CONSTANT FINAL)
    Q_PROPERTY(QString art READ art CONSTANT FINAL)
    Q_PROPERTY(bool antwortErwartet READ antwortErwartet CONSTANT FINAL)

public:
    RezeptViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Gdt::GdtAuftrag auftrag,
                    const Kern::Dokumente::IDokumentArt& art, Dialoge::IDialoge& dialoge,
                    std::function<void()> schliessen, std::optional<Kern::Modell::Rezept> vorlage,
                    bool antwortErwartet, QObject* parent = nullptr);

    QString patient() const;
    QString art() const;
    bool antwortErwartet() const { return m_antwortErwartet; }
    const Kern::Gdt::GdtAuftrag& Auftrag() const { return m_auftrag; }
    const Kern::Dokumente::IDokumentArt& Art() const { return *m_art; }
    const std::optional<Kern::Modell::Rezept>& Vorlage() const { return m_vorlage; }

    /// Asks whether the window may close; closes it through the close callback when the user agrees.
    Q_INVOKABLE void schliessenPruefen();

private:
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Kern::Gdt::GdtAuftrag m_auftrag;
    const Kern::Dokumente::IDokumentArt* m_art;
    Dialoge::IDialoge* m_dialoge;
    std::function<void()> m_schliessen;
    std::optional<Kern::Modell::Rezept> m_vorlage;
    bool m_antwortErwartet;
};

} // namespace Ordavin::ViewModels
