/*
 * Tests the backup archive from both sides: Sichern writes a ZIP with one .bson entry per
 * collection and sicherung.json last, Zurueckspielen checks such an archive and swaps its
 * collections in. Most tests fill a TestDatenbank of their own, take its contents with Stand, run
 * a backup or restore and compare Stand again, so that a refusal must leave equal bytes behind.
 * Damaged archives are made with ZipBauen or by changing bytes of a good one. BeobachteterClient
 * reports commands as they start, which lets a test cancel, disturb or count at an exact step. The
 * last tests cover the lock and the recovery of broken restores.
 */
#include "TemporaererOrdner.h"
#include "TestDatenbank.h"

#include <Gelegtes.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <Ordavin.Kern/Sicherung/SicherungsFehler.h>
#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zip.h>

using namespace Ordavin::Kern::Sicherung;
using Ordavin::Kern::Datenbank::BsonDokument;
using Ordavin::Kern::Datenbank::MongoDatenbank;
using Ordavin::Kern::Datenbank::MongoVerbindung;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Test::TestDatenbank;
namespace fs = std::filesystem;

namespace {

// The messages are compared word for word with what the exceptions carry, so a new wording in the
// program has to be repeated here.
const std::string NichtLesbar = "Die Datei ließ sich nicht als Sicherung lesen. Ist sie vollständig kopiert?";
const std::string KeineSicherung = "Diese Datei ist keine Sicherung von Ordavin.";
const std::string Neuer =
    "Diese Sicherung stammt von einer neueren Fassung von Ordavin. Bitte erst Ordavin aktualisieren.";
const std::string EndeImPraefix = "Die Sicherung ist beschädigt (Datei endet mitten in einem Eintrag).";
const std::string UngueltigeLaenge = "Die Sicherung ist beschädigt (ungültige Länge eines Eintrags).";
const std::string Unvollstaendig =
    "Die Sicherung ist beschädigt (ein Eintrag ist unvollständig). Bitte eine andere Sicherung nehmen.";
// The name is quoted as the archive holds it, with its ending: "a b.bson", not the collection name
// "a b".
std::string UngueltigerEintrag(const std::string& name) {
    return "Die Sicherung enthält einen ungültigen Eintrag „" + name + "“ und wird nicht zurückgespielt.";
}

// Reads the file in binary, so that line ends arrive unchanged. A file that cannot be opened gives
// an empty string and no exception; a comparison with expected contents then fails.
std::string Datei(const fs::path& pfad) {
    std::ifstream in(pfad, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream is a temporary and closes at the end of the statement,
// so the bytes are on their way to the file before the caller reads it back.
void Schreiben(const fs::path& pfad, std::string_view inhalt) {
    std::ofstream(pfad, std::ios::binary) << inhalt;
}

// Keeps the nine permission bits and drops the file type. The struct starts zeroed, so a path that
// does not exist yields 0. stat follows links, so for a link the rights are those of its target.
unsigned Rechte(const fs::path& pfad) {
    struct stat st {};
    ::stat(pfad.c_str(), &st);
    return st.st_mode & 0777;
}

// The document exactly as BSON lays it out, with its length field in front and the closing zero
// byte. Joined strings of this kind are what an entry of the archive contains.
std::string Bytes(const bson_t* d) {
    return std::string(reinterpret_cast<const char*>(bson_get_data(d)), d->len);
}
std::string Bytes(const BsonDokument& d) {
    return Bytes(d.get());
}

// Builds a BSON length field, lowest byte first, so that tests can claim lengths that no real
// document has: 16777217 is 0x01000001 and gives the bytes 01 00 00 01.
std::string LaengeLe(std::uint32_t n) {
    return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
            static_cast<char>(n >> 24 & 0xFF)};
}

// An archive made with libzip, every entry deflated, in the given order.
void ZipBauen(const fs::path& pfad, const std::vector<std::pair<std::string, std::string>>& eintraege) {
    int code = 0;
    zip_t* z = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, inhalt] : eintraege) {
        // With 0 as last argument libzip neither copies nor frees the buffer; it reads it when
        // zip_close writes the archive. The strings in eintraege must therefore stay alive and
        // unchanged until then.
        zip_source_t* q = zip_source_buffer(z, inhalt.data(), inhalt.size(), 0);
        const auto index = zip_file_add(z, name.c_str(), q, 0);
        // A failed ASSERT leaves this helper but not the test that called it. On success the
        // archive owns the source, so it is not freed here.
        ASSERT_GE(index, 0) << name;
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// One entry as read back: the contents are unpacked, Methode is the compression method recorded in
// the archive.
struct ZipEintrag {
    std::string Name;
    std::string Inhalt;
    std::int32_t Methode;
};

std::vector<ZipEintrag> ZipLesen(const fs::path& pfad) {
    std::vector<ZipEintrag> eintraege;
    int code = 0;
    zip_t* z = zip_open(pfad.c_str(), ZIP_RDONLY, &code);
    // An archive that cannot be opened looks like one without entries, so callers check the number
    // of entries before they index into the result.
    if (z == nullptr)
        return eintraege;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // The size recorded by libzip is that of the unpacked data, so one read can fill the whole
        // string.
        std::string inhalt(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (st.size > 0)
            zip_fread(f, inhalt.data(), st.size);
        zip_fclose(f);
        eintraege.push_back({st.name, inhalt, st.comp_method});
    }
    // Closes without writing; nothing was changed.
    zip_discard(z);
    return eintraege;
}

// Adds just the braces, so that a test can leave out fields and see the defaults at work, or pass
// ones with the wrong type.
std::string Manifest(std::string_view rumpf) {
    return "{" + std::string(rumpf) + "}";
}

// Valid, but without a list of collections: a .bson entry beside it is one the manifest does not
// know, and the restore refuses it.
std::string GueltigesManifest() {
    return Manifest(R"("Art": "Ordavin-Sicherung", "Format": 1)");
}

// A manifest that lists these collections with these counts, e.g. R"("rezepte": 2)".
std::string MitSammlungen(std::string_view sammlungen) {
    return Manifest(R"("Art": "Ordavin-Sicherung", "Format": 1, "Sammlungen": {)" + std::string(sammlungen) +
                    "}");
}

// The documents of a collection as raw bytes, in the server's natural order.
std::vector<std::string> Dokumente(const MongoDatenbank& db, const std::string& sammlung) {
    // The order counts here: the tests compare the joined result with an archive entry, which
    // holds the documents in the order in which the server gave them. Each document is copied
    // before the cursor moves on.
    std::vector<std::string> bytes;
    auto cursor = db.Sammlung(sammlung).Durchlaufen(BsonDokument(), BsonDokument(), {});
    while (const bson_t* d = cursor.Naechstes({}))
        bytes.push_back(Bytes(d));
    return bytes;
}

// The whole database as comparable values: collection name to raw documents. The documents are
// sorted, since the server promises no order of its own after a restore. Empty collections appear
// with an empty list, but indexes do not show, which is why some tests ask for them separately.
std::map<std::string, std::vector<std::string>> Stand(const MongoDatenbank& db) {
    std::map<std::string, std::vector<std::string>> stand;
    for (const auto& name : db.Sammlungsnamen({})) {
        auto docs = Dokumente(db, name);
        std::sort(docs.begin(), docs.end());
        stand[name] = docs;
    }
    return stand;
}

void Einfuegen(const MongoDatenbank& db, const std::string& sammlung, std::string_view json) {
    db.Sammlung(sammlung).Einfuegen(BsonDokument::AusJson(json), {});
}

// A document of every BSON type the program stores.
constexpr std::string_view Rezept = R"({
    "_id": {"$oid": "65e6f0a1b2c3d4e5f6a7b8c9"},
    "patient": "Grüße Ölmann",
    "summe": {"$numberDecimal": "123.45"},
    "erstellt": {"$date": {"$numberLong": "1709605800000"}},
    "nummer": {"$numberLong": "9007199254740993"},
    "anzahl": 7,
    "faktor": 1.5,
    "gedruckt": true,
    "notiz": null,
    "positionen": [[1, "x"], [{"preis": {"$numberDecimal": "0.10"}}], []],
    "logo": {"$binary": {"base64": "AAEC/w==", "subType": "00"}}
})";

// Turns the outcome into one string to compare. An exception of another type gets a prefix, so it
// cannot pass for a SicherungsFehler even if its text were the same, and a call that throws
// nothing is told apart as well.
std::string Fehlertext(const std::function<void()>& f) {
    try {
        f();
    } catch (const SicherungsFehler& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("andere Ausnahme: ") + e.what();
    }
    return "keine Ausnahme";
}

// A client of its own that reports each command it starts.
struct BeobachteterClient {
    // Must stand before db: members are built in the order of their declaration, and db is built
    // from the connection this pointer holds.
    std::unique_ptr<MongoVerbindung> verbindung;
    MongoDatenbank db;
    // The comma expression in the initializer of db registers the observer first and then yields
    // the connection. So the observer is in place before db can send its first command.
    BeobachteterClient(const TestDatenbank& test, const std::string& name,
                       MongoVerbindung::Beobachter beobachter)
        : verbindung(Ordavin::Kern::Datenbank::Datenbank::Client(Ordavin::Test::MongoUri().value())),
          db((verbindung->BefehleBeobachten(std::move(beobachter)), *verbindung), name) {
        (void)test;
    }
};

} // namespace

TEST(SicherungJson, SchreibtDasVerzeichnisByteGenauUndLiestEsZurueck) {
    SicherungsInhalt inhalt;
    inhalt.Zeit = "2026-03-05 02:30:00";
    inhalt.Rechner = "Praxis-Rüttenscheid";
    inhalt.Datenbank = "ordavin";
    // One name has a dot, one a capital letter and one collection is empty; the counts add up to
    // 1001 + 3 + 0 = 1004, the total expected below.
    inhalt.Sammlungen = {{"a.b", 1001}, {"B", 3}, {"a", 0}};
    const auto text = SicherungJson::Schreiben(inhalt);
    // Compared byte for byte with a stored file, so indentation, line ends, the order of the
    // fields and the form of the umlaut all count.
    EXPECT_EQ(text, Datei(fs::path(ORDAVIN_TESTDATEN) / "sicherung-fest.json"));
    EXPECT_EQ(SicherungJson::Lesen(text), inhalt);
    EXPECT_EQ(inhalt.Dokumente(), 1004);
    EXPECT_EQ(
        Velmora::Core::ToPrintable(inhalt),
        "SicherungsInhalt { Art = Ordavin-Sicherung, Format = 1, Zeit = 2026-03-05 02:30:00, Version = , "
        "Rechner = Praxis-Rüttenscheid, Datenbank = ordavin, Sammlungen = Liste, Dokumente = 1004 }");
}

