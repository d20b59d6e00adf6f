// What the take-over reads of the predecessor program (the first byte chooses): its configuration file,
// which never fails to read and gives only trimmed texts and a positive port; and the fields of its
// tables as the database hands them over (a column type and a value, or NULL), which become numbers
// failing only with AltwertFehler or AltwertUnmoeglich, texts and times never failing.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Ordavin.Kern/Altdaten/AltKonfiguration.h>
#include <Ordavin.Kern/Altdaten/AltWerte.h>
#include <Velmora.Core/Text.h>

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
    for (const auto* text : {&konfiguration->Server, &konfiguration->Importdatei, &konfiguration->Exportdatei}) {
        if (!*text)
            continue;
        OrdavinFuzz::Check(Velmora::Core::Text::IsValidUtf8(**text), "a text that is no UTF-8");
        OrdavinFuzz::Check(!(*text)->empty() && Velmora::Core::Text::Trim(**text) == **text, "an untrimmed text");
    }
}

constexpr std::array<unsigned, 21> Typen{
    PgErgebnis::Bool,   PgErgebnis::Bytea,     PgErgebnis::Char,        PgErgebnis::Name,
    PgErgebnis::Int8,   PgErgebnis::Int2,      PgErgebnis::Int4,        PgErgebnis::Text,
    PgErgebnis::Oid,    PgErgebnis::Float4,    PgErgebnis::Float8,      PgErgebnis::Unbekannt,
    PgErgebnis::Bpchar, PgErgebnis::Varchar,   PgErgebnis::Date,        PgErgebnis::Time,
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size < 2)
            return;
        const auto rest = OrdavinFuzz::Text(data + 2, size - 2);
        if (data[0] % 2 == 0)
            Konfiguration(rest);
        else
            Feld(data[1], rest);
    });
}
