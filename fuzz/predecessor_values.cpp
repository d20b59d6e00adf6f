// What the take-over reads of the predecessor program (the first byte chooses): its configuration file,
// which never fails to read and gives only trimmed texts and a positive port; the fields of its
// tables as the database hands them over (a column type and a value, or NULL), which become numbers
// failing only with AltwertFehler or AltwertUnmoeglich, texts and times never failing; and the text
// columns of a prescription row (the NUL-separated parts, in the reader's column order; the second
// byte chooses the database's encoding and the row's codes) as the take-over decodes and maps them:
// decoding gives UTF-8 and owns up to every U+FFFD it puts in, the mapping never fails, keeps only
// trimmed texts that are not blank, keeps no postcode for a telephone number, and the prescription it
// makes is stored as it reads back.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Ordavin.Kern/Altdaten/AltKodierung.h>
#include <Ordavin.Kern/Altdaten/AltKonfiguration.h>
#include <Ordavin.Kern/Altdaten/AltWerte.h>
#include <Ordavin.Kern/Altdaten/Altdatenuebernahme.h>
#include <Ordavin.Kern/Datenbank/Abbildung.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <array>
#include <fstream>
#include <libpq-fe.h>

using namespace Ordavin::Kern::Altdaten;

namespace {

void Konfiguration(std::string_view inhalt) {
    static OrdavinFuzz::Folder folder;
    const auto datei = folder.Path() / "Sorvenic.config";
    {
        std::ofstream aus(datei, std::ios::binary | std::ios::trunc);
        aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
    }
    const auto konfiguration = AltKonfiguration::LesenAus(datei);
    if (!konfiguration)
        return;
    OrdavinFuzz::Check(!konfiguration->Port || *konfiguration->Port > 0, "a port that is not positive");
    for (const auto* text :
         {&konfiguration->Server, &konfiguration->Importdatei, &konfiguration->Exportdatei}) {
        if (!*text)
            continue;
        OrdavinFuzz::Check(Velmora::Core::Text::IsValidUtf8(**text), "a text that is no UTF-8");
        OrdavinFuzz::Check(!(*text)->empty() && Velmora::Core::Text::Trim(**text) == **text,
                           "an untrimmed text");
    }
}

constexpr std::array<unsigned, 21> Typen{
    PgErgebnis::Bool,      PgErgebnis::Bytea,       PgErgebnis::Char,     PgErgebnis::Name,
    PgErgebnis::Int8,      PgErgebnis::Int2,        PgErgebnis::Int4,     PgErgebnis::Text,
    PgErgebnis::Oid,       PgErgebnis::Float4,      PgErgebnis::Float8,   PgErgebnis::Unbekannt,
    PgErgebnis::Bpchar,    PgErgebnis::Varchar,     PgErgebnis::Date,     PgErgebnis::Time,
    PgErgebnis::Timestamp, PgErgebnis::Timestamptz, PgErgebnis::Interval, PgErgebnis::Timetz,
    PgErgebnis::Numeric,
};

void Feld(std::uint8_t wahl, std::string_view wert) {
    // A result of one column and one row, made on the client as the server would send it in text form.
    PGresult* roh = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    OrdavinFuzz::Check(roh != nullptr, "no result");
    PGresAttDesc spalte{};
    char name[] = "feld";
    spalte.name = name;
    spalte.typid = Typen[wahl % Typen.size()];
    spalte.typlen = -1;
    spalte.atttypmod = -1;
    const bool null = (wahl & 0x80) != 0;
    const std::string text(wert);
    OrdavinFuzz::Check(PQsetResultAttrs(roh, 1, &spalte) != 0 &&
                           PQsetvalue(roh, 0, 0, null ? nullptr : const_cast<char*>(text.c_str()),
                                      null ? -1 : static_cast<int>(text.size())) != 0,
                       "the result could not be made");
    const PgErgebnis ergebnis(roh);
    try {
        AltZahl(ergebnis, 0, 0);
    } catch (const AltwertFehler&) {
    } catch (const AltwertUnmoeglich&) {
    }
    const auto alsText = AltText(ergebnis, 0, 0);
    OrdavinFuzz::Check(null ? !alsText : alsText == text, "a text other than the field's");
    AltZeit(ergebnis, 0, 0);
}

// The server encodings the reader meets: converted by the server, and kept as stored.
constexpr std::array<std::string_view, 8> Kodierungen{"UTF8",    "SQL_ASCII", "WIN1252", "WIN1251",
                                                      "WIN1250", "WIN866",    "WIN874",  "LATIN1"};

std::optional<std::string> Dekodiert(const AltKodierung& kodierung, const std::optional<std::string>& roh) {
    if (!roh)
        return roh;
    bool ersetzt = false;
    auto text = kodierung.Text(*roh, ersetzt);
    OrdavinFuzz::Check(Velmora::Core::Text::IsValidUtf8(text), "a decoded text that is no UTF-8");
    if (text != *roh) {
        OrdavinFuzz::Check(kodierung.Roh(), "a text the server converted changed");
        OrdavinFuzz::Check(ersetzt == (text.find("\uFFFD") != std::string::npos),
                           "a replaced byte not owned up to, or one owned up to that was not replaced");
    }
    return text;
}

bool Sauber(const std::optional<std::string>& text) {
    return !text || (!text->empty() && Velmora::Core::Text::Trim(*text) == *text);
}

void Zeile(std::uint8_t wahl, std::string_view werte) {
    const AltKodierung kodierung(Kodierungen[wahl % Kodierungen.size()]);
    const auto teile = OrdavinFuzz::Parts(werte);
    std::vector<std::optional<std::string>> texte;
    for (std::size_t i = 0; i < 11; ++i) {
        if (i >= teile.size()) {
            texte.emplace_back();
            continue;
        }
        // A server that converts hands over UTF-8 only.
        if (!kodierung.Roh() && !Velmora::Core::Text::IsValidUtf8(teile[i]))
            return;
        texte.push_back(Dekodiert(kodierung, teile[i]));
    }
    AltRezept alt{7,        texte[0], texte[1], std::nullopt, texte[2], texte[3], texte[4],
                  texte[5], texte[6], texte[7], texte[8],     texte[9], texte[10]};
    using namespace std::chrono;
    alt.Datum =
        Velmora::Core::LocalDateTime(local_days{year{2024} / 3 / 5} + minutes((wahl & 0x80) != 0 ? 615 : 0));
    alt.Geschlecht = (wahl >> 3) & 3;
    alt.Darreichungsform = (wahl >> 4) & 7;
    alt.Rezeptart = (wahl >> 3) & 7;

    const auto rezept = Altdatenuebernahme::RezeptAbbilden(alt, "65a1b2c3d4e5f60718293a00", "Dr. Kraut");
    OrdavinFuzz::Check(OrdavinFuzz::AllTextIsUtf8(rezept), "a taken-over text that is no UTF-8");
    const auto& p = *rezept.Patient;
    for (const auto* text : {&p.Nummer, &p.Titel, &p.Vorname, &p.Namenszusatz, &p.Strasse, &p.Postleitzahl,
                             &p.Ort, &p.Telefon, &rezept.Einnahmehinweis})
        OrdavinFuzz::Check(Sauber(*text), "a taken-over text that is blank or not trimmed");
    OrdavinFuzz::Check(Sauber(p.Nachname.empty() ? std::nullopt : std::optional(p.Nachname)),
                       "a surname that is blank or not trimmed");
    OrdavinFuzz::Check(!Altdatenuebernahme::Leer(alt.Ort) || p.Postleitzahl || p.Ort, "a place lost");
    OrdavinFuzz::Check(
        !p.Telefon || (p.Telefon != p.Postleitzahl &&
                       !(p.Telefon->size() == 5 && std::all_of(p.Telefon->begin(), p.Telefon->end(),
                                                               [](char c) { return c >= '0' && c <= '9'; }))),
        "a postcode kept as telephone number");
    OrdavinFuzz::Check(!rezept.Einnahmehinweis || rezept.Einnahmehinweis->find('\r') == std::string::npos,
                       "a carriage return kept in the intake note");
    OrdavinFuzz::Check(rezept.AltText && Velmora::Core::Text::Trim(*rezept.AltText) == *rezept.AltText,
                       "an old prescription text that is not trimmed");

    namespace Abbildung = Ordavin::Kern::Datenbank::Abbildung;
    const auto gespeichert = Abbildung::ZuBson(rezept);
    const auto wieder = Abbildung::ZuBson(Abbildung::RezeptAusBson(*gespeichert.get()));
    OrdavinFuzz::Check(gespeichert.AlsJson() == wieder.AlsJson(),
                       "a taken-over prescription is stored otherwise than it reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size < 2)
            return;
        const auto rest = OrdavinFuzz::Text(data + 2, size - 2);
        if (data[0] % 2 == 0)
            Konfiguration(rest);
        else if ((data[0] & 2) == 0)
            Feld(data[1], rest);
        else
            Zeile(data[1], rest);
    });
}