TEST(SicherungJson, LiestNurZahlenAlsZahlenUndBehaeltDieVorgaben) {
    // An object without fields gives the defaults of SicherungsInhalt, while the literal null
    // gives no value at all and is not an error.
    EXPECT_EQ(SicherungJson::Lesen("{}"), SicherungsInhalt{});
    EXPECT_EQ(SicherungJson::Lesen("null"), std::nullopt);
    const auto mitAnderen =
        SicherungJson::Lesen(R"({"art": "x", "Format": 0, "Sammlungen": {"a": 2}, "X": [1]})");
    // "art" in lower case and "X" are unknown fields and are passed over, so Art keeps its
    // default, while Format takes the given 0.
    ASSERT_TRUE(mitAnderen);
    EXPECT_EQ(mitAnderen->Art, "Ordavin-Sicherung") << "names are matched exactly";
    EXPECT_EQ(mitAnderen->Format, 0);
    EXPECT_EQ(mitAnderen->Dokumente(), 2);
    // Text and fractions are not taken for numbers, and 4294967296 is 2 to the power of 32, one
    // more than 32 bits can hold. An array as root, a cut object and an empty text fail too.
    for (const char* falsch : {R"({"Format": "1"})", R"({"Format": 1.5})", R"({"Sammlungen": {"a": "2"}})",
                               R"({"Art": 1})", R"([1])", R"({"Format": 4294967296})", "{", ""})
        EXPECT_THROW(SicherungJson::Lesen(falsch), std::invalid_argument) << falsch;
}

TEST(Datensicherung, GueltigerName) {
    // The edges of the rule: 119 characters pass and 120 do not; "system." is barred as a prefix
    // with its dot, so "system" and "systemx.a" pass; a dot may end a name but not begin it.
    // Letters outside ASCII, blanks, $ and / are refused.
    const std::vector<std::pair<std::string, bool>> faelle = {
        {"rezepte", true},
        {"a.b", true},
        {"A-Z_0.9", true},
        {std::string(119, 'x'), true},
        {"", false},
        {std::string(120, 'x'), false},
        {"system.users", false},
        {"system.", false},
        {"system", true},
        {"systemx.a", true},
        {"a b", false},
        {"ä", false},
        {"a$b", false},
        {"a/b", false},
        {".a", false},
        {"..", false},
        {"a.", true},
    };
    for (const auto& [name, gueltig] : faelle)
        EXPECT_EQ(Datensicherung::GueltigerName(name), gueltig) << name;
}

TEST(Datensicherung, DokumenteWiederholenKurzeLesevorgaenge) {
    const auto a = BsonDokument::AusJson(R"({"a": 1})");
    const auto b = BsonDokument::AusJson(R"({"b": "zwei", "c": [1, 2]})");
    const std::string strom = Bytes(a) + Bytes(b);
    // The reader below captures this position and the stream by reference, so both have to outlive
    // folge.
    std::size_t stelle = 0;
    // One byte per read: every length and body is put together from many short reads.
    auto folge = Datensicherung::Dokumente([&](std::uint8_t* ziel, std::size_t laenge) -> std::size_t {
        // Returning 0 tells the caller that the stream has ended. A shorter count than asked for
        // is no end, which is why Dokumente has to go on reading until a length or a body is
        // complete.
        if (stelle == strom.size() || laenge == 0)
            return 0;
        *ziel = static_cast<std::uint8_t>(strom[stelle++]);
        return 1;
    });
    const bson_t* erstes = folge.Naechstes();
    ASSERT_NE(erstes, nullptr);
    // The bytes are compared before the next call, as long as the pointer still stands for this
    // document.
    EXPECT_EQ(Bytes(erstes), Bytes(a));
    const bson_t* zweites = folge.Naechstes();
    ASSERT_NE(zweites, nullptr);
    EXPECT_EQ(Bytes(zweites), Bytes(b));
    // The stream ends exactly between two documents, which is the regular end: a null pointer and
    // no exception.
    EXPECT_EQ(folge.Naechstes(), nullptr);
}

TEST(Datensicherung, DokumenteWeisenBeschaedigteEintraegeZurueck) {
    // Twelve bytes: 4 for the length, 1 for the type, 2 for the name "a" with its zero, 4 for the
    // number and 1 closing zero. The cuts below go by this layout.
    const std::string gut = Bytes(BsonDokument::AusJson(R"({"a": 1})"));
    std::string kaputt = gut;
    // Byte 4 is the type of the first element, right behind the length. The length still fits, so
    // the damage shows just when the contents are checked.
    kaputt[4] = 0x7F; // an element type that does not exist
    // Three kinds of damage: the stream ends inside a length field; the length is below the 5
    // bytes of an empty document or above 16 MiB, with 0xFFFFFFFF being -1 as a signed number; or
    // the body is shorter than announced or not valid BSON.
    const std::vector<std::pair<std::string, std::string>> faelle = {
        {gut + gut.substr(0, 2), EndeImPraefix},
        {gut.substr(0, 3), EndeImPraefix},
        {LaengeLe(4) + std::string(8, '\0'), UngueltigeLaenge},
        {LaengeLe(16 * 1024 * 1024 + 1), UngueltigeLaenge},
        {LaengeLe(0xFFFFFFFF), UngueltigeLaenge},
        {gut.substr(0, gut.size() - 1), Unvollstaendig},
        {LaengeLe(100) + std::string(20, '\0'), Unvollstaendig},
        {kaputt, Unvollstaendig},
    };
    for (const auto& [strom, meldung] : faelle) {
        std::size_t stelle = 0;
        auto folge = Datensicherung::Dokumente([&](std::uint8_t* ziel, std::size_t laenge) {
            // Gives as much as is left, at the end nothing, so a cut body shows as a short read
            // followed by 0.
            const auto n = std::min(laenge, strom.size() - stelle);
            std::memcpy(ziel, strom.data() + stelle, n);
            stelle += n;
            return n;
        });
        // Reads on until something is thrown, since in the first case the damage follows a good
        // document.
        EXPECT_EQ(Fehlertext([&] {
                      while (folge.Naechstes()) {
                      }
                  }),
                  meldung)
            << strom.size();
    }
}

TEST(Datensicherung, SichertUndSpieltZurueckWieEsWar) {
    // The documents hold $numberDecimal values, so the server must know that type.
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(Decimal128);
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "rezepte", Rezept);
    // -0.00 has a sign and two places that a conversion to another number type would lose; the
    // comparison by bytes notices it.
    Einfuegen(db, "rezepte", R"({"_id": 2, "patient": "Zweite", "summe": {"$numberDecimal": "-0.00"}})");
    Einfuegen(db, "a.b", R"({"_id": "x"})");
    Einfuegen(db, "B", R"({"_id": 1})");
    Einfuegen(db, "B", R"({"_id": 2})");
    Einfuegen(db, "a", R"({"_id": {"$numberLong": "5"}})");
    // Inserting nothing would not create a collection, so the empty one is made by command.
    test->Verbindung().Befehl(db.Name(), BsonDokument::AusJson(R"({"create": "leer"})"), {});
    const auto vorher = Stand(db);

    TemporaererOrdner ordner;
    // Neither "neu" nor "tiefer" exists yet: Sichern has to create both, and with rights for the
    // owner alone, as checked below.
    const auto ziel = ordner.Pfad() / "neu" / "tiefer" / "ordavin-2026-03-05-023000.zip";
    const auto inhalt = Datensicherung::Sichern(db, ziel, "5.1.0", std::nullopt, {});

    EXPECT_EQ(inhalt.Datenbank, db.Name());
    EXPECT_EQ(inhalt.Version, "5.1.0");
    EXPECT_EQ(inhalt.Rechner, Ordavin::Kern::Plattform::Rechnername());
    // In order of the bytes, so the capital B comes before a. The empty collection is listed with
    // 0, and the counts add up to 2 + 1 + 1 + 0 + 2 = 6.
    EXPECT_EQ(inhalt.Sammlungen,
              (SammlungsZaehlung{{"B", 2}, {"a", 1}, {"a.b", 1}, {"leer", 0}, {"rezepte", 2}}));
    EXPECT_EQ(inhalt.Dokumente(), 6);
    // The length of a time such as "2026-03-05 02:30:00".
    EXPECT_EQ(inhalt.Zeit.size(), 19u);
    EXPECT_EQ(Rechte(ziel), 0600u) << "archives hold patient data";
    EXPECT_EQ(Rechte(ziel.parent_path()), 0700u);
    EXPECT_EQ(Rechte(ziel.parent_path().parent_path()), 0700u);
    EXPECT_FALSE(fs::exists(fs::path(ziel).concat(".teil")));
    // Counts what lies in the folder, so a temporary file under some other name would be noticed
    // too.
    EXPECT_EQ(std::distance(fs::directory_iterator(ziel.parent_path()), fs::directory_iterator()), 1);

    const auto eintraege = ZipLesen(ziel);
    std::vector<std::string> namen;
    for (const auto& e : eintraege) {
        namen.push_back(e.Name);
        EXPECT_EQ(e.Methode, ZIP_CM_DEFLATE) << e.Name;
    }
    // Sorted by collection and not by entry name: "a" comes before "a.b", although "a.b.bson"
    // sorts before "a.bson". The manifest is last, and the tests that index into the entries rely
    // on that.
    EXPECT_EQ(namen, (std::vector<std::string>{"B.bson", "a.bson", "a.b.bson", "leer.bson", "rezepte.bson",
                                               "sicherung.json"}));
    for (const auto& e : eintraege) {
        if (e.Name == "sicherung.json")
            continue;
        std::string erwartet;
        // The last 5 characters are ".bson"; what remains is the name of the collection.
        for (const auto& d : Dokumente(db, e.Name.substr(0, e.Name.size() - 5)))
            erwartet += d;
        EXPECT_EQ(e.Inhalt, erwartet)
            << e.Name << ": documents one behind the other, as the server gave them";
    }
    // The manifest in the archive must say the same as the value Sichern returned, with its time
    // and its counts.
    EXPECT_EQ(SicherungJson::Lesen(eintraege.back().Inhalt), inhalt);

    // Changes after the backup: one document changed, one removed, one collection added.
    db.Sammlung("rezepte").Ersetzen(BsonDokument::AusJson(R"({"_id": 2})"),
                                    BsonDokument::AusJson(R"({"_id": 2, "patient": "Geändert"})"), false, {});
    db.Sammlung("B").LoeschenEins(BsonDokument::AusJson(R"({"_id": 1})"), {});
    Einfuegen(db, "spaeter", R"({"_id": 1})");

    std::vector<int> fortschritt;
    const auto zurueck =
        Datensicherung::Zurueckspielen(db, ziel, [&](int p) { fortschritt.push_back(p); }, {});
    EXPECT_EQ(zurueck, inhalt);
    // One report per entry: five collections give steps of 20, and the empty one counts as well.
    EXPECT_EQ(fortschritt, (std::vector<int>{20, 40, 60, 80, 100}));
    auto erwartet = vorher;
    erwartet.erase("leer"); // an empty entry inserts nothing
    EXPECT_EQ(Stand(db), erwartet) << "byte-equal documents, the stored _ids kept, later collections gone";

    // The archive holds documents and no indexes, so the program's set-up has to make them again
    // on the restored data; no value means that it had nothing to object to.
    ASSERT_EQ(test->PruefenUndEinrichten({}), std::nullopt);
    const auto indizes = test->Verbindung()
                             .Befehl(db.Name(), BsonDokument::AusJson(R"({"listIndexes": "rezepte"})"), {})
                             .AlsJson();
    std::size_t anzahl = 0;
    // Counts the indexes in the reply by their "name" fields. One of them is _id_, which the
    // server makes itself, so more than one is needed as proof.
    for (auto stelle = indizes.find("\"name\""); stelle != std::string::npos;
         stelle = indizes.find("\"name\"", stelle + 1))
        ++anzahl;
    EXPECT_GT(anzahl, 1u) << "the program's indexes besides _id_: " << indizes;
}

