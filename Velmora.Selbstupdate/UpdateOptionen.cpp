/*
 * Works out the feed address from the record and the environment, and reads the switch that turns
 * the self-update off. Both methods query the environment at each call, so nothing is cached here.
 */
#include "UpdateOptionen.h"

#include <Velmora.Core/Text.h>
#include <cstdlib>

namespace Velmora::Selbstupdate {
namespace {

std::string_view Getrimmt(std::string_view text) {
    // An environment value that is no UTF-8 is still an address to try; only blanks are cut.
    if (!Velmora::Core::Text::IsValidUtf8(text)) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }
    return Velmora::Core::Text::Trim(text);
}

} // namespace

std::string UpdateOptionen::WirksameFeedBasis() const {
    std::string basis = FeedBasis;
    if (const char* umgebung = std::getenv("VELMORA_UPDATE_BASIS")) {
        const auto wert = Getrimmt(umgebung);
        // A variable holding only blanks counts as unset and leaves the address of the record in
        // force.
        if (!wert.empty())
            basis = std::string(wert);
    }
    // Done last, so it covers both sources: "feed" becomes "feed/", while "feed/" stays as it is.
    if (!basis.ends_with('/'))
        basis += '/';
    return basis;
}

bool UpdateOptionen::Abgeschaltet() {
    const char* wert = std::getenv("VELMORA_SELBSTUPDATE");
    return wert && Velmora::Core::Text::EqualsIgnoreAsciiCase(wert, "aus");
}

} // namespace Velmora::Selbstupdate
