/*
 * Tests the protection of stored secrets, which turns a text into "dpapi:" plus Base64 and back,
 * with a key kept in a file for each user. Opening must give the exact text for the user's own
 * envelope and nullopt, not an exception, for anything else. The last test goes through
 * Geheimnisschutz and checks where the key file lies.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <Ordavin.Kern/Sicherheit/DpapiSchutz.h>
#include <Ordavin.Kern/Sicherheit/Geheimnisschutz.h>
#include <Velmora.Core/Base64.h>
#include <gtest/gtest.h>

using Ordavin::Kern::Plattform::Datenschutz;
using Ordavin::Kern::Sicherheit::DpapiSchutz;
using Ordavin::Kern::Sicherheit::Geheimnisschutz;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;
namespace Base64 = Velmora::Core::Base64;
namespace fs = std::filesystem;

namespace {

class DpapiSchutzTest : public ::testing::Test {
protected:
    fs::path Schluesseldatei(std::string_view benutzer) const {
        return ordner_.Pfad() / benutzer / "schluessel";
    }

    // Must be declared before schutz_, whose key path is built from this folder.
    TemporaererOrdner ordner_;
    const DpapiSchutz schutz_{Schluesseldatei("anna")};
};

} // namespace

TEST_F(DpapiSchutzTest, OpensWhatItProtected) {
    // The texts cover the empty string, UTF-8 of several lengths, a long text and an embedded
    // null. The last one needs its length given, 3 + 1 + 4 = 8, or it would end at the null.
    const std::string texte[] = {"", "Kennwort", "Grüße, 漢方 und 😀", std::string(5000, 'x'),
                                 std::string("mit\0Null", 8)};
    for (const auto& text : texte) {
        SCOPED_TRACE(text.substr(0, 20));
        const auto geschuetzt = schutz_.Schuetzen(text);
        ASSERT_TRUE(geschuetzt.starts_with("dpapi:"));
        // Stored settings carry padded standard Base64 after the prefix.
        EXPECT_TRUE(Base64::Decode(std::string_view(geschuetzt).substr(6)).has_value());
        EXPECT_EQ(schutz_.Oeffnen(geschuetzt), text);
    }
}

TEST_F(DpapiSchutzTest, OpensNothingThatIsNotItsOwnEnvelope) {
    const auto geschuetzt = schutz_.Schuetzen("Kennwort");
    // Six is the length of "dpapi:"; what remains is the bare Base64.
    const auto inhalt = geschuetzt.substr(6);
    const DpapiSchutz andererBenutzer(Schluesseldatei("bernd"));
    const auto fremd = andererBenutzer.Schuetzen("Kennwort");
    // The same key file and blob, but protected with another entropy.
    const Datenschutz ohneEntropie(Schluesseldatei("anna"), Datenschutz::Bereich::Benutzer);
    const auto ohne = "dpapi:" + Base64::Encode(ohneEntropie.Schuetzen(std::vector<std::uint8_t>{'K'}, {}));

    const struct {
        const char* name;
        std::optional<std::string> text;
    } faelle[] = {
        {"keiner", std::nullopt},
        {"leer", ""},
        {"kürzer als der Präfix", "dpapi"},
        {"nur der Präfix", "dpapi:"},
        {"ohne Präfix", inhalt},
        {"Präfix in Großbuchstaben", "DPAPI:" + inhalt},
        {"Präfix mit Leerzeichen davor", " " + geschuetzt},
        {"kein Base64", "dpapi:ab$d"},
        {"Base64 ohne Füllzeichen", "dpapi:" + inhalt.substr(0, inhalt.find('='))},
        {"Base64, aber kein Blob", "dpapi:S2VubndvcnQ="},
        {"anderer Benutzer", fremd},
        {"andere Entropie", ohne},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(schutz_.Oeffnen(fall.text), std::nullopt);
    }
    // The other user opens their own.
    EXPECT_EQ(andererBenutzer.Oeffnen(fremd), "Kennwort");
}

TEST(Geheimnisschutz, ProtectsForThisUserWithTheKeyInTheUsersDataFolder) {
    const TemporaererOrdner ordner;
    const Umgebungsvariable test("ORDAVIN_TESTORDNER", ordner.Pfad().string());

    const auto schutz = Geheimnisschutz::FuerDiesenBenutzer();
    const auto geschuetzt = schutz->Schuetzen("Kennwort");
    // A second object opens what the first one protected, so the key must come from the file and
    // not from the object's memory.
    EXPECT_EQ(Geheimnisschutz::FuerDiesenBenutzer()->Oeffnen(geschuetzt), "Kennwort");
    EXPECT_TRUE(
        fs::exists(ordner.Pfad() / "LokaleAnwendungsdaten" / "Velmora" / "Schutz" / "benutzer.schluessel"));
}
