#pragma once

#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Sicherung {

/// The collection that holds the lock of the restore ("ordavin-zurueckspielen") and the prefix of the
/// collections a run fills and sets aside ("ordavin-zurueckspielen-<run>-…"). None of them is practice
/// data: a backup leaves them out, and a restore neither sets them aside nor takes them from an archive.
inline constexpr std::string_view Zurueckspielsammlung = "ordavin-zurueckspielen";
bool IstZurueckspielsammlung(std::string_view name);

/// A collection that goes to another name.
struct Umzug {
    std::string Von;
    std::string Nach;
};

/// How far a run got. The server cannot rename collections in a transaction, so every live collection is
/// first set aside under the run's name, then the filled ones take their places; until the last of them
/// has, the set-aside ones are the way back.
enum class Zurueckspielschritt { Fuellen, Beiseite, Einsetzen, Zuruecknehmen };

/// What a run has done, as its lock records it: enough for whoever finds the run dead to finish or undo it.
struct Zurueckspiellauf {
    /// Names the run's collections.
    std::string Lauf;
    Zurueckspielschritt Schritt = Zurueckspielschritt::Fuellen;
    /// The live collections and the names they were set aside under, written before the first of them moves.
    std::vector<Umzug> Beiseite;
    /// The filled collections and the names they take, written with the list above.
    std::vector<Umzug> Neu;

    std::string Praefix() const;
    std::string Gefuellt(std::size_t nummer) const;
    std::string Abgelegt(std::size_t nummer) const;
};

/// Moves a collection to another name in one step of the server; `ersetzen` drops what has that name.
void Umbenennen(const Datenbank::MongoDatenbank& datenbank, const Umzug& umzug, bool ersetzen);

/// True when every filled collection has taken its place.
bool AllesEingesetzt(const Datenbank::MongoDatenbank& datenbank, const Zurueckspiellauf& lauf);

/// The database as before the run: the set-aside collections go back to their names, what the run brought
/// in under a name that did not exist before goes, and so do its filled collections (only these while it
/// fills). Each step looks at what is there, so that it can run again after it stopped halfway.
void Zuruecknehmen(const Datenbank::MongoDatenbank& datenbank, const Zurueckspiellauf& lauf);

/// Once every filled collection has taken its place: drops the set-aside ones, whatever else the archive does
/// not hold (the restore's own collections and those of other runs excepted), and the run's leftovers.
void Abschliessen(const Datenbank::MongoDatenbank& datenbank, const Zurueckspiellauf& lauf);

} // namespace Ordavin::Kern::Sicherung
