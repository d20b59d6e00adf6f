/*
 * Drives the master data, dispatch, note, settings and layout stores against a real MongoDB,
 * mostly by saving through one store and comparing what it reads back. The server guard runs ahead
 * of TestDatenbank, so a test that needs the server creates its database only after that check.
 * The last test differs: two clients write to one database from two threads.
 */
#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/Standardlayout.h>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

using namespace Ordavin::Kern::Datenbank;
using namespace Ordavin::Kern::Modell;
using namespace std::chrono;
using Ordavin::Test::TestDatenbank;

TEST(StammdatenAblage, NeuErsetzenUndFremdeId) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    Behandler b;
    b.Name = "Dr. Li";
    const auto neu = db->Behandler().Speichern(b, {});
    ASSERT_TRUE(neu.Id);
    EXPECT_EQ(neu.Id->size(), 24u);
    // The copy carries the id given by the first save, so saving it must replace the record. An
    // insert would make Alle return two.
    auto geaendert = neu;
    geaendert.Ort = "Berlin";
    db->Behandler().Speichern(geaendert, {});
    const auto alle = db->Behandler().Alle({});
    ASSERT_EQ(alle.size(), 1u);
    EXPECT_EQ(alle[0], geaendert);

    Empfaenger e;
    // This id has a form the database would not generate; it must be kept as it stands, and saving
    // under it must create the record although none exists yet.
    e.Id = "aus-anderer-datenbank";
    e.Name = "Apotheke";
    e.Email = "a@example.org";
    EXPECT_EQ(db->Empfaenger().Speichern(e, {}), e);
    EXPECT_EQ(db->Empfaenger().Alle({}), std::vector<Empfaenger>{e});
    EXPECT_TRUE(db->Textbausteine().Alle({}).empty());
}

TEST(StammdatenAblage, DeutscheSortierung) {
    // Needs no server, so it stands before the guard. Strength 2 ignores case but still tells
    // accented letters apart.
    EXPECT_EQ(SortiertDeutsch("name").AlsJson(),
              BsonDokument::AusJson(R"({"sort": {"name": 1}, "collation": {"locale": "de", "strength": 2}})")
                  .AlsJson());
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(Collation);
    TestDatenbank db;
    for (const char* name : {"zahn", "Apotheke", "apotheke am Markt", "Ärztehaus"}) {
        Empfaenger e;
        e.Name = name;
        db->Empfaenger().Speichern(e, {});
    }
    std::vector<std::string> namen;
    for (const auto& e : db->Empfaenger().Alle({}))
        namen.push_back(e.Name);
    // Byte order would put "zahn" before "Ärztehaus", since Ä starts with 0xC3 in UTF-8. German
    // collation files Ä under A, after "Ap".
    EXPECT_EQ(namen, (std::vector<std::string>{"Apotheke", "apotheke am Markt", "Ärztehaus", "zahn"}));
}

TEST(VersandAblage, VerlaufJeRezeptUndNeueste) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto zeit = sys_days(2026y / December / 1d);
    std::vector<Versandeintrag> alt;
    for (int i = 0; i < 30; ++i) {
        Versandeintrag v;
        // Entries 0 and 1 share "r1"; the others get "r2" to "r29", so exactly two belong to the
        // prescription queried below.
        v.RezeptId = i < 2 ? "r1" : "r" + std::to_string(i);
        v.Zeit = zeit + minutes(i);
        v.Empfaenger = "apotheke@example.org";
        v.Status = VersandStatus::Gesendet;
        alt.push_back(v);
    }
    db->Versand().Uebernehmen(alt, {});
    // An empty batch must pass without an error.
    db->Versand().Uebernehmen({}, {});
    const auto r1 = db->Versand().FuerRezept("r1", {});
    ASSERT_EQ(r1.size(), 2u);
    EXPECT_GT(r1[0].Zeit, r1[1].Zeit);
    EXPECT_TRUE(db->Versand().FuerRezept("nie", {}).empty());

    Versandeintrag neu;
    neu.RezeptId = "r1";
    // Five hours lies well past the last imported entry at minute 29, so this one must lead the
    // newest. With 31 entries stored, the limit of 10 really cuts.
    neu.Zeit = zeit + hours(5);
    neu.Status = VersandStatus::Fehler;
    neu.Fehler = "SMTP 550";
    const auto gespeichert = db->Versand().Hinzufuegen(neu, {});
    ASSERT_TRUE(gespeichert.Id);
    const auto neueste = db->Versand().Neueste(10, {});
    ASSERT_EQ(neueste.size(), 10u);
    EXPECT_EQ(neueste[0], gespeichert);
}

