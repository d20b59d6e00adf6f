/*
 * Moves the collections of a restore run by renaming them, and either completes the run or undoes
 * it. The run's recorded lists say what was planned; what really happened is read from the
 * collection names the server reports at that moment. That is why undoing can resume after an
 * interruption without a record of each single rename.
 */
#include "Zurueckspiellauf.h"

#include <set>

namespace Ordavin::Kern::Sicherung {
namespace {

using Datenbank::BsonDokument;
using Datenbank::MongoDatenbank;

std::set<std::string> Namen(const MongoDatenbank& datenbank) {
    const auto namen = datenbank.Sammlungsnamen({});
    return {namen.begin(), namen.end()};
}

} // namespace

bool IstZurueckspielsammlung(std::string_view name) {
    // The name must end after the prefix or go on with a hyphen, so "ordavin-zurueckspielen2" is
    // not taken for one of these. The size test comes first and keeps the index in range.
    return name.starts_with(Zurueckspielsammlung) &&
           (name.size() == Zurueckspielsammlung.size() || name[Zurueckspielsammlung.size()] == '-');
}

std::string Zurueckspiellauf::Praefix() const {
    // The closing hyphen keeps run "1" from matching the collections of run "12".
    return std::string(Zurueckspielsammlung) + "-" + Lauf + "-";
}

std::string Zurueckspiellauf::Gefuellt(std::size_t nummer) const {
    return Praefix() + std::to_string(nummer);
}

std::string Zurueckspiellauf::Abgelegt(std::size_t nummer) const {
    // With run "a7" and number 0 this ends in "-a7-alt-0" and the filled one in "-a7-0", so the
    // two series cannot collide.
    return Praefix() + "alt-" + std::to_string(nummer);
}

void Umbenennen(const MongoDatenbank& datenbank, const Umzug& umzug, bool ersetzen) {
    BsonDokument befehl;
    // The server takes this command only on "admin", and with full names of the form
    // database.collection.
    BSON_APPEND_UTF8(befehl.get(), "renameCollection", (datenbank.Name() + "." + umzug.Von).c_str());
    BSON_APPEND_UTF8(befehl.get(), "to", (datenbank.Name() + "." + umzug.Nach).c_str());
    BSON_APPEND_BOOL(befehl.get(), "dropTarget", ersetzen);
    datenbank.Verbindung().Befehl("admin", befehl, {});
}

bool AllesEingesetzt(const MongoDatenbank& datenbank, const Zurueckspiellauf& lauf) {
    const auto namen = Namen(datenbank);
    // Both tests are needed: a target name alone may still be the old live collection, and a
    // missing source alone does not show that it arrived. An empty list gives true.
    for (const auto& umzug : lauf.Neu)
        if (namen.contains(umzug.Von) || !namen.contains(umzug.Nach))
            return false;
    return true;
}

void Zuruecknehmen(const MongoDatenbank& datenbank, const Zurueckspiellauf& lauf) {
    std::set<std::string> abgelegt;
    // While the run fills, its lists are not complete and nothing has moved: only its collections go.
    if (lauf.Schritt != Zurueckspielschritt::Fuellen) {
        // A set-aside collection replaces whatever took its name meanwhile: the new one of this run, or one
        // that another workstation's write created.
        const auto vorher = Namen(datenbank);
        std::set<std::string> waren;
        for (const auto& umzug : lauf.Beiseite) {
            // Noted even if the set-aside collection is not there: the original then either never
            // moved or is already back, and the loop over Neu must not drop it.
            waren.insert(umzug.Von);
            abgelegt.insert(umzug.Nach);
            if (vorher.contains(umzug.Nach))
                Umbenennen(datenbank, {umzug.Nach, umzug.Von}, true);
        }
        for (const auto& umzug : lauf.Neu)
            if (!waren.contains(umzug.Nach))
                datenbank.Sammlung(umzug.Nach).Verwerfen({});
    }
    // The names are read again because the renames above changed them. A planned set-aside name is
    // spared, as it could be the only copy of the old data; during filling that set is empty and
    // everything with the run's prefix goes.
    for (const auto& name : Namen(datenbank))
        if (name.starts_with(lauf.Praefix()) && !abgelegt.contains(name))
            datenbank.Sammlung(name).Verwerfen({});
}

void Abschliessen(const MongoDatenbank& datenbank, const Zurueckspiellauf& lauf) {
    // From here on there is no way back, so AllesEingesetzt must have been true before this is
    // called.
    for (const auto& umzug : lauf.Beiseite)
        datenbank.Sammlung(umzug.Nach).Verwerfen({});
    std::set<std::string> ziele;
    for (const auto& umzug : lauf.Neu)
        ziele.insert(umzug.Nach);
    for (const auto& name : Namen(datenbank)) {
        const bool eigene = name.starts_with(lauf.Praefix());
        // A collection that a write from another workstation created while the old ones were set aside.
        const bool fremd =
            !name.starts_with("system.") && !IstZurueckspielsammlung(name) && !ziele.contains(name);
        // The names in ziele are the restored data and stay. If Neu is empty, nothing is protected
        // by it and every ordinary collection is dropped.
        if (eigene || fremd)
            datenbank.Sammlung(name).Verwerfen({});
    }
}

} // namespace Ordavin::Kern::Sicherung
