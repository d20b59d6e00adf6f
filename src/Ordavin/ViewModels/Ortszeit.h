#pragma once

#include <Velmora.Core/Time.h>
#include <string>

namespace Ordavin::ViewModels {

/// A stored moment as the clock of this workstation read it, "dd.MM.yyyy, HH:mm".
std::string Ortszeit(Velmora::Core::Instant zeit);

} // namespace Ordavin::ViewModels
