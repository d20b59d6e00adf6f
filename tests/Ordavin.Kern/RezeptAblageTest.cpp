/*
 * Exercises the prescription store, mostly against a real MongoDB server. Records go in through a
 * save that checks their counter Stand, or through a save of a new record under an id chosen
 * beforehand, and are then read back by id, by patient or by search. A relay placed between client
 * and server cuts or holds answers, to show that a repeated save leaves one record. Other tests
 * cover the recycle bin, the takeover of old records and the patient list. The search filter, the
 * splitting of search words and the aggregation pipeline are compared as plain values without a
 * server.
 */
#include "TestDatenbank.h"

#include <Ordavin.Kern/Datenbank/Abbildung.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace Ordavin::Kern::Datenbank;
using namespace Ordavin::Kern::Modell;
using namespace std::chrono;
using namespace std::chrono_literals;
using Ordavin::Test::TestDatenbank;

namespace {

// A patient without a number is one the store has to recognise by name and birth date instead.
PatientDaten Patient(std::optional<std::string> nummer, std::string nachname, std::string vorname,
                     year_month_day geburt) {
    PatientDaten p;
    p.Nummer = std::move(nummer);
    p.Nachname = std::move(nachname);
    p.Vorname = std::move(vorname);
    p.Geburtsdatum = geburt;
    return p;
}

// Builds a record that has not been stored yet: it sets no id, counter or creation time, so
// whatever the tests find there later came from the store. The single position has a unit but no
// amount.
Rezept Neues(const PatientDaten& patient, year_month_day datum, Velmora::Core::TimeOfDay zeit) {
    Rezept r;
    r.Patient = patient;
    r.Datum = datum;
    r.Uhrzeit = zeit;
    Position p;
    p.Name = "Dang Gui";
    p.Einheit = "g";
    r.Positionen = {p};
    return r;
}

const PatientDaten Eva = Patient("4711", "Muster", "Eva", 1970y / May / 1d);
// The number is missing and the name holds ß and ü, which matters for the patient key:
// FindenFilterAufBsonEbene expects WEIß and JÜRGEN in it.
const PatientDaten Ohne = Patient(std::nullopt, "Weiß", "Jürgen", 1960y / February / 1d);

} // namespace

TEST(RezeptAblage, SpeichernMitVersionszaehler) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(VersionedReplace);
    TestDatenbank db;
    const auto& ablage = db->Rezepte();

    auto neu = Neues(Eva, 2026y / December / 16d, {9, 30, 0});
    neu.Arbeitsplatz = "Alt";
    const auto gespeichert = ablage.Speichern(neu, std::nullopt, {});
    ASSERT_TRUE(gespeichert.Id);
    // A MongoDB ObjectId written as hexadecimal text has 24 digits.
    EXPECT_EQ(gespeichert.Id->size(), 24u);
    EXPECT_EQ(gespeichert.Stand, 1);
    EXPECT_EQ(gespeichert.Arbeitsplatz, "Alt") << "no workstation name keeps the record's own";
    // The record came in without a creation time, so the store must have filled it in.
    EXPECT_NE(gespeichert.Angelegt, Velmora::Core::ZeroInstant);
    EXPECT_EQ(ablage.Laden(*gespeichert.Id, {})->Stand, 1);

    // Two workstations hold Stand 1: the first save wins, the second gets the conflict.
    auto a = gespeichert;
    a.Einnahmehinweis = "morgens";
    auto b = gespeichert;
    b.Einnahmehinweis = "abends";
    // Both copies carry Stand 1. Saving a finds 1 on the server and raises it to 2; b then still
    // expects 1, finds 2 and is refused, so "morgens" stays.
    const auto a2 = ablage.Speichern(a, "Empfang", {});
    EXPECT_EQ(a2.Stand, 2);
    EXPECT_EQ(a2.Arbeitsplatz, "Empfang");
    EXPECT_THROW(ablage.Speichern(b, "Labor", {}), GleichzeitigGeaendertFehler);
    const auto geladen = ablage.Laden(*gespeichert.Id, {});
    EXPECT_EQ(geladen->Einnahmehinweis, "morgens");
    EXPECT_EQ(geladen->Stand, 2);

    // A move into the recycle bin raises the counter, so an old holder cannot save over it.
    ablage.InPapierkorb(*gespeichert.Id, {});
    // a2 still holds Stand 2, while the move into the bin has raised the stored record to 3.
    EXPECT_THROW(ablage.Speichern(a2, std::nullopt, {}), GleichzeitigGeaendertFehler);

    // An id that names no document is a conflict too, and creates nothing.
    auto fremd = a2;
    // The id is well formed and the rest of the record is valid, so only the missing document can
    // cause the refusal.
    fremd.Id = "0123456789abcdef01234567";
    EXPECT_THROW(ablage.Speichern(fremd, std::nullopt, {}), GleichzeitigGeaendertFehler);
    EXPECT_EQ(ablage.Laden(*fremd.Id, {}), std::nullopt);

    // A taken-over prescription keeps its creation time.
    auto alt = Neues(Eva, 2020y / January / 2d, {8, 0, 0});
    // A creation time that is already set must survive the first save; only an unset one is filled
    // in.
    alt.Angelegt = sys_days(2020y / January / 2d);
    EXPECT_EQ(ablage.Speichern(alt, std::nullopt, {}).Angelegt, sys_days(2020y / January / 2d));
}

