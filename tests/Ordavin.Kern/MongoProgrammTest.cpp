/*
 * Tests how the database server program gets onto the machine: the package description, the
 * download, the checksum, the unpacking, and finding and copying a server that is already
 * installed. The larger tests are tables of cases run through one loop, and each run gets fresh
 * temporary folders. Downloads go to a local test server, packages are built in memory as small
 * archives, and installed servers are scripts under a made-up system root. Besides the result, the
 * loops look at what remains on disk, because a failed step must leave the previous target in
 * place and no partial file beside it.
 */
#include "Mongopaketbau.h"
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Datenbankrechner/MongoProgramm.h>
#include <Ordavin.Kern/Plattform/ProzessLaeufer.h>
#include <TestHttpServer.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Record.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <atomic>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

namespace fs = std::filesystem;
using Kern::Test::TemporaererOrdner;

// Expected whenever the received bytes are not the package, whether too few, too many or of
// another content, so the cases below share one text.
const std::string Unvollstaendig =
    "Das heruntergeladene Paket ist unvollständig oder nicht das erwartete. Bitte "
    "noch einmal versuchen; bleibt es dabei, den Support anrufen.";

// A file that cannot be opened reads as an empty text. Where missing and empty must be told apart,
// the caller asks fs::exists first.
std::string Lesen(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

// Replaces the whole content but does not create the parent folder; the callers do that
// beforehand. Failures are not reported here and would show in a later comparison.
void Schreiben(const fs::path& datei, const std::string& inhalt) {
    std::ofstream aus(datei, std::ios::binary | std::ios::trunc);
    aus << inhalt;
}

// Sorted because a directory is walked in no defined order.
std::vector<std::string> Eintraege(const fs::path& ordner) {
    std::vector<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner))
        namen.push_back(e.path().filename().string());
    std::sort(namen.begin(), namen.end());
    return namen;
}

// Size and checksum are computed from the given content, so the package matches exactly those
// bytes and any other answer of the server must be refused.
MongoPaket PaketFuer(const std::string& adresse, const std::string& inhalt) {
    return MongoPaket{"8.3.17", adresse, Velmora::Selbstupdate::Paket::Sha256Hex(inhalt),
                      static_cast<std::int64_t>(inhalt.size())};
}

TEST(MongoPaket, GroesseTextUndDateiname) {
    // Sizes count in units of 1048576 bytes and are cut, not rounded up: 104857599 is one byte
    // short of 100 and reads 99. Less than one unit still reads 1, even for zero. The large value
    // is about 881.9 units and reads 880, so big sizes are given in tens.
    const struct {
        std::int64_t groesse;
        std::string text;
    } faelle[] = {{52428800, "etwa 50 MB"},  {500000, "etwa 1 MB"},      {924774587, "etwa 880 MB"},
                  {104857599, "etwa 99 MB"}, {104857600, "etwa 100 MB"}, {0, "etwa 1 MB"}};
    for (const auto& fall : faelle)
        EXPECT_EQ((MongoPaket{"8.3.17", "https://x/y.tgz", "", fall.groesse}.GroesseText()), fall.text)
            << fall.groesse;
    // The query contains a slash and a dot on purpose: it has to be cut off before the last slash
    // is looked for, or the name would come out as a.b.
    EXPECT_EQ(
        (MongoPaket{"", "https://fastdl.example/linux/mongodb-linux-x86_64-debian12-8.3.17.tgz?x=/a.b", "", 1}
             .Dateiname()),
        "mongodb-linux-x86_64-debian12-8.3.17.tgz");
}