TEST(NotizAblage, SpeichernLadenUndLoeschen) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    Notiz n;
    n.DokumentId = 9007199254740993; // beyond a double's exact range
    n.Text = "Nicht in der Schwangerschaft";
    const auto vorher = Velmora::Core::UtcNow();
    db->Notizen().Speichern(n, {});
    const auto geladen = db->Notizen().Laden(n.DokumentId, {});
    ASSERT_TRUE(geladen);
    EXPECT_EQ(geladen->Text, n.Text);
    // BSON dates hold whole milliseconds, so the stored time may fall just before `vorher`: 0.8 ms
    // is stored as 0 ms, which is less than 0.7 ms. The added millisecond covers that loss.
    EXPECT_GE(geladen->Geaendert + milliseconds(1), vorher) << "stored with the time of saving";

    // Saving a text of nothing but blanks deletes the note.
    n.Text = "  ";
    db->Notizen().Speichern(n, {});
    EXPECT_EQ(db->Notizen().Laden(n.DokumentId, {}), std::nullopt);
    db->Notizen().Speichern(n, {}); // deleting what is not there is no error
}

TEST(EinstellungenAblage, VorgabenUndSpeichern) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    // Nothing has been saved yet, so Laden must fall back to defaults instead of failing.
    EXPECT_EQ(db->Einstellungen().Laden({}).StandardDarreichungsform, Darreichungsform::Granulat);
    PraxisEinstellungen e;
    e.GdtBefundzeilen = true;
    e.PdfOrdner = "/srv/praxis/pdf";
    e.Praxis->Name = "Praxis am Markt";
    e.Praxis->Logo = std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'};
    db->Einstellungen().Speichern(e, {});
    // The second save meets an existing record and must succeed as well.
    db->Einstellungen().Speichern(e, {});
    EXPECT_EQ(db->Einstellungen().Laden({}), e);
    EXPECT_TRUE(db->Sammlung("einstellungen").FindenEins(EinstellungenAblage::Praxis(), BsonDokument(), {}));
}

TEST(Standardlayout, ZweiArbeitsplaetzeDieZugleichWaehlenLassenGenauEinenStandard) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    // Two workstations, each with a client of its own.
    Datenbank zweite(test.Angaben());
    for (const char* id : {"a", "b", "c"}) {
        Drucklayout l;
        l.Id = id;
        l.Name = std::string("Vorlage ") + id;
        // The default starts on "c", which neither thread chooses, so both have to move it. The
        // string_view makes this a comparison of characters, not of pointers.
        l.Standard = std::string_view(id) == "c";
        test->Drucklayouts().Speichern(l, {});
    }
    const auto standards = [&] {
        std::vector<std::string> ids;
        for (const auto& l : test->Drucklayouts().Alle({}))
            if (l.Standard)
                ids.push_back(*l.Id);
        return ids;
    };

    for (int runde = 0; runde < 30; ++runde) {
        // A latch counts down only once, hence a new one each round. It holds both threads until
        // the other is ready, so that their choices overlap.
        std::latch start(2);
        // An exception leaving the thread function would end the whole process, so it is carried
        // over to the test thread.
        std::exception_ptr fehler;
        std::jthread dort([&] {
            start.arrive_and_wait();
            try {
                StandardlayoutSetzen(zweite, "b", {});
            } catch (...) {
                fehler = std::current_exception();
            }
        });
        start.arrive_and_wait();
        EXPECT_TRUE(StandardlayoutSetzen(*test, "a", {}));
        // Only after the join may `fehler` be read without a race, and only then are both choices
        // finished.
        dort.join();
        ASSERT_FALSE(fehler);
        const auto ids = standards();
        ASSERT_EQ(ids.size(), 1u) << "Runde " << runde << ": " << ids.size() << " Standardvorlagen";
        EXPECT_TRUE(ids[0] == "a" || ids[0] == "b") << ids[0];
        // Back to the third one, so that both choices start from the same state again.
        ASSERT_TRUE(StandardlayoutSetzen(*test, "c", {}));
        ASSERT_EQ(standards(), std::vector<std::string>{"c"});
    }
}