// A new prescription's id is chosen before its first attempt; a record under it comes from an earlier
// attempt whose answer never came.
TEST(RezeptAblage, EinNeuesRezeptUnterSchonVergebenerIdZaehltNurMitGleichemInhaltAlsGespeichert) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(VersionedReplace);
    // Error 11000 is MongoDB's duplicate key error. An insert under an id that is already taken
    // gets it, and this is how the store learns that an earlier attempt arrived.
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(DuplicateKey11000);
    // The three possible ends of a repeated save. With DasFruehere the stored record comes back
    // unchanged; with Ersetzt the new content overwrites it and Stand becomes 2; with Konflikt the
    // save throws and the stored record stays as it was.
    enum class Erwartet { DasFruehere, Ersetzt, Konflikt };
    struct Fall {
        const char* name;
        // Runs between the first save and the repeat, and stands for whatever happened to the
        // record in the meantime.
        std::function<void(const RezeptAblage&, const Rezept& frueher)> danach;
        // The remark the repeat carries. Without one the repeat has the same content as the first
        // save; "abends" makes it differ.
        std::optional<std::string> hinweis;
        Erwartet erwartet;
    };
    // What decides is the content together with what happened in between. Untouched at Stand 1,
    // the record may be returned or replaced. At Stand 2 it counts as the caller's own only if its
    // content equals the repeat, as after an earlier replacement with "abends". A change made at
    // another workstation or a move into the bin must not be overwritten, even though the repeat
    // has the same content as the first save.
    const std::vector<Fall> faelle{
        {"gleicher Inhalt", [](const RezeptAblage&, const Rezept&) {}, std::nullopt, Erwartet::DasFruehere},
        {"inzwischen anders eingegeben", [](const RezeptAblage&, const Rezept&) {}, "abends",
         Erwartet::Ersetzt},
        {"schon durch einen Versuch mit dem neuen Inhalt ersetzt",
         [](const RezeptAblage& ablage, const Rezept& frueher) {
             // Plays a repeat that arrived but whose answer was lost. The id is taken out of the
             // record because a new one is handed over without it and gets it as a separate
             // argument. The stored record is then at Stand 2 with "abends", and the next repeat
             // must recognise it and not raise it to 3.
             auto ersetzend = frueher;
             ersetzend.Id.reset();
             ersetzend.Einnahmehinweis = "abends";
             ablage.SpeichernNeu(ersetzend, *frueher.Id, "Empfang", {});
         },
         "abends", Erwartet::DasFruehere},
        {"anderswo geändert",
         [](const RezeptAblage& ablage, const Rezept& frueher) {
             // An ordinary save of the loaded record, so the counter check passes and Stand
             // becomes 2 with content the repeat does not have.
             auto anderswo = frueher;
             anderswo.Einnahmehinweis = "Kalt";
             ablage.Speichern(anderswo, "Labor", {});
         },
         std::nullopt, Erwartet::Konflikt},
        {"in den Papierkorb gelegt",
         [](const RezeptAblage& ablage, const Rezept& frueher) { ablage.InPapierkorb(*frueher.Id, {}); },
         std::nullopt, Erwartet::Konflikt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // A database of its own for this case; the count of exactly one record at the end depends
        // on it.
        TestDatenbank db;
        const auto& ablage = db->Rezepte();
        const auto id = RezeptAblage::NeueId();
        const auto neu = Neues(Eva, 2026y / December / 16d, {9, 30, 0});
        const auto frueher = ablage.SpeichernNeu(neu, id, "Empfang", {});
        ASSERT_EQ(frueher.Id, id);
        EXPECT_EQ(frueher.Stand, 1);
        fall.danach(ablage, frueher);
        // Read after the step in between, so the comparisons below show what the repeat itself
        // changed and not what happened before it.
        const auto vorher = ablage.Laden(id, {});

        // Starts from neu and not from frueher. A caller whose first answer got lost knows neither
        // the Stand nor the creation time the store gave the record.
        auto nochmal = neu;
        nochmal.Einnahmehinweis = fall.hinweis;
        switch (fall.erwartet) {
        case Erwartet::DasFruehere:
            // The whole record is compared, so a repeat that merely raised Stand would fail here
            // as well.
            EXPECT_EQ(ablage.SpeichernNeu(nochmal, id, "Empfang", {}), vorher);
            EXPECT_EQ(ablage.Laden(id, {}), vorher);
            break;
        case Erwartet::Ersetzt: {
            const auto ersetzt = ablage.SpeichernNeu(nochmal, id, "Empfang", {});
            // The first attempt stored Stand 1, and the replacement counts as an ordinary change
            // on top of it.
            EXPECT_EQ(ersetzt.Stand, 2);
            EXPECT_EQ(ersetzt.Einnahmehinweis, "abends");
            EXPECT_EQ(ersetzt.Angelegt, vorher->Angelegt) << "created when the first attempt arrived";
            const auto geladen = ablage.Laden(id, {});
            EXPECT_EQ(geladen->Stand, 2);
            EXPECT_EQ(geladen->Einnahmehinweis, "abends");
            break;
        }
        case Erwartet::Konflikt:
            EXPECT_THROW(ablage.SpeichernNeu(nochmal, id, "Empfang", {}), GleichzeitigGeaendertFehler);
            EXPECT_EQ(ablage.Laden(id, {}), vorher);
            break;
        }
        // FuerPatient leaves out records in the bin, so the two lists together cover both places.
        // The sum is 1 in the bin case too, and 2 would mean that the repeat had created a second
        // record.
        EXPECT_EQ(ablage.FuerPatient(Eva.Schluessel(), 10, {}).size() + ablage.Papierkorb({}).size(), 1u);
    }
}

