/*
 * Checks how a prescription's PDF is named, described in a mail and stored in a folder. The stored
 * name is built from the patient and the prescription's date and time, cleaned and cut to a byte
 * limit; Ablegen writes the bytes and returns the path it chose. It replaces a regular file that
 * carries the same prescription's mark and otherwise moves on to a free number, " (2)", " (3)" and
 * so on. Tests that expect a replacement therefore set an Id and embed the mark through Pdf.
 * Counting a folder's entries afterwards shows lost PDFs and leftover temporary files.
 */
#include "TemporaererOrdner.h"

#include <Fremdkonto.h>
#include <Gelegtes.h>
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Velmora.Core/Text.h>
#include <array>
#include <barrier>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace Ordavin::Kern::Modell;
using Ordavin::Kern::Dokumente::PdfAblageFehler;
using Ordavin::Kern::Dokumente::Rezeptdateien;
using Ordavin::Kern::Dokumente::RezeptText;
using Ordavin::Kern::Test::TemporaererOrdner;

namespace {

// Date and time are fixed so that file names can be written out in full, and their single digits
// show the padding with zeros. No Id is set; a test that expects its PDF to be recognised again
// has to add one.
Rezept MitPatient(std::string nachname, std::optional<std::string> vorname = std::nullopt,
                  std::optional<std::string> titel = std::nullopt) {
    Rezept r;
    PatientDaten p;
    p.Nachname = std::move(nachname);
    p.Vorname = std::move(vorname);
    p.Titel = std::move(titel);
    r.Patient = p;
    r.Datum = std::chrono::year{2024} / 3 / 5;
    r.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 9);
    return r;
}

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, and a link is followed, so tests that care about links check the file's type
// separately.
std::string Lesen(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}

