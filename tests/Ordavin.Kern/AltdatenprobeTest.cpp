/*
 * Lets Altdatenprobe create its sample tables in an empty test database and reads them back
 * through Altdatenbank, comparing selected fields with the expected sample values. The import
 * tests build on the same sample rows, so a change to them has to be followed there as well. A
 * second creation in the same database must fail.
 */
#include "TestAltdatenbank.h"

#include <Ordavin.Kern/Altdaten/Altdatenbank.h>
#include <Ordavin.Kern/Diagnose/Altdatenprobe.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace Ordavin::Kern::Altdaten;
using Ordavin::Kern::Diagnose::Altdatenprobe;
using Ordavin::Test::TestAltdatenbank;
using namespace std::chrono;

// Opened in binary mode so that line ends stay as they are in the file. A file that cannot be
// opened gives an empty string, which then shows up as a failed comparison.
std::string Fixture(const std::string& name) {
    std::ifstream datei(std::string(ORDAVIN_TESTDATEN) + "/altdatenprobe/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), {}};
}

Velmora::Core::LocalDateTime Um(year_month_day tag, hours h = hours(0), minutes m = minutes(0)) {
    return Velmora::Core::LocalDateTime{local_days{tag}.time_since_epoch()} + h + m;
}

TEST(Altdatenprobe, LegtSorvenicsTabellenMitDenProbezeilenAnUndEinZweiterLaufScheitert) {
    ORDAVIN_BRAUCHT_POSTGRES();
    TestAltdatenbank db;
    // Creating tables needs a writing connection, hence Angaben here, while the connection
    // parameters made from an AltZugang start read-only transactions.
    Altdatenprobe::Anlegen(db.Angaben(), {});

    Altdatenbank alt(db.Zugang());
    EXPECT_EQ(alt.Pruefen({}), std::nullopt);
    EXPECT_EQ(alt.Bestand({}), (AltBestand{3, 2, 2, 2, 2, 2, 4}));

    const auto rezepte = alt.Rezepte({});
    ASSERT_EQ(rezepte.size(), 3u);
    EXPECT_EQ(rezepte[0].Oid, 1);
    EXPECT_EQ(rezepte[1].Oid, 2);
    EXPECT_EQ(rezepte[2].Oid, 3);
    // The RTF texts as they stand, byte for byte.
    EXPECT_EQ(rezepte[0].Inhaltsstoffe, Fixture("text-a.rtf"));
    // The date column holds midnight, and the time of day stands apart in Abnahmezeit as 093015.
    EXPECT_EQ(rezepte[0].Datum, Um(2024y / 3 / 5));
    EXPECT_EQ(rezepte[0].Abnahmezeit, "093015");
    EXPECT_EQ(rezepte[0].Telefon, "12345");
    EXPECT_EQ(rezepte[0].Ort, "12345 Musterstadt");
    EXPECT_EQ(rezepte[1].PatientId, "");
    EXPECT_EQ(rezepte[1].Geburtsdatum, Um(1y / 1 / 1));
    EXPECT_EQ(rezepte[1].Datum, Um(2023y / 1 / 10, 14h, 22min));
    EXPECT_EQ(rezepte[1].Inhaltsstoffe,
              "Angelicae sinensis radix (Dāngguī) 9 g\r\nChuanxiong rhizoma (Chuānxiōng) 6 g");
    EXPECT_EQ(rezepte[1].Arzt, 3);
    EXPECT_EQ(rezepte[1].Geschlecht, -1);

    const auto favoriten = alt.Favoriten({});
    ASSERT_EQ(favoriten.size(), 2u);
    EXPECT_EQ(favoriten[0].Inhalt, Fixture("text-b.rtf"));
    EXPECT_EQ(favoriten[0].Signatur, "2 x täglich");
    EXPECT_EQ(favoriten[1].Signatur, std::nullopt);

    const auto behandler = alt.Behandler({});
    ASSERT_EQ(behandler.size(), 2u);
    EXPECT_EQ(behandler[0].SmtpPort, 587);
    EXPECT_EQ(behandler[0].SmtpSslMode, 2);
    EXPECT_EQ(behandler[1].SmtpServer, std::nullopt);
    EXPECT_EQ(behandler[1].Signatur, std::nullopt);

    const auto notizen = alt.Notizen({});
    ASSERT_EQ(notizen.size(), 4u);
    EXPECT_EQ(notizen[1].DokumentId, 1001);
    EXPECT_EQ(notizen[2].DokumentId, 999999);
    EXPECT_EQ(alt.Versand({})[0].Datum, Um(2024y / 3 / 5, 9h, 35min));

    try {
        Altdatenprobe::Anlegen(db.Angaben(), {});
        ADD_FAILURE() << "keine Ausnahme";
    } catch (const PgFehler& e) {
        // PostgreSQL reports an existing table with 42P07. The creation has no tolerance for
        // leftovers and stops at the first table that is already there.
        EXPECT_EQ(e.SqlState(), "42P07");
        EXPECT_STREQ(e.what(), "42P07: relation \"StammDrucklayout\" already exists");
    }
}

} // namespace