// The relay between the store and the server lets the request through and breaks the connection before
// its answer comes, or breaks it before the request gets there: the store cannot tell which, says so,
// and the same save made again stores the prescription exactly once.
TEST(RezeptAblage, OhneAntwortIstOffenObGespeichertWurdeUndNochmalSpeichernSpeichertEinmal) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(VersionedReplace);
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(DuplicateKey11000);
    using Ordavin::Test::MongoRelais;
    struct Fall {
        const char* name;
        MongoRelais::Eingriff eingriff;
        // True saves a change to a record that is already stored; false saves a new one under an
        // id chosen beforehand.
        bool aenderung;
    };
    for (const auto& fall : std::vector<Fall>{
             {"neu, angekommen", MongoRelais::Eingriff::NachDerAnfrageTrennen, false},
             {"neu, nicht angekommen", MongoRelais::Eingriff::VorDerAnfrageTrennen, false},
             {"Änderung, angekommen", MongoRelais::Eingriff::NachDerAnfrageTrennen, true},
             {"Änderung, nicht angekommen", MongoRelais::Eingriff::VorDerAnfrageTrennen, true},
         }) {
        SCOPED_TRACE(fall.name);
        // Two ways lead to the same database: test talks to the server directly, db goes through
        // the relay. The checks read through test, so a cut connection cannot disturb them.
        TestDatenbank test;
        MongoRelais relais(test.Angaben().Server, test.Angaben().Port);
        const Datenbank db(test.AngabenUeber(relais));
        const auto& ablage = db.Rezepte();
        auto rezept = Neues(Eva, 2026y / December / 16d, {9, 30, 0});
        const auto id = RezeptAblage::NeueId();
        // For a change, the record is stored first, while the relay does not interfere yet. rezept
        // then holds Stand 1.
        if (fall.aenderung)
            rezept = ablage.SpeichernNeu(rezept, id, "Empfang", {});
        rezept.Einnahmehinweis = "abends";
        // Called twice with the same rezept and id. For a change that arrived, the second call
        // still sends Stand 1 although the server is already at 2; the store must see its own
        // content there and report success, not a conflict.
        const auto speichern = [&] {
            return fall.aenderung ? ablage.Speichern(rezept, "Empfang", {})
                                  : ablage.SpeichernNeu(rezept, id, "Empfang", {});
        };
        // The counter after exactly one successful save: a change goes from 1 to 2, a new record
        // starts at 1. A save counted twice would give one more.
        const int stand = fall.aenderung ? 2 : 1;
        const bool angekommen = fall.eingriff == MongoRelais::Eingriff::NachDerAnfrageTrennen;

        // The relay picks the request by its MongoDB command: a change travels as update, a new
        // record as insert. Other commands are not the target.
        relais.Eingreifen(fall.aenderung ? "update" : "insert", fall.eingriff);
        try {
            speichern();
            ADD_FAILURE() << "stored without an answer";
        } catch (const UngewissGespeichertFehler& ungewiss) {
            EXPECT_TRUE(std::string_view(ungewiss.what())
                            .starts_with("Ob das Rezept gespeichert wurde, ist nicht sicher"))
                << ungewiss.what();
        }
        // At least one and not exactly one, because the client library may send a write again by
        // itself after a broken connection.
        EXPECT_GE(relais.Eingriffe(), 1);
        const auto zwischendurch = test->Rezepte().Laden(id, {});
        // Only a new record whose request never arrived is missing here. In the change cases the
        // record from the preparation is there in any event.
        EXPECT_EQ(zwischendurch.has_value(), angekommen || fall.aenderung);
        if (zwischendurch) {
            // A change that arrived shows 2 and one that did not shows 1; a new record that
            // arrived shows 1.
            EXPECT_EQ(zwischendurch->Stand, angekommen ? stand : 1);
        }

        // Has to come before the second save, which would otherwise run into the same
        // interference.
        relais.Freigeben();
        const auto gespeichert = speichern();
        EXPECT_EQ(gespeichert.Id, id);
        EXPECT_EQ(gespeichert.Stand, stand);
        EXPECT_EQ(gespeichert.Einnahmehinweis, "abends");
        // Listing by patient and not by id would also reveal a second copy stored under another
        // id.
        const auto alle = test->Rezepte().FuerPatient(Eva.Schluessel(), 10, {});
        ASSERT_EQ(alle.size(), 1u) << "stored once";
        EXPECT_EQ(alle.front().Stand, stand);
        EXPECT_EQ(alle.front().Einnahmehinweis, "abends");
    }
}