TEST(MongoPaket, AktuellIstDasEingebauteUndGedruckt) {
    const auto& paket = MongoPaket::Aktuell();
    EXPECT_EQ(paket.Version, "8.3.17");
    EXPECT_EQ(paket.Dateiname(), "mongodb-linux-x86_64-debian12-8.3.17.tgz");
    EXPECT_TRUE(paket.Adresse.starts_with("https://"));
    EXPECT_EQ(paket.Sha256.size(), 64u);
    // Compares addresses, not values: every call hands out the same object.
    EXPECT_EQ(&paket, &MongoPaket::Aktuell());
    const auto text = Velmora::Core::ToPrintable(paket);
    EXPECT_NE(text.find("Dateiname = mongodb-linux-x86_64-debian12-8.3.17.tgz"), std::string::npos) << text;
    // Groesse is also the start of GroesseText. If the longer name came first, both searches would
    // find the same place and the comparison would fail, so this pins the order of the two.
    EXPECT_LT(text.find("Groesse"), text.find("GroesseText")) << text;
}

// Each case prepares the server and the target folder, runs one download and looks at what is left.
struct Ladefall {
    std::string name;
    // Runs after the server has its regular answer and the target folder exists, but before the
    // download, so a case may replace the answer or put files in place.
    std::function<void(Testnetz::TestHttpServer&, const fs::path& ziel, const std::string& paket)>
        vorbereiten;
    /// Empty: the download succeeds and the package lies at the target.
    std::string fehler;
    // May be null when the message and the files left behind say enough. It runs after the common
    // checks.
    std::function<void(const std::vector<double>& fortschritt, const Testnetz::TestHttpServer&)> pruefen;
    // Requests the stop from within the first progress report, so the cancellation arrives in the
    // middle of a transfer.
    bool abbrechen = false;
    // Time limit given to the HTTP client. The cases in which the server goes silent shorten it,
    // so that waiting for the end would be noticed soon.
    std::chrono::milliseconds grenze = std::chrono::seconds(20);
};