// Every entry, the manifest too, is deflated at the balanced level, as the header of each entry records it
// (bits 1 and 2 of its flags: 0 normal, 1 maximum, 2 fast, 3 super fast).
TEST(Datensicherung, VerdichtetJedenEintragAufDerMittlerenStufe) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "rezepte", R"({"_id": 1, "patient": "Erste"})");
    Einfuegen(db, "versand", R"({"_id": 1})");
    TemporaererOrdner ordner;
    const auto ziel = ordner.Pfad() / "ordavin-2026-03-05-023000.zip";
    Datensicherung::Sichern(db, ziel, std::nullopt, std::nullopt, {});

    const auto bytes = Datei(ziel);
    // Reads a number of the given width with its lowest byte first, as ZIP stores them: 50 4b 05
    // 06 gives 0x06054b50. at() throws beyond the end, so a wrong offset fails the test instead of
    // reading foreign memory.
    const auto zahl = [&](std::size_t stelle, int breite) {
        std::uint32_t n = 0;
        for (int i = breite - 1; i >= 0; --i)
            n = n << 8 | static_cast<std::uint8_t>(bytes.at(stelle + static_cast<std::size_t>(i)));
        return n;
    };
    // The archive has no comment: its end record is its last 22 bytes.
    ASSERT_GE(bytes.size(), 22u);
    const auto ende = bytes.size() - 22;
    ASSERT_EQ(zahl(ende, 4), 0x06054b50u);
    // Offset 16 of the end record holds the start of the central directory, offset 10 the number
    // of its entries.
    std::size_t stelle = zahl(ende + 16, 4);
    std::vector<std::string> namen;
    for (std::uint32_t i = 0; i < zahl(ende + 10, 2); ++i) {
        ASSERT_EQ(zahl(stelle, 4), 0x02014b50u);
        const auto name = bytes.substr(stelle + 46, zahl(stelle + 28, 2));
        namen.push_back(name);
        EXPECT_EQ(zahl(stelle + 10, 2), 8u) << name << ": deflate";
        // The shift binds tighter than the &, so this takes bits 1 and 2: flags of 0x0802 would
        // give 1, the maximum level.
        EXPECT_EQ(zahl(stelle + 8, 2) >> 1 & 3, 0u) << name << ": level in the central directory";
        // Offset 42 points to the entry's own header, which repeats the flags. Both copies are
        // checked, since a writer may fill them in at different times.
        const std::size_t lokal = zahl(stelle + 42, 4);
        ASSERT_EQ(zahl(lokal, 4), 0x04034b50u);
        EXPECT_EQ(zahl(lokal + 6, 2) >> 1 & 3, 0u) << name << ": level in the entry's own header";
        // A directory record is 46 fixed bytes followed by name, extra field and comment, whose
        // lengths stand at 28, 30 and 32. Leaving one out would miss the next record.
        stelle += 46 + zahl(stelle + 28, 2) + zahl(stelle + 30, 2) + zahl(stelle + 32, 2);
    }
    EXPECT_EQ(namen, (std::vector<std::string>{"rezepte.bson", "versand.bson", "sicherung.json"}));
}

TEST(Datensicherung, LeereDatenbankGibtNurDasVerzeichnis) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    TemporaererOrdner ordner;
    const auto ziel = ordner.Pfad() / "leer.zip";
    // A given computer name is used in place of the machine's own; without a version the field
    // stays empty and does not become an empty text.
    const auto inhalt = Datensicherung::Sichern(db, ziel, std::nullopt, "Empfang", {});
    EXPECT_TRUE(inhalt.Sammlungen.empty());
    EXPECT_EQ(inhalt.Dokumente(), 0);
    EXPECT_EQ(inhalt.Rechner, "Empfang");
    EXPECT_EQ(inhalt.Version, std::nullopt);
    const auto eintraege = ZipLesen(ziel);
    ASSERT_EQ(eintraege.size(), 1u);
    EXPECT_EQ(eintraege[0].Name, "sicherung.json");
    // The empty list stays on one line, and the line ends are CR LF. It is the last field, right
    // before the closing brace.
    EXPECT_NE(eintraege[0].Inhalt.find("\"Sammlungen\": {}\r\n}"), std::string::npos) << eintraege[0].Inhalt;
}

TEST(Datensicherung, ErsetztDasZielErstWennDasNeueArchivFertigIst) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const auto name = test->Db();
    for (const char* s : {"eins", "zwei", "drei"})
        Einfuegen(MongoDatenbank(test->Verbindung(), name), s, R"({"_id": 1})");
    TemporaererOrdner ordner;
    const auto ziel = ordner.Pfad() / "ordavin-2026-03-05-023000.zip";
    // The plain name beside the target; the tests put things there to see that a backup leaves
    // them alone.
    const auto teil = fs::path(ziel).concat(".teil");
    Schreiben(ziel, "altes Archiv");

    // Cancelled while the second collection is read: libzip is then writing the part file.
    std::stop_source stopp;
    // Atomic, since the observer is called from wherever a command is sent and collections are
    // read on another thread. Each collection is small enough for one find, so the second find
    // belongs to the second collection.
    std::atomic<int> abfragen{0};
    BeobachteterClient client(test, name, [&](std::string_view befehl, const BsonDokument&) {
        if (befehl == "find" && ++abfragen == 2)
            stopp.request_stop();
    });
    EXPECT_THROW(Datensicherung::Sichern(client.db, ziel, std::nullopt, std::nullopt, stopp.get_token()),
                 Velmora::Core::OperationCanceled);
    // The third collection was not asked for any more, so the cancellation took effect during the
    // run and not after it.
    EXPECT_EQ(abfragen.load(), 2);
    // The old archive is replaced by a finished one or not at all: after the broken run it still
    // has its old contents.
    EXPECT_EQ(Datei(ziel), "altes Archiv");
    std::vector<std::string> dateien;
    for (const auto& e : fs::directory_iterator(ordner.Pfad()))
        dateien.push_back(e.path().filename().string());
    EXPECT_EQ(dateien, std::vector<std::string>{ziel.filename().string()}) << "no part file left";

    // A leftover of an earlier run, readable by all, is never taken up; the archive is the owner's alone.
    Schreiben(teil, "Rest eines abgebrochenen Laufs");
    // Rights that an archive must not end up with: if the backup reused this file, 0644 or the old
    // text would show in the checks below.
    fs::permissions(teil, fs::perms(0644));
    // The same client goes on with a fresh token. The counter already stands at 2 and moves on
    // from there, so the observer does not ask for a stop again.
    const auto inhalt = Datensicherung::Sichern(client.db, ziel, std::nullopt, std::nullopt, {});
    EXPECT_EQ(inhalt.Dokumente(), 3);
    // The leftover is neither written to nor deleted nor renamed; the new archive took another way
    // to its place.
    EXPECT_EQ(Datei(teil), "Rest eines abgebrochenen Laufs");
    EXPECT_EQ(Rechte(teil), 0644u);
    EXPECT_EQ(Rechte(ziel), 0600u);
    EXPECT_EQ(Datensicherung::Lesen(ziel), inhalt);
}

TEST(Datensicherung, SichernSchreibtNieDurchWasAndereInDenSicherungsordnerLegten) {
    ORDAVIN_BRAUCHT_MONGO();
    using Ordavin::Test::Gelegtes;
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "rezepte", R"({"_id": 1})");
    TemporaererOrdner ordner;
    // Lies outside the backup folders and stands for what a planted link could lead to; the backup
    // must not touch it.
    const auto draussen = ordner.Pfad() / "draussen";
    fs::create_directory(draussen);
    // The nightly run is root's: whatever lies at the part file's old name of the folder, root writes
    // neither through it nor into it.
    std::vector<std::pair<fs::path, std::optional<Gelegtes>>> faelle;
    for (const auto art : Gelegtes::Arten) {
        // Each kind of planted item gets a folder of its own, numbered by the cases so far, so
        // that the entries can be counted per folder.
        const auto ziel =
            ordner.Pfad() / ("sicherung" + std::to_string(faelle.size())) / "ordavin-2026-03-05-023000.zip";
        fs::create_directory(ziel.parent_path());
        faelle.emplace_back(
            ziel, std::optional<Gelegtes>(std::in_place, art, fs::path(ziel).concat(".teil"), draussen));
    }
    for (const auto& [ziel, gelegt] : faelle) {
        SCOPED_TRACE(ziel.parent_path().filename().string());
        const auto inhalt = Datensicherung::Sichern(db, ziel, std::nullopt, std::nullopt, {});
        EXPECT_EQ(inhalt.Dokumente(), 1);
        EXPECT_TRUE(gelegt->DraussenUnberuehrt());
        EXPECT_TRUE(gelegt->Liegt());
        // symlink_status does not follow links, so the target itself must be a regular file and
        // not a link to one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ziel)));
        EXPECT_EQ(Rechte(ziel), 0600u);
        // The archive and the planted item, and no temporary file beside them.
        EXPECT_EQ(std::distance(fs::directory_iterator(ziel.parent_path()), fs::directory_iterator()), 2);
    }
}