/// PDF-like bytes as the prescription's document makes them: they name the prescription.
std::vector<std::uint8_t> Pdf(const Rezept& r, const std::string& inhalt) {
    // The mark is what Ablegen can recognise an earlier PDF by. A prescription without one gets
    // bytes without a mark, and its file is not replaced later.
    const std::string text =
        "%PDF-1.4 " + inhalt + "\n<< " + Rezeptdateien::PdfKennung(r).value_or("") + " >>";
    return {text.begin(), text.end()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Ends every line with a line feed, the last one too, as the mail text expects it before the
// patient block.
std::string Verbinden(const std::vector<std::string>& zeilen) {
    std::string text;
    for (const auto& z : zeilen)
        text += z + "\n";
    return text;
}

} // namespace

TEST(Rezeptdateien, SauberMachtTexteZuDateinamen) {
    // Characters that file names cannot hold and control characters turn into blanks, runs of
    // blanks shrink to one, and blanks and dots at both ends go. "A : B" thus passes through three
    // blanks to "A B". Umlauts stay, and a text of dots alone ends up empty.
    const std::pair<std::string, std::string> faelle[] = {
        {"Rezept für Dr. Max Müller", "Rezept für Dr. Max Müller"},
        {"Rezept für A:B?C", "Rezept für A B C"},
        {"Rezept für A : B", "Rezept für A B"},
        {"a/b\\c|d*e<f>g\"h", "a b c d e f g h"},
        {"Zeile\r\nneue\tZeile\x01", "Zeile neue Zeile"},
        {"  . Name mit Punkt. . ", "Name mit Punkt"},
        {"Müller-Lüdenscheidt", "Müller-Lüdenscheidt"},
        {"...", ""},
        {"", ""},
    };
    for (const auto& [text, sauber] : faelle)
        EXPECT_EQ(Rezeptdateien::Sauber(text), sauber) << text;
}

TEST(Rezeptdateien, NamenUndTitel) {
    // With no surname the blank after "für" is trimmed before the ending is added, and a
    // prescription without a patient gives the same name.
    EXPECT_EQ(Rezeptdateien::Anhangname(MitPatient("")), "Rezept für.pdf");
    EXPECT_EQ(Rezeptdateien::Anhangname(Rezept{}), "Rezept für.pdf");
    const auto r = MitPatient("Muster: Sohn?", "Max", "Dr.");
    EXPECT_EQ(Rezeptdateien::Anhangname(r), "Rezept für Dr. Max Muster Sohn.pdf");
    EXPECT_EQ(Rezeptdateien::Ablagename(r), "Rezept für Dr. Max Muster Sohn vom 2024-03-05 14-07-09.pdf");
    // Subject and print title are not file names, so the colon and the question mark stay in them.
    EXPECT_EQ(Rezeptdateien::Betreff(r), "Rezept für Dr. Max Muster: Sohn?");
    EXPECT_EQ(Rezeptdateien::Drucktitel(r), "Rezept für Dr. Max Muster: Sohn?");
    // The dot survives because only the ends of the text are trimmed, and here the time follows
    // it.
    EXPECT_EQ(Rezeptdateien::Ablagename(MitPatient("Punkt.")),
              "Rezept für Punkt. vom 2024-03-05 14-07-09.pdf");
}

TEST(Rezeptdateien, NachrichtMitPatientenblockUndSignatur) {
    auto r = MitPatient("Muster", "Erika");
    r.Patient->Strasse = " Hauptstraße 1 ";
    r.Patient->Postleitzahl = "12345";
    r.Patient->Ort = "Berlin";
    r.Patient->Telefon = " 030 123 ";
    // One position is enough to make the prescription's lines part of the mail. The expected text
    // takes them from RezeptText::Zeilen, so this test does not depend on their layout.
    r.Positionen = {Position{std::nullopt, "Dang Gui", Velmora::Core::Dezimal::Parse("10"), "g", std::nullopt,
                             std::nullopt, std::nullopt}};
    r.BehandlerName = "Dr. Alt";
    // Everything up to the signature separator is the same in all the cases below; they differ
    // only in what follows it. The address fields are trimmed, and postcode and town share a line.
    const std::string kopf =
        "Guten Tag,\n\nanbei erhalten Sie das chinesische Rezept vom 05.03.2024 für Erika Muster "
        "als PDF.\n\n" +
        Verbinden(RezeptText::Zeilen(r)) +
        "\nFür:\nErika Muster\nHauptstraße 1\n12345 Berlin\nTelefon 030 123\n\n-- \n";

    Behandler b;
    b.Name = "Dr. Li";
    b.Praxiszeilen = "Praxis Li\nAm Markt 2";
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Dr. Li\nPraxis Li\nAm Markt 2");

    // A signature of its own replaces name and practice lines altogether. It is trimmed as a
    // whole, so the indent of its first line goes while that of the second stays.
    b.MailSignatur = "\n  Mit freundlichen Grüßen\n  Praxis Li  \n";
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Mit freundlichen Grüßen\n  Praxis Li");

    // A blank signature counts as none, and the text falls back to the practitioner's name, here
    // without practice lines.
    b.MailSignatur = "   ";
    b.Praxiszeilen.reset();
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Dr. Li");

    // With a blank name, or no practitioner at all, the name stored in the prescription is used.
    b.Name = " ";
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Dr. Alt");
    EXPECT_EQ(Rezeptdateien::Nachricht(r, std::nullopt), kopf + "Dr. Alt");

    // With no name left the mail ends right after the separator. Its trailing blank has to
    // survive, since mail programs recognise a signature by exactly two dashes and a blank.
    r.BehandlerName.reset();
    const auto ohne = Rezeptdateien::Nachricht(r, std::nullopt);
    EXPECT_EQ(ohne, kopf);
    EXPECT_TRUE(ohne.ends_with("-- \n"));
}

TEST(Rezeptdateien, NachrichtOhneAdresse) {
    const auto r = MitPatient("Muster");
    const auto text = Rezeptdateien::Nachricht(r, std::nullopt);
    // Missing address and telephone fields leave no empty lines in the block. Only this part is
    // searched for, so the rest of the mail may change without touching this test.
    EXPECT_NE(text.find("\nFür:\nMuster\n\n-- \n"), std::string::npos) << text;
}

TEST(Rezeptdateien, AblegenLegtDenOrdnerAnUndErsetztDieAlteDatei) {
    TemporaererOrdner ordner;
    auto r = MitPatient("Muster", "Max");
    r.Id = "65a1b2c3d4e5f60718293a4b";
    // Neither of the two folder levels exists yet, so Ablegen has to create both.
    const auto ziel = ordner.Pfad() / "pdf" / "2024";
    const auto erst = Pdf(r, "1");
    const auto pfad = Rezeptdateien::Ablegen(r, erst, ziel);
    EXPECT_EQ(pfad, ziel / "Rezept für Max Muster vom 2024-03-05 14-07-09.pdf");
    EXPECT_EQ(Lesen(pfad), Text(erst));

    // The second content differs in length as well, so remains of the first file would show in the
    // comparison.
    const auto dann = Pdf(r, "22");
    EXPECT_EQ(Rezeptdateien::Ablegen(r, dann, ziel), pfad);
    EXPECT_EQ(Lesen(pfad), Text(dann));
    EXPECT_FALSE(std::filesystem::exists(pfad.string() + ".neu"));
    // A single entry also rules out temporary files under names other than the one checked above.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ziel), std::filesystem::directory_iterator()),
              1);

    // A changed time gives a further file.
    auto spaeter = r;
    // Seconds are part of the name, so one second more is enough for a new file although the Id is
    // the same.
    spaeter.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 10);
    Rezeptdateien::Ablegen(spaeter, erst, ziel);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ziel), std::filesystem::directory_iterator()),
              2);
}

