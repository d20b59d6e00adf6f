#include "DruckHilfen.h"

#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <Ordavin.Kern/Druck/Schriftarten.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Ordavin::Kern::Druck;

namespace {

// The returned function holds its own copy of the set, so it stays valid after the initializer
// list is gone.
Schriftarten::Verfuegbar Nur(std::initializer_list<const char*> familien) {
    Familienmenge menge;
    for (const char* f : familien)
        menge.insert(QString::fromUtf8(f));
    return [menge](const QString& f) { return menge.contains(f); };
}

} // namespace

// The result has the spelling of the substitute table, not that of the request or of the installed
// name: "arial" with "liberation sans" gives "Liberation Sans". When nothing fits, the request
// comes back unchanged, even a blank one.
TEST(Schriftarten, AufloesenNimmtDenErstenVerfuegbarenKandidaten) {
    struct Fall {
        const char* name;
        Schriftarten::Verfuegbar verfuegbar;
        const char* erwartet;
    };
    // Order decides, not what is installed first. For "Arial, Verdana" with DejaVu Sans and Nimbus
    // Sans neither named family is there; Arial's substitutes are tried before Verdana's, so
    // Nimbus Sans wins.
    const Fall faelle[] = {
        {"Arial", Nur({"Liberation Sans", "Nimbus Sans"}), "Liberation Sans"},
        {"arial", Nur({"liberation sans"}), "Liberation Sans"},
        {"Helvetica", Nur({"Liberation Sans", "TeX Gyre Heros"}), "TeX Gyre Heros"},
        {"Helvetica", Nur({"Liberation Sans"}), "Liberation Sans"},
        // the named families first, then the substitutes of each in turn, then the last resort
        {"Arial, Verdana", Nur({"Verdana", "Liberation Sans"}), "Verdana"},
        {"Arial, Verdana", Nur({"DejaVu Sans", "Nimbus Sans"}), "Nimbus Sans"},
        {"Wingdings", Nur({"Noto Sans", "DejaVu Sans"}), "DejaVu Sans"},
        {"Wingdings, Foo", Nur({}), "Wingdings, Foo"},
        {"  ", Nur({"Arial"}), "  "},
        {"Calibri", Nur({"Carlito", "Arial"}), "Carlito"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Schriftarten::Aufloesen(QString::fromUtf8(f.name), f.verfuegbar),
                  QString::fromUtf8(f.erwartet))
            << f.name;
}

// Verdana is replaced by DejaVu Sans, which then appears once and not again as a fallback. Symbola
// comes before Noto Sans CJK SC although Nur() lists them the other way round: the order is that
// of the fallback list.
TEST(Schriftarten, MitErsatzHaengtNurInstallierteAbdeckungOhneDoppelAn) {
    EXPECT_EQ(Schriftarten::MitErsatz(QStringLiteral("Verdana"),
                                      Nur({"dejavu sans", "Noto Sans CJK SC", "Symbola"})),
              (QStringList{"DejaVu Sans", "Symbola", "Noto Sans CJK SC"}));
    // With nothing installed the requested name alone remains, so the list is not empty.
    EXPECT_EQ(Schriftarten::MitErsatz(QStringLiteral("Foo"), Nur({})), QStringList{"Foo"});
}

// Depends on the machine: it fails where one of the listed font packages is missing, before layout
// tests fail in less obvious ways.
TEST(Schriftarten, DieInstalliertenFamilienDeckenDieErsatztabelleAb) {
    // The set-up installs the substitutes of the common Windows families.
    const auto& installiert = Schriftarten::LadeInstallierte();
    for (const char* f : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "Carlito", "Caladea",
                          "Nimbus Sans", "TeX Gyre Heros", "DejaVu Sans", "Noto Sans CJK SC"})
        EXPECT_TRUE(installiert.contains(QString::fromUtf8(f))) << f;
    EXPECT_EQ(Schriftarten::MitErsatz(QStringLiteral("Times New Roman")).front(),
              QStringLiteral("Liberation Serif"));
}

// The four threads may all meet the first call at once; the set-up has to be complete when any of
// them returns.
TEST(PdfEinrichtung, EinrichtenAusVielenThreadsGelingtEinmal) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { PdfEinrichtung::Einrichten(); });
    // A std::thread that is still joinable when destroyed ends the program, and the checks must
    // not run beside the set-up.
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(PdfEinrichtung::IstEingerichtet());
    // A fifth call must not add the substitutes again: the list still has 8 entries.
    PdfEinrichtung::Einrichten();
    EXPECT_EQ(PdfEinrichtung::Ersatzschriften().size(), 8);
    EXPECT_EQ(PdfEinrichtung::Ersatzschriften().front(), QStringLiteral("Arial"));
}

namespace {

// Chinese characters stand in the name, the note and the patient, next to Latin letters with
// accents, so content and footer both need a fallback font within one line.
Ordavin::Kern::Modell::Rezept ChinesischesRezept() {
    Ordavin::Kern::Modell::Rezept rezept;
    Ordavin::Kern::Modell::PatientDaten patient;
    patient.Vorname = "小明";
    patient.Nachname = "王";
    rezept.Patient = patient;
    Ordavin::Kern::Modell::Position position;
    position.Name = "Dāng Guī 当归";
    position.Hinweis = "先煎 ä";
    rezept.Positionen = {position};
    return rezept;
}

} // namespace

