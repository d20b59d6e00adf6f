/*
 * Checks the building blocks of the database computer's set-up one by one, with no database server
 * behind them: the generated password, the client settings, the port probe, the two log readers,
 * the copying of the backup program and the restoring of a file that the set-up replaced. Static
 * helpers are called directly, while the tests that need a set-up object build it from the parts
 * of a Probemaschine, whose paths they then fill with files. Several tests walk a table of cases
 * over one and the same path, so every case has to rewrite or clear what the one before it left
 * there.
 */
#include "Einrichtungsprobe.h"

#include <Ordavin.Kern/Datenbankrechner/Protokollende.h>
#include <Ordavin.Kern/Datenbankrechner/Vorzustand.h>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Test::Dateischreiben;
using Ordavin::Kern::Test::Dateitext;
using Ordavin::Kern::Test::FreierTestport;
using Ordavin::Kern::Test::Probemaschine;
using Ordavin::Kern::Test::Protokollzeit;
using Ordavin::Kern::Test::TemporaererOrdner;
using namespace std::chrono_literals;

} // namespace

TEST(DatenbankrechnerEinrichtung, PasswordsAre32RandomUrlSafeCharacters) {
    // The set swallows duplicates, so its size falls below the number of rounds as soon as one
    // password comes twice.
    std::set<std::string> gesehen;
    // regex_match has to cover the whole string, so 31 or 33 characters fail as well. The class
    // holds 26 + 26 + 10 + 2 = 64 characters, which makes 6 bits a character and at most 192 bits
    // for the password.
    const std::regex form("[A-Za-z0-9_-]{32}");
    for (int i = 0; i < 200; ++i) {
        const auto kennwort = DatenbankrechnerEinrichtung::Kennwort();
        EXPECT_TRUE(std::regex_match(kennwort, form)) << kennwort;
        gesehen.insert(kennwort);
    }
    EXPECT_EQ(gesehen.size(), 200u);
}

TEST(DatenbankrechnerEinrichtung, ClientSettingsGoToTheLoopbackAddressWithTheirTimeOuts) {
    // The password holds "&", "?" and "=", which separate the options in a connection string. It
    // must come back unchanged below, so whoever builds the settings may not paste it in
    // unescaped.
    const auto mit = DatenbankrechnerEinrichtung::Einstellungen(27020, "ordavin-admin", "ge&heim?x=1");
    const auto* host = mongoc_uri_get_hosts(mit.get());
    EXPECT_STREQ(host->host, "127.0.0.1");
    EXPECT_EQ(host->port, 27020);
    EXPECT_EQ(host->next, nullptr);
    // The last argument is what the driver returns when the option is absent. It is false here and
    // 0 for the time-outs, so a forgotten option cannot pass for a set one.
    EXPECT_TRUE(mongoc_uri_get_option_as_bool(mit.get(), MONGOC_URI_DIRECTCONNECTION, false));
    EXPECT_STREQ(mongoc_uri_get_appname(mit.get()), "Ordavin");
    EXPECT_EQ(mongoc_uri_get_option_as_int32(mit.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 0), 10000);
    EXPECT_EQ(mongoc_uri_get_option_as_int32(mit.get(), MONGOC_URI_CONNECTTIMEOUTMS, 0), 10000);
    EXPECT_STREQ(mongoc_uri_get_username(mit.get()), "ordavin-admin");
    EXPECT_STREQ(mongoc_uri_get_password(mit.get()), "ge&heim?x=1");
    EXPECT_STREQ(mongoc_uri_get_auth_source(mit.get()), "admin");

    // Without an account the user name must be null and not an empty string, which would count as
    // a login attempt. The time-outs do not depend on the login.
    const auto ohne = DatenbankrechnerEinrichtung::Einstellungen(27020, std::nullopt, std::nullopt);
    EXPECT_EQ(mongoc_uri_get_username(ohne.get()), nullptr);
    EXPECT_EQ(mongoc_uri_get_option_as_int32(ohne.get(), MONGOC_URI_CONNECTTIMEOUTMS, 0), 10000);
}

