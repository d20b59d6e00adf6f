#pragma once

#include "AltDatensaetze.h"
#include "AltKodierung.h"
#include "AltZugang.h"
#include "PgVerbindung.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Altdaten {

/// Reads the database of the predecessor program Sorvenic and never writes to it. Every operation opens
/// a connection of its own and closes it before it returns, also on failure; several operations may run
/// one after the other on one object. Tolerant of older schemas: a missing table reads as empty and
/// counts 0, a missing column as NULL, and rows marked deleted ("GCRecord") are skipped where the table
/// has the marker.
class Altdatenbank {
public:
    /// Builds the connection settings; opens nothing yet. Throws std::invalid_argument for a port of 0
    /// or below.
    explicit Altdatenbank(AltZugang zugang);

    const AltZugang& Zugang() const { return zugang_; }

    /// Forgets the connection settings; later operations throw std::logic_error. Repeatable.
    void Dispose();

    /// None when the database opens and has the table "Rezept" (even an empty one); otherwise the
    /// user's message. A failure of the column query itself reaches the caller as the client's PgFehler.
    std::optional<std::string> Pruefen(std::stop_token stop);

    /// The live rows of the seven tables, counted on one connection. Throws AltdatenFehler when the
    /// database does not open, the client's PgFehler when a count fails.
    AltBestand Bestand(std::stop_token stop);

    /// Every live row of one table, in ascending "OID" where the table has it. Throw AltdatenFehler,
    /// and AltwertFehler for a number column holding no integer or one beyond 32 bits.
    std::vector<AltRezept> Rezepte(std::stop_token stop);
    std::vector<AltArzt> Behandler(std::stop_token stop);
    std::vector<AltEmpfaenger> Empfaenger(std::stop_token stop);
    std::vector<AltVerlauf> Versand(std::stop_token stop);
    std::vector<AltTextbaustein> Textbausteine(std::stop_token stop);
    std::vector<AltFavorit> Favoriten(std::stop_token stop);
    std::vector<AltNotiz> Notizen(std::stop_token stop);

    /// The rows read so far whose text held bytes without a character, which became U+FFFD: the "OID"s
    /// per table. Forgets them.
    std::map<std::string, std::set<std::int32_t>> ErsetzungenAbholen();

    /// The columns of a table in the connection's current schema, names compared exactly; empty when
    /// there is no such table. The catalog lists a table's columns whatever the user may read of it.
    static std::set<std::string> Spalten(PgVerbindung& verbindung, std::string_view tabelle,
                                         std::stop_token stop);

private:
    class Zeile;
    using Zeilenleser = std::function<void(const Zeile&)>;

    /// A new connection; the known failures become AltdatenFehler with the user's message.
    PgVerbindung Oeffnen(std::stop_token stop);
    /// How the texts of this connection's database are read; asks for them unconverted where they are
    /// decoded here.
    static AltKodierung KodierungEinstellen(PgVerbindung& verbindung, std::stop_token stop);
    static std::int32_t Zaehlen(PgVerbindung& verbindung, std::string_view tabelle, std::stop_token stop);
    void Lesen(std::string_view tabelle, const std::vector<std::string_view>& spalten,
               const Zeilenleser& zeilenleser, std::stop_token stop);
    template <typename T, typename F>
    std::vector<T> Lesen(std::string_view tabelle, const std::vector<std::string_view>& spalten, F zeile,
                         std::stop_token stop);

    AltZugang zugang_;
    std::optional<PgVerbindungsangaben> angaben_;
    std::map<std::string, std::set<std::int32_t>> ersetzungen_;
};

} // namespace Ordavin::Kern::Altdaten
