/*
 * Pins how BsonHilfen reads typed values out of BSON documents and writes members back. Most
 * readers are tried by wrapping an extended-JSON fragment into a document under "v" and asking for
 * that member. A missing member or a foreign type gives an empty result, not an error; decimals
 * alone are also expected to throw, when a number has no decimal equivalent. The last tests go the
 * other way, building documents with Mit and KennungWert and comparing them as JSON.
 */
#include <Ordavin.Kern/Datenbank/BsonHilfen.h>
#include <gtest/gtest.h>
#include <limits>

using namespace Ordavin::Kern::Datenbank;
using namespace std::chrono;
using Velmora::Core::Dezimal;
using Velmora::Core::DezimalFehler;
using Velmora::Core::Instant;
using Velmora::Core::TimeOfDay;

namespace {

constexpr std::int32_t MinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t MinLong = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t MaxLong = std::numeric_limits<std::int64_t>::max();

// A document whose member "v" holds the given extended-JSON value; nullptr leaves "v" out.
BsonDokument MitV(const char* wert) {
    // Another member is present, so the reader has to miss "v" in a document that is not empty.
    if (wert == nullptr)
        return BsonDokument::AusJson(R"({"anderes": 1})");
    // The fragment is pasted in as it stands, so a text value must bring its own quotes: R"("5")"
    // is a string, while "true" becomes a boolean.
    return BsonDokument::AusJson(std::string(R"({"v": )") + wert + "}");
}

} // namespace