// With the program's own client settings: the relay hands the insert to the server and holds every answer.
TEST(RezeptAblage, EinSpeichernOhneAntwortEndetNachDerAntwortzeitDesClients) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(DuplicateKey11000);
    using Ordavin::Test::MongoRelais;
    TestDatenbank test;
    MongoRelais relais(test.Angaben().Server, test.Angaben().Port);
    const Datenbank db(test.AngabenUeber(relais));
    // Makes sure the client really runs with the program's own answer time. With a different
    // value, the waiting time measured below would say nothing about the program.
    EXPECT_EQ(db.Verbindung().Antwortzeit(), Verbindungsangaben::Antwortzeit);
    const auto rezept = Neues(Eva, 2026y / December / 16d, {9, 30, 0});
    const auto id = RezeptAblage::NeueId();

    relais.Eingreifen("insert", MongoRelais::Eingriff::AntwortHalten);
    // The save blocks until its answer time runs out, so it runs in a thread of its own while the
    // test watches the relay and the clock.
    auto lauf =
        std::async(std::launch::async, [&] { return db.Rezepte().SpeichernNeu(rezept, id, "Empfang", {}); });
    // Should the client wait longer than the test, the held answer goes on, so that the save can end.
    const struct Freigabe {
        MongoRelais& relais;
        // Declared after lauf and therefore destroyed before it. The destructor of a future from
        // std::async waits for its task, so when an ASSERT below leaves the test early, the answer
        // has to be released first or the test would hang there.
        ~Freigabe() { relais.Freigeben(); }
    } freigabe{relais};
    ASSERT_TRUE(relais.WartenAufEingriffe(1, 30s)) << "the insert reached the server";
    // The client library tries a write once more after a time-out: twice the answer time and a new
    // connection, within about half a minute; its own default would wait five minutes for each.
    ASSERT_EQ(lauf.wait_for(45s), std::future_status::ready) << "still waiting for the answer";
    // get() throws again here what the save threw in its thread.
    EXPECT_THROW(lauf.get(), UngewissGespeichertFehler);

    relais.Freigeben();
    // The insert had reached the server and only its answer was held. The repeat therefore meets
    // its own record and returns it at Stand 1, and the list holds one entry.
    const auto gespeichert = db.Rezepte().SpeichernNeu(rezept, id, "Empfang", {});
    EXPECT_EQ(gespeichert.Stand, 1);
    EXPECT_EQ(test->Rezepte().FuerPatient(Eva.Schluessel(), 10, {}).size(), 1u);
}