// The documents are read on another thread, ahead of the compressor and in blocks of about 1 MiB: an entry
// of several blocks and several of the server's batches still holds every document once, in the server's
// order, and the manifest counts them.
TEST(Datensicherung, SichertEineSammlungUeberVieleLesebloeckeVollstaendigInDerReihenfolgeDesServers) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    // 1500 documents of a little over 3000 bytes make about 4.5 MB, so several blocks and several
    // batches are needed. The letter changes from one document to the next, so a swap of
    // neighbours shows in the bytes.
    std::vector<BsonDokument> stapel;
    for (int i = 0; i < 1500; ++i)
        stapel.push_back(BsonDokument::AusJson(R"({"_id": )" + std::to_string(i) + R"(, "text": ")" +
                                               std::string(3000, static_cast<char>('a' + i % 26)) + "\"}"));
    db.Sammlung("viele").EinfuegenViele(stapel, {});
    Einfuegen(db, "wenige", R"({"_id": 1})");

    TemporaererOrdner ordner;
    const auto ziel = ordner.Pfad() / "ordavin-2026-03-05-023000.zip";
    const auto inhalt = Datensicherung::Sichern(db, ziel, std::nullopt, std::nullopt, {});
    EXPECT_EQ(inhalt.Sammlungen, (SammlungsZaehlung{{"viele", 1500}, {"wenige", 1}}));
    const auto eintraege = ZipLesen(ziel);
    ASSERT_EQ(eintraege.size(), 3u);
    // The first number is the place in the archive: "viele" sorts before "wenige", and the
    // manifest is third.
    for (const auto& [eintrag, sammlung] : {std::pair{0, "viele"}, std::pair{1, "wenige"}}) {
        std::string erwartet;
        for (const auto& d : Dokumente(db, sammlung))
            erwartet += d;
        EXPECT_EQ(eintraege[eintrag].Name, std::string(sammlung) + ".bson");
        // The size is compared first, as it says more about a lost or doubled block. The contents
        // are compared with EXPECT_TRUE, so that a failure does not print megabytes.
        EXPECT_EQ(eintraege[eintrag].Inhalt.size(), erwartet.size()) << sammlung;
        EXPECT_TRUE(eintraege[eintrag].Inhalt == erwartet) << sammlung;
    }
}

// The next collection is read while the one before is still compressed, through one stock of blocks for
// all: each entry holds exactly its own collection's documents, also where a collection of several blocks
// follows an empty one or another of several blocks.
TEST(Datensicherung, LiestDieNaechsteSammlungVorausOhneDieEintraegeZuVermischen) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    // About 2.1 and 2.7 MB, with the empty b between them and the small d behind. Each collection
    // is filled with its own letter, so a block that landed in the wrong entry would show.
    for (const auto& [sammlung, anzahl] : {std::pair{"a", 700}, std::pair{"c", 900}}) {
        std::vector<BsonDokument> stapel;
        for (int i = 0; i < anzahl; ++i)
            stapel.push_back(BsonDokument::AusJson(R"({"_id": )" + std::to_string(i) + R"(, "text": ")" +
                                                   std::string(3000, sammlung[0]) + "\"}"));
        db.Sammlung(sammlung).EinfuegenViele(stapel, {});
    }
    test->Verbindung().Befehl(db.Name(), BsonDokument::AusJson(R"({"create": "b"})"), {});
    Einfuegen(db, "d", R"({"_id": "d"})");

    TemporaererOrdner ordner;
    const auto ziel = ordner.Pfad() / "ordavin-2026-03-05-023000.zip";
    const auto inhalt = Datensicherung::Sichern(db, ziel, std::nullopt, std::nullopt, {});
    EXPECT_EQ(inhalt.Sammlungen, (SammlungsZaehlung{{"a", 700}, {"b", 0}, {"c", 900}, {"d", 1}}));
    const auto eintraege = ZipLesen(ziel);
    ASSERT_EQ(eintraege.size(), 5u);
    // The letters a to d stand at places 0 to 3 of the archive; the fifth entry is the manifest.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string sammlung(1, static_cast<char>('a' + i));
        std::string erwartet;
        for (const auto& d : Dokumente(db, sammlung))
            erwartet += d;
        EXPECT_EQ(eintraege[i].Name, sammlung + ".bson");
        EXPECT_EQ(eintraege[i].Inhalt.size(), erwartet.size()) << sammlung;
        EXPECT_TRUE(eintraege[i].Inhalt == erwartet) << sammlung;
    }
}

TEST(Datensicherung, SpieltInStapelnVon500ZurueckUndMeldetFortschritt) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    TemporaererOrdner ordner;
    const auto archiv = ordner.Pfad() / "gross.zip";
    std::string viele;
    // 1001 is two full batches of 500 and a rest of 1, so both the full batch and the remainder
    // are exercised.
    for (int i = 0; i < 1001; ++i)
        viele += Bytes(BsonDokument::AusJson(R"({"_id": )" + std::to_string(i) + "}"));
    const auto eins = Bytes(BsonDokument::AusJson(R"({"_id": 1})"));
    // Deliberately not in sorted order: the restore follows the archive, which the numbers of its
    // temporary collections show below.
    ZipBauen(archiv, {{"B.bson", eins},
                      {"a.b.bson", viele},
                      {"a.bson", eins},
                      {"sicherung.json", MitSammlungen(R"("B": 1, "a.b": 1001, "a": 1)")}});

    std::vector<std::pair<std::string, std::size_t>> einfuegungen;
    BeobachteterClient client(
        test, test->Db(), [&](std::string_view befehl, const BsonDokument& befehlsdokument) {
            const bson_t* inhalt = befehlsdokument.get();
            if (befehl != "insert")
                return;
            bson_iter_t it;
            std::string sammlung;
            // In an insert command the value of "insert" is the name of the collection.
            if (bson_iter_init_find(&it, inhalt, "insert"))
                sammlung = bson_iter_utf8(&it, nullptr);
            // The documents travel as a document sequence beside the command or as its "documents" array.
            std::size_t anzahl = 0;
            bson_iter_t liste;
            if (bson_iter_init_find(&it, inhalt, "documents") && bson_iter_recurse(&it, &liste))
                while (bson_iter_next(&liste))
                    ++anzahl;
            // Records one line per command, not per document, which is how the batches become
            // visible.
            einfuegungen.emplace_back(sammlung, anzahl);
        });
    std::vector<int> fortschritt;
    Datensicherung::Zurueckspielen(client.db, archiv, [&](int p) { fortschritt.push_back(p); }, {});
    // Three entries: 1/3, 2/3 and 3/3 in percent, rounded down.
    EXPECT_EQ(fortschritt, (std::vector<int>{33, 66, 100}));
    // Into temporary collections, one per entry in archive order, which then take the names.
    ASSERT_EQ(einfuegungen.size(), 5u);
    // The name begins with an identifier that differs from run to run. Cutting the "0" of the
    // first entry leaves the part the run's temporary collections share, to which the place in the
    // archive is added.
    const auto praefix = einfuegungen[0].first.substr(0, einfuegungen[0].first.size() - 1);
    EXPECT_TRUE(praefix.starts_with("ordavin-zurueckspielen-")) << praefix;
    EXPECT_EQ(einfuegungen, (std::vector<std::pair<std::string, std::size_t>>{{praefix + "0", 1},
                                                                              {praefix + "1", 500},
                                                                              {praefix + "1", 500},
                                                                              {praefix + "1", 1},
                                                                              {praefix + "2", 1}}));
    // Just the three restored ones: the temporary collections were renamed and not left beside
    // them.
    EXPECT_EQ(client.db.Sammlungsnamen({}).size(), 3u);
    EXPECT_EQ(Dokumente(client.db, "a.b").size(), 1001u);
}

TEST(Datensicherung, WeistBeschaedigteArchiveZurueckBevorEtwasVerworfenWird) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "rezepte", R"({"_id": 1, "patient": "bleibt"})");
    Einfuegen(db, "behandler", R"({"_id": 1})");
    // The state each refused archive has to leave behind. It has two collections, so that one
    // dropped too early would be missing.
    const auto vorher = Stand(db);

    const auto gut = Bytes(BsonDokument::AusJson(R"({"_id": 7})"));
    // m lists no collections and serves the cases about names; r lists one document in "rezepte"
    // and lets the cases about damaged contents get past the list.
    const auto m = GueltigesManifest();
    const auto r = MitSammlungen(R"("rezepte": 1)");
    struct Fall {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Eintraege;
        std::string Meldung;
    };
    // A row may count on defaults: "Format 2" names no Art, so the default passes and the format
    // is what is refused. In "Fehler im zweiten Eintrag" the first entry is good, so a restore
    // that swapped entry by entry would already have changed something.
    const std::vector<Fall> faelle = {
        {"kein Verzeichnis", {{"rezepte.bson", gut}}, KeineSicherung},
        {"Verzeichnis null", {{"sicherung.json", "null"}}, KeineSicherung},
        {"andere Art", {{"sicherung.json", Manifest(R"("Art": "Sorvenic-Sicherung")")}}, KeineSicherung},
        {"Art in anderer Schreibung",
         {{"sicherung.json", Manifest(R"("Art": "ordavin-sicherung")")}},
         KeineSicherung},
        {"Format 2", {{"sicherung.json", Manifest(R"("Format": 2)")}}, Neuer},
        {"Format als Text", {{"sicherung.json", Manifest(R"("Format": "1")")}}, NichtLesbar},
        {"Verzeichnis kein JSON", {{"sicherung.json", "{\"Art\": "}}, NichtLesbar},
        {"Verzeichnis über 1 MiB",
         {{"sicherung.json",
           Manifest(R"("Art": "Ordavin-Sicherung", "X": ")" + std::string(1024 * 1024, ' ') + "\"")}},
         NichtLesbar},
        {"Längenfeld abgeschnitten",
         {{"rezepte.bson", gut + gut.substr(0, 2)}, {"sicherung.json", r}},
         EndeImPraefix},
        {"Länge 4",
         {{"rezepte.bson", LaengeLe(4) + std::string(4, '\0')}, {"sicherung.json", r}},
         UngueltigeLaenge},
        {"Länge 16777217", {{"rezepte.bson", LaengeLe(16777217)}, {"sicherung.json", r}}, UngueltigeLaenge},
        {"Rumpf zu kurz",
         {{"rezepte.bson", gut.substr(0, gut.size() - 3)}, {"sicherung.json", r}},
         Unvollstaendig},
        {"Fehler im zweiten Eintrag",
         {{"a.bson", gut}, {"b.bson", LaengeLe(4)}, {"sicherung.json", MitSammlungen(R"("a": 1, "b": 1)")}},
         UngueltigeLaenge},
        {"system.users",
         {{"system.users.bson", gut}, {"sicherung.json", m}},
         UngueltigerEintrag("system.users.bson")},
        {"Leerzeichen", {{"a b.bson", gut}, {"sicherung.json", m}}, UngueltigerEintrag("a b.bson")},
        {"leerer Name", {{".bson", gut}, {"sicherung.json", m}}, UngueltigerEintrag(".bson")},
        // libzip will not add one name twice; the second name is made equal below, in the bytes.
        {"zweimal a.bson",
         {{"a.bson", gut}, {"q.bson", gut}, {"sicherung.json", MitSammlungen(R"("a": 1)")}},
         NichtLesbar},
        // What the manifest lists and what the archive holds must be the same.
        {"gelistete Sammlung fehlt",
         {{"rezepte.bson", gut}, {"sicherung.json", MitSammlungen(R"("rezepte": 1, "behandler": 1)")}},
         "Die Sicherung ist unvollständig (die Sammlung „behandler“ fehlt). Bitte eine andere Sicherung "
         "nehmen."},
        {"weniger Dokumente als gelistet",
         {{"rezepte.bson", gut}, {"sicherung.json", MitSammlungen(R"("rezepte": 2)")}},
         "Die Sicherung ist beschädigt (die Sammlung „rezepte“ hat 1 statt 2 Dokumente). Bitte eine andere "
         "Sicherung nehmen."},
        {"nicht gelistete Sammlung",
         {{"rezepte.bson", gut}, {"sicherung.json", m}},
         UngueltigerEintrag("rezepte.bson")},
        {"Eintrag in Großbuchstaben", {{"A.BSON", gut}, {"sicherung.json", m}}, UngueltigerEintrag("A.BSON")},
        {"Textdatei", {{"liesmich.txt", "Hallo"}, {"sicherung.json", m}}, UngueltigerEintrag("liesmich.txt")},
        {"Ordner", {{"ordner/", ""}, {"sicherung.json", m}}, UngueltigerEintrag("ordner/")},
        {"zweites Verzeichnis",
         {{"sicherung.json", m}, {"x/../sicherung.json", m}},
         UngueltigerEintrag("x/../sicherung.json")},
    };
    TemporaererOrdner ordner;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        const auto archiv = ordner.Pfad() / "kaputt.zip";
        // The same file is overwritten in each round; ZipBauen truncates it first.
        ZipBauen(archiv, fall.Eintraege);
        if (fall.Name == "zweimal a.bson") {
            auto bytes = Datei(archiv);
            // Changes both places where the name stands, the entry's own header and the central
            // directory. The search starts from the front again each time and ends because every
            // change removes one match.
            for (auto stelle = bytes.find("q.bson"); stelle != std::string::npos;
                 stelle = bytes.find("q.bson"))
                bytes[stelle] = 'a';
            Schreiben(archiv, bytes);
            // Makes sure that the archive still opens and really holds the name twice; otherwise
            // the refusal could have another cause.
            ASSERT_EQ(ZipLesen(archiv).size(), 3u);
            EXPECT_EQ(ZipLesen(archiv)[1].Name, "a.bson");
        }
        // The restore is called without a progress function, so a null one must be accepted.
        EXPECT_EQ(Fehlertext([&] { Datensicherung::Zurueckspielen(db, archiv, nullptr, {}); }), fall.Meldung);
        EXPECT_EQ(Stand(db), vorher) << "nothing dropped";
    }

    for (const auto& [name, inhalt] : std::vector<std::pair<std::string, std::string>>{
             {"keine-zip.zip", "Das ist Text."}, {"leer.zip", ""}}) {
        Schreiben(ordner.Pfad() / name, inhalt);
        EXPECT_EQ(Fehlertext([&] { Datensicherung::Lesen(ordner.Pfad() / name); }), NichtLesbar) << name;
    }
    EXPECT_EQ(Fehlertext([&] { Datensicherung::Lesen(ordner.Pfad() / "fehlt.zip"); }), NichtLesbar);
    try {
        Datensicherung::Lesen(ordner.Pfad() / "fehlt.zip");
    } catch (const SicherungsFehler& e) {
        // rethrow_if_nested throws just when an exception is nested inside e. The check above has
        // shown that this file makes Lesen throw, so the handler is reached.
        EXPECT_THROW(std::rethrow_if_nested(e), std::exception) << "the cause is kept";
    }
    EXPECT_EQ(Stand(db), vorher);
}