TEST(Rezeptdateien, AblegenErsetztNieDasPdfEinesAnderenRezeptsGleichenNamens) {
    TemporaererOrdner ordner;
    // Two patients of one name saved in the same second, and a third prescription without an id (it
    // cannot be told from another one, so it never replaces anything).
    auto erster = MitPatient("Muster", "Max");
    erster.Id = "65a1b2c3d4e5f60718293a4b";
    auto zweiter = erster;
    zweiter.Id = "65a1b2c3d4e5f60718293a4c";
    auto ohneId = erster;
    ohneId.Id.reset();
    const std::string name = "Rezept für Max Muster vom 2024-03-05 14-07-09";
    const auto pfad = [&](const std::string& zusatz) { return ordner.Pfad() / (name + zusatz + ".pdf"); };

    // The order matters, as each filing takes the lowest number still free. The prescription
    // without an Id cannot recognise its own (3) and moves on to (4) the second time.
    EXPECT_EQ(Rezeptdateien::Ablegen(erster, Pdf(erster, "a1"), ordner.Pfad()), pfad(""));
    EXPECT_EQ(Rezeptdateien::Ablegen(zweiter, Pdf(zweiter, "b1"), ordner.Pfad()), pfad(" (2)"));
    EXPECT_EQ(Rezeptdateien::Ablegen(ohneId, Pdf(ohneId, "c1"), ordner.Pfad()), pfad(" (3)"));
    EXPECT_EQ(Rezeptdateien::Ablegen(ohneId, Pdf(ohneId, "c2"), ordner.Pfad()), pfad(" (4)"));

    // Filing one again replaces its own PDF, and only that.
    EXPECT_EQ(Rezeptdateien::Ablegen(zweiter, Pdf(zweiter, "b2"), ordner.Pfad()), pfad(" (2)"));
    // The plain name is this prescription's own, so it is reused although higher numbers are taken
    // by others.
    EXPECT_EQ(Rezeptdateien::Ablegen(erster, Pdf(erster, "a2"), ordner.Pfad()), pfad(""));
    EXPECT_EQ(Lesen(pfad("")), Text(Pdf(erster, "a2")));
    EXPECT_EQ(Lesen(pfad(" (2)")), Text(Pdf(zweiter, "b2")));
    EXPECT_EQ(Lesen(pfad(" (3)")), Text(Pdf(ohneId, "c1")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner.Pfad()),
                            std::filesystem::directory_iterator()),
              4);

    // A file someone else put there under the name is kept as well.
    std::filesystem::remove(pfad(""));
    // The foreign file carries no mark. With (2) to (4) held by others, the prescription that used
    // to own the plain name goes to (5).
    std::ofstream(pfad("")) << "%PDF fremd";
    EXPECT_EQ(Rezeptdateien::Ablegen(erster, Pdf(erster, "a3"), ordner.Pfad()), pfad(" (5)"));
    EXPECT_EQ(Lesen(pfad("")), "%PDF fremd");

    // Nor does a pipe or a link under the next name hold the filing up or lead it elsewhere.
    ASSERT_EQ(::mkfifo(pfad(" (6)").c_str(), 0600), 0);
    // The link leads to a genuine PDF of another prescription, which a write through it would
    // destroy.
    std::filesystem::create_symlink(pfad(" (5)"), pfad(" (7)"));
    EXPECT_EQ(Rezeptdateien::Ablegen(zweiter, Pdf(zweiter, "b3"), ordner.Pfad()), pfad(" (2)"));
    auto dritter = erster;
    // A new Id has no PDF yet, so the search has to pass all the names taken, the pipe at (6) and
    // the link at (7) among them, and ends at (8).
    dritter.Id = "65a1b2c3d4e5f60718293a4d";
    EXPECT_EQ(Rezeptdateien::Ablegen(dritter, Pdf(dritter, "d1"), ordner.Pfad()), pfad(" (8)"));
    EXPECT_EQ(Lesen(pfad(" (5)")), Text(Pdf(erster, "a3")));
}