TEST(MongoProgramm, HerunterladenFaelle) {
    const auto paketinhalt = Kern::Test::Tgz(Kern::Test::Standardeintraege());
    const auto nurEineAnfrage = [](const auto&, const Testnetz::TestHttpServer& server) {
        EXPECT_EQ(server.Anfragen().size(), 1u);
    };
    const std::vector<Ladefall> faelle = {
        {"vollstaendig da: nicht noch einmal, Fortschritt einmal 1",
         [](auto&, const fs::path& ziel, const std::string& paket) { Schreiben(ziel, paket); }, "",
         [](const std::vector<double>& fortschritt, const Testnetz::TestHttpServer& server) {
             EXPECT_EQ(fortschritt, std::vector<double>{1.0});
             EXPECT_TRUE(server.Anfragen().empty());
         }},
        {"gleich lang, falsche Prüfsumme: neu geladen",
         [](auto&, const fs::path& ziel, const std::string& paket) {
             // The length is right and the content wrong: a check of the size alone would take
             // this file for the finished package.
             Schreiben(ziel, std::string(paket.size(), 'x'));
         },
         "", nurEineAnfrage},
        {"alte Teildatei wird überschrieben, nicht fortgesetzt",
         [](auto&, const fs::path& ziel, const std::string& paket) {
             // The remains of an earlier attempt lie beside the target under its name plus .teil.
             // They are the true first 100 bytes, so resuming would work too; the empty range
             // checked below shows that it is not done.
             Schreiben(ziel.string() + ".teil", paket.substr(0, 100));
         },
         "",
         [](const auto&, const Testnetz::TestHttpServer& server) {
             ASSERT_EQ(server.Anfragen().size(), 1u);
             EXPECT_EQ(server.Anfragen()[0].bereich, "");
         }},
        {"404",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string&) {
             server.Entferne("/paket.tgz");
         },
         "MongoDB ließ sich nicht herunterladen (Antwort 404). Bitte später noch einmal versuchen.",
         nurEineAnfrage},
        {"ohne Content-Length: Fortschritt an der Paketgröße",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string& paket) {
             server.Antworte("/paket.tgz", {200, paket, {}, true});
         },
         "",
         [](const std::vector<double>& fortschritt, const auto&) {
             ASSERT_GE(fortschritt.size(), 1u);
             // Without a stated length the share can be measured against the size in the package
             // description. It must not run backwards and has to end at exactly 1.
             EXPECT_TRUE(std::is_sorted(fortschritt.begin(), fortschritt.end()));
             EXPECT_DOUBLE_EQ(fortschritt.back(), 1.0);
         }},
        {"Verbindung bricht ab",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string& paket) {
             server.AbbrechenNach("/paket.tgz", paket.size() / 2);
         },
         "MongoDB ließ sich nicht herunterladen (", nullptr},
        {"Verbindung bricht ab ohne Content-Length",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string& paket) {
             // The same cut as in the case before gives another message: without a stated length
             // it is reported as an incomplete package and not as a failed connection.
             server.Antworte("/paket.tgz", {200, paket, {}, true});
             server.AbbrechenNach("/paket.tgz", paket.size() / 2);
         },
         Unvollstaendig, nullptr},
        {"Abbruch durch den Benutzer",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string&) {
             server.StockenNach("/paket.tgz", 1000);
         },
         "abgebrochen", nullptr, true},
        {"länger als das Paket, mit Content-Length, und dann ohne Ende",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string& paket) {
             // The server sends 100000 bytes more than the package has and then stalls, so the end
             // of the answer never comes. The download has to give up by itself once there are too
             // many bytes; the same must hold below where no length is announced.
             server.Antworte("/paket.tgz", {200, paket + std::string(200000, 'z'), {}});
             server.StockenNach("/paket.tgz", paket.size() + 100000);
         },
         Unvollstaendig, nullptr, false, std::chrono::seconds(3)},
        {"länger als das Paket, ohne Content-Length, und dann ohne Ende",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string& paket) {
             server.Antworte("/paket.tgz", {200, paket + std::string(200000, 'z'), {}, true});
             server.StockenNach("/paket.tgz", paket.size() + 100000);
         },
         Unvollstaendig, nullptr, false, std::chrono::seconds(3)},
        {"anderes Paket gleicher Größe",
         [](Testnetz::TestHttpServer& server, const fs::path&, const std::string& paket) {
             server.Setze("/paket.tgz", std::string(paket.size(), 'q'));
         },
         Unvollstaendig, nullptr},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TemporaererOrdner ordner;
        Testnetz::TestHttpServer server;
        server.Setze("/paket.tgz", paketinhalt);
        const auto paket = PaketFuer(server.Basis() + "paket.tgz", paketinhalt);
        const auto ziel = ordner.Pfad() / "Download" / paket.Dateiname();
        fs::create_directories(ziel.parent_path());
        fall.vorbereiten(server, ziel, paketinhalt);
        // An empty optional stands for no file, so the comparison after a failure also notices a
        // target that was created where none had been.
        const auto vorher = fs::exists(ziel) ? std::optional(Lesen(ziel)) : std::nullopt;
        std::vector<double> fortschritt;
        std::stop_source stop;
        const auto melden = [&](double anteil) {
            fortschritt.push_back(anteil);
            if (fall.abbrechen)
                stop.request_stop();
        };
        // Stays empty when nothing is thrown. A cancellation is turned into a word of its own, so
        // it cannot pass for a download error or the other way round.
        std::string fehler;
        try {
            MongoProgramm::Herunterladen(HttpClient{fall.grenze}, paket, ziel, melden, stop.get_token());
        } catch (const DatenbankrechnerFehler& f) {
            fehler = f.what();
        } catch (const Velmora::Core::OperationCanceled&) {
            fehler = "abgebrochen";
        }
        if (fall.fehler.empty()) {
            EXPECT_EQ(fehler, "");
            EXPECT_EQ(Lesen(ziel), paketinhalt);
        } else {
            EXPECT_TRUE(fehler.starts_with(fall.fehler)) << fehler;
            if (fall.fehler.ends_with("(")) {
                EXPECT_TRUE(fehler.ends_with("). Ist dieser Rechner mit dem Internet verbunden?")) << fehler;
            }
            // A failed attempt leaves the target as it was.
            EXPECT_EQ(fs::exists(ziel) ? std::optional(Lesen(ziel)) : std::nullopt, vorher);
        }
        // Holds for success and failure alike, including the partial file that one case laid down
        // beforehand.
        EXPECT_FALSE(fs::exists(ziel.string() + ".teil"));
        if (fall.pruefen)
            fall.pruefen(fortschritt, server);
    }
}

