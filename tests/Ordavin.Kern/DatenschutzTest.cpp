/*
 * Checks that Datenschutz protects bytes with a key kept in a file and gives them back only under
 * the same key, scope and entropy. The first Schuetzen makes the key file with its folder, and
 * later instances on the same path share nothing but that file. The two directions fail
 * differently: Schuetzen throws DatenschutzFehler when the key file is unusable, while Oeffnen
 * returns an empty optional. The tests work on key files in a temporary folder, and one of them
 * lets several threads race to create the same key.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <sys/stat.h>
#include <thread>

using Ordavin::Kern::Plattform::Datenschutz;
using Ordavin::Kern::Plattform::DatenschutzFehler;
using Ordavin::Kern::Test::TemporaererOrdner;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AusText(std::string_view text) {
    return {text.begin(), text.end()};
}

const Bytes Entropie = AusText("13 Bytes fest");

// The mask removes the file type and keeps the permission bits together with setuid, setgid and
// sticky. A regular file with mode 0100600 gives 0600, so an unexpected special bit would show up
// as well.
unsigned Rechte(const fs::path& pfad) {
    struct stat angaben {};
    EXPECT_EQ(::stat(pfad.c_str(), &angaben), 0) << pfad;
    return angaben.st_mode & 07777;
}

Bytes Lesen(const fs::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), {}};
}

// The order of a directory listing is unspecified, so callers compare the names only where one
// entry is expected and otherwise just count them.
std::vector<fs::path> Inhalt(const fs::path& ordner) {
    std::vector<fs::path> namen;
    for (const auto& eintrag : fs::directory_iterator(ordner))
        namen.push_back(eintrag.path().filename());
    return namen;
}

// Benutzer() builds a new object on each call, so tests can imitate separate program starts by
// calling it again. The folder "Schutz" is not created here; making it is part of what Datenschutz
// has to do.
class DatenschutzTest : public ::testing::Test {
protected:
    fs::path Schluesseldatei(std::string_view name = "benutzer.schluessel") const {
        return ordner_.Pfad() / "Schutz" / name;
    }
    Datenschutz Benutzer(std::string_view name = "benutzer.schluessel") const {
        return Datenschutz(Schluesseldatei(name), Datenschutz::Bereich::Benutzer);
    }

    // googletest constructs the fixture anew for each test, so every test has its own folder
    // object.
    TemporaererOrdner ordner_;
};

} // namespace

TEST_F(DatenschutzTest, MakesAPrivateKeyFileOnFirstUseAndKeepsUsingIt) {
    const auto datei = Schluesseldatei();
    // This first call creates the folder and the key; the checks below look at what it left
    // behind.
    const auto blob = Benutzer().Schuetzen(AusText("Kennwort"), Entropie);

    EXPECT_EQ(Rechte(datei), 0600u);
    EXPECT_EQ(Rechte(datei.parent_path()), 0700u);
    const auto schluessel = Lesen(datei);
    EXPECT_EQ(schluessel.size(), 32u);
    // Exactly one entry also shows that no intermediate file stays beside the key.
    EXPECT_EQ(Inhalt(datei.parent_path()), std::vector<fs::path>{"benutzer.schluessel"});

    // A later instance, as in the next start of the program, uses the same key.
    const Datenschutz spaeter = Benutzer();
    const auto zweiterBlob = spaeter.Schuetzen(AusText("anderes"), Entropie);
    EXPECT_EQ(Lesen(datei), schluessel);
    // Opened crosswise: the later instance opens the first blob and a fresh one opens the second.
    // That works only if all of them read the same stored key.
    EXPECT_EQ(spaeter.Oeffnen(blob, Entropie), AusText("Kennwort"));
    EXPECT_EQ(Benutzer().Oeffnen(zweiterBlob, Entropie), AusText("anderes"));
}

TEST_F(DatenschutzTest, RoundTripsDataOfAnyLengthInBothScopesWithOrWithoutEntropy) {
    const Datenschutz bereiche[] = {Benutzer(), {Schluesseldatei("rechner"), Datenschutz::Bereich::Rechner}};
    for (const auto& schutz : bereiche) {
        for (const std::size_t laenge : {0u, 1u, 16u, 1000u}) {
            Bytes daten(laenge);
            // The values wrap at 256, for example 37 * 7 = 259 becomes 3, so the longest input
            // covers the whole byte range.
            for (std::size_t i = 0; i < laenge; ++i)
                daten[i] = static_cast<std::uint8_t>(i * 7);
            for (const auto& entropie : {Bytes{}, Entropie}) {
                SCOPED_TRACE(testing::Message() << schutz.Schluesseldatei() << ", " << laenge
                                                << " Bytes, Entropie " << entropie.size());
                const auto blob = schutz.Schuetzen(daten, entropie);
                // The blob is 30 bytes longer than the data, whatever the scope or entropy: empty
                // data gives 30 bytes and 1000 bytes give 1030.
                EXPECT_EQ(blob.size(), 30 + laenge);
                EXPECT_EQ(schutz.Oeffnen(blob, entropie), daten);
            }
        }
    }
}

TEST_F(DatenschutzTest, OpensNothingProtectedUnderAnotherKeyScopeOrEntropyAndNothingDamaged) {
    const auto schutz = Benutzer();
    const auto daten = AusText("Kennwort");
    const auto blob = schutz.Schuetzen(daten, Entropie);
    const auto fremd = Benutzer("anderer.schluessel");
    // Makes the second key file. Without it the case of the other key would fail merely because no
    // key exists, and would prove nothing about a wrong one.
    fremd.Schuetzen(daten, Entropie);
    auto andereEntropie = Entropie;
    // Changes a single bit, so entropy of the same length that is almost right has to fail too.
    andereEntropie.back() ^= 1;
    // Uses the same key file as schutz, so the scope is the only difference in its case.
    const Datenschutz rechner(Schluesseldatei(), Datenschutz::Bereich::Rechner);

    // The eight bytes of "Kennwort" give a blob of 38 bytes. The shortened case therefore passes
    // 37 bytes, and the case with 30 keeps everything but the encrypted data. The calls are stored
    // as functions so that each runs under its own trace name.
    const struct {
        const char* name;
        std::function<std::optional<Bytes>()> oeffnen;
    } faelle[] = {
        {"anderer Schlüssel", [&] { return fremd.Oeffnen(blob, Entropie); }},
        {"andere Entropie", [&] { return schutz.Oeffnen(blob, andereEntropie); }},
        {"keine Entropie", [&] { return schutz.Oeffnen(blob, {}); }},
        {"anderer Bereich", [&] { return rechner.Oeffnen(blob, Entropie); }},
        {"gekürzt", [&] { return schutz.Oeffnen(std::span(blob).first(blob.size() - 1), Entropie); }},
        {"nur Kopf, Nonce und Tag", [&] { return schutz.Oeffnen(std::span(blob).first(30), Entropie); }},
        {"leer", [&] { return schutz.Oeffnen({}, Entropie); }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_FALSE(fall.oeffnen().has_value());
    }
    // Changes one bit in each byte in turn, so the header is covered as well as the nonce, the tag
    // and the data.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "Byte " << i << " geändert");
        auto beschaedigt = blob;
        beschaedigt[i] ^= 0x80;
        EXPECT_FALSE(schutz.Oeffnen(beschaedigt, Entropie).has_value());
    }
}

TEST_F(DatenschutzTest, OpeningWithoutAKeyFileFailsAndMakesNone) {
    // The blob is genuine and made under another key file, so the missing key is met with
    // well-formed input.
    const auto blob = Benutzer("erster.schluessel").Schuetzen(AusText("x"), Entropie);
    EXPECT_FALSE(Benutzer("fehlt.schluessel").Oeffnen(blob, Entropie).has_value());
    // A key made while opening could not match any existing blob, so a failed Oeffnen must leave
    // the folder as it was.
    EXPECT_FALSE(fs::exists(Schluesseldatei("fehlt.schluessel")));
}

TEST_F(DatenschutzTest, RefusesAKeyFileThatOthersCanReadOrThatIsDamaged) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> verderben;
    } faelle[] = {
        {"für die Gruppe lesbar", [](const fs::path& p) { fs::permissions(p, fs::perms(0640)); }},
        {"für alle lesbar", [](const fs::path& p) { fs::permissions(p, fs::perms(0604)); }},
        {"gekürzt", [](const fs::path& p) { fs::resize_file(p, 31); }},
        {"verlängert", [](const fs::path& p) { fs::resize_file(p, 33); }},
        {"ein Ordner",
         [](const fs::path& p) {
             // The file has to go first, because create_directory does not replace an existing
             // file.
             fs::remove(p);
             fs::create_directory(p);
         }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The case name doubles as the name of the key file, so the damage done in one case cannot
        // affect the next.
        const auto schutz = Benutzer(fall.name);
        const auto blob = schutz.Schuetzen(AusText("x"), Entropie);
        fall.verderben(Schluesseldatei(fall.name));
        // Schuetzen must throw instead of making a new key in place of the damaged one, since
        // blobs made under the old key would then be lost for good.
        EXPECT_THROW(schutz.Schuetzen(AusText("x"), Entropie), DatenschutzFehler);
        EXPECT_FALSE(schutz.Oeffnen(blob, Entropie).has_value());
    }
}

// Threads take the place of processes here. Each has its own Datenschutz object, so they can agree
// on a key only through the file.
TEST_F(DatenschutzTest, ProcessesMakingTheKeyAtTheSameTimeAllUseTheOneThatWasKept) {
    constexpr int Beteiligte = 8;
    for (int runde = 0; runde < 10; ++runde) {
        const auto name = "gleichzeitig-" + std::to_string(runde);
        std::vector<Bytes> blobs(Beteiligte);
        // Holds every thread back until all eight have arrived, so that their first calls meet
        // while the key file does not exist yet.
        std::latch start(Beteiligte);
        {
            // The inner block ends with the jthreads joining, so all blobs are complete before
            // they are read. Each thread writes only its own element of a vector that already has
            // its full size, so no lock is needed.
            std::vector<std::jthread> faeden;
            for (int i = 0; i < Beteiligte; ++i)
                faeden.emplace_back([&, i] {
                    const auto schutz = Benutzer(name);
                    start.arrive_and_wait();
                    blobs[static_cast<std::size_t>(i)] = schutz.Schuetzen(AusText("geheim"), Entropie);
                });
        }
        // A fresh instance reads the key that stayed on disk. A thread that had gone on with its
        // own losing key would have produced a blob that cannot be opened here.
        for (const auto& blob : blobs)
            EXPECT_EQ(Benutzer(name).Oeffnen(blob, Entropie), AusText("geheim")) << "Runde " << runde;
    }
    // No draft of a losing process is left behind.
    EXPECT_EQ(Inhalt(Schluesseldatei().parent_path()).size(), 10u);
}

TEST_F(DatenschutzTest, AKeyFileUnderAFileIsReportedWithTheReasonInGerman) {
    // A file where the key's folder should be: no folder can be made, whatever the test user's rights.
    std::ofstream(ordner_.Pfad() / "belegt") << "x";
    const auto datei = ordner_.Pfad() / "belegt" / "Schutz" / "benutzer.schluessel";
    const Datenschutz schutz(datei, Datenschutz::Bereich::Benutzer);
    try {
        schutz.Schuetzen(AusText("x"), Entropie);
        ADD_FAILURE() << "geschützt";
    } catch (const DatenschutzFehler& fehler) {
        // Reading the key file fails first: its folder is a file.
        EXPECT_EQ(std::string(fehler.what()), "Die Schlüsseldatei „" + datei.string() +
                                                  "“ lässt sich nicht lesen (ein Teil des Pfades ist kein "
                                                  "Ordner).");
    }
}