TEST(Datensicherung, NimmtLeeresVerzeichnisAlsFormat1OhneSammlungen) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "alt", R"({"_id": 1})");
    TemporaererOrdner ordner;
    const auto archiv = ordner.Pfad() / "leer.zip";
    ZipBauen(archiv, {{"sicherung.json", "{}"}});
    // All fields are missing, so the defaults apply: right kind, format 1 and no collections. That
    // is a valid archive of an empty database.
    EXPECT_EQ(Datensicherung::Zurueckspielen(db, archiv, nullptr, {}), SicherungsInhalt{});
    // A restore sets the whole database to the state of the archive, so "alt" is gone, although
    // the archive does not mention it.
    EXPECT_EQ(Stand(db), (std::map<std::string, std::vector<std::string>>{}));
}

namespace {

// The archive's state restored, or a refusal that left everything as it was.
struct Nachher {
    // True after a restore that went through; Meldung is then empty. Otherwise Meldung is the text
    // of the refusal.
    bool Zurueckgespielt = false;
    std::string Meldung;
};

// Catches the refusal of an archive and nothing else. An error of the database or a cancellation
// passes through and fails the test, since a damaged archive must not end in one.
Nachher Zurueckspielen(const MongoDatenbank& db, const fs::path& archiv) {
    try {
        Datensicherung::Zurueckspielen(db, archiv, nullptr, {});
        return {true, {}};
    } catch (const SicherungsFehler& e) {
        return {false, e.what()};
    }
}

// Drops everything first, so that it also serves as a reset between two rounds. "notizen" is in
// none of the archives restored onto this state, so it shows whether old collections go or stay.
void AltenStandHerstellen(const MongoDatenbank& db) {
    for (const auto& name : db.Sammlungsnamen({}))
        db.Sammlung(name).Verwerfen({});
    Einfuegen(db, "rezepte", R"({"_id": 1, "patient": "alt"})");
    Einfuegen(db, "notizen", R"({"_id": 1})");
}

} // namespace

TEST(Datensicherung, EinVerdorbenerNameImVerzeichnisDesArchivsVerliertKeineSammlung) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "behandler", R"({"_id": 1, "name": "Dr. A"})");
    Einfuegen(db, "rezepte", R"({"_id": 1, "patient": "neu"})");
    Einfuegen(db, "rezepte", R"({"_id": 2, "patient": "neu"})");
    TemporaererOrdner ordner;
    const auto archiv = ordner.Pfad() / "gut.zip";
    Datensicherung::Sichern(db, archiv, std::nullopt, std::nullopt, {});
    const auto gesichert = Stand(db);

    // "rezepte.bson" becomes "rezepte>bson" in the central directory only, which no CRC covers.
    auto bytes = Datei(archiv);
    // The central directory lies behind the entries, so the last match is the name in the
    // directory and the first one that in the entry's header.
    const auto verzeichnis = bytes.rfind("rezepte.bson");
    ASSERT_NE(verzeichnis, std::string::npos);
    ASSERT_NE(bytes.find("rezepte.bson"), verzeichnis) << "the name stands in the entry's own header too";
    // "rezepte" has 7 letters, so index 7 is the dot. The entry would then no longer look like a
    // collection, and a restore that passed over it would lose the prescriptions without a word.
    bytes[verzeichnis + 7] = '>';
    const auto kaputt = ordner.Pfad() / "kaputt.zip";
    Schreiben(kaputt, bytes);

    AltenStandHerstellen(db);
    const auto alt = Stand(db);
    const auto nachher = Zurueckspielen(db, kaputt);
    EXPECT_FALSE(nachher.Zurueckgespielt);
    // Refused as unreadable already when the two copies of the name differ, before anything in the
    // database was changed.
    EXPECT_EQ(nachher.Meldung, NichtLesbar);
    EXPECT_EQ(Stand(db), alt);

    // The intact archive restores onto the same old state, so the refusal was due to the changed
    // byte alone.
    EXPECT_TRUE(Zurueckspielen(db, archiv).Zurueckgespielt);
    EXPECT_EQ(Stand(db), gesichert);
}

TEST(Datensicherung, JedesGekippteByteEinesKleinenArchivsWirdAbgewiesenOderSpieltGenauZurueck) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "a", R"({"_id": 1, "t": "x"})");
    Einfuegen(db, "rezepte", R"({"_id": 1, "patient": "neu"})");
    Einfuegen(db, "rezepte", R"({"_id": 2})");
    TemporaererOrdner ordner;
    const auto archiv = ordner.Pfad() / "klein.zip";
    // The short computer name keeps the archive small; the loop runs one restore per byte.
    Datensicherung::Sichern(db, archiv, std::nullopt, "R", {});
    const auto gesichert = Stand(db);
    const auto bytes = Datei(archiv);

    AltenStandHerstellen(db);
    const auto alt = Stand(db);
    const auto kaputt = ordner.Pfad() / "gekippt.zip";
    std::size_t abgewiesen = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto gekippt = bytes;
        // Inverts all eight bits, so the byte is certain to differ from before. One byte is
        // changed per round, starting from the good archive each time.
        gekippt[i] = static_cast<char>(~gekippt[i]);
        Schreiben(kaputt, gekippt);
        const auto nachher = Zurueckspielen(db, kaputt);
        // Some bytes do not bear on the contents, such as the time stamp of an entry. Then the
        // restore may go through, but must give exactly the saved documents.
        if (nachher.Zurueckgespielt) {
            ASSERT_EQ(Stand(db), gesichert) << "byte " << i << " restored something else";
            // The next round needs the old state again; after a refusal it is still there.
            AltenStandHerstellen(db);
        } else {
            ++abgewiesen;
            ASSERT_EQ(Stand(db), alt) << "byte " << i << " was refused after a change: " << nachher.Meldung;
        }
    }
    // Guards against a test that passes because nearly nothing was noticed: more than half of the
    // bytes must lead to a refusal.
    EXPECT_GT(abgewiesen, bytes.size() / 2) << "of " << bytes.size();
}

TEST(Datensicherung, WasDerServerAbweistWirdVorDemVerwerfenGefundenUndDieAltenDatenBleiben) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    AltenStandHerstellen(db);
    const auto alt = Stand(db);
    const auto doc = [](std::string_view json) { return Bytes(BsonDokument::AusJson(json)); };
    struct Fall {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Eintraege;
        std::string Meldung;
    };
    // These archives are sound as files and match their lists. In the second row the bytes of the
    // two _ids differ, but the server treats 7 as int and as long as the same key. "...bson" is
    // the collection ".." with its ending. The bad key stands in the second entry, so the first
    // was fine by then.
    const std::vector<Fall> faelle = {
        {"doppelte _id",
         {{"rezepte.bson", doc(R"({"_id": 1})") + doc(R"({"_id": 2})") + doc(R"({"_id": 1, "x": 1})")},
          {"sicherung.json", MitSammlungen(R"("rezepte": 3)")}},
         "Die Sicherung ist beschädigt (die Sammlung „rezepte“ enthält eine Kennung _id zweimal). Bitte eine "
         "andere Sicherung nehmen."},
        {"gleiche Zahl als _id in zwei Typen",
         {{"rezepte.bson", doc(R"({"_id": 7})") + doc(R"({"_id": {"$numberLong": "7"}})")},
          {"sicherung.json", MitSammlungen(R"("rezepte": 2)")}},
         "Die Sicherung ist beschädigt (die Sammlung „rezepte“ enthält eine Kennung _id zweimal). Bitte eine "
         "andere Sicherung nehmen."},
        {"leerer Schlüssel",
         {{"a.bson", doc(R"({"_id": 1})")},
          {"rezepte.bson", doc(R"({"_id": 1, "p": {"": 2}})")},
          {"sicherung.json", MitSammlungen(R"("a": 1, "rezepte": 1)")}},
         "Die Sicherung ist beschädigt (die Sammlung „rezepte“ enthält ein Feld ohne Namen). Bitte eine "
         "andere "
         "Sicherung nehmen."},
        {"Name ..",
         {{"...bson", doc(R"({"_id": 1})")}, {"sicherung.json", MitSammlungen(R"("..": 1)")}},
         UngueltigerEintrag("...bson")},
        {"Name .a",
         {{".a.bson", doc(R"({"_id": 1})")}, {"sicherung.json", MitSammlungen(R"(".a": 1)")}},
         UngueltigerEintrag(".a.bson")},
    };
    TemporaererOrdner ordner;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        const auto archiv = ordner.Pfad() / "abgewiesen.zip";
        ZipBauen(archiv, fall.Eintraege);
        const auto nachher = Zurueckspielen(db, archiv);
        EXPECT_FALSE(nachher.Zurueckgespielt);
        EXPECT_EQ(nachher.Meldung, fall.Meldung);
        // Also compares the names of the collections, so a temporary one left behind would fail
        // here.
        EXPECT_EQ(Stand(db), alt);
    }
}

