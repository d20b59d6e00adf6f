#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Ordavin::Kern::Altdaten {

/// An error of the PostgreSQL client: a connection that could not be made or broke, or an error the
/// server reported. A server's error carries its five-character SQL state.
class PgFehler : public std::runtime_error {
public:
    PgFehler(const std::string& meldung, std::optional<std::string> sqlState)
        : std::runtime_error(meldung), sqlState_(std::move(sqlState)) {}

    const std::optional<std::string>& SqlState() const { return sqlState_; }

private:
    std::optional<std::string> sqlState_;
};

/// The settings of a connection as keyword and value pairs, handed to the client one by one: a value
/// never becomes part of a connection text, so a blank or a quote in a password adds no keyword.
class PgVerbindungsangaben {
public:
    using Eintrag = std::pair<std::string, std::string>;

    PgVerbindungsangaben() = default;
    PgVerbindungsangaben(std::initializer_list<Eintrag> eintraege);

    /// The settings of a connection text ("host=… port=…" or a "postgresql://" address), read by the
    /// client's own parser. Throws std::invalid_argument with the client's message.
    static PgVerbindungsangaben AusText(std::string_view text);

    /// Sets the keyword's value, replacing an earlier one in its place.
    void Setzen(std::string_view schluessel, std::string wert);
    const std::string* Wert(std::string_view schluessel) const;
    const std::vector<Eintrag>& Eintraege() const { return eintraege_; }

    bool operator==(const PgVerbindungsangaben&) const = default;

private:
    std::vector<Eintrag> eintraege_;
};

/// A finished result in text form; owns the client's result.
class PgErgebnis {
public:
    /// Type numbers of the server's catalog that the readers tell apart.
    enum Typ : unsigned {
        Bool = 16,
        Bytea = 17,
        Char = 18,
        Name = 19,
        Int8 = 20,
        Int2 = 21,
        Int4 = 23,
        Text = 25,
        Oid = 26,
        Float4 = 700,
        Float8 = 701,
        Unbekannt = 705,
        Bpchar = 1042,
        Varchar = 1043,
        Date = 1082,
        Time = 1083,
        Timestamp = 1114,
        Timestamptz = 1184,
        Interval = 1186,
        Timetz = 1266,
        Numeric = 1700,
    };

    explicit PgErgebnis(pg_result* ergebnis);

    int Zeilen() const;
    int Spalten() const;
    bool IstNull(int zeile, int spalte) const;
    /// The field's text; empty for NULL.
    std::string_view Wert(int zeile, int spalte) const;
    /// The type number of the column.
    unsigned SpaltenTyp(int spalte) const;

private:
    struct Freigeben {
        void operator()(pg_result* ergebnis) const;
    };
    std::unique_ptr<pg_result, Freigeben> ergebnis_;
};

/// One open connection to a PostgreSQL server; closed with the object. Used by one thread at a time.
class PgVerbindung {
public:
    /// Connects with the settings. The keyword "connect_timeout" limits the whole attempt as the client
    /// limits a blocking one. Throws PgFehler for every failure of the client, refused connections,
    /// unknown hosts and the time-out included, and OperationCanceled when `stop` ends the attempt.
    static PgVerbindung Oeffnen(const PgVerbindungsangaben& angaben, std::stop_token stop);

    /// Runs a command text without parameters; it may hold several statements.
    PgErgebnis Ausfuehren(std::string_view befehl, std::stop_token stop);
    /// Runs one statement with its parameters ($1, $2, …) as texts; none stands for NULL.
    PgErgebnis Ausfuehren(std::string_view befehl, const std::vector<std::optional<std::string>>& parameter,
                          std::stop_token stop);

    /// The SQL state in a message of the client's verbose form ("FATAL:  28P01: …"); none without one.
    static std::optional<std::string> SqlStateIn(std::string_view meldung);

private:
    struct Schliessen {
        void operator()(pg_conn* verbindung) const;
    };
    explicit PgVerbindung(pg_conn* verbindung);

    PgErgebnis Pruefen(pg_result* ergebnis, const std::stop_token& stop);

    std::unique_ptr<pg_conn, Schliessen> verbindung_;
};

/// The name in double quotes, inner double quotes doubled: an identifier the server does not fold to
/// lower case.
std::string PgBezeichner(std::string_view name);

} // namespace Ordavin::Kern::Altdaten
