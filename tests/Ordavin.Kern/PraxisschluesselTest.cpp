/*
 * Tests the practice key: making one, deriving its check value, and encrypting and decrypting
 * secrets with it. Fixed values pin the format, so that installations can read each other's
 * envelopes. An envelope is "v1:" followed by the Base64 of nonce, encrypted text and
 * authentication tag. Wrong input is treated differently by direction: encrypting and deriving
 * throw, while decrypting returns no value. The last tests check the database document that holds
 * the check value.
 */
#include <Ordavin.Kern/Datenbank/PraxisschluesselAblage.h>
#include <Ordavin.Kern/Krypto/SchluesselFehler.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <Velmora.Core/Base64.h>
#include <gtest/gtest.h>

using Ordavin::Kern::Datenbank::PraxisschluesselAblage;
using Ordavin::Kern::Krypto::SchluesselFehler;
using Ordavin::Kern::Sicherheit::Praxisschluessel;
namespace Base64 = Velmora::Core::Base64;

namespace {

// The bytes 0 to 31. Its check value and the envelope below were computed outside this program; they
// pin the label and the byte layout that every installation must share.
constexpr std::string_view Schluessel = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
constexpr std::string_view PruefwertDesSchluessels = "TsDeCRqsIgE007hdqr5l0bkynRvh4wlHXtjgmIjeJqc=";
// Nonce A0..AB, the secret "Grüße, Kennwort!".
constexpr std::string_view Umschlag = "v1:oKGio6SlpqeoqaqryhqyiAn1uoiIIwDN/XFOXaFqv5GGVGeTQi7ivWkNr6wEjQ==";

// The length counts the bytes before encoding, so 31 gives valid Base64 whose content is no AES
// key.
std::string SchluesselDerLaenge(std::size_t laenge) {
    return Base64::Encode(std::string(laenge, 'k'));
}

} // namespace

TEST(Praxisschluessel, NewKeysAre32RandomBytesInBase64) {
    const auto a = Praxisschluessel::Neu();
    const auto b = Praxisschluessel::Neu();
    // 32 bytes fill 11 groups of three with one byte short, which makes 44 characters including
    // one "=".
    EXPECT_EQ(a.size(), 44u);
    EXPECT_EQ(Base64::Decode(a).value_or(std::vector<std::uint8_t>{}).size(), 32u);
    EXPECT_NE(a, b);
}

TEST(Praxisschluessel, CheckValueIsFixedForEveryInstallation) {
    EXPECT_EQ(Praxisschluessel::Pruefwert(Schluessel), PruefwertDesSchluessels);
    EXPECT_EQ(Praxisschluessel::Pruefwert(Schluessel), PruefwertDesSchluessels);
    const auto neu = Praxisschluessel::Neu();
    EXPECT_EQ(Praxisschluessel::Pruefwert(neu).size(), 44u);
    EXPECT_NE(Praxisschluessel::Pruefwert(neu), PruefwertDesSchluessels);
    // HMAC takes a key of any length, the empty one too.
    EXPECT_EQ(Praxisschluessel::Pruefwert(""), "4UbG5IXyCODpOZ/loMi8tCHcvpdzCdcw9dJbPBJAp/Y=");
}

