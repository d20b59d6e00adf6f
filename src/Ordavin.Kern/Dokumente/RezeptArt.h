#pragma once

#include "IDokumentArt.h"

namespace Ordavin::Kern::Dokumente {

/// The Chinese herbal prescription, the one kind of document there is.
class RezeptArt final : public IDokumentArt {
public:
    const std::string& Schluessel() const override { return schluessel_; }
    const std::string& Name() const override { return name_; }
    const std::vector<std::string>& GdtKennfelder() const override { return gdtKennfelder_; }

private:
    std::string schluessel_ = "rezept";
    std::string name_ = "Chinesisches Rezept";
    std::vector<std::string> gdtKennfelder_ = {"TCMREZ", "ALLG00"};
};

} // namespace Ordavin::Kern::Dokumente
