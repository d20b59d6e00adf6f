/*
 * Tests how a workstation's key is compared with the check value that the practice keeps in its
 * database. The database stores that value with date, time and workstation, and the comparison
 * yields one of four states: none yet, missing, matching or another key. The tests go through
 * these states in order, since each step builds on the document the step before left behind. A
 * race between several workstations and a stored value of the wrong type follow.
 */
#include "TestDatenbank.h"

#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <Ordavin.Kern/Sicherheit/PraxisschluesselAbgleich.h>
#include <gtest/gtest.h>
#include <thread>

using namespace Ordavin::Kern::Sicherheit;
using Ordavin::Kern::Datenbank::BsonDokument;
using Ordavin::Kern::Datenbank::PraxisschluesselAblage;
using Ordavin::Test::TestDatenbank;

namespace {

// Reads one text field straight from the stored document, past the class under test. A missing
// document, a missing field and a field that is not text all give nullopt. The text is copied out,
// because the iterator points into a document that ends with this function.
std::optional<std::string> Feld(TestDatenbank& db, const char* name) {
    const auto dokument =
        db->Sammlung("einstellungen").FindenEins(PraxisschluesselAblage::Dokument(), BsonDokument(), {});
    if (!dokument)
        return std::nullopt;
    bson_iter_t it;
    if (bson_iter_init_find(&it, dokument->get(), name) && BSON_ITER_HOLDS_UTF8(&it))
        return std::string(bson_iter_utf8(&it, nullptr));
    return std::nullopt;
}

} // namespace

TEST(PraxisschluesselAbgleich, StandJeSchluessel) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto eigener = Praxisschluessel::Neu();
    // As long as no check value is stored, the answer is the same with and without a key of one's
    // own.
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, std::nullopt, {}), PraxisschluesselStand::NochKeiner);
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, eigener, {}), PraxisschluesselStand::NochKeiner);

    const auto [praxis, neu] = PraxisschluesselAbgleich::Sicherstellen(*db, std::nullopt, "Empfang", {});
    EXPECT_TRUE(neu);
    EXPECT_EQ(Feld(db, "pruefwert"), Praxisschluessel::Pruefwert(praxis));
    EXPECT_EQ(Feld(db, "arbeitsplatz"), "Empfang");
    // Sizes of the forms "2024-03-05" and "09:07:03".
    EXPECT_EQ(Feld(db, "datum")->size(), 10u);
    EXPECT_EQ(Feld(db, "uhrzeit")->size(), 8u);

    // The same database now gives three answers, depending on the key: none held, the right one,
    // or one whose check value differs.
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, std::nullopt, {}), PraxisschluesselStand::Fehlt);
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, praxis, {}), PraxisschluesselStand::Passt);
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, eigener, {}), PraxisschluesselStand::Anderer);

    // In step: the same key back, nothing written.
    EXPECT_EQ(PraxisschluesselAbgleich::Sicherstellen(*db, praxis, "Labor", {}),
              std::make_pair(praxis, false));
    EXPECT_EQ(Feld(db, "arbeitsplatz"), "Empfang");

    try {
        PraxisschluesselAbgleich::Sicherstellen(*db, std::nullopt, "Labor", {});
        ADD_FAILURE() << "a workstation without the key must not pass";
    } catch (const PraxisschluesselFehler& f) {
        // Without a key the message says it is missing; with a wrong one, below, that it is
        // another. Both cases throw, so no second key is made beside the first.
        EXPECT_EQ(f.what(), PraxisschluesselAbgleich::FehltMeldung);
    }
    try {
        PraxisschluesselAbgleich::Sicherstellen(*db, eigener, "Labor", {});
        ADD_FAILURE() << "a workstation with another key must not pass";
    } catch (const PraxisschluesselFehler& f) {
        EXPECT_EQ(f.what(), PraxisschluesselAbgleich::AndererMeldung);
    }

    // Replacing makes the old key another one.
    const auto ersetzt = PraxisschluesselAbgleich::Ersetzen(*db, "Chef", {});
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, praxis, {}), PraxisschluesselStand::Anderer);
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, ersetzt, {}), PraxisschluesselStand::Passt);
    EXPECT_EQ(Feld(db, "arbeitsplatz"), "Chef");
}

TEST(PraxisschluesselAbgleich, EigenerSchluesselWirdDerErsteDerPraxis) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto eigener = Praxisschluessel::Neu();
    // The flag is false although this call wrote the document: it tells whether a key was newly
    // made, and here the workstation brought its own.
    EXPECT_EQ(PraxisschluesselAbgleich::Sicherstellen(*db, eigener, "Empfang", {}),
              std::make_pair(eigener, false));
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, eigener, {}), PraxisschluesselStand::Passt);
}

// Eight workstations without a key start at once on an empty database. One may make the key; the
// others must learn that it is missing and must not go on with a key of their own, since data
// encrypted with that would be unreadable elsewhere.
TEST(PraxisschluesselAbgleich, VonGleichzeitigenErstenGewinntGenauEiner) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(DuplicateKey11000);
    TestDatenbank db;
    constexpr int anzahl = 8;
    // Each thread writes to its own element, so the vectors need no lock as long as their size
    // stays fixed.
    std::vector<std::optional<std::string>> schluessel(anzahl);
    std::vector<std::string> fehler(anzahl);
    {
        // The jthreads join when this block ends, so the results are complete before they are read
        // below.
        std::vector<std::jthread> arbeitsplaetze;
        for (int i = 0; i < anzahl; ++i)
            arbeitsplaetze.emplace_back([&, i] {
                try {
                    auto [s, neu] = PraxisschluesselAbgleich::Sicherstellen(*db, std::nullopt,
                                                                            "AP" + std::to_string(i), {});
                    if (neu)
                        schluessel[i] = s;
                } catch (const PraxisschluesselFehler& f) {
                    fehler[i] = f.what();
                }
            });
    }
    int gewinner = 0;
    for (int i = 0; i < anzahl; ++i) {
        if (schluessel[i]) {
            ++gewinner;
            // The winner's key must be the one whose check value was stored, not one that was
            // overwritten afterwards.
            EXPECT_EQ(Feld(db, "pruefwert"), Praxisschluessel::Pruefwert(*schluessel[i]));
        } else {
            EXPECT_EQ(fehler[i], PraxisschluesselAbgleich::FehltMeldung);
        }
    }
    EXPECT_EQ(gewinner, 1);
}

TEST(PraxisschluesselAblage, PruefwertDerKeinTextIstZaehltNicht) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    db->Sammlung("einstellungen")
        .Einfuegen(BsonDokument::AusJson(R"({"_id": "praxisschluessel", "pruefwert": 12})"), {});
    // A number in place of the text counts as no check value, so the state is "none yet" although
    // the document exists.
    EXPECT_EQ(db->Praxisschluessel().Pruefwert({}), std::nullopt);
    EXPECT_EQ(PraxisschluesselAbgleich::Stand(*db, Praxisschluessel::Neu(), {}),
              PraxisschluesselStand::NochKeiner);
}