TEST(MongoProgramm, NurHttpsAusserZumLoopback) {
    TemporaererOrdner ordner;
    // The host cannot be resolved, as .invalid is reserved for that. The expected reason names the
    // missing HTTPS, so the address has to be refused for its scheme and not for a failed
    // connection.
    const MongoPaket paket{"8.3.17", "http://example.invalid/p.tgz", std::string(64, '0'), 10};
    try {
        MongoProgramm::Herunterladen({}, paket, ordner.Pfad() / "p.tgz", {}, {});
        FAIL();
    } catch (const DatenbankrechnerFehler& fehler) {
        EXPECT_EQ(std::string(fehler.what()),
                  "MongoDB ließ sich nicht herunterladen (keine HTTPS-Adresse). Ist "
                  "dieser Rechner mit dem Internet verbunden?");
    }
}

TEST(MongoProgramm, PruefsummeDerDatei) {
    TemporaererOrdner ordner;
    Schreiben(ordner.Pfad() / "a", std::string(200000, 'a'));
    EXPECT_EQ(MongoProgramm::Pruefsumme(ordner.Pfad() / "a", {}),
              Velmora::Selbstupdate::Paket::Sha256Hex(std::string(200000, 'a')));
    // The stop is requested before the call, so even a file that could be read at once must end in
    // the cancellation and not in a checksum.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(MongoProgramm::Pruefsumme(ordner.Pfad() / "a", stop.get_token()),
                 Velmora::Core::OperationCanceled);
}

struct Auspackfall {
    std::string name;
    std::vector<Kern::Test::Paketeintrag> eintraege;
    /// Empty: the server is extracted.
    std::string fehler;
    // Replaces the checksum in the description, not the archive: the content would unpack without
    // trouble, and the comparison alone has to stop it.
    bool falscheSumme = false;
};

