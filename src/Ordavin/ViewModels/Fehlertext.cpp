/*
 * Words a failure for display through the core, and digs the original exception out of the thread
 * pool's wrapper.
 */
#include "Fehlertext.h"

#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <QUnhandledException>

namespace Ordavin::ViewModels {

QString Fehlertext(const std::exception& fehler) {
    return QString::fromStdString(Kern::Datenbank::Fehlertext(fehler));
}

std::exception_ptr Ursache(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const QUnhandledException& verpackt) {
        // Wrappers may nest, hence the recursion; one with nothing inside is returned itself.
        if (verpackt.exception())
            return Ursache(verpackt.exception());
    } catch (...) {
        // Not wrapped: the failure is its own cause.
    }
    return fehler;
}

} // namespace Ordavin::ViewModels
