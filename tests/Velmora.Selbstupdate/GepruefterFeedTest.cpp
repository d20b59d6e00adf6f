/*
 * Reads release lists through GepruefterFeed from a loopback server and checks what is let
 * through, what is refused and what is remembered. A test publishes a list and its ".sig" file in
 * a Feedumgebung, sets the stored issue time or the version cap if it needs them, and then reads.
 * The feed fetches both files, checks signature and age, and returns the program's own entries or
 * throws. GemerkteVersionen and GemerkteAusstellung then show what was kept of that reading.
 */
#include "TestHttpServer.h"
#include "Testhilfen.h"

#include <Velmora.Selbstupdate/GepruefterFeed.h>
#include <Velmora.Selbstupdate/Paket/PackageErrors.h>
#include <Velmora.Selbstupdate/UpdateSignaturException.h>
#include <gtest/gtest.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
using Paket::ReleaseEntry;
using Paket::ReleaseFeed;
using Paket::ReleaseKind;

namespace {

constexpr std::string_view Zeit = "2024-05-01T12:00:00Z";
// Has to match the address the feed builds from its base "feed/" and the channel "linux-x64" that
// Lesen passes.
const std::string Listenpfad = "/feed/releases.linux-x64.json";

std::string Liste(std::vector<ReleaseEntry> eintraege) {
    return Paket::WriteReleaseFeed(ReleaseFeed{std::move(eintraege)});
}

// An entry of another program, without a checksum. It shows that the checksum rule applies only to
// the program's own entries.
ReleaseEntry Fremd(const std::string& version) {
    return {"Andere", version, ReleaseKind::Full, "Andere-" + version + ".zip", "", 1};
}

// A release list on a loopback server and a source that checks it with the test's key.
struct Feedumgebung {
    // Server and key are declared before the feed because its initialiser asks them for the
    // address and the public key. Members are initialised in the order of their declaration.
    TestHttpServer server;
    Testschluessel schluessel;
    // The issue time of the last accepted list as the feed gets it; empty means there is none to
    // compare with.
    std::optional<Velmora::Core::Instant> gespeichert;
    std::optional<Paket::SemanticVersion> hoechste;
    GepruefterFeed feed;

    // The two callbacks read the members when the feed calls them, so a test may set the values
    // after construction. They hold `this`, so the object must stay where it was built and must
    // not be copied.
    Feedumgebung()
        : feed(
              server.Basis() + "feed/", std::make_shared<const Paket::HttpDownloader>(),
              std::chrono::seconds(20),
              UpdateOptionen{"Probe", "Probe", "", "", {}, {schluessel.OeffentlichBase64()}},
              [this] { return hoechste; }, [this] { return gespeichert; }) {}

    // Signs the very bytes it serves, including a byte order mark if the list starts with one.
    void Veroeffentlichen(const std::string& liste, std::string_view zeit = Zeit) {
        server.Setze(Listenpfad, liste);
        server.Setze(Listenpfad + ".sig",
                     schluessel.Signaturdatei("Probe", "releases.linux-x64.json", liste, zeit));
    }

    ReleaseFeed Lesen() { return feed.GetReleaseFeed({}, "linux-x64", {}); }

    // Turns only a signature refusal into text. Other exceptions, such as an HttpError, pass
    // through and fail the test instead of looking like a refusal.
    std::string Ablehnung() {
        try {
            Lesen();
        } catch (const UpdateSignaturException& e) {
            return e.what();
        }
        return "(angenommen)";
    }
};

} // namespace