TEST(RezeptAblage, ZwanzigGleichzeitigeNeueRezepte) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    // One slot per thread: a thread writes only to its own index and the vector never grows, so no
    // lock is needed. A slot that stays empty shows a save that brought no result.
    std::vector<std::optional<Rezept>> ergebnisse(20);
    {
        // The inner block ends the life of the threads. A jthread joins in its destructor, so all
        // results are written before the loop below reads them.
        std::vector<std::jthread> faeden;
        for (int i = 0; i < 20; ++i)
            faeden.emplace_back([&, i] {
                // The minute is the thread's number, 9:00 to 9:19, so the twenty records differ in
                // content.
                ergebnisse[i] =
                    db->Rezepte().Speichern(Neues(Eva, 2026y / December / 16d, {9, i, 0}), "AP", {});
            });
    }
    std::set<std::string> ids;
    for (const auto& r : ergebnisse) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Stand, 1);
        ids.insert(*r->Id);
    }
    // The set drops duplicates, so an id given out twice would make it smaller than 20.
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(db->Rezepte().FuerPatient(Eva.Schluessel(), 100, {}).size(), 20u);
}

TEST(RezeptAblage, FindenFuerEineGdtAnfrage) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto& ablage = db->Rezepte();
    const auto tag = 2026y / December / 16d;
    const auto r1430 = ablage.Speichern(Neues(Eva, tag, {14, 30, 59}), std::nullopt, {});
    ablage.Speichern(Neues(Eva, tag, {14, 31, 0}), std::nullopt, {});
    // Saved last but with the earlier time, 14:30:05 against 14:30:59. This lets the test tell
    // "later saved" from "later in the day".
    const auto r1430b = ablage.Speichern(Neues(Eva, tag, {14, 30, 5}), std::nullopt, {});
    const auto ohne = ablage.Speichern(Neues(Ohne, tag, {10, 0, 0}), std::nullopt, {});

    auto mitLeerzeichen = Eva;
    // Blanks around the number must not keep the patient from being found.
    mitLeerzeichen.Nummer = " 4711 ";
    EXPECT_EQ(ablage.Finden(mitLeerzeichen, tag, "143005", {})->Id, r1430b.Id);
    // Four digits give hour and minute only, so 14:30:59 and 14:30:05 both match. The record at
    // 14:31:00 does not.
    EXPECT_EQ(ablage.Finden(Eva, tag, "1430", {})->Id, r1430b.Id) << "of two matches the later saved";
    EXPECT_EQ(ablage.Finden(Eva, tag, "14:30", {})->Id, r1430b.Id);
    EXPECT_EQ(ablage.Finden(Eva, tag, "143059", {})->Id, r1430.Id);
    // The time has to match; the record at 14:31 is not offered as the nearest one.
    EXPECT_EQ(ablage.Finden(Eva, tag, "1432", {}), std::nullopt);
    EXPECT_TRUE(ablage.Finden(Eva, tag, "143", {})) << "three digits ignore the time";
    // Without a time the day alone decides, and nothing was stored for the 15th.
    EXPECT_EQ(ablage.Finden(Eva, 2026y / December / 15d, std::nullopt, {}), std::nullopt);
    EXPECT_EQ(ablage.Finden(Ohne, tag, std::nullopt, {})->Id, ohne.Id) << "without number by patient key";

    // Unlike loading by id, the search leaves out records in the bin.
    ablage.InPapierkorb(*ohne.Id, {});
    EXPECT_EQ(ablage.Finden(Ohne, tag, std::nullopt, {}), std::nullopt);
    EXPECT_TRUE(ablage.Laden(*ohne.Id, {})) << "loading still finds it in the recycle bin";
}