TEST(Rezeptdateien, ZuLangeNamenWerdenAnEinerZeichengrenzeGekuerztUndAbgelegt) {
    TemporaererOrdner ordner;
    // These are 28 bytes, and "Rezept für " has 12 because ü takes two. A surname of 200 letters
    // thus makes 240 bytes and is left whole at the end of this test.
    const std::string zeit = " vom 2024-03-05 14-07-09.pdf";
    struct Fall {
        std::string art, nachname;
    };
    // The three surnames consist of characters of one, three and two bytes in UTF-8, because the
    // limit counts bytes while the cut must not split a character.
    std::string latein, chinesisch, gemischt;
    for (int i = 0; i < 300; ++i)
        latein += static_cast<char>('a' + i % 26);
    for (int i = 0; i < 80; ++i)
        chinesisch += "王";
    for (int i = 0; i < 150; ++i)
        gemischt += "ä";
    // The leading x shifts the two-byte letters by one byte, so a cut that would fall between two
    // letters without it falls inside one.
    const std::vector<Fall> faelle{
        {"latein", latein}, {"chinesisch", chinesisch}, {"gemischt", "x" + gemischt}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        auto r = MitPatient(fall.nachname);
        r.Id = "65a1b2c3d4e5f60718293a4b";
        const auto name = Rezeptdateien::Ablagename(r);
        // Room stays for " (9999)" and the temporary ".neu".
        EXPECT_LE(name.size() + 7 + 4, Rezeptdateien::LaengsterDateiname);
        // The cut may not take more than needed: the name ends at most three bytes below the room
        // available. Backing out of a three-byte character costs no more than two.
        EXPECT_GT(name.size(), Rezeptdateien::LaengsterDateiname - 7 - 4 - 4);
        EXPECT_TRUE(Velmora::Core::Text::IsValidUtf8(name)) << name;
        // Nine bytes are whole characters in all three cases: nine letters, three Chinese
        // characters, or the x and four umlauts.
        EXPECT_TRUE(name.starts_with("Rezept für " + fall.nachname.substr(0, 9))) << name;
        EXPECT_TRUE(name.ends_with(zeit)) << name;
        // A cut just behind a blank must not leave two blanks before the time.
        EXPECT_FALSE(name.ends_with(" " + zeit)) << name;

        const auto pfad = Rezeptdateien::Ablegen(r, Pdf(r, "1"), ordner.Pfad() / fall.art);
        EXPECT_EQ(pfad.filename().string(), name);
        EXPECT_EQ(Lesen(pfad), Text(Pdf(r, "1")));
        // A namesake's PDF gets its number within the limit, too.
        auto namensvetter = r;
        // Only the Id differs, so both prescriptions ask for the same shortened name and the
        // second needs a number.
        namensvetter.Id = "65a1b2c3d4e5f60718293a4c";
        const auto zweiter =
            Rezeptdateien::Ablegen(namensvetter, Pdf(namensvetter, "2"), ordner.Pfad() / fall.art);
        EXPECT_TRUE(zweiter.filename().string().ends_with(" (2).pdf"));
    }
    // A name that fits stays whole.
    EXPECT_EQ(Rezeptdateien::Ablagename(MitPatient(std::string(200, 'a'))),
              "Rezept für " + std::string(200, 'a') + zeit);
}

