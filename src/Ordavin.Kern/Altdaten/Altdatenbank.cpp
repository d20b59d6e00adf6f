/*
 * Reads a foreign PostgreSQL database table by table and turns each row into a record, whatever
 * columns the schema really has. A typed method such as Rezepte names a table and its columns and
 * gives a lambda that builds one record from a Zeile; the template Lesen collects the records,
 * while the other Lesen opens the connection, builds the query and calls back per row. A column's
 * place in the list is its index in the result, so list and lambda must change together. Rows with
 * undecodable text gather in ersetzungen_ across reads until ErsetzungenAbholen takes them.
 */
#include "Altdatenbank.h"

#include "AltWerte.h"
#include "AltdatenFehler.h"

#include <stdexcept>
#include <utility>

namespace Ordavin::Kern::Altdaten {

/// The current row of a result, read by position in the order of the requested columns.
class Altdatenbank::Zeile {
public:
    // Keeps references only, so a Zeile is valid just within the callback that receives it:
    // result, decoder and flag live in Lesen.
    Zeile(const PgErgebnis& ergebnis, int zeile, const AltKodierung& kodierung, bool& ersetzt)
        : ergebnis_(ergebnis), zeile_(zeile), kodierung_(kodierung), ersetzt_(ersetzt) {}

    std::int32_t Zahl(int spalte) const { return AltZahl(ergebnis_, zeile_, spalte); }
    // NULL stays none and is never decoded. The method is const yet can let the decoder set the
    // row's flag, since ersetzt_ is a reference.
    std::optional<std::string> Text(int spalte) const {
        if (ergebnis_.IstNull(zeile_, spalte))
            return std::nullopt;
        return kodierung_.Text(ergebnis_.Wert(zeile_, spalte), ersetzt_);
    }
    std::optional<Velmora::Core::LocalDateTime> Zeit(int spalte) const {
        return AltZeit(ergebnis_, zeile_, spalte);
    }

private:
    const PgErgebnis& ergebnis_;
    int zeile_;
    const AltKodierung& kodierung_;
    bool& ersetzt_;
};

namespace {

std::string MeldungA(const AltZugang& z) {
    return "Benutzer oder Kennwort für die Datenbank von Sorvenic stimmen nicht (Benutzer „" + z.Benutzer +
           "“). Bitte prüfen.";
}

std::string MeldungB(const AltZugang& z) {
    return "Die Datenbank „" + z.Datenbank + "“ gibt es auf „" + z.Server +
           "“ nicht. Bitte den Namen prüfen (Sorvenic nutzt „patientgdt5“).";
}

std::string MeldungC(const AltZugang& z) {
    return "Der Datenbankserver „" + z.Server + "“ (Port " + std::to_string(z.Port) +
           ") ist nicht erreichbar. Bitte prüfen, ob der Rechner mit Sorvenic läuft und der Name stimmt.";
}

std::string MeldungD(std::string_view tabelle, std::string_view meldung) {
    return "Die Tabelle „" + std::string(tabelle) + "“ von Sorvenic ließ sich nicht lesen (" +
           std::string(meldung) + ").";
}

std::string MeldungE(const AltZugang& z) {
    return "In der Datenbank „" + z.Datenbank +
           "“ stehen keine Rezepte von Sorvenic. Bitte den Namen der Datenbank prüfen.";
}

// Only live rows count where the table marks deleted ones.
std::string NurLebende(const std::set<std::string>& spalten) {
    // The leading space lets the condition follow a table name directly. Without the marker column
    // it must be left out, since the server refuses a query that names an unknown column.
    return spalten.contains("GCRecord") ? " WHERE \"GCRecord\" IS NULL" : "";
}

} // namespace

// zugang_ is declared before angaben_ and so is initialised first; angaben_ has to be built from
// the member, as the parameter has been moved from.
Altdatenbank::Altdatenbank(AltZugang zugang) : zugang_(std::move(zugang)), angaben_(zugang_.Verbindung()) {}

void Altdatenbank::Dispose() {
    angaben_.reset();
}

// Tells failures apart by SQLSTATE: 28P01 and 28000 are a refused login, 3D000 is a database that
// does not exist, and anything else is reported as a server out of reach. The client's error
// travels along as the cause.
PgVerbindung Altdatenbank::Oeffnen(std::stop_token stop) {
    if (!angaben_)
        throw std::logic_error("Die Verbindung zur Datenbank von Sorvenic ist bereits geschlossen.");
    try {
        return PgVerbindung::Oeffnen(*angaben_, stop);
    } catch (const PgFehler& fehler) {
        const auto& code = fehler.SqlState();
        if (code == "28P01" || code == "28000")
            throw AltdatenFehler(MeldungA(zugang_), std::current_exception());
        if (code == "3D000")
            throw AltdatenFehler(MeldungB(zugang_), std::current_exception());
        throw AltdatenFehler(MeldungC(zugang_), std::current_exception());
    }
}

// The table name goes along as parameter $1 and case counts: "Rezept" does not match "rezept". A
// positive attnum leaves out system columns such as ctid; attisdropped marks dropped columns,
// which keep a catalog entry.
std::set<std::string> Altdatenbank::Spalten(PgVerbindung& verbindung, std::string_view tabelle,
                                            std::stop_token stop) {
    // The catalog, not information_schema: the latter leaves out the columns the user has no right
    // on, which would make a table the user may not read look like a missing one.
    const auto ergebnis = verbindung.Ausfuehren(
        "SELECT a.attname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "WHERE c.relnamespace = current_schema()::regnamespace AND c.relname = $1 AND a.attnum > 0 "
        "AND NOT a.attisdropped",
        {std::string(tabelle)}, stop);
    std::set<std::string> spalten;
    for (int zeile = 0; zeile < ergebnis.Zeilen(); ++zeile)
        spalten.emplace(ergebnis.Wert(zeile, 0));
    return spalten;
}

// Looks up the columns first, since counting a missing table would fail and the marker may be
// named only where it exists. count(*) is a bigint, so a count beyond 32 bits ends in
// AltwertFehler.
std::int32_t Altdatenbank::Zaehlen(PgVerbindung& verbindung, std::string_view tabelle, std::stop_token stop) {
    const auto spalten = Spalten(verbindung, tabelle, stop);
    if (spalten.empty())
        return 0;
    const auto ergebnis =
        verbindung.Ausfuehren("SELECT count(*) FROM " + PgBezeichner(tabelle) + NurLebende(spalten), stop);
    if (ergebnis.Zeilen() == 0 || ergebnis.Spalten() == 0)
        return 0;
    return AltZahl(ergebnis, 0, 0);
}

std::optional<std::string> Altdatenbank::Pruefen(std::stop_token stop) {
    try {
        auto verbindung = Oeffnen(stop);
        if (Spalten(verbindung, "Rezept", stop).empty())
            return MeldungE(zugang_);
        return std::nullopt;
    } catch (const AltdatenFehler& fehler) {
        return fehler.what();
    }
}

AltBestand Altdatenbank::Bestand(std::stop_token stop) {
    auto verbindung = Oeffnen(stop);
    AltBestand bestand;
    bestand.Rezepte = Zaehlen(verbindung, "Rezept", stop);
    bestand.Behandler = Zaehlen(verbindung, "Arzt", stop);
    bestand.Empfaenger = Zaehlen(verbindung, "StammEmailempfaenger", stop);
    bestand.Textbausteine = Zaehlen(verbindung, "StammSignatur", stop);
    bestand.Favoriten = Zaehlen(verbindung, "ChinRezeptFavorit", stop);
    bestand.Versand = Zaehlen(verbindung, "Emailverlauf", stop);
    bestand.Notizen = Zaehlen(verbindung, "Bibliotheknotiz", stop);
    return bestand;
}

// Builds one query from the columns the table really has. If StammSignatur had OID and GCRecord
// but no Gruppe, it would ask for OID, Signatur and NULL AS Gruppe, for rows whose GCRecord is
// NULL, sorted by OID. Client errors and AltwertUnmoeglich get wrapped in the table's message;
// AltwertFehler passes through unchanged.
void Altdatenbank::Lesen(std::string_view tabelle, const std::vector<std::string_view>& spalten,
                         const Zeilenleser& zeilenleser, std::stop_token stop) {
    auto verbindung = Oeffnen(stop);
    try {
        const auto vorhanden = Spalten(verbindung, tabelle, stop);
        if (vorhanden.empty())
            return;
        // Must come before the query: it may switch how the connection delivers text, and
        // kodierung has to match the bytes of the result.
        const auto kodierung = KodierungEinstellen(verbindung, stop);
        // One field per requested column in the requested order, NULL for a missing one.
        std::string befehl = "SELECT ";
        for (std::size_t i = 0; i < spalten.size(); ++i) {
            if (i > 0)
                befehl += ", ";
            // The placeholder keeps the position, so the indexes in the lambdas hold for older
            // schemas too.
            if (!vorhanden.contains(std::string(spalten[i])))
                befehl += "NULL AS ";
            befehl += PgBezeichner(spalten[i]);
        }
        befehl += " FROM " + PgBezeichner(tabelle) + NurLebende(vorhanden);
        if (vorhanden.contains("OID"))
            befehl += " ORDER BY \"OID\"";
        const auto ergebnis = verbindung.Ausfuehren(befehl, stop);
        for (int zeile = 0; zeile < ergebnis.Zeilen(); ++zeile) {
            // Fresh for each row, so that only rows with replaced bytes are recorded. Building the
            // record decodes its texts, so the flag is final once zeilenleser returns.
            bool ersetzt = false;
            zeilenleser(Zeile(ergebnis, zeile, kodierung, ersetzt));
            // Every read names the row's "OID" first.
            if (ersetzt)
                ersetzungen_[std::string(tabelle)].insert(AltZahl(ergebnis, zeile, 0));
        }
    } catch (const PgFehler& fehler) {
        throw AltdatenFehler(MeldungD(tabelle, fehler.what()), std::current_exception());
    } catch (const AltwertUnmoeglich& fehler) {
        throw AltdatenFehler(MeldungD(tabelle, fehler.what()), std::current_exception());
    }
}

// Asks the server for the database's encoding and hands the name to AltKodierung. If the texts are
// to be decoded here, the client encoding becomes SQL_ASCII, with which PostgreSQL sends the
// stored bytes unconverted; otherwise the connection keeps its UTF8 setting.
AltKodierung Altdatenbank::KodierungEinstellen(PgVerbindung& verbindung, std::stop_token stop) {
    const auto ergebnis = verbindung.Ausfuehren("SELECT current_setting('server_encoding')", stop);
    AltKodierung kodierung(ergebnis.Zeilen() > 0 ? ergebnis.Wert(0, 0) : std::string_view());
    // The server's own conversion fails on the first byte without a character; the bytes come as they
    // are and are decoded here.
    if (kodierung.Roh())
        verbindung.Ausfuehren("SET client_encoding TO 'SQL_ASCII'", stop);
    return kodierung;
}

std::map<std::string, std::set<std::int32_t>> Altdatenbank::ErsetzungenAbholen() {
    return std::exchange(ersetzungen_, {});
}

// The inner call resolves to the overload with the callback and not back to this template, because
// T appears only in the return type and cannot be deduced.
template <typename T, typename F>
std::vector<T> Altdatenbank::Lesen(std::string_view tabelle, const std::vector<std::string_view>& spalten,
                                   F zeile, std::stop_token stop) {
    std::vector<T> liste;
    Lesen(
        tabelle, spalten, [&](const Zeile& z) { liste.push_back(zeile(z)); }, stop);
    return liste;
}

// The indexes follow the column list: 13 is Geburtsdatum, read as a time, and 17 is Arzt, read as
// a number. The braces fill AltRezept by position, so swapping two neighbouring texts in one place
// would still compile and put values into the wrong members.
std::vector<AltRezept> Altdatenbank::Rezepte(std::stop_token stop) {
    return Lesen<AltRezept>(
        "Rezept",
        {"OID", "PatientId", "Inhaltsstoffe", "Datum", "Abnahmezeit", "Signatur", "Titel", "Vorname",
         "Nachname", "Namenszusatz", "Strasse", "Ort", "Telefon", "Geburtsdatum", "Geschlecht",
         "Darreichungsform", "Rezeptart", "Arzt"},
        [](const Zeile& z) {
            return AltRezept{z.Zahl(0),  z.Text(1),  z.Text(2),  z.Zeit(3),  z.Text(4),  z.Text(5),
                             z.Text(6),  z.Text(7),  z.Text(8),  z.Text(9),  z.Text(10), z.Text(11),
                             z.Text(12), z.Zeit(13), z.Zahl(14), z.Zahl(15), z.Zahl(16), z.Zahl(17)};
        },
        stop);
}

std::vector<AltArzt> Altdatenbank::Behandler(std::stop_token stop) {
    return Lesen<AltArzt>(
        "Arzt",
        {"OID", "Name", "SmtpServer", "SmtpPort", "SmtpSslMode", "SmtpUsername", "SmtpPasswort", "SmtpSender",
         "SmtpEmail", "Signatur"},
        [](const Zeile& z) {
            return AltArzt{z.Zahl(0), z.Text(1), z.Text(2), z.Zahl(3), z.Zahl(4),
                           z.Text(5), z.Text(6), z.Text(7), z.Text(8), z.Text(9)};
        },
        stop);
}

std::vector<AltEmpfaenger> Altdatenbank::Empfaenger(std::stop_token stop) {
    return Lesen<AltEmpfaenger>(
        "StammEmailempfaenger", {"OID", "Empfaenger", "Email"},
        [](const Zeile& z) {
            return AltEmpfaenger{z.Zahl(0), z.Text(1), z.Text(2)};
        },
        stop);
}

std::vector<AltVerlauf> Altdatenbank::Versand(std::stop_token stop) {
    return Lesen<AltVerlauf>(
        "Emailverlauf", {"OID", "Datum", "Nachricht", "Status", "Recipient", "Rezept", "Patient"},
        [](const Zeile& z) {
            return AltVerlauf{z.Zahl(0), z.Zeit(1), z.Text(2), z.Zahl(3), z.Text(4), z.Zahl(5), z.Text(6)};
        },
        stop);
}

std::vector<AltTextbaustein> Altdatenbank::Textbausteine(std::stop_token stop) {
    return Lesen<AltTextbaustein>(
        "StammSignatur", {"OID", "Signatur", "Gruppe"},
        [](const Zeile& z) {
            return AltTextbaustein{z.Zahl(0), z.Text(1), z.Text(2)};
        },
        stop);
}

std::vector<AltFavorit> Altdatenbank::Favoriten(std::stop_token stop) {
    return Lesen<AltFavorit>(
        "ChinRezeptFavorit", {"OID", "Bezeichnung", "Inhalt", "Signatur", "Kommentar", "Gruppe"},
        [](const Zeile& z) {
            return AltFavorit{z.Zahl(0), z.Text(1), z.Text(2), z.Text(3), z.Text(4), z.Text(5)};
        },
        stop);
}

std::vector<AltNotiz> Altdatenbank::Notizen(std::stop_token stop) {
    return Lesen<AltNotiz>(
        "Bibliotheknotiz", {"OID", "Notiz", "DokumentId"},
        [](const Zeile& z) {
            return AltNotiz{z.Zahl(0), z.Text(1), z.Zahl(2)};
        },
        stop);
}

} // namespace Ordavin::Kern::Altdaten