TEST(DatenbankrechnerEinrichtung, PortAnswersWhileSomebodyListensAndNotAfter) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, so the kernel picks a free one at bind; getsockname
    // below fetches the number it chose.
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t laenge = sizeof adresse;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&adresse), &laenge);
    const int port = ntohs(adresse.sin_port);
    // Even with no time to wait, the probe has to make one attempt.
    EXPECT_TRUE(DatenbankrechnerEinrichtung::PortAntwortet(port, 0ms));
    ::close(fd);

    // With the socket closed, the loopback address refuses a connection at once. The probe must
    // still keep trying until its limit has passed, because a server that is just starting refuses
    // in the same way. The steady clock keeps a change of the system time out of the measurement.
    const auto anfang = std::chrono::steady_clock::now();
    EXPECT_FALSE(DatenbankrechnerEinrichtung::PortAntwortet(port, 1200ms));
    const auto dauer = std::chrono::steady_clock::now() - anfang;
    EXPECT_GE(dauer, 1200ms);
    // The wait ends: only a hang fails here, not a slow round on a loaded machine.
    EXPECT_LT(dauer, 10s);
}

TEST(DatenbankrechnerEinrichtung, LinksAreSeenWithoutFollowingThem) {
    TemporaererOrdner ordner;
    fs::create_directory(ordner.Pfad() / "echt");
    fs::create_directory_symlink(ordner.Pfad() / "echt", ordner.Pfad() / "verweis");
    // The target of this link does not exist. A check that follows links, such as fs::exists,
    // would report nothing here, yet the place is taken by a link and has to be reported as one.
    fs::create_directory_symlink(ordner.Pfad() / "fehlt", ordner.Pfad() / "ins-leere");
    EXPECT_FALSE(DatenbankrechnerEinrichtung::IstVerknuepfung(ordner.Pfad() / "echt"));
    EXPECT_TRUE(DatenbankrechnerEinrichtung::IstVerknuepfung(ordner.Pfad() / "verweis"));
    EXPECT_TRUE(DatenbankrechnerEinrichtung::IstVerknuepfung(ordner.Pfad() / "ins-leere"));
    // A path with nothing at it is answered with false, not with an exception.
    EXPECT_FALSE(DatenbankrechnerEinrichtung::IstVerknuepfung(ordner.Pfad() / "nichts"));
}

// The server log can be hundreds of megabytes long; only its end is read, from a whole line on.
TEST(DatenbankrechnerEinrichtung, OnlyTheEndOfALogIsReadFromItsFirstWholeLine) {
    TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "log";
    // Grenze is the number of bytes read from the end at most, and Ende is what must be left once
    // a partial first line is dropped.
    struct Fall {
        std::string Text;
        std::size_t Grenze;
        std::optional<std::string> Ende;
    };
    // The text is 13 bytes long. Limit 9 starts at offset 4, the "d" right behind a line end, so
    // "defgh" stays; limit 8 starts at offset 5, inside that line, so reading goes on at "ij". A
    // tail without a line end gives an empty string, not nullopt. The byte order mark is dropped,
    // and its literal is split because "abc" would otherwise be read as more hex digits of the
    // last escape.
    const std::vector<Fall> faelle = {
        {"abc\ndefgh\nij\n", 100, "abc\ndefgh\nij\n"},
        {"\xEF\xBB\xBF"
         "abc\n",
         100, "abc\n"},
        {"abc\ndefgh\nij\n", 5, "ij\n"},        // the cut falls inside "defgh"
        {"abc\ndefgh\nij\n", 9, "defgh\nij\n"}, // the cut falls right after a line end
        {"abc\ndefgh\nij\n", 8, "ij\n"},
        {"abcdefgh", 3, ""},
    };
    for (const auto& fall : faelle) {
        Dateischreiben(datei, fall.Text);
        EXPECT_EQ(Protokollende::Lesen(datei, fall.Grenze), fall.Ende) << fall.Text << " " << fall.Grenze;
    }
    // nullopt means that there was no readable log, here a missing file and then a folder; an
    // empty string would mean a log without a whole line in its tail.
    EXPECT_EQ(Protokollende::Lesen(ordner.Pfad() / "fehlt"), std::nullopt);
    EXPECT_EQ(Protokollende::Lesen(ordner.Pfad()), std::nullopt);
    // The server's account owns the folder of its log: a link it puts in the log's place is not read.
    fs::create_symlink(datei, ordner.Pfad() / "verweis");
    EXPECT_EQ(Protokollende::Lesen(ordner.Pfad() / "verweis"), std::nullopt);
    // A second name raises the link count of the file itself, so from here on its first name is
    // refused too, although the loop above read it. That is why these checks come last.
    fs::create_hard_link(datei, ordner.Pfad() / "zweiter-name");
    EXPECT_EQ(Protokollende::Lesen(ordner.Pfad() / "zweiter-name"), std::nullopt);
    EXPECT_EQ(Protokollende::Lesen(datei), std::nullopt);
}