TEST(Rezeptdateien, AblegenInEinenUnbrauchbarenOrdnerNenntDenOrdnerUndDenGrundAufDeutsch) {
    TemporaererOrdner ordner;
    // A file where the folder should be: no folder can be made, whatever the rights of the test's user.
    const auto datei = ordner.Pfad() / "belegt";
    std::ofstream(datei) << "x";
    const auto r = MitPatient("Muster");
    // The folder itself is a file, a folder above it is one, or a single name of 300 characters
    // exceeds what common file systems allow.
    const std::vector<std::pair<std::filesystem::path, std::string>> faelle{
        {datei, "ein Teil des Pfades ist kein Ordner"},
        {datei / "unter", "ein Teil des Pfades ist kein Ordner"},
        {ordner.Pfad() / std::string(300, 'o'), "Pfad ist zu lang"},
    };
    for (const auto& [ziel, grund] : faelle) {
        try {
            // The folder is what has to fail, so the bytes need not be a PDF.
            Rezeptdateien::Ablegen(r, std::vector<std::uint8_t>{1, 2, 3}, ziel);
            FAIL() << "abgelegt in " << ziel;
        } catch (const PdfAblageFehler& fehler) {
            EXPECT_EQ(std::string(fehler.what()),
                      "Das PDF ließ sich nicht im Ordner „" + ziel.string() + "“ ablegen (" + grund +
                          "). Bitte den PDF-Ordner unter Verwaltung › Praxis prüfen.");
            // The cause rides along.
            EXPECT_THROW(std::rethrow_if_nested(fehler), std::exception);
        }
    }
    EXPECT_EQ(Lesen(datei), "x");
}

TEST(Rezeptdateien, GleichzeitigAbgelegtePdfsVonNamensvetternBleibenJedesUnterSeinemNamen) {
    TemporaererOrdner ordner;
    // Two patients of one name, saved in the same second on two workstations, each saved twice.
    auto erster = MitPatient("Muster", "Max");
    erster.Id = "65a1b2c3d4e5f60718293a4b";
    auto zweiter = erster;
    zweiter.Id = "65a1b2c3d4e5f60718293a4c";
    // The index into this array is also the thread's number and its place in each round's results.
    const std::array<Rezept, 2> rezepte{erster, zweiter};
    constexpr int Runden = 200;
    struct Ablage {
        std::filesystem::path erst, wieder;
        std::string fehler;
    };
    // Sized before the threads start, so nothing is moved while they write. Each thread fills only
    // its own place in a round, which is why no lock is needed.
    std::vector<std::array<Ablage, 2>> ablagen(Runden);
    std::barrier start(2);
    const auto ablegen = [&](std::size_t wer) {
        // A copy for each thread, since the time is changed in every round.
        auto r = rezepte[wer];
        for (int runde = 0; runde < Runden; ++runde) {
            // The round number serves as seconds since midnight, so round 199 is 00:03:19. Both
            // threads thus compete for one name within a round, and no round meets the files of
            // another.
            r.Uhrzeit = Velmora::Core::TimeOfDay(runde / 3600, runde / 60 % 60, runde % 60);
            auto& ablage = ablagen[runde][wer];
            // Both filings of a round begin together, so that they really meet in the folder.
            start.arrive_and_wait();
            // An exception that left a thread's function would end the whole test program, so its
            // text is kept and checked after the threads are done.
            try {
                ablage.erst =
                    Rezeptdateien::Ablegen(r, Pdf(r, "erst " + std::to_string(runde)), ordner.Pfad());
                ablage.wieder =
                    Rezeptdateien::Ablegen(r, Pdf(r, "wieder " + std::to_string(runde)), ordner.Pfad());
            } catch (const std::exception& fehler) {
                ablage.fehler = fehler.what();
            }
        }
    };
    {
        // Both threads are joined at the end of this block, so the results below are read only
        // when they are complete.
        std::jthread a(ablegen, 0);
        std::jthread b(ablegen, 1);
    }
    int falsch = 0;
    for (int runde = 0; runde < Runden; ++runde) {
        for (std::size_t wer = 0; wer < 2; ++wer) {
            const auto& ablage = ablagen[runde][wer];
            // The second content has to be the one that stays. It is built from the prescription
            // with its original time, which works only as long as the mark does not depend on the
            // time.
            const auto erwartet = Text(Pdf(rezepte[wer], "wieder " + std::to_string(runde)));
            // The error text is tested first, so a failed filing with its empty paths never
            // reaches the file system checks.
            const bool richtig =
                ablage.fehler.empty() && ablage.wieder == ablage.erst &&
                std::filesystem::is_regular_file(std::filesystem::symlink_status(ablage.wieder)) &&
                Lesen(ablage.wieder) == erwartet;
            // Every wrong filing is counted, but only the first five are described, to keep the
            // output readable.
            if (!richtig && ++falsch <= 5)
                ADD_FAILURE() << "Runde " << runde << ", Rezept " << wer << ": " << ablage.fehler << " erst "
                              << ablage.erst << ", wieder " << ablage.wieder << " enthält „"
                              << Lesen(ablage.wieder) << "“";
        }
        // Which of the two gets the plain name depends on timing, so only the difference is
        // checked.
        EXPECT_NE(ablagen[runde][0].erst, ablagen[runde][1].erst) << "Runde " << runde;
    }
    EXPECT_EQ(falsch, 0) << "von " << 2 * Runden << " Ablagen";
    // Nothing lost and no temporary file left: one PDF per prescription and round.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner.Pfad()),
                            std::filesystem::directory_iterator()),
              2 * Runden);
}

