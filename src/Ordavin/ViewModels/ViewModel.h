#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <utility>

namespace Ordavin::ViewModels {

/// Base of the view models. A setter stores a new value and notifies its property, and the properties
/// derived from it, only when the value changes.
class ViewModel : public QObject {
    Q_OBJECT
    // Known to QML's type information, so that the view models derived from it are known as QObjects.
    QML_ANONYMOUS

public:
    using QObject::QObject;

protected:
    /// Stores `wert` in `feld` and emits the given signals of the derived view model, only on a change.
    template <typename T, typename U, typename... Modell>
    bool setzen(T& feld, U&& wert, void (Modell::*... signale)()) {
        if (feld == wert)
            return false;
        feld = std::forward<U>(wert);
        (melden(signale), ...);
        return true;
    }

    /// An enumeration shown as a group of yes/no options: ticking an option selects its value; the option
    /// that loses its tick changes nothing, since another one was ticked instead.
    template <typename Modell, typename Aufzaehlung>
    void optionWaehlen(bool an, Aufzaehlung option, void (Modell::*setzer)(Aufzaehlung)) {
        if (an)
            (static_cast<Modell*>(this)->*setzer)(option);
    }

private:
    template <typename Modell> void melden(void (Modell::*signal)()) {
        (static_cast<Modell*>(this)->*signal)();
    }
};

} // namespace Ordavin::ViewModels