TEST(Datensicherung, EinFehlerBeimEinfuegenLaesstDieAltenDatenWieSieWarenUndKeineZwischensammlung) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const auto name = test->Db();
    AltenStandHerstellen(MongoDatenbank(test->Verbindung(), name));
    const auto alt = Stand(MongoDatenbank(test->Verbindung(), name));
    TemporaererOrdner ordner;
    const auto archiv = ordner.Pfad() / "gut.zip";
    // One document per entry means one insert command per collection, so the second insert is that
    // for "b".
    const auto eins = Bytes(BsonDokument::AusJson(R"({"_id": 1})"));
    ZipBauen(archiv, {{"a.bson", eins},
                      {"b.bson", eins},
                      {"rezepte.bson", eins},
                      {"sicherung.json", MitSammlungen(R"("a": 1, "b": 1, "rezepte": 1)")}});

    // The run breaks off while the second collection is filled: after the first was complete.
    std::stop_source stopp;
    int einfuegungen = 0;
    BeobachteterClient client(test, name, [&](std::string_view befehl, const BsonDokument&) {
        if (befehl == "insert" && ++einfuegungen == 2)
            stopp.request_stop();
    });
    EXPECT_THROW(Datensicherung::Zurueckspielen(client.db, archiv, nullptr, stopp.get_token()),
                 Velmora::Core::OperationCanceled);
    // The third collection was not begun after the stop.
    EXPECT_EQ(einfuegungen, 2);
    EXPECT_EQ(Stand(client.db), alt) << "the old collections, and no temporary one";

    // A new token and the same observer, whose counter is past 2 and asks for no further stop.
    // That this runs through shows that the broken run left no lock.
    Datensicherung::Zurueckspielen(client.db, archiv, nullptr, {});
    EXPECT_EQ(Stand(client.db), (std::map<std::string, std::vector<std::string>>{
                                    {"a", {eins}}, {"b", {eins}}, {"rezepte", {eins}}}));
}

TEST(Datensicherung, AufraeumenBehaeltDieNeuestenUndRuehrtAnderesNichtAn) {
    TemporaererOrdner ordner;
    std::vector<std::string> nacht;
    // Two more than are to be kept. The day is written with two digits, so that the names sort by
    // date.
    for (int tag = 1; tag <= 16; ++tag) {
        char name[64];
        std::snprintf(name, sizeof name, "ordavin-2026-03-%02d-023000.zip", tag);
        nacht.emplace_back(name);
        Schreiben(ordner.Pfad() / name, "x");
    }
    // Near misses of the pattern: another prefix, a further ending, no hyphen, a letter in front
    // and a longer extension. None may be deleted or counted among the 14.
    const std::vector<std::string> andere = {"vor-zurueckspielen-2026-01-01-000000.zip",
                                             "ordavin-2026-03-17-023000.zip.teil", "ordavin.zip",
                                             "xordavin-2026-01-01-000000.zip", "ordavin-2026-01-01.zipx"};
    for (const auto& name : andere)
        Schreiben(ordner.Pfad() / name, "x");
    // A folder whose name fits and would be the oldest of all. If folders counted, it would be the
    // first to go.
    fs::create_directory(ordner.Pfad() / "ordavin-2000-01-01-000000.zip");

    // Of 16 files 14 stay, so the first and second of March go; the returned names run from newer
    // to older.
    EXPECT_EQ(Datensicherung::Aufraeumen(ordner.Pfad(), 14, "ordavin"),
              (std::vector<std::string>{nacht[1], nacht[0]}));
    for (std::size_t i = 2; i < nacht.size(); ++i)
        EXPECT_TRUE(fs::exists(ordner.Pfad() / nacht[i])) << nacht[i];
    for (const auto& name : andere)
        EXPECT_TRUE(fs::exists(ordner.Pfad() / name)) << name;
    EXPECT_TRUE(fs::is_directory(ordner.Pfad() / "ordavin-2000-01-01-000000.zip"));
    // With 14 left there is nothing more to delete, so a repeated call is harmless.
    EXPECT_TRUE(Datensicherung::Aufraeumen(ordner.Pfad(), 14, "ordavin").empty());

    // Letters compare without case, as the wildcard did; upper case sorts before lower case.
    Schreiben(ordner.Pfad() / "ORDAVIN-2026-12-31-000000.ZIP", "x");
    // Now 15 files fit. By its date the new one would be the latest, but the names are compared by
    // their bytes and O sorts before o, so it counts as the oldest and goes.
    EXPECT_EQ(Datensicherung::Aufraeumen(ordner.Pfad(), 14, "ordavin"),
              (std::vector<std::string>{"ORDAVIN-2026-12-31-000000.ZIP"}));
    EXPECT_EQ(Datensicherung::Aufraeumen(ordner.Pfad(), 0, ""), std::vector<std::string>{})
        << "the empty prefix's pattern \"-*.zip\" matches none of these";
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(Datensicherung::Aufraeumen(ordner.Pfad() / "fehlt", 14, "ordavin").empty());
}

TEST(Sicherungsstand, SchreibenErsetztDenGanzenStand) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    // Nothing stored yet is no error but no value, different from a stored record with empty
    // fields.
    EXPECT_EQ(Datensicherung::StandLesen(db, {}), std::nullopt);

    // The count is above what 32 bits can hold, so it comes back unchanged just if it is stored as
    // a 64-bit number.
    const Sicherungsstand gut{"2026-03-05", "02:30:00",   true,       "ordavin-2026-03-05-023000.zip",
                              "Server",     std::nullopt, 12345678901};
    Datensicherung::StandSchreiben(db, gut, {});
    EXPECT_EQ(Datensicherung::StandLesen(db, {}), gut);
    const auto gespeichert =
        db.Sammlung("einstellungen")
            .FindenEins(BsonDokument::AusJson(R"({"_id": "sicherung"})"), BsonDokument(), {});
    ASSERT_TRUE(gespeichert);
    // Fixes the stored form: the order of the fields, the count as a 64-bit number and no
    // "meldung" at all, since an empty optional is left out and not written as null.
    EXPECT_EQ(
        gespeichert->AlsJson(),
        R"({ "_id" : "sicherung", "datum" : "2026-03-05", "uhrzeit" : "02:30:00", "ok" : true, )"
        R"("dokumente" : { "$numberLong" : "12345678901" }, "datei" : "ordavin-2026-03-05-023000.zip", )"
        R"("rechner" : "Server" })");

    // The reverse of the first record: a message and no file. If fields were merged into the old
    // record, the earlier file name would survive.
    const Sicherungsstand fehlschlag{"2026-03-06", "02:30:00",          false, std::nullopt,
                                     "Server",     "Keine Verbindung.", 0};
    Datensicherung::StandSchreiben(db, fehlschlag, {});
    EXPECT_EQ(Datensicherung::StandLesen(db, {}), fehlschlag) << "\"datei\" of the earlier run is gone";

    auto ohneDatum = fehlschlag;
    ohneDatum.Datum.clear();
    auto ohneUhrzeit = fehlschlag;
    ohneUhrzeit.Uhrzeit.clear();
    // Date and time are required. Both calls throw before anything is written, as the unchanged
    // record below shows.
    for (const auto& ohne : {ohneDatum, ohneUhrzeit})
        EXPECT_THROW(Datensicherung::StandSchreiben(db, ohne, {}), std::invalid_argument);
    EXPECT_EQ(Datensicherung::StandLesen(db, {}), fehlschlag);
}

TEST(Sicherungsstand, LiestGespeicherteFormen) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    struct Fall {
        std::string Dokument;
        std::optional<Sicherungsstand> Erwartet;
    };
    // Missing fields take defaults, and "ok" is read by truth: 1 is true, an empty text is false.
    // A count may be a text of digits or a whole double. A null message, a number as date or file
    // and a text that is no number are errors.
    const std::vector<Fall> faelle = {
        {R"({"datum": "2026-03-05", "uhrzeit": "02:30:00", "ok": true, "dokumente": 42})",
         Sicherungsstand{"2026-03-05", "02:30:00", true, std::nullopt, std::nullopt, std::nullopt, 42}},
        {R"({"datum": "2026-03-05", "uhrzeit": "02:30:00", "dokumente": 3})",
         Sicherungsstand{"2026-03-05", "02:30:00", false, std::nullopt, std::nullopt, std::nullopt, 3}},
        {"{}", Sicherungsstand{}},
        {R"({"ok": 1, "dokumente": "17"})", Sicherungsstand{"", "", true, {}, {}, {}, 17}},
        {R"({"ok": "", "dokumente": 2.0})", Sicherungsstand{"", "", false, {}, {}, {}, 2}},
        {R"({"meldung": null})", std::nullopt},
        {R"({"datum": 20260305})", std::nullopt},
        {R"({"datei": 1})", std::nullopt},
        {R"({"dokumente": "viele"})", std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Dokument);
        auto dokument = BsonDokument::AusJson(fall.Dokument);
        BsonDokument mitId;
        // The _id goes in first and the fields of the case are appended to it, so the replacement
        // keeps the key it is looked up by.
        BSON_APPEND_UTF8(mitId.get(), "_id", "sicherung");
        bson_concat(mitId.get(), dokument.get());
        // With true the record is created when it is missing, as in the first round; later rounds
        // replace it.
        db.Sammlung("einstellungen")
            .Ersetzen(BsonDokument::AusJson(R"({"_id": "sicherung"})"), mitId, true, {});
        if (fall.Erwartet)
            EXPECT_EQ(Datensicherung::StandLesen(db, {}), fall.Erwartet);
        else
            EXPECT_THROW(Datensicherung::StandLesen(db, {}), std::invalid_argument);
    }
    db.Sammlung("einstellungen")
        .Ersetzen(BsonDokument::AusJson(R"({"_id": "sicherung"})"),
                  BsonDokument::AusJson(R"({"_id": "sicherung", "meldung": null})"), true, {});
    try {
        Datensicherung::StandLesen(db, {});
        ADD_FAILURE() << "a null message must not read";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Das Feld „meldung“ des Sicherungsstands hat den falschen Typ.");
    }
    // A 32-bit number reads as the same 64-bit value.
    db.Sammlung("einstellungen")
        .Ersetzen(BsonDokument::AusJson(R"({"_id": "sicherung"})"),
                  BsonDokument::AusJson(R"({"_id": "sicherung", "dokumente": {"$numberInt": "2147483647"}})"),
                  true, {});
    EXPECT_EQ(Datensicherung::StandLesen(db, {})->Dokumente, 2147483647);
}

