#pragma once

#include <QFuture>

namespace Ordavin::ViewModels {

/// A page of the administration window that reloads each time it becomes the active page. The window
/// starts the activation and goes on: it neither waits for it nor looks at its outcome.
class ISeite {
public:
    virtual ~ISeite() = default;

    virtual QFuture<void> Aktivieren() = 0;
};

} // namespace Ordavin::ViewModels