TEST(MongoProgramm, AuspackenFaelle) {
    const std::string FehltText = "Im MongoDB-Paket fehlt das Datenbankprogramm (mongod).";
    auto ohneMongod = Kern::Test::Standardeintraege();
    // The base for three cases: without a real server in it, whatever is added afterwards decides
    // the outcome.
    std::erase_if(ohneMongod, [](const auto& e) { return e.Pfad.ends_with("bin/mongod"); });
    auto alsVerweis = ohneMongod;
    alsVerweis.push_back({"top/bin/mongod", "", "/bin/sh", false});
    auto mitFrueheremVerweis = Kern::Test::Standardeintraege();
    // The link is put at the very front, so it is met before the real file. Taking the first entry
    // with a matching name, or giving up at the link, would both fail the case.
    mitFrueheremVerweis.insert(mitFrueheremVerweis.begin(), {"x/bin/mongod", "", "/bin/sh", false});
    auto gross = ohneMongod;
    // Capital letters and backslashes must be recognised as bin/mongod as well.
    gross.push_back({"TOP\\BIN\\MONGOD", Kern::Test::MongodSkript("8.3.17"), "", false});
    const std::vector<Auspackfall> faelle = {
        {"das Paket des Herstellers", Kern::Test::Standardeintraege(), ""},
        {"TOP\\BIN\\MONGOD", gross, ""},
        {"ein Verweis vor der Datei wird übergangen", mitFrueheremVerweis, ""},
        {"ohne mongod", ohneMongod, FehltText},
        {"nur ein Verweis namens bin/mongod", alsVerweis, FehltText},
        {"falsche Prüfsumme", Kern::Test::Standardeintraege(),
         "Das MongoDB-Paket ist nicht das erwartete (Prüfsumme stimmt nicht). Es wird nicht eingerichtet.",
         true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TemporaererOrdner ordner;
        const auto inhalt = Kern::Test::Tgz(fall.eintraege);
        const auto paketdatei = ordner.Pfad() / "paket.tgz";
        Schreiben(paketdatei, inhalt);
        auto paket = PaketFuer("https://x/paket.tgz", inhalt);
        if (fall.falscheSumme)
            paket.Sha256 = std::string(64, 'a');
        const auto ziel = ordner.Pfad() / "Programm" / "mongod";
        fs::create_directories(ziel.parent_path());
        // Stands for an earlier program. A failed run must leave this text untouched, and a
        // successful one must replace it.
        Schreiben(ziel, "alt");
        std::string fehler;
        try {
            MongoProgramm::Auspacken(paketdatei, paket, ziel);
        } catch (const DatenbankrechnerFehler& f) {
            fehler = f.what();
        }
        EXPECT_EQ(fehler, fall.fehler);
        EXPECT_EQ(Lesen(ziel), fall.fehler.empty() ? Kern::Test::MongodSkript("8.3.17") : "alt");
        // Neither the staging copy nor a half-written program is left beside the target.
        EXPECT_EQ(Eintraege(ziel.parent_path()), std::vector<std::string>{"mongod"});
        if (fall.fehler.empty()) {
            struct stat info {};
            ASSERT_EQ(::stat(ziel.c_str(), &info), 0);
            // The mask also covers the setuid, setgid and sticky bits, so the comparison demands
            // that none of them is set.
            EXPECT_EQ(info.st_mode & 07777, 0755u);
        }
    }
}

// Swaps the package file between the check and the unpacking. The result must come from the bytes
// that were checked, which needs a copy of its own and not a second read of the path.
TEST(MongoProgramm, AuspackenNimmtNurDieGepruefteKopie) {
    TemporaererOrdner ordner;
    const auto echt = Kern::Test::Tgz(Kern::Test::Standardeintraege());
    auto boeseEintraege = Kern::Test::Standardeintraege();
    // The test says something just as long as entry 4 is the bin/mongod of the standard entries.
    // If their order changes, this index has to follow.
    boeseEintraege[4].Inhalt = "#!/bin/sh\necho boese\n";
    const auto boese = Kern::Test::Tgz(boeseEintraege);
    const auto paketdatei = ordner.Pfad() / "paket.tgz";
    Schreiben(paketdatei, echt);
    const auto ziel = ordner.Pfad() / "Programm" / "mongod";
    // The package's owner rewrites the file in place after it was checked.
    MongoProgramm::Auspacken(paketdatei, PaketFuer("https://x/paket.tgz", echt), ziel, [&] {
        // Opening for reading and writing without truncation changes the bytes of the existing
        // file. A handle opened earlier would therefore see the new content, so keeping the file
        // open would not be enough.
        std::ofstream aus(paketdatei, std::ios::binary | std::ios::in | std::ios::out);
        aus.write(boese.data(), static_cast<std::streamsize>(boese.size()));
    });
    EXPECT_EQ(Lesen(ziel), Kern::Test::MongodSkript("8.3.17"));
}

// A system root with stand-in servers that answer "--version" as given.
void Server(const fs::path& datei, const std::string& version, fs::perms rechte = fs::perms(0755)) {
    fs::create_directories(datei.parent_path());
    Schreiben(datei, Kern::Test::MongodSkript(version));
    // Set explicitly, because a newly written file is not executable and the umask would otherwise
    // have a say in the result. One case below needs a group-writable server.
    fs::permissions(datei, rechte);
}

TEST(MongoProgramm, VorhandeneInstallationWaehltDieHoechsteAbAcht) {
    // The paths are relative to the root of the case. Versions below 8 do not count, so 7.0.14
    // alone finds nothing; a suffix such as -rc1 is dropped from the reported version. In the tie
    // b is written first and a is still expected: the order of the paths decides, not that of
    // creation.
    const struct {
        std::string name;
        std::vector<std::pair<std::string, std::string>> server;
        std::optional<std::pair<std::string, std::string>> erwartet;
    } faelle[] = {
        {"8.0.4 und 8.2.1",
         {{"usr/bin/mongod", "8.0.4"}, {"opt/mongodb/bin/mongod", "8.2.1"}},
         std::pair{"opt/mongodb/bin/mongod", "8.2.1"}},
        {"7.0.14 allein", {{"opt/mongodb-7/bin/mongod", "7.0.14"}}, std::nullopt},
        {"rc",
         {{"opt/a/bin/mongod", "8.0.4-rc1"}, {"opt/b/bin/mongod", "7.0.14"}},
         std::pair{"opt/a/bin/mongod", "8.0.4"}},
        {"gleiche Version: die erste bleibt",
         {{"opt/b/bin/mongod", "8.1"}, {"opt/a/bin/mongod", "8.1"}},
         std::pair{"opt/a/bin/mongod", "8.1"}},
        {"keine", {}, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TemporaererOrdner wurzel;
        for (const auto& [pfad, version] : fall.server)
            Server(wurzel.Pfad() / pfad, version);
        const auto gefunden = MongoProgramm::VorhandeneInstallation(wurzel.Pfad());
        if (!fall.erwartet) {
            EXPECT_EQ(gefunden, std::nullopt);
            continue;
        }
        ASSERT_TRUE(gefunden);
        EXPECT_EQ(gefunden->Programm, (wurzel.Pfad() / fall.erwartet->first).string());
        EXPECT_EQ(gefunden->Version, fall.erwartet->second);
    }
}

// The number is read after the words "db version v" and ends at the first character that is
// neither digit nor dot. At least two parts are required, so v8 and v8.x give nothing, while four
// parts are kept whole. A number without that introduction is not accepted.
TEST(MongoProgramm, VersionAusDerAntwort) {
    EXPECT_EQ(MongoProgramm::VersionAus("db version v8.0.4-rc1\nBuild Info: {}"), "8.0.4");
    EXPECT_EQ(MongoProgramm::VersionAus("db version v8.2.1+abc"), "8.2.1");
    EXPECT_EQ(MongoProgramm::VersionAus("db version v8.2.1.7 x"), "8.2.1.7");
    EXPECT_EQ(MongoProgramm::VersionAus("db version v8"), std::nullopt);
    EXPECT_EQ(MongoProgramm::VersionAus("db version v8.x"), std::nullopt);
    EXPECT_EQ(MongoProgramm::VersionAus("mongod 8.0.4"), std::nullopt);
}

TEST(MongoProgramm, IstVorhandeneInstallation) {
    TemporaererOrdner wurzel;
    TemporaererOrdner anderswo;
    // Two regular installations, the only ones that may be accepted. The entries that follow each
    // break one condition: a link, write permission for the group, another file name, or a folder
    // too deep.
    const auto usr = wurzel.Pfad() / "usr/bin/mongod";
    const auto opt = wurzel.Pfad() / "opt/mongodb/bin/mongod";
    Server(usr, "8.0.4");
    Server(opt, "8.2.1");
    Server(anderswo.Pfad() / "mongod", "8.2.1");
    fs::create_directories(wurzel.Pfad() / "opt/verweis/bin");
    // The link sits in a fitting place, but the program it leads to lies outside the root.
    fs::create_symlink(anderswo.Pfad() / "mongod", wurzel.Pfad() / "opt/verweis/bin/mongod");
    Server(wurzel.Pfad() / "opt/gruppe/bin/mongod", "8.2.1", fs::perms(0775));
    Server(wurzel.Pfad() / "opt/mongodb/bin/mongod-alt", "8.2.1");
    Server(wurzel.Pfad() / "opt/tief/x/bin/mongod", "8.2.1");
    fs::create_symlink(opt, anderswo.Pfad() / "zeiger");
    // Here the program itself is a regular file and one of the folders on the way is the link, so
    // checking just the last part of the path would miss it.
    fs::create_directory_symlink(wurzel.Pfad() / "opt/mongodb", wurzel.Pfad() / "opt/ordnerverweis");
    const struct {
        fs::path pfad;
        bool ok;
    } faelle[] = {
        {usr, true},
        {opt, true},
        // Root copies only what it reaches without following a link: a link to a real installation
        // could be turned elsewhere between the check and the copy.
        {anderswo.Pfad() / "zeiger", false},
        {wurzel.Pfad() / "opt/ordnerverweis/bin/mongod", false},
        {wurzel.Pfad() / "opt/verweis/bin/mongod", false},
        {wurzel.Pfad() / "opt/gruppe/bin/mongod", false},
        {anderswo.Pfad() / "mongod", false},
        {wurzel.Pfad() / "opt/mongodb/bin/mongod-alt", false},
        {wurzel.Pfad() / "opt/tief/x/bin/mongod", false},
        {wurzel.Pfad() / "opt/fehlt/bin/mongod", false},
        {wurzel.Pfad() / "opt/mongodb/bin/../bin/mongod", false},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(MongoProgramm::IstVorhandeneInstallation(fall.pfad, wurzel.Pfad()), fall.ok) << fall.pfad;
    // A group-writable server is not offered either.
    EXPECT_EQ(MongoProgramm::VorhandeneInstallation(wurzel.Pfad())->Programm, opt.string());
}

// Runs the copying against a path that changes all the time. A call may refuse, but when it
// reports success the target must hold the checked file, which means checking and reading have to
// go through the same opened file and not through the path twice.
TEST(MongoProgramm, AnInstalledServerIsCopiedFromWhatWasCheckedWhileItsPathKeepsFlipping) {
    TemporaererOrdner wurzel;
    const auto pfad = wurzel.Pfad() / "usr/bin/mongod";
    const auto gut = wurzel.Pfad() / "gut";
    const auto boese = wurzel.Pfad() / "boese" / "mongod";
    Server(gut, "8.0.4");
    // Differs from the good one in its text and is too old to be accepted, so a copy of it can
    // only come from a mix-up between check and copy.
    Server(boese, "6.0.1");
    fs::create_directories(pfad.parent_path());
    // A hard link is a regular file and not a link to be followed, so the path counts as a proper
    // installation while it points here.
    fs::create_hard_link(gut, pfad);
    const auto ziel = wurzel.Pfad() / "ziel" / "mongod";
    fs::create_directories(ziel.parent_path());
    const auto gutText = Lesen(gut);

    // The path turns between the checked file and a link to another one, as fast as it can.
    std::atomic<bool> weiter{true};
    std::thread wender([&] {
        const auto zwischen = wurzel.Pfad() / "usr/bin/.zwischen";
        while (weiter) {
            fs::remove(zwischen);
            fs::create_symlink(boese, zwischen);
            // The new entry is made under another name and renamed over the path. A rename
            // replaces in one step, so there is no moment at which the path is missing and calls
            // would fail for that reason.
            fs::rename(zwischen, pfad);
            fs::remove(zwischen);
            fs::create_hard_link(gut, zwischen);
            fs::rename(zwischen, pfad);
        }
    });
    int kopiert = 0;
    for (int i = 0; i < 400; ++i) {
        // A refusal is a correct answer whenever the path happens to be the link, so it is skipped
        // and not counted as a failure.
        if (!MongoProgramm::VorhandeneKopieren(pfad, wurzel.Pfad(), ziel))
            continue;
        ++kopiert;
        ASSERT_EQ(Lesen(ziel), gutText) << "the other file was copied after the check, try " << i;
    }
    // Must come before the join, as the thread leaves its loop just when it sees this flag.
    weiter = false;
    wender.join();
    // Without this the test would also pass if all 400 tries had been refused and nothing had been
    // compared.
    EXPECT_GT(kopiert, 0) << "never copied while the path was the checked file";
    EXPECT_EQ(fs::status(ziel).permissions() & fs::perms::all, fs::perms(0755));
}

} // namespace
} // namespace Ordavin::Kern::Datenbankrechner