TEST(RezeptAblage, FindenFilterAufBsonEbene) {
    // Hour and minute become the pattern "^14:30:", anchored at the start and closed with a colon,
    // so it matches whatever seconds the stored time has. Records in the bin carry the field
    // geloescht, and the filter asks for its absence.
    const auto filter = RezeptAblage::FindenFilter(Eva, 2026y / December / 16d, "14:30");
    EXPECT_EQ(filter.AlsJson(),
              BsonDokument::AusJson(R"({"datum": "2026-12-16", "geloescht": {"$exists": false},
        "patient.nummer": "4711", "uhrzeit": {"$regularExpression": {"pattern": "^14:30:", "options": ""}}})")
                  .AlsJson());
    // An empty time adds no condition on uhrzeit. Without a number the patient key takes its
    // place; in it ü becomes Ü while ß stays as it is.
    EXPECT_EQ(RezeptAblage::FindenFilter(Ohne, 2026y / December / 16d, "").AlsJson(),
              BsonDokument::AusJson(R"({"datum": "2026-12-16", "geloescht": {"$exists": false},
        "patientSchluessel": "N|WEIß|JÜRGEN|1960-02-01"})")
                  .AlsJson());
}

TEST(RezeptAblage, PapierkorbHinUndZurueck) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto& ablage = db->Rezepte();
    const auto r = ablage.Speichern(Neues(Eva, 2026y / December / 16d, {9, 0, 0}), std::nullopt, {});
    ablage.InPapierkorb(*r.Id, {});
    std::this_thread::sleep_for(5ms);
    ablage.InPapierkorb(*r.Id, {});
    auto geladen = *ablage.Laden(*r.Id, {});
    // One save and two moves give 1, 2, 3: moving a record that is already in the bin counts as
    // well.
    EXPECT_EQ(geladen.Stand, 3);
    ASSERT_TRUE(geladen.Geloescht);
    EXPECT_EQ(ablage.Papierkorb({}).size(), 1u);
    EXPECT_TRUE(ablage.FuerPatient(Eva.Schluessel(), 10, {}).empty());

    // Saved while in the bin, it stays there.
    geladen.Zubereitungshinweis = "kochen";
    geladen = ablage.Speichern(geladen, std::nullopt, {});
    EXPECT_TRUE(ablage.Laden(*r.Id, {})->Geloescht);

    ablage.Zuruecklegen(*r.Id, {});
    geladen = *ablage.Laden(*r.Id, {});
    // Saving in the bin raised Stand from 3 to 4, and putting the record back raises it to 5. The
    // save only works because geladen was loaded again after the moves.
    EXPECT_EQ(geladen.Stand, 5);
    EXPECT_FALSE(geladen.Geloescht);
    EXPECT_TRUE(ablage.Papierkorb({}).empty());
    EXPECT_EQ(ablage.FuerPatient(Eva.Schluessel(), 10, {}).size(), 1u);
    ablage.InPapierkorb("0123456789abcdef01234567", {}); // names nothing: no error
}

TEST(RezeptAblage, UebernahmeUndAltnummern) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank db;
    const auto& ablage = db->Rezepte();
    // An empty batch must pass without an error, as a takeover with nothing left to do hands over
    // just that.
    ablage.Uebernehmen({}, {});
    std::vector<Rezept> stapel;
    for (int i = 1; i <= 3; ++i) {
        auto r = Neues(Eva, 2019y / March / 1d, {10, i, 0});
        r.Herkunft = RezeptHerkunft::Altversion;
        // The old numbers are 101, 102 and 103. They are what a later run recognises records by.
        r.AltOid = 100 + i;
        r.AltText = "Altrezept " + std::to_string(i);
        r.Stand = 1;
        stapel.push_back(r);
    }
    ablage.Uebernehmen(stapel, {});
    // Yields a map from old number to the id in the store, which is what the load by
    // nummern.at(101) below relies on.
    auto nummern = Altnummern::Lesen(ablage.Sammlung(), {});
    ASSERT_EQ(nummern.size(), 3u);

    // A second run takes over only what is not there yet.
    auto vierter = stapel.back();
    vierter.AltOid = 104;
    std::vector<Rezept> zweiter;
    // Of 101 and 104 only 104 is not in the map, so the second batch holds one record and the
    // total goes from 3 to 4. Uebernehmen is handed the filtered list; the caller does the
    // filtering.
    for (const auto& r : std::vector<Rezept>{stapel[0], vierter})
        if (!nummern.contains(*r.AltOid))
            zweiter.push_back(r);
    ablage.Uebernehmen(zweiter, {});
    nummern = Altnummern::Lesen(ablage.Sammlung(), {});
    EXPECT_EQ(nummern.size(), 4u);
    const auto geladen = ablage.Laden(nummern.at(101), {});
    EXPECT_TRUE(geladen->IstAltrezept());
    EXPECT_EQ(geladen->AltText, "Altrezept 1");
}

