/*
 * Chooses the keys that count: the environment's list is split first, and the key of the build
 * steps in when that yields none. The keys are handed on as text; their form is not checked here.
 */
#include "UpdateSchluessel.h"

#include <cstdlib>

#ifndef VELMORA_UPDATE_SCHLUESSEL
#error "VELMORA_UPDATE_SCHLUESSEL must be set by the build"
#endif

namespace Velmora::Selbstupdate {

std::string_view UpdateSchluessel::Eingebaut() {
    return VELMORA_UPDATE_SCHLUESSEL;
}

std::vector<std::string> UpdateSchluessel::Zerlegen(std::string_view rest) {
    std::vector<std::string> schluessel;
    const auto trenner = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; };
    while (!rest.empty()) {
        std::size_t ende = 0;
        while (ende < rest.size() && !trenner(rest[ende]))
            ++ende;
        // Neighbouring separators leave an empty piece, which is skipped: "A, B" gives two keys,
        // not three.
        if (ende > 0)
            schluessel.emplace_back(rest.substr(0, ende));
        // Takes the separator along, which also guarantees progress when the piece is empty. At
        // the end of the text no separator follows, and ende + 1 would exceed what remove_prefix
        // allows.
        rest.remove_prefix(ende == rest.size() ? ende : ende + 1);
    }
    return schluessel;
}

std::vector<std::string> UpdateSchluessel::Liste() {
    std::vector<std::string> schluessel;
    if (const char* umgebung = std::getenv("VELMORA_UPDATE_SCHLUESSEL"))
        schluessel = Zerlegen(umgebung);
    // Also true for a variable of separators only, so the result holds at least one entry.
    if (schluessel.empty())
        schluessel.emplace_back(Eingebaut());
    return schluessel;
}

} // namespace Velmora::Selbstupdate