TEST(DatenbankrechnerEinrichtung, TheLastErrorOfTheServerLogIsLookedForInItsLast4MiB) {
    Probemaschine m;
    const auto log = fs::path(m.Orte.Protokoll()) / "mongod.log";
    DatenbankrechnerEinrichtung einrichtung(m.Teile());
    // The severity is in "s" and the text shown to the user in "msg"; the other fields do not
    // appear in the expected message.
    const std::string fehler =
        R"({"t":{"$date":"2026-03-05T02:30:00.000+01:00"},"s":"E","c":"NETWORK","msg":"Port belegt"})";
    const std::string info =
        R"({"t":{"$date":"2026-03-05T02:30:01.000+01:00"},"s":"I","c":"CONTROL","msg":"Läuft"})";
    // One single line of 5 MiB, longer than the 4 MiB that are read. Behind an error it pushes
    // that error out of the window; in front of one, the window starts inside the filler, the
    // partial line is dropped and the error is found.
    const std::string fuellung(5 * 1024 * 1024, 'x');
    struct Fall {
        std::string Name;
        std::string Text;
        std::optional<std::string> Meldung;
    };
    // Severities E and F both count, and informational lines behind them do not hide them. An
    // error line without msg or with broken JSON gives no message instead of an exception, as this
    // text merely adds detail to another failure.
    const std::vector<Fall> faelle = {
        {"error then informational lines", fehler + "\n" + info + "\n" + info + "\n",
         "Meldung der Datenbank: Port belegt"},
        {"fatal counts as error",
         R"({"s":"F","msg":"Absturz"})"
         "\n" +
             info,
         "Meldung der Datenbank: Absturz"},
        {"no error", info + "\n", std::nullopt},
        {"error line without msg",
         R"({"s":"E","c":"X"})"
         "\n",
         std::nullopt},
        {"error line that is no JSON",
         R"("s":"E" kaputt)"
         "\n",
         std::nullopt},
        {"error far before the last 4 MiB", fehler + "\n" + fuellung + "\n" + info + "\n", std::nullopt},
        {"error within the last 4 MiB of a long log", fuellung + "\n" + fehler + "\n" + info + "\n",
         "Meldung der Datenbank: Port belegt"},
    };
    EXPECT_EQ(einrichtung.LetzterProtokollfehler(), std::nullopt) << "no log";
    for (const auto& fall : faelle) {
        Dateischreiben(log, fall.Text);
        EXPECT_EQ(einrichtung.LetzterProtokollfehler(), fall.Meldung) << fall.Name;
    }
}

TEST(DatenbankrechnerEinrichtung, TheBackupLogFailsTheTestOnlyWithAFailureLineFromAfterItsStart) {
    TemporaererOrdner ordner;
    const DatenbankrechnerOrte orte{ordner.Pfad().string()};
    const auto jetzt = std::chrono::system_clock::now();
    // Lines in the backup log carry whole seconds, so the time of a fresh line can lie up to a
    // second before the real one. Two seconds of distance keep such a line behind the start.
    const auto start = jetzt - 2s;
    const auto neu = Protokollzeit(jetzt);
    const auto alt = Protokollzeit(jetzt - 1h);
    struct Fall {
        std::string Text;
        std::optional<std::string> Meldung;
    };
    // The last line decides: a failure followed by an OK gives no message. A line counts only with
    // a valid time that is not before the start, so the one from an hour ago, the month 13 and the
    // word "heute" give nothing. Byte order mark, CRLF and a missing line end do not change the
    // message.
    const std::vector<Fall> faelle = {
        {neu + " FEHLER Keine Verbindung\n", "Keine Verbindung"},
        {neu + " FEHLER Keine Verbindung", "Keine Verbindung"},
        {"\xEF\xBB\xBF" + neu + " FEHLER Keine Verbindung\r\n", "Keine Verbindung"},
        {alt + " FEHLER Keine Verbindung\n", std::nullopt},
        {neu + " FEHLER Alt\n" + neu + " OK ordavin-2026-03-05-023000.zip: 1 Einträge\n", std::nullopt},
        {neu + " OK FEHLER im Namen\n", "im Namen"},
        {neu + " FEHLER\n", std::nullopt},
        {"2026-13-45 99:99:99 FEHLER Unsinn\n", std::nullopt},
        {"heute FEHLER ohne Zeit, aber lang genug\n", std::nullopt},
        {"", std::nullopt},
    };
    EXPECT_EQ(DatenbankrechnerEinrichtung::LetzteSicherungsmeldung(orte, start), std::nullopt) << "no log";
    for (const auto& fall : faelle) {
        Dateischreiben(orte.Sicherungsprotokoll(), fall.Text);
        EXPECT_EQ(DatenbankrechnerEinrichtung::LetzteSicherungsmeldung(orte, start), fall.Meldung)
            << fall.Text;
    }
}

