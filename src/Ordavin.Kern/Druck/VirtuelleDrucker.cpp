/*
 * Classifies a print queue by the beginning of its device URI, after trimming and lowering it, so
 * " CUPS-PDF:/ " is recognised too; a missing URI yields false in both checks.
 */
#include "VirtuelleDrucker.h"

#include <Velmora.Core/Text.h>
#include <array>
#include <string>

namespace Ordavin::Kern::Druck {

bool VirtuelleDrucker::Ist(const std::optional<std::string_view>& geraet) {
    if (!geraet)
        return false;
    const std::string uri = Velmora::Core::Text::AsciiLower(Velmora::Core::Text::Trim(*geraet));
    static constexpr std::array<std::string_view, 2> Schemata{"cups-pdf:", "file:"};
    for (const auto schema : Schemata)
        if (uri.starts_with(schema))
            return true;
    // Compared as a whole, unlike the schemes above, which match as prefixes.
    return uri == "/dev/null";
}

bool VirtuelleDrucker::IstPdf(const std::optional<std::string_view>& geraet) {
    return geraet &&
           Velmora::Core::Text::AsciiLower(Velmora::Core::Text::Trim(*geraet)).starts_with("cups-pdf:");
}

} // namespace Ordavin::Kern::Druck
