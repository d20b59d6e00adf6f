#pragma once

#include "Ablauffehler.h"

#include <Ordavin.Kern/Einstellungen/GdtEinstellungen.h>
#include <Ordavin.Kern/Gdt/GdtAuftrag.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <optional>
#include <string>

namespace Ordavin::Kern::Ablaeufe {

/// Where the answer to the practice system goes: the request it answers and the workstation's GDT
/// settings.
struct Antwortziel {
    Gdt::GdtAuftrag Auftrag;
    Einstellungen::GdtEinstellungen Gdt;
};

/// The answer to the practice system's call: the stored prescription, with the path of its filed PDF when
/// there is one, written where the workstation's settings say. Never throws; a file that is not set up or
/// cannot be written comes back as the notice for the box "Rückmeldung an das Praxissystem".
std::optional<Ablauffehler> Beantworten(const Modell::Rezept& gespeichert, const Antwortziel& ziel,
                                        const Modell::PraxisEinstellungen& praxis,
                                        const std::optional<std::string>& pdf);

} // namespace Ordavin::Kern::Ablaeufe
