/*
 * Words exceptions for messages: failures that carry an error code go through SystemfehlerText,
 * others fall back on what(), while a stored exception_ptr, which must not be null, is rethrown to
 * reach its text.
 */
#include "Fehlerwort.h"

#include "Systemfehler.h"

#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Text.h>
#include <filesystem>
#include <system_error>

namespace Ordavin::Kern::Plattform {

std::string Fehlerwort(const std::exception& fehler) {
    // filesystem_error derives from system_error, so it has to be tested before that base, or the
    // path would be lost from the text.
    if (const auto* datei = dynamic_cast<const std::filesystem::filesystem_error*>(&fehler)) {
        auto text = SystemfehlerText(datei->code());
        if (!datei->path1().empty())
            text += ": „" + Velmora::Core::Text::ToValidUtf8(datei->path1().string()) + "“";
        return text;
    }
    if (const auto* schreiben = dynamic_cast<const Velmora::Core::AtomicFileError*>(&fehler))
        return SystemfehlerText(schreiben->Code());
    if (const auto* system = dynamic_cast<const std::system_error*>(&fehler))
        return SystemfehlerText(system->code());
    return fehler.what();
}

std::string Fehlermeldung(const std::exception_ptr& fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Ein unerwarteter Fehler ist aufgetreten.";
    }
}

} // namespace Ordavin::Kern::Plattform
