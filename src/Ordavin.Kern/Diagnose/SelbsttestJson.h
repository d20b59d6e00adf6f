#pragma once

#include "SelbsttestBericht.h"

#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Diagnose {

/// The report's JSON form: the members as the records name them, in their order, missing values as
/// null, indented by two blanks with CR LF and the program's escaping.
class SelbsttestJson {
public:
    SelbsttestJson() = delete;

    static std::string Schreiben(const SelbsttestBericht& bericht);
    /// The report of a text; none for the text "null". Members are matched by their exact names, unknown
    /// ones ignored, missing ones keep the record's default. Throws nlohmann's errors for a text that is
    /// no JSON or has a member of the wrong kind, std::invalid_argument for an unreadable "Zeit".
    static std::optional<SelbsttestBericht> Lesen(std::string_view text);
};

} // namespace Ordavin::Kern::Diagnose
