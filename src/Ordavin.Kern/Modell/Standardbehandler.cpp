/*
 * Settles the default practitioner in two ways that part when the saved id matches nobody: one
 * function hands the id back unchecked, the other looks it up and falls back to the flag, then to
 * list order. With "7" saved and only a flagged "3" in the list, the first gives "7" and the
 * second practitioner "3".
 */
#include "Standardbehandler.h"

#include <algorithm>

namespace Ordavin::Kern::Modell {

namespace {

// The pointer leads into `alle` and is valid only while that list is unchanged; both callers copy
// from it before returning.
const Behandler* ErsterMitFlagge(const std::vector<Behandler>& alle) {
    const auto gefunden =
        std::find_if(alle.begin(), alle.end(), [](const Behandler& b) { return b.Standard; });
    return gefunden != alle.end() ? &*gefunden : nullptr;
}

} // namespace

std::optional<std::string> StandardBehandlerId(const std::optional<std::string>& gespeichert,
                                               const std::vector<Behandler>& alle) {
    if (gespeichert)
        return gespeichert;
    if (const auto* markiert = ErsterMitFlagge(alle))
        return markiert->Id;
    return std::nullopt;
}

std::optional<Behandler> VorgeschlagenerBehandler(const std::optional<std::string>& gespeichert,
                                                  const std::vector<Behandler>& alle) {
    if (gespeichert) {
        const auto genannt =
            std::find_if(alle.begin(), alle.end(), [&](const Behandler& b) { return b.Id == gespeichert; });
        if (genannt != alle.end())
            return *genannt;
    }
    if (const auto* markiert = ErsterMitFlagge(alle))
        return *markiert;
    if (!alle.empty())
        return alle.front();
    return std::nullopt;
}

} // namespace Ordavin::Kern::Modell