namespace {

// A message whose digits (times, dates) are all 9: the start of a run is not known to the minute beforehand.
std::string Ziffernlos(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }, '9');
    return text;
}

// The date is a mere placeholder for the right number of digits. The two minutes are written as a
// word and are therefore still compared.
std::string Laeuft() {
    return Ziffernlos(
        "Es läuft bereits eine Wiederherstellung (begonnen am 05.03.2026 um 14:05 Uhr auf „" +
        Ordavin::Kern::Plattform::Rechnername() +
        "“). Bitte warten, bis sie fertig ist. Ist das Programm dort abgebrochen, wird sie zwei "
        "Minuten später beim nächsten Öffnen der Einstellungen oder beim nächsten Zurückspielen zu "
        "Ende geführt oder zurückgenommen.");
}

// The common beginning of both reports on a broken restore; ausgang is one of the two constants
// below and says how it ended.
std::string Abgebrochen(std::string_view ausgang) {
    return Ziffernlos("Eine abgebrochene Wiederherstellung (begonnen am 05.03.2026 um 14:05 Uhr auf „" +
                      Ordavin::Kern::Plattform::Rechnername() + "“) " + std::string(ausgang));
}

const std::string Zurueckgenommen = "ist zurückgenommen: Die Daten sind wieder auf dem Stand davor.";
const std::string Vollendet =
    "ist zu Ende geführt: Die Daten sind jetzt auf dem Stand der zurückgespielten Sicherung.";

// Live: a, b and nur-alt; the archive: a, b and nur-neu, one document each. Restoring it sets three
// collections aside and moves three in.
struct Tausch {
    // Vorher and Nachher are the two states a restore may end in. Anything between them, or a
    // collection left over from the run, differs from both.
    std::map<std::string, std::vector<std::string>> Vorher;
    std::map<std::string, std::vector<std::string>> Nachher;
    fs::path Archiv;
};

// Resets the database, which also removes a lock or temporary collections of an earlier round. neu
// goes into the documents and into the file name, so two archives with different contents can lie
// side by side.
Tausch TauschVorbereiten(const MongoDatenbank& db, const fs::path& ordner, std::string_view neu = "neu") {
    for (const auto& name : db.Sammlungsnamen({}))
        db.Sammlung(name).Verwerfen({});
    for (const char* sammlung : {"a", "b", "nur-alt"})
        Einfuegen(db, sammlung, R"({"_id": 1, "stand": "alt"})");
    // The archive carries no index. If "stand_1" is still there after a failed restore, the old
    // collection itself was moved back and not filled anew.
    db.Sammlung("a").IndizesAnlegen(BsonDokument::AusJson(R"([{"key": {"stand": 1}, "name": "stand_1"}])"),
                                    {});
    Tausch tausch;
    tausch.Vorher = Stand(db);
    const auto dokument = Bytes(BsonDokument::AusJson(R"({"_id": 1, "stand": ")" + std::string(neu) + "\"}"));
    tausch.Archiv = ordner / (std::string(neu) + ".zip");
    ZipBauen(tausch.Archiv, {{"a.bson", dokument},
                             {"b.bson", dokument},
                             {"nur-neu.bson", dokument},
                             {"sicherung.json", MitSammlungen(R"("a": 1, "b": 1, "nur-neu": 1)")}});
    // Written down by hand from the archive: "nur-alt" is missing because the archive does not
    // have it.
    tausch.Nachher = {{"a", {dokument}}, {"b", {dokument}}, {"nur-neu", {dokument}}};
    return tausch;
}

// Looks for the name with its quotes in the reply of the server, so a longer name that contains it
// does not match.
bool HatIndex(const MongoDatenbank& db, const std::string& sammlung, const std::string& index) {
    const auto antwort = db.Verbindung().Befehl(
        db.Name(), BsonDokument::AusJson(R"({"listIndexes": ")" + sammlung + R"("})"), {});
    return antwort.AlsJson().find("\"" + index + "\"") != std::string::npos;
}

// Gives the collection out of a value such as "db.a.b": the part behind the first dot, here "a.b",
// since a database name has no dot. Without a dot find gives npos, and npos + 1 is 0, so the whole
// text is returned. A missing field or one that is no text gives an empty string.
std::string Feld(const BsonDokument& befehl, const char* name) {
    bson_iter_t it;
    if (!bson_iter_init_find(&it, befehl.get(), name) || !BSON_ITER_HOLDS_UTF8(&it))
        return {};
    const std::string voll = bson_iter_utf8(&it, nullptr);
    return voll.substr(voll.find('.') + 1);
}

// What a renameCollection command does: set a live collection aside, move a filled one in, or put a
// set-aside one back.
enum class Umbenennung { Beiseite, Einsetzung, Zurueck };

// Judges by the source of the rename alone. A practice collection as source is being set aside; a
// temporary name with "-alt-" is a set-aside one on its way back; other temporary names are filled
// collections being moved in.
Umbenennung Art(const BsonDokument& befehl) {
    const auto quelle = Feld(befehl, "renameCollection");
    if (!quelle.starts_with("ordavin-zurueckspielen-"))
        return Umbenennung::Beiseite;
    return quelle.find("-alt-") == std::string::npos ? Umbenennung::Einsetzung : Umbenennung::Zurueck;
}

} // namespace

// One restore at a time for all workstations: while one runs, a second one and the settings page's look for a
// broken one are refused with the lock's message and change nothing; the running one ends with the archive's
// state and drops no collection of another run.
TEST(Datensicherung, EineZweiteWiederherstellungWirdAbgewiesenUndDieErsteRaeumtNurIhreEigenenSammlungenWeg) {
    ORDAVIN_BRAUCHT_MONGO();
    struct Fall {
        const char* Name;
        const char* Befehl;
        int Nummer;
    };
    // Three are set aside and three moved in, so rename 2 is in the middle of the first group and
    // rename 5 in the middle of the second.
    const Fall faelle[] = {
        {"während sie füllt", "insert", 1},
        {"während sie beiseitelegt", "renameCollection", 2},
        {"während sie einsetzt", "renameCollection", 5},
    };
    TemporaererOrdner ordner;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        TestDatenbank test;
        const auto name = test->Db();
        // A connection other than that of the observed client. It plays the second workstation and
        // is not observed, so its own commands do not count.
        const MongoDatenbank andere(test->Verbindung(), name);
        const auto tausch = TauschVorbereiten(andere, ordner.Pfad());
        // A collection of another run, left by an older program: no lock names it.
        const std::string fremd = "ordavin-zurueckspielen-0123456789abcdef01234567-0";
        Einfuegen(andere, fremd, R"({"_id": 1})");
        const auto zweites = ordner.Pfad() / "zweites.zip";
        // A valid archive, so that the lock is the one reason for its refusal. Its document has
        // another _id, which would show if it were restored after all.
        ZipBauen(zweites, {{"a.bson", Bytes(BsonDokument::AusJson(R"({"_id": 2})"))},
                           {"sicherung.json", MitSammlungen(R"("a": 1)")}});

        int gesehen = 0;
        std::vector<std::string> meldungen;
        BeobachteterClient client(test, name, [&](std::string_view befehl, const BsonDokument&) {
            // Both calls run while the first restore is about to send this command and waits for
            // the observer. The count is compared for equality, so they run once per case.
            if (befehl != fall.Befehl || ++gesehen != fall.Nummer)
                return;
            meldungen.push_back(
                Fehlertext([&] { Datensicherung::Zurueckspielen(andere, zweites, nullptr, {}); }));
            meldungen.push_back(
                Fehlertext([&] { Datensicherung::UnterbrochenesZurueckspielenBeenden(andere, {}); }));
        });
        Datensicherung::Zurueckspielen(client.db, tausch.Archiv, nullptr, {});

        // Two messages prove that the chosen command was reached; otherwise the loop below would
        // check nothing.
        ASSERT_EQ(meldungen.size(), 2u);
        for (const auto& meldung : meldungen)
            EXPECT_EQ(Ziffernlos(meldung), Laeuft());
        // The foreign collection looks like a temporary one but belongs to another run, so the
        // first restore must leave it, and the lock must be gone.
        auto erwartet = tausch.Nachher;
        erwartet[fremd] = {Bytes(BsonDokument::AusJson(R"({"_id": 1})"))};
        EXPECT_EQ(Stand(andere), erwartet)
            << "the first restore's archive, the other run's collection, no lock";
        // No value: after a regular end there is no broken restore to report.
        EXPECT_EQ(Datensicherung::UnterbrochenesZurueckspielenBeenden(andere, {}), std::nullopt);
    }
}

// The rename phase is reversible: the live collections are set aside first and the archive's moved in after;
// a failure anywhere in between puts every set-aside one back and leaves nothing of the run.
TEST(Datensicherung, EinFehlerZwischenZweiUmbenennungenLaesstAlleSammlungenWieSieWaren) {
    ORDAVIN_BRAUCHT_MONGO();
    enum class Stoerung { QuelleVerschwindet, Abbruch };
    struct Fall {
        const char* Name;
        Umbenennung Bei;
        int Nummer;
        Stoerung Wie;
    };
    // a, b and nur-alt are set aside, then a, b and nur-neu moved in.
    const Fall faelle[] = {
        {"die Quelle der zweiten Einsetzung verschwindet", Umbenennung::Einsetzung, 2,
         Stoerung::QuelleVerschwindet},
        {"nach der ersten Beiseitelegung", Umbenennung::Beiseite, 1, Stoerung::Abbruch},
        {"nach der letzten Beiseitelegung", Umbenennung::Beiseite, 3, Stoerung::Abbruch},
        {"nach der ersten Einsetzung", Umbenennung::Einsetzung, 1, Stoerung::Abbruch},
        {"nach der zweiten Einsetzung", Umbenennung::Einsetzung, 2, Stoerung::Abbruch},
    };
    TemporaererOrdner ordner;
    TestDatenbank test;
    const auto name = test->Db();
    const MongoDatenbank andere(test->Verbindung(), name);
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        const auto tausch = TauschVorbereiten(andere, ordner.Pfad());
        std::stop_source stopp;
        int gesehen = 0;
        // A client of its own per case: commands can be watched only before its first connection.
        BeobachteterClient client(test, name, [&](std::string_view befehl, const BsonDokument& inhalt) {
            // The order matters: the counter moves just when the command is a rename of the wanted
            // kind. Undoing also sends renames, but those are of the kind Zurueck and are not
            // counted.
            if (befehl != "renameCollection" || Art(inhalt) != fall.Bei || ++gesehen != fall.Nummer)
                return;
            // From a second client, as a lost connection or another program would.
            if (fall.Wie == Stoerung::QuelleVerschwindet)
                andere.Sammlung(Feld(inhalt, "renameCollection")).Verwerfen({});
            else
                stopp.request_stop();
        });
        try {
            Datensicherung::Zurueckspielen(client.db, tausch.Archiv, nullptr, stopp.get_token());
            ADD_FAILURE() << "the restore went through";
        } catch (const Ordavin::Kern::Datenbank::MongoFehler& fehler) {
            // Each handler checks that the exception fits the disturbance, so a cancellation
            // cannot hide a server error and the reverse.
            EXPECT_EQ(fall.Wie, Stoerung::QuelleVerschwindet);
            EXPECT_EQ(fehler.Code(), 26u) << "the server's namespace not found: " << fehler.what();
        } catch (const Velmora::Core::OperationCanceled&) {
            EXPECT_EQ(fall.Wie, Stoerung::Abbruch);
        }
        // Stand covers the names and the documents, so one comparison shows the old collections
        // back, the new one gone and no lock.
        EXPECT_EQ(Stand(andere), tausch.Vorher) << "all three as before, no lock, no collection of the run";
        EXPECT_TRUE(HatIndex(andere, "a", "stand_1")) << "moved back, not made anew";
    }
    // After five failed runs on the same database an undisturbed one must go through.
    const auto tausch = TauschVorbereiten(andere, ordner.Pfad());
    Datensicherung::Zurueckspielen(andere, tausch.Archiv, nullptr, {});
    EXPECT_EQ(Stand(andere), tausch.Nachher);
}