TEST(BsonHilfen, GanzzahlUndLangNehmenJedeZahlartAn) {
    // Narrowing differs by source type. A 64-bit integer keeps its low 32 bits: 4294967297 is 2^32
    // + 1 and gives 1, and 2147483648 gives MinInt. A double is cut toward zero and held at the
    // limits instead, so 1e10 gives MaxInt, and NaN gives 0. Decimal128 is not accepted by either
    // reader, nor is text that holds a number.
    const struct {
        const char* wert;
        std::optional<std::int32_t> ganzzahl;
        std::optional<std::int64_t> lang;
    } faelle[] = {
        {R"({"$numberInt": "-7"})", -7, -7},
        {R"({"$numberLong": "4294967297"})", 1, 4294967297LL},
        {R"({"$numberLong": "-1"})", -1, -1},
        {R"({"$numberLong": "2147483648"})", MinInt, 2147483648LL},
        {R"({"$numberDouble": "5.9"})", 5, 5},
        {R"({"$numberDouble": "-5.9"})", -5, -5},
        {R"({"$numberDouble": "1e10"})", MaxInt, 10000000000LL},
        {R"({"$numberDouble": "-1e10"})", MinInt, -10000000000LL},
        {R"({"$numberDouble": "1e19"})", MaxInt, MaxLong},
        {R"({"$numberDouble": "-1e19"})", MinInt, MinLong},
        {R"({"$numberDouble": "Infinity"})", MaxInt, MaxLong},
        {R"({"$numberDouble": "NaN"})", 0, 0},
        {R"("5")", std::nullopt, std::nullopt},
        {R"({"$numberDecimal": "5"})", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& f : faelle) {
        const auto d = MitV(f.wert);
        // The message falls back to "fehlt" because streaming a null char pointer would not name
        // the row.
        EXPECT_EQ(BsonHilfen::Ganzzahl(*d.get(), "v"), f.ganzzahl) << (f.wert ? f.wert : "fehlt");
        EXPECT_EQ(BsonHilfen::Lang(*d.get(), "v"), f.lang) << (f.wert ? f.wert : "fehlt");
    }
}

TEST(BsonHilfen, DezimalExaktAusDecimal128UndGanzzahlenAusDoubleMitFuenfzehnStellen) {
    // Decimal128 and integers must come through exactly, including the scale of 1.50. A double is
    // rounded to fifteen significant digits, which hides binary noise: 1.2345678901234567 becomes
    // 1.23456789012346.
    const struct {
        const char* wert;
        const char* text; // the decimal's own text, scale included; nullptr for nothing
    } faelle[] = {
        {R"({"$numberDecimal": "1.50"})", "1.50"},
        {R"({"$numberDecimal": "1.5E+3"})", "1500"},
        {R"({"$numberDecimal": "-0.003"})", "-0.003"},
        {R"({"$numberDecimal": "79228162514264337593543950335"})", "79228162514264337593543950335"},
        {R"({"$numberInt": "12"})", "12"},
        {R"({"$numberLong": "-9223372036854775808"})", "-9223372036854775808"},
        {R"({"$numberDouble": "0.1"})", "0.1"},
        {R"({"$numberDouble": "1.2345678901234567"})", "1.23456789012346"},
        {R"({"$numberDouble": "-2.5"})", "-2.5"},
        {R"("12.5")", nullptr},
        {"false", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& f : faelle) {
        const auto d = MitV(f.wert);
        const auto wert = BsonHilfen::Dezimal(*d.get(), "v");
        // Comparing text instead of values makes the scale part of the check; 1.5 in place of 1.50
        // would fail.
        const auto text = wert ? std::optional(wert->ToString()) : std::nullopt;
        EXPECT_EQ(text, f.text ? std::optional<std::string>(f.text) : std::nullopt)
            << (f.wert ? f.wert : "fehlt");
    }
}

// The type is numeric here but the value does not fit, so the reader throws where a text or a
// missing member would merely give nothing. Callers therefore have to handle both outcomes.
TEST(BsonHilfen, DezimalOhneDezimalwertIstEinUeberlauf) {
    for (const char* wert : {R"({"$numberDecimal": "NaN"})", R"({"$numberDecimal": "-Infinity"})",
                             R"({"$numberDecimal": "1E+40"})", R"({"$numberDouble": "Infinity"})",
                             R"({"$numberDouble": "NaN"})", R"({"$numberDouble": "1e300"})"}) {
        const auto d = MitV(wert);
        EXPECT_THROW(BsonHilfen::Dezimal(*d.get(), "v"), DezimalFehler) << wert;
    }
}

TEST(BsonHilfen, TagUndZeitNurInGenauEinerSchreibweise) {
    // The form is strict, four, two and two digits with nothing before or after, and the day must
    // exist: 2024-02-29 is read, 2023-02-29 is not. Year 0000 is refused despite its correct form,
    // and so is a real BSON date.
    const struct {
        const char* wert;
        std::optional<year_month_day> tag;
    } tage[] = {
        {R"("2024-03-15")", 2024y / March / 15d},
        {R"("0001-01-01")", 1y / January / 1d},
        {R"("2024-02-29")", 2024y / February / 29d},
        {R"("2023-02-29")", std::nullopt},
        {R"("2024-3-15")", std::nullopt},
        {R"("2024-03-5")", std::nullopt},
        {R"("0000-01-01")", std::nullopt},
        {R"("2024-03-15T10:00")", std::nullopt},
        {R"(" 2024-03-15")", std::nullopt},
        {R"("15.03.2024")", std::nullopt},
        {R"({"$date": {"$numberLong": "1710497730123"}})", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& f : tage) {
        const auto d = MitV(f.wert);
        EXPECT_EQ(BsonHilfen::Tag(*d.get(), "v"), f.tag) << (f.wert ? f.wert : "fehlt");
    }

    // Times follow the same strictness: seconds are required, fractions are refused, and 24:00:00
    // is no time of day.
    const struct {
        const char* wert;
        std::optional<TimeOfDay> zeit;
    } zeiten[] = {
        {R"("10:15:30")", TimeOfDay(10, 15, 30)},
        {R"("00:00:00")", TimeOfDay()},
        {R"("23:59:59")", TimeOfDay(23, 59, 59)},
        {R"("10:15")", std::nullopt},
        {R"("9:15:30")", std::nullopt},
        {R"("24:00:00")", std::nullopt},
        {R"("10:60:00")", std::nullopt},
        {R"("10:15:30.5")", std::nullopt},
        {R"({"$numberInt": "36930"})", std::nullopt},
    };
    for (const auto& f : zeiten) {
        const auto d = MitV(f.wert);
        EXPECT_EQ(BsonHilfen::Zeit(*d.get(), "v"), f.zeit) << f.wert;
    }
}

TEST(BsonHilfen, ZeitpunktNurAusDatumZeitImKalenderbereich) {
    // Milliseconds count from 1970 and may be negative, so -1 is the last millisecond of 1969.
    // Both ends of the calendar range are tested with their outer neighbour: -62135596800000 gives
    // ZeroInstant and one less gives nothing; the last millisecond of 9999 is read and one more
    // gives nothing. A plain integer with a valid count is refused because its type is not a date.
    const struct {
        const char* wert;
        std::optional<Instant> zeitpunkt;
    } faelle[] = {
        {R"({"$date": {"$numberLong": "1710497730123"}})",
         sys_days{2024y / March / 15d} + 10h + 15min + 30s + 123ms},
        {R"({"$date": {"$numberLong": "-1"}})", sys_days{1970y / January / 1d} - 1ms},
        {R"({"$date": {"$numberLong": "-62135596800000"}})", Velmora::Core::ZeroInstant},
        {R"({"$date": {"$numberLong": "-62135596800001"}})", std::nullopt},
        {R"({"$date": {"$numberLong": "253402300799999"}})", sys_days{9999y / December / 31d} + 86399999ms},
        {R"({"$date": {"$numberLong": "253402300800000"}})", std::nullopt},
        {R"({"$date": {"$numberLong": "-9223372036854775808"}})", std::nullopt},
        {R"({"$numberLong": "1710497730123"})", std::nullopt},
        {R"("2024-03-15T10:15:30Z")", std::nullopt},
    };
    for (const auto& f : faelle) {
        const auto d = MitV(f.wert);
        EXPECT_EQ(BsonHilfen::Zeitpunkt(*d.get(), "v"), f.zeitpunkt) << f.wert;
    }
}

TEST(BsonHilfen, TextFlaggeUndBytesNurAusIhremEigenenTyp) {
    const auto d = BsonDokument::AusJson(R"({
        "text": "a\u0000b", "zahl": 5, "wahr": true, "falsch": false, "eins": 1,
        "bild": {"$binary": {"base64": "AQID", "subType": "00"}},
        "uuid": {"$binary": {"base64": "AQID", "subType": "05"}}})");
    const auto& b = *d.get();
    // The explicit length is needed, since a string built from the literal alone would end at the
    // NUL and hold just "a".
    EXPECT_EQ(BsonHilfen::Text(b, "text"), std::string("a\0b", 3)) << "a text is taken whole, past a NUL";
    EXPECT_EQ(BsonHilfen::Text(b, "zahl"), std::nullopt);
    EXPECT_TRUE(BsonHilfen::Flagge(b, "wahr"));
    EXPECT_FALSE(BsonHilfen::Flagge(b, "falsch"));
    // Flagge has no third state: the number 1 and a missing member both read as false, so a caller
    // cannot tell them from a stored false.
    EXPECT_FALSE(BsonHilfen::Flagge(b, "eins"));
    EXPECT_FALSE(BsonHilfen::Flagge(b, "fehlt"));
    EXPECT_EQ(BsonHilfen::Bytes(b, "bild"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The binary subtype plays no part; 00 and 05 give the same bytes.
    EXPECT_EQ(BsonHilfen::Bytes(b, "uuid"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(BsonHilfen::Bytes(b, "text"), std::nullopt);
}

TEST(BsonHilfen, ListeUndUnterdokumentUeberspringenAnderes) {
    const auto d = BsonDokument::AusJson(R"({
        "liste": [5, {"name": "a"}, "x", [1], {"name": "b"}, null],
        "kein": {"0": {"name": "a"}}, "text": "x", "unter": {"a": 1}})");
    const auto& b = *d.get();
    const auto liste = BsonHilfen::Liste(b, "liste");
    // Of six elements only the two documents remain, in their stored order. ASSERT stops here on a
    // wrong size, because the next lines index into the list.
    ASSERT_EQ(liste.size(), 2U);
    EXPECT_EQ(BsonHilfen::Text(*liste[0].get(), "name"), "a");
    EXPECT_EQ(BsonHilfen::Text(*liste[1].get(), "name"), "b");
    // The member has the key "0" just as a BSON array would, so only the stored type tells the two
    // apart.
    EXPECT_TRUE(BsonHilfen::Liste(b, "kein").empty()) << "a document is no array";
    EXPECT_TRUE(BsonHilfen::Liste(b, "fehlt").empty());

    const auto unter = BsonHilfen::Unterdokument(b, "unter");
    ASSERT_TRUE(unter.has_value());
    EXPECT_EQ(BsonHilfen::Ganzzahl(*unter->get(), "a"), 1);
    EXPECT_FALSE(BsonHilfen::Unterdokument(b, "text").has_value());
    EXPECT_FALSE(BsonHilfen::Unterdokument(b, "liste").has_value()) << "an array is no document";
}

TEST(BsonHilfen, KennungWertUndKennungGehenHinUndZurueck) {
    // Exactly 24 hex digits are stored as an ObjectId, everything else as text: a final "g", 23
    // digits or 25 digits all stay strings. Upper-case digits come back in lower case, so an id
    // compared after a round trip may differ from the one passed in.
    const struct {
        const char* id;
        const char* gespeichert; // the "_id" member as canonical extended JSON
        const char* gelesen;
    } faelle[] = {
        {"65a1b2c3d4e5f60718293a4b", R"({"$oid": "65a1b2c3d4e5f60718293a4b"})", "65a1b2c3d4e5f60718293a4b"},
        {"65A1B2C3D4E5F60718293A4B", R"({"$oid": "65a1b2c3d4e5f60718293a4b"})", "65a1b2c3d4e5f60718293a4b"},
        {"65a1b2c3d4e5f60718293a4g", R"("65a1b2c3d4e5f60718293a4g")", "65a1b2c3d4e5f60718293a4g"},
        {"65a1b2c3d4e5f60718293a4", R"("65a1b2c3d4e5f60718293a4")", "65a1b2c3d4e5f60718293a4"},
        {"65a1b2c3d4e5f60718293a4b0", R"("65a1b2c3d4e5f60718293a4b0")", "65a1b2c3d4e5f60718293a4b0"},
        {"praxis", R"("praxis")", "praxis"},
        {"", R"("")", ""},
    };
    for (const auto& f : faelle) {
        BsonDokument d;
        BsonHilfen::Mit(d, "_id", BsonHilfen::KennungWert(f.id));
        const auto erwartet = BsonDokument::AusJson(std::string(R"({"_id": )") + f.gespeichert + "}");
        // Both sides go through AlsJson, so differences in how the expected JSON was spelled do
        // not count, while the stored type does.
        EXPECT_EQ(d.AlsJson(), erwartet.AlsJson()) << f.id;
        EXPECT_EQ(BsonHilfen::Kennung(*d.get()), f.gelesen) << f.id;
    }
    // An integer, a document and a missing "_id" all read as no id; "id" without the underscore is
    // not a substitute.
    for (const char* fremd : {R"({"_id": 5})", R"({"_id": {"a": "b"}})", R"({"id": "x"})"})
        EXPECT_EQ(BsonHilfen::Kennung(*BsonDokument::AusJson(fremd).get()), std::nullopt) << fremd;
}

// Mit leaves a member out when the document, optional or list it is given is empty, so stored
// documents carry no empty shells. An empty text is different: the round trip above expects "_id"
// to be written as "".
TEST(BsonHilfen, MitFuegtNurHinzuWasEtwasTraegt) {
    BsonDokument d;
    BsonHilfen::Mit(d, "leer", BsonDokument());
    BsonHilfen::Mit(d, "nichts", std::optional<BsonDokument>());
    BsonHilfen::Mit(d, "keine", std::vector<BsonDokument>());
    // Checks that no member was added at all, not even one holding null.
    EXPECT_TRUE(bson_empty(d.get())) << d.AlsJson();

    std::vector<BsonDokument> werte;
    werte.push_back(BsonDokument::AusJson(R"({"a": 1})"));
    werte.push_back(BsonDokument::AusJson(R"({"b": 2})"));
    // The nesting relies on Mit returning the document it was given; with a copy, "liste" would
    // never reach d. The inner call runs first, which puts "unter" ahead of "liste", and the JSON
    // comparison depends on that order.
    BsonHilfen::Mit(BsonHilfen::Mit(d, "unter", std::optional(BsonDokument::AusJson(R"({"c": 3})"))), "liste",
                    werte);
    const auto erwartet = BsonDokument::AusJson(R"({"unter": {"c": 3}, "liste": [{"a": 1}, {"b": 2}]})");
    EXPECT_EQ(d.AlsJson(), erwartet.AlsJson());
}
