#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Dokumente {

/// A kind of document that a GDT call can open. There is one instance per kind; kinds compare by
/// identity.
class IDokumentArt {
public:
    virtual ~IDokumentArt() = default;

    /// The word that names the kind on the command line, also stored in `Rezept::Art`.
    virtual const std::string& Schluessel() const = 0;
    virtual const std::string& Name() const = 0;
    /// Values of GDT field 8402 that ask for this kind.
    virtual const std::vector<std::string>& GdtKennfelder() const = 0;
};

/// Prints the kind by its key.
void PrintValue(std::string& out, const IDokumentArt* art);

} // namespace Ordavin::Kern::Dokumente