TEST(Praxisschluessel, CheckValueOfAKeyThatIsNoBase64IsTheCallersError) {
    // The second text is the fixed key without its closing "=", so missing padding counts as
    // malformed too.
    for (const std::string_view schluessel : {"kein Base64", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"}) {
        SCOPED_TRACE(schluessel);
        EXPECT_THROW(Praxisschluessel::Pruefwert(schluessel), SchluesselFehler);
    }
}

TEST(Praxisschluessel, DecryptsAnEnvelopeMadeElsewhere) {
    EXPECT_EQ(Praxisschluessel::Entschluesseln(Umschlag, Schluessel), "Grüße, Kennwort!");
}

TEST(Praxisschluessel, EncryptsUnderAFreshNonceEachTime) {
    for (const std::string_view geheimnis : {"", "Kennwort", "Grüße 😀"}) {
        SCOPED_TRACE(geheimnis);
        const auto erster = Praxisschluessel::Verschluesseln(geheimnis, Schluessel);
        const auto zweiter = Praxisschluessel::Verschluesseln(geheimnis, Schluessel);
        // The same secret under the same key must look different each time, because a repeated
        // nonce would break the encryption.
        EXPECT_NE(erster, zweiter);
        ASSERT_TRUE(erster.starts_with("v1:"));
        // 28 bytes are the 12 of the nonce and the 16 of the tag; the secret adds its length in
        // UTF-8 bytes. "Kennwort" gives 36, and "Grüße 😀" with its 12 bytes gives 40.
        EXPECT_EQ(Base64::Decode(std::string_view(erster).substr(3))->size(), 28 + geheimnis.size());
        EXPECT_EQ(Praxisschluessel::Entschluesseln(erster, Schluessel), geheimnis);
        EXPECT_EQ(Praxisschluessel::Entschluesseln(zweiter, Schluessel), geheimnis);
    }
    const auto leer = Praxisschluessel::Verschluesseln("", Schluessel);
    // An empty secret leaves the 28 bytes of nonce and tag, which are 40 characters in Base64,
    // after the 3 of "v1:".
    EXPECT_EQ(leer.size(), 3u + 40u);
}

TEST(Praxisschluessel, AcceptsEveryAesKeyLength) {
    // The key sizes of AES-128, AES-192 and AES-256. A new key has 32 bytes, but the shorter ones
    // have to work as well.
    for (const std::size_t laenge : {16u, 24u, 32u}) {
        SCOPED_TRACE(laenge);
        const auto schluessel = SchluesselDerLaenge(laenge);
        const auto umschlag = Praxisschluessel::Verschluesseln("x", schluessel);
        EXPECT_EQ(Praxisschluessel::Entschluesseln(umschlag, schluessel), "x");
    }
}

// A missing secret is an error, while an empty one is allowed, as the test of the fresh nonce
// shows. The key lengths 31 and 33 lie directly beside the valid 32.
TEST(Praxisschluessel, EncryptingWithoutSecretOrWithAMalformedKeyIsTheCallersError) {
    const struct {
        const char* name;
        std::optional<std::string_view> text;
        std::string schluessel;
    } faelle[] = {
        {"kein Text", std::nullopt, std::string(Schluessel)},
        {"Schlüssel kein Base64", "x", "kein Base64!"},
        {"Schlüssel leer", "x", ""},
        {"Schlüssel zu kurz", "x", SchluesselDerLaenge(31)},
        {"Schlüssel zu lang", "x", SchluesselDerLaenge(33)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_THROW(Praxisschluessel::Verschluesseln(fall.text, fall.schluessel), SchluesselFehler);
    }
}

// Every case gives nullopt and none throws, not even a malformed key, for which encrypting does
// throw. A caller can therefore not tell from the result why an envelope stayed shut.
TEST(Praxisschluessel, DecryptingGivesNoneForAnythingThatDoesNotOpen) {
    const std::string umschlag(Umschlag);
    std::string zeichenGeaendert = umschlag;
    // Position 10 is the eighth Base64 character after "v1:". Here "l" becomes "A", which is still
    // valid Base64 but turns the sixth byte of the nonce from A5 into 80.
    zeichenGeaendert[10] = zeichenGeaendert[10] == 'A' ? 'B' : 'A';
    std::string letztesGeaendert = umschlag;
    // Third from the end is the last character before the two "=". Flipping its lowest bit turns
    // "Q" into "P" and so touches the last byte of the tag.
    letztesGeaendert[letztesGeaendert.size() - 3] ^= 0x01;
    const auto inhalt = Base64::Decode(umschlag.substr(3)).value();
    // 27 bytes are one less than nonce and tag need, so there is no room even for an empty secret.
    const auto gekuerzt = "v1:" + Base64::Encode(std::span(inhalt).first(27));
    const auto andererSchluessel = Praxisschluessel::Neu();

    const struct {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> schluessel;
    } faelle[] = {
        {"kein Text", std::nullopt, std::string(Schluessel)},
        {"leerer Text", "", std::string(Schluessel)},
        {"nur Präfix", "v1:", std::string(Schluessel)},
        {"ohne Präfix", umschlag.substr(3), std::string(Schluessel)},
        {"Präfix groß", "V1:" + umschlag.substr(3), std::string(Schluessel)},
        {"andere Version", "v2:" + umschlag.substr(3), std::string(Schluessel)},
        {"Inhalt kein Base64", "v1:" + umschlag.substr(3, 20) + "!", std::string(Schluessel)},
        {"Inhalt unter 28 Bytes", gekuerzt, std::string(Schluessel)},
        {"ein Zeichen geändert", zeichenGeaendert, std::string(Schluessel)},
        {"letztes Zeichen geändert", letztesGeaendert, std::string(Schluessel)},
        {"anderer Schlüssel", umschlag, andererSchluessel},
        {"kein Schlüssel", umschlag, std::nullopt},
        {"Schlüssel kein Base64", umschlag, "kein Base64!"},
        {"Schlüssel mit falscher Länge", umschlag, SchluesselDerLaenge(31)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(Praxisschluessel::Entschluesseln(fall.text, fall.schluessel), std::nullopt);
    }
}

TEST(PraxisschluesselAblage, FilterSelectsTheOneDocument) {
    // The identifier is fixed, so a database can hold no more than one such document in the
    // collection.
    EXPECT_EQ(PraxisschluesselAblage::Dokument().AlsJson(), R"({ "_id" : "praxisschluessel" })");
}

TEST(PraxisschluesselAblage, NewDocumentHoldsItsFieldsInOrderAndLeavesEmptyOnesOut) {
    using namespace std::chrono;
    // Builds a local time without a time zone, so the expected texts do not depend on the machine
    // that runs the test.
    const auto zeit = [](year_month_day tag, hours h, minutes m, seconds s) {
        return local_days(tag) + h + m + s;
    };
    // The cases cover single digits that need a leading zero, a leap day at midnight, the last
    // second of a year and a time before 1970, where the count of seconds is negative and the day
    // must still be rounded down.
    const struct {
        const char* name;
        std::string pruefwert;
        std::string arbeitsplatz;
        local_seconds zeit;
        const char* json;
    } faelle[] = {
        {"alles", std::string(PruefwertDesSchluessels), "Empfang", zeit(2024y / March / 5, 9h, 7min, 3s),
         R"({ "_id" : "praxisschluessel", "pruefwert" : "TsDeCRqsIgE007hdqr5l0bkynRvh4wlHXtjgmIjeJqc=", )"
         R"("datum" : "2024-03-05", "uhrzeit" : "09:07:03", "arbeitsplatz" : "Empfang" })"},
        {"ohne Arbeitsplatz", "pw", "", zeit(2025y / December / 31, 23h, 59min, 59s),
         R"({ "_id" : "praxisschluessel", "pruefwert" : "pw", "datum" : "2025-12-31", )"
         R"("uhrzeit" : "23:59:59" })"},
        {"ohne Prüfwert, um Mitternacht", "", "Zimmer 2", zeit(2024y / February / 29, 0h, 0min, 0s),
         R"({ "_id" : "praxisschluessel", "datum" : "2024-02-29", "uhrzeit" : "00:00:00", )"
         R"("arbeitsplatz" : "Zimmer 2" })"},
        {"vor 1970", "pw", "", zeit(1969y / July / 20, 20h, 17min, 40s),
         R"({ "_id" : "praxisschluessel", "pruefwert" : "pw", "datum" : "1969-07-20", )"
         R"("uhrzeit" : "20:17:40" })"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto dokument = PraxisschluesselAblage::Neu(fall.pruefwert, fall.arbeitsplatz, fall.zeit);
        // Comparing the whole JSON text also checks the order of the fields and that empty ones
        // are left out, not stored as empty texts.
        EXPECT_EQ(dokument.AlsJson(), fall.json);
    }
}
