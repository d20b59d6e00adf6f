/*
 * Reads a run's result file in three steps, a bounded read, JSON into the record and the password
 * opened under the job's key, and turns the failures it foresees into an empty result.
 */
#include "DatenbankrechnerErgebnis.h"

#include "DatenbankrechnerJson.h"
#include "Ergebniskennwort.h"

#include <Velmora.Core/FileDescriptor.h>
#include <system_error>

namespace Ordavin::Kern::Datenbankrechner {

std::optional<DatenbankrechnerErgebnis>
DatenbankrechnerErgebnis::Lesen(const std::filesystem::path& datei,
                                const std::optional<std::string>& ergebnisschluessel) {
    try {
        const auto text = Velmora::Core::ReadSmallFile(datei.c_str(), Grenze);
        if (!text)
            return std::nullopt;
        auto ergebnis = DatenbankrechnerJson::Lesen<DatenbankrechnerErgebnis>(*text);
        // The literal `null` parses to no record, so that is tested before `Kennwort` is touched;
        // a password that does not open discards the whole result.
        if (!ergebnis || !Ergebniskennwort::Oeffnen(ergebnis->Kennwort, ergebnisschluessel))
            return std::nullopt;
        return ergebnis;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const DatenbankrechnerJson::Ungueltig&) {
        return std::nullopt;
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

} // namespace Ordavin::Kern::Datenbankrechner