TEST(DatenbankrechnerEinrichtung, TheBackupProgramIsCopiedWithTheFilesOfItsInstalledVersion) {
    Probemaschine m;
    const auto installation = m.Ordner.Pfad() / "Ordavin";
    const auto version = installation / "1.2.0";
    Dateischreiben(version / "ordavin", "programm");
    Dateischreiben(version / "ordavin-aktualisieren", "aktualisieren");
    Dateischreiben(version / "lib" / "libqt.so.6.4.2", "bibliothek");
    // A relative link inside the version folder, which also works in the copy; the absolute one
    // made below leads out of the folder and would tie the copy to a foreign place.
    fs::create_symlink("libqt.so.6.4.2", version / "lib" / "libqt.so.6");
    Dateischreiben(m.Ordner.Pfad() / "fremd.txt", "fremd");
    fs::create_symlink(m.Ordner.Pfad() / "fremd.txt", version / "absolut");
    // Writable for the group on purpose, to see that the copy drops this right.
    fs::permissions(version / "lib" / "libqt.so.6.4.2", static_cast<fs::perms>(0775));
    fs::create_directory_symlink("1.2.0", installation / "current");
    // A leftover of an earlier copy. It has to vanish, so the folder is replaced and not merged.
    Dateischreiben(m.Orte.Sicherungsprogrammordner() + "/alt", "weg");

    DatenbankrechnerEinrichtung einrichtung(m.Teile());
    const auto kopie = einrichtung.SicherungsprogrammKopieren(fs::canonical(version / "ordavin"));
    const fs::path ordner = m.Orte.Sicherungsprogrammordner();
    EXPECT_EQ(kopie, m.Orte.Sicherungsprogramm());
    EXPECT_EQ(Dateitext(kopie), "programm");
    EXPECT_FALSE(fs::exists(ordner / "alt"));
    // The program itself gets another name in the copy, so no second one may stay under its old
    // name; the files beside it keep theirs.
    EXPECT_FALSE(fs::exists(ordner / "ordavin"));
    EXPECT_EQ(Dateitext(ordner / "ordavin-aktualisieren"), "aktualisieren");
    EXPECT_EQ(Dateitext(ordner / "lib" / "libqt.so.6.4.2"), "bibliothek");
    EXPECT_EQ(fs::read_symlink(ordner / "lib" / "libqt.so.6"), "libqt.so.6.4.2");
    // A link out of the version folder is not taken along as a link.
    EXPECT_FALSE(fs::is_symlink(ordner / "absolut"));
    EXPECT_EQ(Dateitext(ordner / "absolut"), "fremd");
    struct stat angaben {};
    ASSERT_EQ(::stat((ordner / "lib" / "libqt.so.6.4.2").c_str(), &angaben), 0);
    // Mask 022 picks the write bits of group and others. The source has 0775, which would leave
    // 020 here if the mode were copied as it is.
    EXPECT_EQ(angaben.st_mode & 022, 0u);
    ASSERT_EQ(::stat(kopie.c_str(), &angaben), 0);
    EXPECT_EQ(angaben.st_mode & 07777, 0755u);

    // A program that does not run from an installation goes alone.
    const auto allein = einrichtung.SicherungsprogrammKopieren(m.Programm);
    EXPECT_EQ(Dateitext(allein), Dateitext(m.Programm));
    EXPECT_FALSE(fs::exists(ordner / "lib"));
}