TEST(RezeptAblage, Suchwoerter) {
    // Blanks and commas separate the words, and a full date turns into the year-first form in
    // which birth dates are stored.
    EXPECT_EQ(RezeptAblage::Suchwoerter(" Muster, 1.2.1960 "),
              (std::vector<std::string>{"Muster", "1960-02-01"}));
    // The date is recognised with or without dots, and a word given twice stays in the list twice.
    EXPECT_EQ(RezeptAblage::Suchwoerter("01021960,01.02.1960"),
              (std::vector<std::string>{"1960-02-01", "1960-02-01"}));
    // 31 February is no calendar day and "60" leaves the century open, so both words stay as typed
    // and are searched as text.
    EXPECT_EQ(RezeptAblage::Suchwoerter("31.2.1960 1.2.60"),
              (std::vector<std::string>{"31.2.1960", "1.2.60"}));
    EXPECT_TRUE(RezeptAblage::Suchwoerter(" , ,, ").empty());
    // Characters with a meaning in a regular expression get a backslash; the ä passes through
    // untouched.
    EXPECT_EQ(RezeptAblage::RegexWoertlich("a.b(c)ä"), "a\\.b\\(c\\)ä");
}

TEST(RezeptAblage, PatientenlistePipelineAufBsonEbene) {
    // Two words, one of them full of regular expression characters and one a date. All words must
    // match, but each may do so in any of the four patient fields: an $and with one $or per word.
    const auto pipeline = RezeptAblage::PatientenPipeline("a.b( 1.2.1960", 50);
    // The stages stand under the keys "0" to "4" because BSON stores an array as a document keyed
    // by index. Their order matters: sorting newest first before grouping makes $first the newest
    // prescription and $last the oldest, and the limit comes last so that it counts patients, not
    // prescriptions.
    const auto erwartet = BsonDokument::AusJson(R"({
        "0": {"$match": {"geloescht": {"$exists": false}, "$and": [
            {"$or": [{"patient.nachname": {"$regularExpression": {"pattern": "a\\.b\\(", "options": "i"}}},
                     {"patient.vorname": {"$regularExpression": {"pattern": "a\\.b\\(", "options": "i"}}},
                     {"patient.nummer": {"$regularExpression": {"pattern": "a\\.b\\(", "options": "i"}}},
                     {"patient.geburtsdatum": {"$regularExpression": {"pattern": "a\\.b\\(", "options": "i"}}}]},
            {"$or": [{"patient.nachname": {"$regularExpression": {"pattern": "1960\\-02\\-01", "options": "i"}}},
                     {"patient.vorname": {"$regularExpression": {"pattern": "1960\\-02\\-01", "options": "i"}}},
                     {"patient.nummer": {"$regularExpression": {"pattern": "1960\\-02\\-01", "options": "i"}}},
                     {"patient.geburtsdatum": {"$regularExpression": {"pattern": "1960\\-02\\-01", "options": "i"}}}]}]}},
        "1": {"$sort": {"datum": -1, "uhrzeit": -1}},
        "2": {"$group": {"_id": "$patientSchluessel", "patient": {"$first": "$patient"}, "anzahl": {"$sum": 1},
                         "letztes": {"$first": "$datum"}, "erstes": {"$last": "$datum"}}},
        "3": {"$sort": {"patient.nachname": 1, "patient.vorname": 1, "patient.geburtsdatum": 1, "_id": 1}},
        "4": {"$limit": {"$numberLong": "50"}}})");
    EXPECT_EQ(pipeline.AlsJson(), erwartet.AlsJson());
    // Commas only: no search condition at all.
    EXPECT_EQ(RezeptAblage::PatientenPipeline(" , ", 50).AlsJson(),
              RezeptAblage::PatientenPipeline(std::nullopt, 50).AlsJson());
}

