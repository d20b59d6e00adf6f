#pragma once

#include <stop_token>
#include <string>

namespace Ordavin::Kern::Datenbank {

class Datenbank;

/// Makes the print layout of this id the practice's one default layout: it gets the flag, and every
/// other layout that has it loses it. Only the flags change, each on the document as it is stored at that
/// moment and only where the flag is still as found, so a layout that another workstation edited keeps its
/// edits. Of two workstations that choose at the same time, the later choice stays the only default. The
/// chosen one first: a failure midway leaves it the default and at most others beside it, and a second
/// run ends the job. False, and no flag changed, when no layout of that id is stored.
bool StandardlayoutSetzen(const Datenbank& db, const std::string& id, std::stop_token stop);

} // namespace Ordavin::Kern::Datenbank