TEST(Dateistand, PutsBackWhatStoodThereAndNeverWritesThroughALink) {
    using Art = Dateistand::Dateiart;
    TemporaererOrdner ordner;
    const auto ort = ordner.Pfad() / "units" / "ordavin.service";
    const auto ziel = ordner.Pfad() / "ziel";
    // The length is given because the literal holds a NUL: 6 characters, CRLF, NUL, "x" and a line
    // feed make 11. Without it the string would end after 8 bytes and the test would not notice a
    // restore that treats the file as text.
    const std::string bytes("[Unit]\r\n\0x\n", 11);
    // The functions run in the order Vorher, reading the state, Aendern, putting it back, Pruefen;
    // Erwartet is the kind that reading must report.
    struct Fall {
        std::string Name;
        /// What stands at the place before the set-up.
        std::function<void()> Vorher;
        Art Erwartet;
        /// What the set-up puts there.
        std::function<void()> Aendern;
        std::function<void()> Pruefen;
    };
    // Returns a function that writes the file later, when the case runs. Text and mode are
    // captured by value because the parameters are gone by then.
    const auto datei = [&](const std::string& text, unsigned modus) {
        return [&, text, modus] {
            Dateischreiben(ort, text);
            fs::permissions(ort, static_cast<fs::perms>(modus));
        };
    };
    // lstat looks at the place itself; stat would report the mode of a link's target.
    const auto modus = [](const fs::path& pfad) {
        struct stat angaben {};
        EXPECT_EQ(::lstat(pfad.c_str(), &angaben), 0) << pfad;
        return angaben.st_mode & 07777;
    };
    // Besides content and mode, the rows fix the limits of the restore: no ".zurueck" helper file
    // remains, a missing parent folder is not created, and a folder at the place is not removed,
    // even where nothing stood before.
    const std::vector<Fall> faelle = {
        {"a file with its bytes and mode", datei(bytes, 0640), Art::Datei, datei("neu", 0600),
         [&] {
             EXPECT_EQ(Dateitext(ort), bytes);
             EXPECT_EQ(modus(ort), 0640u);
             EXPECT_FALSE(fs::exists(ort.string() + ".zurueck"));
         }},
        {"a file whose place became a link: the link goes, its target stays", datei(bytes, 0644), Art::Datei,
         [&] {
             Dateischreiben(ziel, "fremd");
             fs::remove(ort);
             fs::create_symlink(ziel, ort);
         },
         [&] {
             EXPECT_FALSE(fs::is_symlink(ort));
             EXPECT_EQ(Dateitext(ort), bytes);
             EXPECT_EQ(Dateitext(ziel), "fremd");
         }},
        {"a link as a link",
         [&] {
             fs::create_directories(ort.parent_path());
             fs::create_symlink("/lib/systemd/system/ordavin.service", ort);
         },
         Art::Verweis, datei("neu", 0644),
         [&] { EXPECT_EQ(fs::read_symlink(ort), "/lib/systemd/system/ordavin.service"); }},
        {"nothing: the file of the set-up goes", [&] { fs::create_directories(ort.parent_path()); },
         Art::Fehlt, datei("neu", 0644), [&] { EXPECT_FALSE(fs::exists(fs::symlink_status(ort))); }},
        {"nothing, not even the folder", [] {}, Art::Fehlt, [] {},
         [&] { EXPECT_FALSE(fs::exists(ort.parent_path())); }},
        {"nothing, and a folder in its place now stays", [&] { fs::create_directories(ort.parent_path()); },
         Art::Fehlt, [&] { Dateischreiben(ort / "drin", "x"); },
         [&] { EXPECT_EQ(Dateitext(ort / "drin"), "x"); }},
        {"a folder is left alone", [&] { Dateischreiben(ort / "drin", "x"); }, Art::Anderes,
         [&] { Dateischreiben(ort / "drin", "y"); }, [&] { EXPECT_EQ(Dateitext(ort / "drin"), "y"); }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        // The cases share one place, so the folder and the link target of the case before have to
        // go first.
        fs::remove_all(ort.parent_path());
        fs::remove(ziel);
        fall.Vorher();
        // The state must be read before Aendern runs, since it is the sole record of what stood
        // there.
        const auto stand = Dateistand::Lesen(ort);
        EXPECT_EQ(stand.Art, fall.Erwartet);
        fall.Aendern();
        stand.Zurueckstellen(ort);
        fall.Pruefen();
    }
}