TEST(RezeptAblage, PatientenlisteAufDemServer) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(Collation);
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(GroupFirstLastSum);
    TestDatenbank db;
    const auto& ablage = db->Rezepte();
    // The same patient with another city. The city does not take part in the patient key, so these
    // prescriptions have to fall into one group.
    auto spaeter = Eva;
    spaeter.Ort = "Berlin";
    ablage.Speichern(Neues(Eva, 2023y / May / 1d, {9, 0, 0}), std::nullopt, {});
    ablage.Speichern(Neues(Eva, 2024y / February / 10d, {9, 0, 0}), std::nullopt, {});
    // Same day as the record before but two hours later. Only the time of day makes this one the
    // newest, and so decides that "Berlin" is shown.
    ablage.Speichern(Neues(spaeter, 2024y / February / 10d, {11, 0, 0}), std::nullopt, {});
    ablage.Speichern(Neues(Ohne, 2024y / January / 5d, {9, 0, 0}), std::nullopt, {});
    const auto geloescht = ablage.Speichern(
        Neues(Patient("9", "Zander", "Ute", 1980y / July / 7d), 2024y / July / 7d, {9, 0, 0}), std::nullopt,
        {});
    // Her only prescription is in the bin, so she must not appear in the list at all.
    ablage.InPapierkorb(*geloescht.Id, {});
    auto punkt = Patient("12", "a.b(", "x", 1990y / January / 1d);
    ablage.Speichern(Neues(punkt, 2024y / March / 3d, {9, 0, 0}), std::nullopt, {});

    const auto alle = ablage.Patienten(std::nullopt, 100, {});
    // Six prescriptions were stored for four patients; without the one in the bin, three patients
    // remain.
    ASSERT_EQ(alle.size(), 3u);
    // The list starts with a lower-case name. A plain byte comparison would put "a" after "M" and
    // "W"; the collation sorts by letter.
    EXPECT_EQ(alle[0].Patient.Nachname, "a.b(");
    EXPECT_EQ(alle[1].Schluessel, Eva.Schluessel());
    EXPECT_EQ(alle[1].Anzahl, 3);
    EXPECT_EQ(alle[1].Erstes, 2023y / May / 1d);
    EXPECT_EQ(alle[1].Letztes, 2024y / February / 10d);
    EXPECT_EQ(alle[1].Patient.Ort, "Berlin") << "the patient data of the newest prescription";
    EXPECT_EQ(alle[2].Patient.Nachname, "Weiß");

    EXPECT_EQ(ablage.Patienten("muster 1.5.1970", 100, {}).size(), 1u);
    EXPECT_EQ(ablage.Patienten("weiß, 1.2.1960", 100, {}).size(), 1u);
    EXPECT_EQ(ablage.Patienten("a.b(", 100, {}).size(), 1u) << "dot and bracket match literally";
    // Read as a regular expression, "a?b" would match the b in "a.b(". Taken literally it matches
    // nothing.
    EXPECT_TRUE(ablage.Patienten("a?b", 100, {}).empty());
    EXPECT_EQ(ablage.Patienten(" ,, ", 100, {}).size(), 3u);
    // The limit cuts the list of patients: two of the three.
    EXPECT_EQ(ablage.Patienten(std::nullopt, 2, {}).size(), 2u);
}

TEST(RezeptAblage, MengenUeberstehenDenServerGenau) {
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(Decimal128);
    TestDatenbank db;
    auto r = Neues(Eva, 2026y / December / 16d, {9, 0, 0});
    // The trailing zero is the point: a binary floating point number would come back as 12.5,
    // while Decimal128 keeps the number of decimal places.
    r.Positionen[0].Menge = Velmora::Core::Dezimal::Parse("12.50");
    const auto gespeichert = db->Rezepte().Speichern(r, std::nullopt, {});
    const auto geladen = db->Rezepte().Laden(*gespeichert.Id, {});
    EXPECT_EQ(geladen->Positionen[0].Menge->ToString(), "12.50");
}
