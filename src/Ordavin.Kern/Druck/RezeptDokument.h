#pragma once

#include "Dokument.h"
#include "DruckFehler.h"
#include "Druckvorlage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Druck {

/// One prescription printed with one print template: the page set-up, the fixed header with the "Rp.:"
/// line, the positions table with totals, the sections and the patient block, with the layout's own
/// header, footer and background scripts rendered into it. Immutable after construction; its pages
/// may be composed on any thread, several at a time. Errors in a layout script surface as `DruckFehler`
/// when the pages are composed, not in the constructor.
class RezeptDokument {
public:
    explicit RezeptDokument(Modell::Rezept rezept, std::optional<Modell::Behandler> behandler = std::nullopt,
                            std::optional<Druckvorlage> vorlage = std::nullopt);

    Metadaten GetMetadata() const;
    void Compose(Seitenvorlage& seite) const;
    /// The document of the page-layout model; it keeps this prescription's data alive on its own.
    Druck::Dokument Dokument() const;

    const std::optional<Modell::Drucklayout>& Layout() const;
    const std::string& BehandlerName() const;
    const std::optional<std::string>& Ort() const;
    bool PatientImFuss() const;

    /// A multi-line text as printed lines: carriage returns dropped, leading and trailing line feeds
    /// dropped, empty lines inside kept, trailing white space of each line removed.
    static std::vector<std::string> Zeilen(const std::optional<std::string>& text);

private:
    struct Daten;
    std::shared_ptr<const Daten> daten_;
};

} // namespace Ordavin::Kern::Druck