TEST(Schriftarten, MitDenSchriftenDerTestumgebungFehltKeinZeichen) {
    // Called in each test that builds a document, because a filter can run any of them alone.
    PdfEinrichtung::Einrichten();
    const RezeptDokument dokument(ChinesischesRezept());
    EXPECT_EQ(dokument.Dokument().FehlendeZeichen(), QStringList());
    // A character no font has, even here.
    EXPECT_EQ(Schriftarten::FehlendeZeichen(QStringLiteral("a \U0010FFFD b\n")),
              QStringList{QStringLiteral("\U0010FFFD")});
}

TEST(Schriftarten, EinZeichenDasKeineSchriftHatStehtAlsSichtbaresErsatzzeichenImPdf) {
    PdfEinrichtung::Einrichten();
    auto rezept = ChinesischesRezept();
    rezept.Positionen.front().Name = "Gan Cao \U0010FFFD Ende";
    const auto dokument = RezeptDokument(rezept).Dokument();
    // Named for the dialogs and the log, and drawn as a mark in its place on the page.
    EXPECT_EQ(dokument.FehlendeZeichen(), QStringList{QStringLiteral("\U0010FFFD")});
    // The mark is followed by a zero-width space, which the extracted text may or may not contain,
    // so both forms are accepted.
    const auto text = QString::fromStdString(DruckTest::Poppler("pdftotext", dokument.Pdf()));
    EXPECT_TRUE(text.contains(QStringLiteral("Gan Cao \u25A1\u200B Ende")) ||
                text.contains(QStringLiteral("Gan Cao \u25A1 Ende")))
        << text.toStdString();
    // An index of the text stays where it was: the mark and a zero-width space stand for the pair.
    EXPECT_EQ(Schriftarten::MitErsatzzeichen(QStringLiteral("a\U0010FFFDb")),
              QStringLiteral("a\u25A1\u200Bb"));
    // Text that the fonts cover, including the line break, comes back unchanged.
    EXPECT_EQ(Schriftarten::MitErsatzzeichen(QStringLiteral("ä 当 \n")), QStringLiteral("ä 当 \n"));
}

// Runs in a process of its own whose fontconfig knows DejaVu alone (see the test below).
TEST(Schriftarten, DISABLED_NurDejaVu) {
    PdfEinrichtung::Einrichten();
    const auto dokument = RezeptDokument(ChinesischesRezept()).Dokument();
    // The PDF is still made; the characters no font has are named, each once, in the order drawn.
    const QByteArray pdf = dokument.Pdf();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // Each of them stands on the page as a visible mark.
    EXPECT_TRUE(QString::fromStdString(DruckTest::Poppler("pdftotext", pdf)).contains(QChar(0x25A1)));
    // The content is drawn before the footer with the patient's name, "小明 王".
    EXPECT_EQ(
        dokument.FehlendeZeichen(),
        (QStringList{QStringLiteral("当"), QStringLiteral("归"), QStringLiteral("先"), QStringLiteral("煎"),
                     QStringLiteral("小"), QStringLiteral("明"), QStringLiteral("王")}));
    // An entry must match as a whole, family and package name together.
    const auto familien = Schriftarten::FehlendeFamilien();
    for (const char* teil : {"Liberation Sans (fonts-liberation2)", "Carlito (fonts-crosextra-carlito)",
                             "Caladea (fonts-crosextra-caladea)",
                             "eine chinesische Schrift wie Noto Sans CJK SC (fonts-noto-cjk)",
                             "Noto Color Emoji (fonts-noto-color-emoji)"})
        EXPECT_TRUE(familien.contains(QString::fromUtf8(teil))) << teil << "\n"
                                                                << familien.join('\n').toStdString();
}

TEST(Schriftarten, OhneChinesischeSchriftWerdenDieFehlendenZeichenUndFamilienGenannt) {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
    if (!std::filesystem::exists(dejavu))
        GTEST_SKIP() << "no DejaVu fonts in " << dejavu;
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto ordner =
        std::filesystem::temp_directory_path() / ("ordavin-schriften-" + std::to_string(::getpid()));
    // Creates the outer folder as well, which has to exist before fonts.conf can be opened for
    // writing.
    std::filesystem::create_directories(ordner / "cache");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the child reads it.
    std::ofstream(ordner / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>"
        << dejavu.string() << "</dir>\n  <cachedir>" << (ordner / "cache").string()
        << "</cachedir>\n</fontconfig>\n";
    // The path names this process by number, since /proc/self/exe would mean the shell that popen
    // starts. The environment variable applies to the child alone and leaves this process's fonts
    // as they are.
    const std::string befehl =
        "FONTCONFIG_FILE='" + (ordner / "fonts.conf").string() + "' QT_QPA_PLATFORM=offscreen /proc/" +
        std::to_string(::getpid()) +
        "/exe --gtest_also_run_disabled_tests --gtest_filter=Schriftarten.DISABLED_NurDejaVu "
        "2>&1";
    std::string ausgabe;
    // Stays -1 when popen fails, so the check for 0 below reports that too.
    int status = -1;
    if (FILE* rohr = ::popen(befehl.c_str(), "r")) {
        char puffer[4096];
        std::size_t n;
        // Read to the end before pclose, so that the child cannot block on a full pipe while it is
        // being waited for.
        while ((n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0)
            ausgabe.append(puffer, n);
        status = ::pclose(rohr);
    }
    std::filesystem::remove_all(ordner);
    EXPECT_EQ(status, 0) << ausgabe;
    // Exit status 0 is not enough, because a filter that matches no test gives 0 as well.
    EXPECT_NE(ausgabe.find("[  PASSED  ] 1 test"), std::string::npos) << ausgabe;
}
