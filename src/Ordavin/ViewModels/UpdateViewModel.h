#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Update/IUpdateQuelle.h>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstddef>
#include <functional>
#include <memory>

namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// The update button and its status line: checks for updates, shows problems, and applies a downloaded
/// update after asking. It keeps no state of its own: every read asks the update source.
class UpdateViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString knopfText READ knopfText NOTIFY statusChanged FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged FINAL)
    Q_PROPERTY(QString version READ version CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* klickCommand READ klickCommand CONSTANT FINAL)

public:
    /// Whether another process of this program runs on this machine.
    using AndereLaufenPruefung = std::function<bool()>;

    UpdateViewModel(std::shared_ptr<Kern::Update::IUpdateQuelle> quelle, Dialoge::IDialoge& dialoge,
                    AndereLaufenPruefung andereLaufen = {}, QObject* parent = nullptr);
    ~UpdateViewModel() override;

    QString knopfText() const;
    QString statusText() const;
    QString version() const;
    Befehl* klickCommand() const { return m_klick; }

    /// Tells the bound views that button text and status line may have changed.
    void Aktualisieren() { emit statusChanged(); }

    /// Where the setup is to be had: the download service's host and "/ordavin/", without scheme.
    static QString Downloadseite();

signals:
    void statusChanged();

private:
    QFuture<void> klick();

    std::shared_ptr<Kern::Update::IUpdateQuelle> m_quelle;
    Dialoge::IDialoge& m_dialoge;
    AndereLaufenPruefung m_andereLaufen;
    std::size_t m_abo = 0;
    Befehl* m_klick;
};

} // namespace Ordavin::ViewModels