namespace {

// Runs a restore in a program of its own that is killed when the restore starts the n-th command of that
// name; true when it died by that signal.
bool GetoetetBei(const MongoDatenbank& db, const fs::path& archiv, const std::string& befehl, int n) {
    const std::string programm = ORDAVIN_ZURUECKSPIELEN_ABBRECHEN;
    // In the order in which the program reads its arguments: itself, server, database, archive,
    // name of the command and its number.
    std::vector<std::string> teile = {
        programm, Ordavin::Test::MongoUri().value(), db.Name(), archiv.string(), befehl, std::to_string(n)};
    // posix_spawn wants changeable pointers and a null at the end. They point into teile, which
    // must not grow or change from here until the call.
    std::vector<char*> argumente;
    for (auto& teil : teile)
        argumente.push_back(teil.data());
    argumente.push_back(nullptr);
    pid_t kind = 0;
    // The call returns an error number and 0 on success; without a child there is nothing to wait
    // for.
    if (::posix_spawn(&kind, programm.c_str(), nullptr, nullptr, argumente.data(), environ) != 0)
        return false;
    int status = 0;
    if (::waitpid(kind, &status, 0) != kind)
        return false;
    // A program that ended by itself, because the restore went through or failed, gives false. The
    // test then stops instead of judging a run that was not killed.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Makes the lock of a killed run look as it will two minutes later: its last sign of life long past.
void LebenszeichenAltern(const MongoDatenbank& db) {
    // Changes one field of the lock and leaves the rest, which the recovery needs to find its run.
    // Without a lock nothing happens, as no new document is created here.
    db.Sammlung("ordavin-zurueckspielen")
        .Aktualisieren(
            BsonDokument::AusJson(R"({"_id": "sperre"})"),
            BsonDokument::AusJson(R"({"$set": {"lebenszeichen": {"$date": "2000-01-01T00:00:00Z"}}})"), false,
            {});
}

} // namespace

// A restore whose program is killed leaves its lock as the marker of its run. While the lock is young, the
// settings page reports a running restore; once it is older than two minutes, the page undoes the run, or
// finishes it when every new collection had taken its place, and says which; the next restore does the same
// before its own.
TEST(Datensicherung, EineGetoeteteWiederherstellungWirdBeimNaechstenStartZuEndeGefuehrtOderZurueckgenommen) {
    ORDAVIN_BRAUCHT_MONGO();
    // Who finds the broken run: the settings page, which reports what it did, or the next restore,
    // which clears up and goes on.
    enum class Danach { Seite, Wiederherstellung };
    struct Fall {
        const char* Name;
        const char* Befehl;
        int Nummer;
        // Which way the recovery must go: true when the last rename had been made before the
        // program died.
        bool Vollendet;
        Danach Weiter;
    };
    // Renames 1 to 3 set a, b and nur-alt aside, 4 to 6 move a, b and nur-neu in; the first drop is of a
    // set-aside collection, after the last rename.
    const Fall faelle[] = {
        {"beim Füllen", "insert", 2, false, Danach::Seite},
        {"nach der ersten Beiseitelegung", "renameCollection", 2, false, Danach::Seite},
        {"nach allen Beiseitelegungen", "renameCollection", 4, false, Danach::Seite},
        {"nach zwei Einsetzungen", "renameCollection", 6, false, Danach::Seite},
        {"nach allen Umbenennungen", "drop", 1, true, Danach::Seite},
        {"nach einer Einsetzung, dann die nächste Wiederherstellung", "renameCollection", 5, false,
         Danach::Wiederherstellung},
    };
    TemporaererOrdner ordner;
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        // The order counts: the second call empties the database and sets up the old state again.
        // What remains of the first is its archive, under another file name, and the state
        // expected from it.
        const auto anderes = TauschVorbereiten(db, ordner.Pfad(), "anderes");
        const auto tausch = TauschVorbereiten(db, ordner.Pfad());
        // Without a killed run the rest would prove nothing, hence ASSERT.
        ASSERT_TRUE(GetoetetBei(db, tausch.Archiv, fall.Befehl, fall.Nummer));
        // Even in the earliest case at least the lock and a temporary collection are there in
        // addition.
        EXPECT_NE(Stand(db), tausch.Vorher) << "the run stopped halfway";

        // The holder is dead, but its sign of life is recent and nobody can tell from outside, so
        // the run must not be touched yet.
        EXPECT_EQ(
            Ziffernlos(Fehlertext([&] { Datensicherung::UnterbrochenesZurueckspielenBeenden(db, {}); })),
            Laeuft())
            << "a lock two minutes young may still have a living holder";
        LebenszeichenAltern(db);

        if (fall.Weiter == Danach::Seite) {
            const auto bericht = Datensicherung::UnterbrochenesZurueckspielenBeenden(db, {});
            ASSERT_TRUE(bericht);
            EXPECT_EQ(Ziffernlos(*bericht), Abgebrochen(fall.Vollendet ? Vollendet : Zurueckgenommen));
            // Either the old state or the new one in full. A kill between the renames leaves a
            // mixture, which the recovery has to resolve from the lock and the names of the
            // collections.
            EXPECT_EQ(Stand(db), fall.Vollendet ? tausch.Nachher : tausch.Vorher);
            if (!fall.Vollendet) {
                EXPECT_TRUE(HatIndex(db, "a", "stand_1")) << "moved back, not made anew";
            }
            // The recovery removes its marker, so a second look finds nothing and does not report
            // the same run twice.
            EXPECT_EQ(Datensicherung::UnterbrochenesZurueckspielenBeenden(db, {}), std::nullopt);
        } else {
            // One call does two things: it takes back the killed run and then restores its own
            // archive. The other contents show which of the two archives arrived.
            Datensicherung::Zurueckspielen(db, anderes.Archiv, nullptr, {});
            EXPECT_EQ(Stand(db), anderes.Nachher) << "the other archive, nothing of the killed run";
        }
    }
}

// The lock and the collections of a restore are no practice data: a backup leaves them out, and a restore
// takes none from an archive, so that no stale lock bars the next restore.
TEST(Datensicherung, SperreUndSammlungenEinerWiederherstellungSindNichtInDerSicherung) {
    ORDAVIN_BRAUCHT_MONGO();
    TestDatenbank test;
    const MongoDatenbank db(test->Verbindung(), test->Db());
    Einfuegen(db, "rezepte", R"({"_id": 1})");
    Einfuegen(db, "ordavin-zurueckspielen", R"({"_id": "x"})");
    Einfuegen(db, "ordavin-zurueckspielen-0123456789abcdef01234567-alt-0", R"({"_id": 1})");
    // Differs from the lock's name by one letter at the end and is ordinary data. A filter that
    // went by the beginning of the name alone would leave it out of the backup.
    Einfuegen(db, "ordavin-zurueckspielenx", R"({"_id": 1})");
    TemporaererOrdner ordner;
    const auto inhalt = Datensicherung::Sichern(db, ordner.Pfad() / "s.zip", std::nullopt, std::nullopt, {});
    EXPECT_EQ(inhalt.Sammlungen, (SammlungsZaehlung{{"ordavin-zurueckspielenx", 1}, {"rezepte", 1}}));
    // Two collections and the manifest: the lock and the set-aside collection have no entry
    // either, not just no count.
    EXPECT_EQ(ZipLesen(ordner.Pfad() / "s.zip").size(), 3u);

    // An archive that holds a lock whose holder looks alive for ever, and a run's collection.
    for (const auto& name : db.Sammlungsnamen({}))
        db.Sammlung(name).Verwerfen({});
    const auto doc = [](std::string_view json) { return Bytes(BsonDokument::AusJson(json)); };
    const auto archiv = ordner.Pfad() / "mit-sperre.zip";
    // The manifest lists all three collections, so the archive passes the comparison of list and
    // entries. The lock's sign of life lies in 2999; if it were restored, it would not grow old
    // and would bar later restores.
    ZipBauen(archiv,
             {{"ordavin-zurueckspielen.bson",
               doc(R"({"_id": "sperre", "inhaber": "x", "lauf": "x", "schritt": "fuellen", )"
                   R"("lebenszeichen": {"$date": "2999-01-01T00:00:00Z"}})")},
              {"ordavin-zurueckspielen-0123456789abcdef01234567-0.bson", doc(R"({"_id": 1})")},
              {"rezepte.bson", doc(R"({"_id": 1})")},
              {"sicherung.json", MitSammlungen(R"("ordavin-zurueckspielen": 1, )"
                                               R"("ordavin-zurueckspielen-0123456789abcdef01234567-0": 1, )"
                                               R"("rezepte": 1)")}});
    Datensicherung::Zurueckspielen(db, archiv, nullptr, {});
    const std::map<std::string, std::vector<std::string>> nurRezepte = {{"rezepte", {doc(R"({"_id": 1})")}}};
    // The two internal collections are passed over without an error, and the remaining data is
    // restored.
    EXPECT_EQ(Stand(db), nurRezepte);
    EXPECT_EQ(Datensicherung::UnterbrochenesZurueckspielenBeenden(db, {}), std::nullopt);
    // A second restore of the same archive must also go through; a lock taken over by the first
    // one would refuse it.
    Datensicherung::Zurueckspielen(db, archiv, nullptr, {});
    EXPECT_EQ(Stand(db), nurRezepte);
}