TEST(GepruefterFeed, ACorrectlySignedListVerifiesAndKeepsOnlyTheProgramsOwnEntries) {
    Feedumgebung f;
    // The delta entry spells the pack id "probe", so the comparison of ids has to ignore case.
    const std::vector<ReleaseEntry> eigene = {
        Eintrag("1.0.0"),
        Eintrag("1.1.0"),
        {"probe", "1.1.0", ReleaseKind::Delta, "Probe-1.1.0-delta.zip", std::string(64, 'b'), 1}};
    auto alle = eigene;
    alle.push_back(Fremd("2.0.0")); // no checksum, but not ours
    // The byte order mark is part of the signed bytes and must neither break the digest nor the
    // parsing.
    f.Veroeffentlichen("\xEF\xBB\xBF" + Liste(alle));

    EXPECT_EQ(f.Lesen().Assets, eigene);
    // Version 1.1.0 has a full and a delta package but is remembered once, and the foreign 2.0.0
    // not at all.
    EXPECT_EQ(f.feed.GemerkteVersionen(), (std::vector<std::string>{"1.0.0", "1.1.0"}));
    EXPECT_EQ(f.feed.GemerkteAusstellung(), Zeitpunkt(2024, 5, 1, 12, 0, 0));
}

TEST(GepruefterFeed, RefusesListsWhoseSignatureFileOrIssueTimeIsWrong) {
    const auto liste = Liste({Eintrag("1.1.0")});
    Testschluessel fremder;
    // Signs the unchanged list no matter what the case serves. For "geänderte Liste" the server
    // holds 1.1.1 while the signature belongs to 1.1.0.
    const auto gut = [&](Feedumgebung& f) {
        return f.schluessel.Signaturdatei("Probe", "releases.linux-x64.json", liste, Zeit);
    };
    const std::string ungueltig = "Die Signatur der Update-Liste ist ungültig";
    const struct {
        const char* name;
        // A function and not a finished text, because each case gets its own Feedumgebung and the
        // signature has to come from that one's key.
        std::function<std::string(Feedumgebung&)> signatur;
        std::string liste; // what the server serves
        std::optional<Velmora::Core::Instant> gespeichert;
        std::string erwartet; // "(angenommen)" or the start of the message
    } faelle[] = {
        {"richtig signiert", gut, liste, std::nullopt, "(angenommen)"},
        {"mit BOM, CR LF und Leerzeilen",
         [&](Feedumgebung& f) {
             auto sig = gut(f);
             std::string umgebaut = "\xEF\xBB\xBF\r\n\r\n";
             // Doubles each line break as CR LF, which leaves an empty line between the time and
             // the signature.
             for (const char c : sig)
                 umgebaut += c == '\n' ? std::string("\r\n\r\n") : std::string(1, c);
             return umgebaut;
         },
         liste, std::nullopt, "(angenommen)"},
        {"vom falschen Schlüssel",
         [&](Feedumgebung&) {
             return fremder.Signaturdatei("Probe", "releases.linux-x64.json", liste, Zeit);
         },
         liste, std::nullopt, ungueltig},
        {"geänderte Liste", gut, Liste({Eintrag("1.1.1")}), std::nullopt, ungueltig},
        {"geänderte Zeitzeile",
         [&](Feedumgebung& f) {
             auto sig = gut(f);
             // Swaps in a time one second later and keeps the rest, so the signature no longer
             // covers the line above it.
             return "2024-05-01T12:00:01Z" + sig.substr(Zeit.size());
         },
         liste, std::nullopt, ungueltig},
        {"für einen anderen Kanal signiert",
         [&](Feedumgebung& f) {
             return f.schluessel.Signaturdatei("Probe", "releases.win-x64.json", liste, Zeit);
         },
         liste, std::nullopt, ungueltig},
        {"mit dritter Zeile", [&](Feedumgebung& f) { return gut(f) + "x\n"; }, liste, std::nullopt,
         ungueltig},
        {"leere Signatur", [](Feedumgebung&) { return std::string("\r\n"); }, liste, std::nullopt,
         "Die Update-Liste ist nicht signiert"},
        {"gleiche Ausstellung wie zuletzt", gut, liste, Zeitpunkt(2024, 5, 1, 12, 0, 0), "(angenommen)"},
        {"eine Sekunde älter als zuletzt", gut, liste, Zeitpunkt(2024, 5, 1, 12, 0, 1),
         "Der Update-Server liefert eine ältere Update-Liste (vom 01.05.2024 12:00:00 UTC) als zuletzt (vom "
         "01.05.2024 12:00:01 UTC) - sie wird nicht verwendet."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // A new environment for each case, so that nothing remembered from an accepted list can
        // hide a failure in the next one.
        Feedumgebung f;
        f.server.Setze(Listenpfad, fall.liste);
        f.server.Setze(Listenpfad + ".sig", fall.signatur(f));
        // Set before the reading. With a stored 12:00:00 the list of 12:00:00 is still accepted;
        // with 12:00:01 it is older and refused, so the same list can be read again and again.
        f.gespeichert = fall.gespeichert;
        const auto ergebnis = f.Ablehnung();
        EXPECT_TRUE(ergebnis.starts_with(fall.erwartet)) << ergebnis;
        if (fall.erwartet != "(angenommen)") {
            EXPECT_EQ(f.feed.GemerkteVersionen(), std::nullopt) << "nothing of a refused list is remembered";
            EXPECT_EQ(f.feed.GemerkteAusstellung(), std::nullopt);
        }
    }
}

TEST(GepruefterFeed, AMissingSignatureFileIsARefusalCarryingTheHttpFailure) {
    Feedumgebung f;
    // Only the list is published, so the request for the ".sig" file is answered with 404.
    f.server.Setze(Listenpfad, Liste({Eintrag("1.1.0")}));
    try {
        f.Lesen();
        FAIL() << "angenommen";
    } catch (const UpdateSignaturException& e) {
        EXPECT_STREQ(e.what(), "Die Signatur der Update-Liste (releases.linux-x64.json.sig) fehlt auf dem "
                               "Update-Server - Updates werden deshalb nicht installiert.");
        try {
            // The refusal carries the HttpError inside it, so the user's message and the technical
            // cause both survive. If no exception were nested, this call would end the test
            // program.
            e.rethrow_nested();
        } catch (const Paket::HttpError& innere) {
            EXPECT_EQ(innere.StatusCode(), 404);
        }
    }
}

TEST(GepruefterFeed, OtherFailuresOfTheServerPassUnchanged) {
    Feedumgebung f; // nothing published: the list itself is missing
    try {
        f.Lesen();
        FAIL() << "angenommen";
    } catch (const Paket::HttpError& e) {
        // A missing list keeps its own HttpError; only the missing signature file is turned into a
        // refusal.
        EXPECT_EQ(e.StatusCode(), 404);
    }
}

TEST(GepruefterFeed, AnOwnEntryWithoutChecksumRefusesTheWholeList) {
    Feedumgebung f;
    // The delta's checksum is a single blank, which counts as missing. The full package beside it
    // is complete, yet the list is not accepted in part.
    f.Veroeffentlichen(
        Liste({Eintrag("1.1.0"), {"Probe", "1.1.0", ReleaseKind::Delta, "Probe-1.1.0-delta.zip", " ", 1}}));
    EXPECT_EQ(f.Ablehnung(), "Für das Update-Paket Probe-1.1.0-delta.zip fehlt die SHA256-Prüfsumme.");
}

TEST(GepruefterFeed, TheHighestAllowedVersionCapsTheOfferButNotTheRememberedVersions) {
    Feedumgebung f;
    // With the cap at 1.4.0 the entry 1.5.0 is dropped from the offer. The entry with an empty
    // version cannot be compared with the cap and stays in.
    f.hoechste = Paket::SemanticVersion::Parse("1.4.0");
    auto ohneVersion = Eintrag("1.5.0");
    ohneVersion.Version = "";
    f.Veroeffentlichen(Liste({Eintrag("1.5.0"), ohneVersion}));
    EXPECT_EQ(f.Lesen().Assets, std::vector<ReleaseEntry>{ohneVersion});
    // The remembered versions are gathered independently of the cap, so 1.5.0 appears here
    // although it was not offered. The empty version is left out.
    EXPECT_EQ(f.feed.GemerkteVersionen(), std::vector<std::string>{"1.5.0"});
}
