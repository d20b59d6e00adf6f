#include "DatenbankrechnerErgebnis.h"

#include "DatenbankrechnerJson.h"
#include "Ergebniskennwort.h"

#include <fstream>
#include <sstream>

namespace Ordavin::Kern::Datenbankrechner {

std::optional<DatenbankrechnerErgebnis>
DatenbankrechnerErgebnis::Lesen(const std::filesystem::path& datei,
                                const std::optional<std::string>& ergebnisschluessel) {
    try {
        std::ifstream ein(datei, std::ios::binary);
        if (!ein)
            return std::nullopt;
        std::ostringstream text;
        text << ein.rdbuf();
        if (ein.bad())
            return std::nullopt;
        auto ergebnis = DatenbankrechnerJson::Lesen<DatenbankrechnerErgebnis>(text.str());
        if (!ergebnis || !Ergebniskennwort::Oeffnen(ergebnis->Kennwort, ergebnisschluessel))
            return std::nullopt;
        return ergebnis;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const DatenbankrechnerJson::Ungueltig&) {
        return std::nullopt;
    }
}

} // namespace Ordavin::Kern::Datenbankrechner