TEST(Rezeptdateien, AblegenNimmtKeineLiegengebliebeneTemporaereDatei) {
    TemporaererOrdner ordner;
    auto r = MitPatient("Muster", "Max");
    r.Id = "65a1b2c3d4e5f60718293a4b";
    const auto name = Rezeptdateien::Ablagename(r);
    // Left by a crash: the fixed temporary name of earlier versions and one of a random name.
    const std::vector<std::string> reste{name + ".neu", name + ".0123456789abcdef.neu"};
    for (const auto& rest : reste)
        std::ofstream(ordner.Pfad() / rest) << "Rest";

    const auto pfad = Rezeptdateien::Ablegen(r, Pdf(r, "1"), ordner.Pfad());
    EXPECT_EQ(pfad, ordner.Pfad() / name);
    EXPECT_EQ(Lesen(pfad), Text(Pdf(r, "1")));
    // The leftovers may be neither reused nor cleaned up, as Ablegen cannot know whether another
    // filing is still writing them.
    for (const auto& rest : reste)
        EXPECT_EQ(Lesen(ordner.Pfad() / rest), "Rest") << rest;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner.Pfad()),
                            std::filesystem::directory_iterator()),
              3);
}

TEST(Rezeptdateien, AblegenSchreibtNieDurchEinenGelegtenLink) {
    TemporaererOrdner ordner;
    auto r = MitPatient("Muster", "Max");
    r.Id = "65a1b2c3d4e5f60718293a4b";
    const auto name = Rezeptdateien::Ablagename(r);
    // Cuts off the four characters of ".pdf" to put the number before the ending.
    const auto zweiterName = name.substr(0, name.size() - 4) + " (2).pdf";
    // The link's target even carries this prescription's mark, as its own earlier copy would.
    const auto fremd = ordner.Pfad() / "fremd.pdf";
    const auto fremdInhalt = Text(Pdf(r, "fremd"));
    std::ofstream(fremd) << fremdInhalt;
    struct Fall {
        std::string art, linkname, linkziel, ablagename;
    };
    // A link under the temporary name does not touch the final name, while one under the final
    // name occupies it and pushes the PDF to (2). A link to nowhere is the harder case: a check
    // that follows links reports the name as free, and a write through it would create the target.
    const std::vector<Fall> faelle{
        {"Link unter dem alten temporären Namen", name + ".neu", fremd.string(), name},
        {"Link ins Leere unter dem alten temporären Namen", name + ".neu",
         (ordner.Pfad() / "neu-angelegt").string(), name},
        {"Link unter dem Ablagenamen", name, fremd.string(), zweiterName},
        {"Link ins Leere unter dem Ablagenamen", name, (ordner.Pfad() / "neu-angelegt").string(),
         zweiterName},
    };
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        const auto& fall = faelle[i];
        SCOPED_TRACE(fall.art);
        // Each case gets a folder of its own, so the link of one cannot change the number chosen
        // in the next.
        const auto ablage = ordner.Pfad() / ("ablage" + std::to_string(i));
        std::filesystem::create_directory(ablage);
        std::filesystem::create_symlink(fall.linkziel, ablage / fall.linkname);

        const auto pfad = Rezeptdateien::Ablegen(r, Pdf(r, "neu"), ablage);
        EXPECT_EQ(pfad, ablage / fall.ablagename);
        // symlink_status looks at the entry itself; is_regular_file on the path alone would also
        // accept a link to a file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(pfad)));
        EXPECT_EQ(Lesen(pfad), Text(Pdf(r, "neu")));
        EXPECT_TRUE(std::filesystem::is_symlink(ablage / fall.linkname));
        // The link has to keep its target too, not merely still be a link.
        EXPECT_EQ(std::filesystem::read_symlink(ablage / fall.linkname), fall.linkziel);
        EXPECT_EQ(Lesen(fremd), fremdInhalt);
        EXPECT_FALSE(std::filesystem::exists(ordner.Pfad() / "neu-angelegt"));
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(ablage), std::filesystem::directory_iterator()),
            2);
    }

    // The folder the practice set may itself be a link, to a mounted share for example: that one is followed.
    std::filesystem::create_directory(ordner.Pfad() / "freigabe");
    std::filesystem::create_directory_symlink(ordner.Pfad() / "freigabe", ordner.Pfad() / "pdf");
    // The returned path keeps the folder as it was given, not the place the link leads to.
    EXPECT_EQ(Rezeptdateien::Ablegen(r, Pdf(r, "geteilt"), ordner.Pfad() / "pdf"),
              ordner.Pfad() / "pdf" / name);
    EXPECT_EQ(Lesen(ordner.Pfad() / "freigabe" / name), Text(Pdf(r, "geteilt")));
}

