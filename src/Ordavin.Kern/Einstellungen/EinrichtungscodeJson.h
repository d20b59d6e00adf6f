#pragma once

#include "Einrichtungscode.h"
#include "JsonFormFehler.h"

#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Einstellungen {

/// The JSON inside a setup code: one compact object with the keys "s" (server), "p" (port), "d"
/// (database), "u" (user), "k" (password) and "x" (practice key) in this order; absent values are left
/// out, "p" is always written. The program's escaping applies.
class EinrichtungscodeJson {
public:
    EinrichtungscodeJson() = delete;

    static std::string Schreiben(const Einrichtungscode& code);

    /// The record of the JSON text, starting from the defaults; keys match with exact letter case and
    /// others are skipped; a key holding null keeps the default. None for the literal null. Throws
    /// JsonFormFehler for anything else that is no JSON object of this form.
    static std::optional<Einrichtungscode> Lesen(std::string_view text);
};

} // namespace Ordavin::Kern::Einstellungen
