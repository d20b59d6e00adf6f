/*
 * Checks which path BekannteOrdner::Pfad gives for a known folder under a given environment. Each
 * row supplies its own variables through a lookup function, so the real environment of the process
 * is neither read nor changed.
 */
#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <gtest/gtest.h>
#include <map>

using Ordavin::Kern::Plattform::BekannteOrdner;
using Ordavin::Kern::Plattform::BekannterOrdner;
namespace fs = std::filesystem;

namespace {

struct Fall {
    const char* name;
    // A missing key stands for an unset variable, a key with "" for one that is set but empty; the
    // rows expect both to be passed over.
    std::map<std::string, std::string> umgebung;
    BekannterOrdner ordner;
    fs::path erwartet;
};

// Must stay above Faelle: both are initialized at run time, in the order they are written, and one
// row builds its expected path from this value.
const fs::path Arbeitsordner = fs::current_path();

// The test folder outranks XDG_DATA_HOME and moves all three folders. A relative value is resolved
// against the working directory there, whereas a relative XDG_DATA_HOME is ignored in favour of
// HOME.
const Fall Faelle[] = {
    {"XDG-Datenordner",
     {{"XDG_DATA_HOME", "/daten"}, {"HOME", "/home/anna"}},
     BekannterOrdner::LokaleAnwendungsdaten,
     "/daten"},
    {"ohne XDG der persönliche Ordner",
     {{"HOME", "/home/anna"}},
     BekannterOrdner::LokaleAnwendungsdaten,
     "/home/anna/.local/share"},
    {"leerer XDG-Wert gilt nicht",
     {{"XDG_DATA_HOME", ""}, {"HOME", "/home/anna"}},
     BekannterOrdner::LokaleAnwendungsdaten,
     "/home/anna/.local/share"},
    {"relativer XDG-Wert gilt nicht",
     {{"XDG_DATA_HOME", "daten"}, {"HOME", "/home/anna"}},
     BekannterOrdner::LokaleAnwendungsdaten,
     "/home/anna/.local/share"},
    {"gemeinsame Daten", {{"HOME", "/home/anna"}}, BekannterOrdner::GemeinsameAnwendungsdaten, "/var/lib"},
    {"Programme", {}, BekannterOrdner::Programme, "/opt"},
    {"Testordner verlegt die Benutzerdaten",
     {{"ORDAVIN_TESTORDNER", "/tmp/t"}, {"XDG_DATA_HOME", "/daten"}},
     BekannterOrdner::LokaleAnwendungsdaten,
     "/tmp/t/LokaleAnwendungsdaten"},
    {"Testordner verlegt die gemeinsamen Daten",
     {{"ORDAVIN_TESTORDNER", "/tmp/t"}},
     BekannterOrdner::GemeinsameAnwendungsdaten,
     "/tmp/t/GemeinsameAnwendungsdaten"},
    {"Testordner verlegt die Programme",
     {{"ORDAVIN_TESTORDNER", "/tmp/t"}},
     BekannterOrdner::Programme,
     "/tmp/t/Programme"},
    {"relativer Testordner unter dem Arbeitsordner",
     {{"ORDAVIN_TESTORDNER", "t"}},
     BekannterOrdner::GemeinsameAnwendungsdaten,
     Arbeitsordner / "t" / "GemeinsameAnwendungsdaten"},
    {"leerer Testordner gilt nicht",
     {{"ORDAVIN_TESTORDNER", ""}},
     BekannterOrdner::GemeinsameAnwendungsdaten,
     "/var/lib"},
};

} // namespace

TEST(BekannteOrdner, MapsEachFolderToItsXdgOrFhsPlaceOrIntoTheTestFolder) {
    for (const auto& fall : Faelle) {
        SCOPED_TRACE(fall.name);
        const auto umgebung = [&](std::string_view name) -> std::optional<std::string> {
            // The key is copied into a string because this map's default comparison cannot search
            // by string_view.
            const auto gefunden = fall.umgebung.find(std::string(name));
            if (gefunden == fall.umgebung.end())
                return std::nullopt;
            return gefunden->second;
        };
        EXPECT_EQ(BekannteOrdner::Pfad(fall.ordner, umgebung), fall.erwartet);
    }
}