TEST(Rezeptdateien, AblegenAlsGewoehnlichesKontoSchreibtNieDurchWasAndereInDenOrdnerLegten) {
    using Ordavin::Test::Gelegtes;
    const Ordavin::Test::GewoehnlichesKonto konto;
    // Without the second account the case cannot be set up, so the test is skipped rather than
    // passed.
    if (!konto.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    TemporaererOrdner ordner;
    auto r = MitPatient("Muster", "Max");
    r.Id = "65a1b2c3d4e5f60718293a4b";
    const auto name = Rezeptdateien::Ablagename(r);
    const auto draussen = ordner.Pfad() / "draussen";
    std::filesystem::create_directory(draussen);
    struct Fall {
        std::filesystem::path ablage;
        // Optional because the folder has to exist before anything can be placed in it; it is
        // filled right after the folder is made.
        std::optional<Gelegtes> gelegt;
    };
    std::vector<Fall> faelle;
    // Each kind of placed item is tried under the old temporary name and under the final name,
    // each time in a new folder.
    for (const auto art : Gelegtes::Arten)
        for (const auto& an : {name + ".neu", name}) {
            auto& fall = faelle.emplace_back();
            fall.ablage = ordner.Pfad() / ("praxis" + std::to_string(faelle.size()));
            std::filesystem::create_directory(fall.ablage);
            fall.gelegt.emplace(art, fall.ablage / an, draussen);
        }
    konto.Uebergeben(ordner.Pfad());

    std::vector<std::filesystem::path> pfade;
    {
        // The account's rights apply to the filings alone; this object is gone again before the
        // checks below begin.
        const Ordavin::Test::GewoehnlichesKonto::Rechte rechte(konto);
        for (const auto& fall : faelle)
            pfade.push_back(Rezeptdateien::Ablegen(r, Pdf(r, "neu"), fall.ablage));
    }
    // Paths were added in the order of the cases, so one index serves both lists.
    for (std::size_t i = 0; i < faelle.size(); ++i) {
        SCOPED_TRACE(faelle[i].ablage.filename().string());
        EXPECT_TRUE(faelle[i].gelegt->DraussenUnberuehrt());
        // Nothing of another's is this prescription's earlier PDF: it stays, and the PDF takes a name of its
        // own.
        EXPECT_TRUE(faelle[i].gelegt->Liegt());
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(pfade[i])));
        EXPECT_EQ(Lesen(pfade[i]), Text(Pdf(r, "neu")));
    }
}
