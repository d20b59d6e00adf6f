#pragma once

#include "Behandler.h"

#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Modell {

/// The practice's default practitioner as the settings pages show it: the id the settings name when they
/// name one (an empty text counts, and so does the id of a practitioner deleted since), else the id of
/// the first practitioner in list order flagged as default; none else.
std::optional<std::string> StandardBehandlerId(const std::optional<std::string>& gespeichert,
                                               const std::vector<Behandler>& alle);

/// The practitioner a new prescription or a layout's sample starts with: the one whose id the settings
/// name, else the first flagged as default, else the first of the list; none for an empty list.
std::optional<Behandler> VorgeschlagenerBehandler(const std::optional<std::string>& gespeichert,
                                                  const std::vector<Behandler>& alle);

} // namespace Ordavin::Kern::Modell
