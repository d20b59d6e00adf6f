/*
 * Prints sample prescriptions through RezeptDokument and checks the result from outside. The path
 * runs from Beispielrezept, with an optional practitioner and template, through the Dokument to a
 * PDF or to images. Poppler then runs the command line tools pdftotext, pdfinfo and qpdf on the
 * PDF, and the tests search their output; images are compared with reference pictures. Further
 * tests cover the errors for the user, the search through nested exceptions and the splitting of
 * text into lines. Many expected texts depend on the exact values in Beispielrezept and
 * Behandlerin.
 */
#include "DruckHilfen.h"
#include "LayoutSkript.h"

#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Ordavin::Kern;
using namespace Ordavin::Kern::Druck;
using namespace DruckTest;
using L = LayoutCommandType;

namespace {

// The amount comes as text and is parsed as a decimal, so it does not pass through a floating
// point number. Without a text the amount stays unset. The formula number refers to an entry in
// Rezepturen of the prescription.
Modell::Position Pos(std::string name, std::optional<std::string> menge, std::string einheit,
                     std::optional<std::int64_t> rezeptur = {}, std::optional<std::string> hinweis = {}) {
    Modell::Position p;
    p.Name = std::move(name);
    if (menge)
        p.Menge = Velmora::Core::Dezimal::Parse(*menge);
    p.Einheit = std::move(einheit);
    p.AusRezeptur = rezeptur;
    p.Hinweis = std::move(hinweis);
    return p;
}

// The amounts 12.5, 3, 6 and 9 add up to 30.5 g, and 7 daily doses make 213.5 g; the tests of the
// total line rely on this. Position four names formula 2, which is deliberately not in Rezepturen,
// and "Gan Cao" belongs to no formula.
Modell::Rezept Beispielrezept() {
    Modell::Rezept r;
    Modell::PatientDaten p;
    p.Vorname = "Anna";
    p.Nachname = "Berger";
    p.Strasse = "Lindenweg 3";
    p.Postleitzahl = "10115";
    p.Ort = "Berlin";
    p.Telefon = "030 1234";
    r.Patient = p;
    r.Datum = std::chrono::year{2026} / 12 / 8;
    r.Uhrzeit = Velmora::Core::TimeOfDay(9, 30, 0);
    r.BehandlerName = "Lena Wu";
    // The blanks around the hint and the zeros in "3.00" are test data: neither should show up in
    // print.
    r.Positionen = {Pos("Dang Gui", "12.5", "g", 1, "  zuletzt zugeben "), Pos("Bai Shao", "3.00", "g", 1),
                    Pos("Gan Cao", "6", "g"), Pos("Chai Hu", "9", "g", 2)};
    r.Rezepturen = {{1, "Si Wu Tang"}};
    r.AnzahlTagesdosen = 7;
    // Mixed line ends and trailing blanks, so that the splitting into lines is exercised by a full
    // print as well.
    r.Zubereitungshinweis = "In 500 ml Wasser\r\n30 Minuten kochen  \n";
    r.Einnahmehinweis = "Zweimal täglich";
    return r;
}

// The blanks around the place are intended; RezeptDokument has to trim them.
Modell::Behandler Behandlerin() {
    Modell::Behandler b;
    b.Name = "Dr. Lena Wu";
    b.Ort = " Potsdam ";
    b.Praxiszeilen = "Praxis für Chinesische Medizin\nAm Markt 1 · 14467 Potsdam";
    return b;
}

// With "-layout" the tool keeps columns side by side, so name, amount and unit of a position stand
// on one text line and can be matched together.
std::string PdfText(const QByteArray& pdf) {
    return Poppler("pdftotext", pdf, "-layout");
}

// Compares bytes, so upper and lower case, blanks and line ends in the searched part all count.
bool Hat(const std::string& text, const std::string& teil) {
    return text.find(teil) != std::string::npos;
}

// An image node that does carry bytes, which however spell plain text. That leads to a different
// message than a node without any image.
LayoutScriptNodePtr KeinBild() {
    auto bild = N(L::Image);
    bild->ByteValue = std::vector<std::uint8_t>{'k', 'e', 'i', 'n', ' ', 'B', 'i', 'l', 'd'};
    return bild;
}

// Sets just the layout; the other fields of the template keep their defaults.
Druckvorlage MitLayout(Modell::Drucklayout layout) {
    Druckvorlage v;
    v.Layout = std::move(layout);
    return v;
}

} // namespace

TEST(RezeptDokument, FesteVorlageDrucktDasRezept) {
    // Without a template the built-in page is used, and it carries the patient block in the
    // footer.
    const RezeptDokument dokument(Beispielrezept(), Behandlerin());
    EXPECT_TRUE(dokument.PatientImFuss());
    EXPECT_EQ(dokument.Ort(), "Potsdam");
    const auto pdf = dokument.Dokument().Pdf();
    const auto info = Poppler("pdfinfo", pdf);
    EXPECT_TRUE(Hat(info, "Pages:           1")) << info;
    // A5 is 148 by 210 mm, which is about 420 by 595 points.
    EXPECT_TRUE(Hat(info, "Page size:       420 x 595 pts (A5)")) << info;
    EXPECT_TRUE(Hat(info, "Title:           Rezept für Anna Berger")) << info;
    EXPECT_TRUE(Hat(info, "Author:          Dr. Lena Wu")) << info;
    EXPECT_TRUE(Hat(info, "Creator:         Ordavin")) << info;

    const auto text = PdfText(pdf);
    for (const char* teil :
         {"Dr. Lena Wu", "Praxis für Chinesische Medizin", "Rp.:", "Potsdam, den 08.12.2026", "Si Wu Tang",
          "zuletzt zugeben", "Darreichung: Granulat", "Zubereitung:", "In 500 ml Wasser", "30 Minuten kochen",
          "Einnahme:", "Zweimal täglich", "Für", "Anna Berger", "Lindenweg 3", "10115 Berlin",
          "Telefon 030 1234",
          // the second formula is not among the prescription's formulas
          "Rezeptur"})
        EXPECT_TRUE(Hat(text, teil)) << teil << "\n" << text;
    // Name, amount and unit on one line: the amount without trailing zeros, with a decimal comma.
    const QString q = QString::fromStdString(text);
    // The pattern allows several blanks, since the tool fills the gap between columns with them.
    // 12.5 must appear with a comma.
    EXPECT_TRUE(q.contains(QRegularExpression(QStringLiteral("Dang Gui +12,5 +g")))) << text;
    // "3.00" shrinks to 3, and the line must end after the unit because this position has no hint.
    EXPECT_TRUE(q.contains(QRegularExpression(QStringLiteral("Bai Shao +3 ?g\n")))) << text;
    // 12.5 + 3 + 6 + 9 = 30.5, and 30.5 times 7 = 213.5.
    EXPECT_TRUE(Hat(text, "je Tagesdosis 30,5 g · 7 Tagesdosen · gesamt 213,5 g")) << text;
    // The patient block is in the footer, once.
    EXPECT_EQ(q.count(QStringLiteral("Anna Berger")), 1);
}

TEST(RezeptDokument, PdfNenntDasRezeptInDenDokumentangaben) {
    auto rezept = Beispielrezept();
    rezept.Id = "65a1b2c3d4e5f60718293a4b";
    const auto pdf = RezeptDokument(rezept).Dokument().Pdf();
    // The filing knows the prescription's own earlier PDF by this entry.
    const auto kennung = Dokumente::Rezeptdateien::PdfKennung(rezept);
    // Has to stop the test here: the next line dereferences the optional.
    ASSERT_TRUE(kennung);
    // Searches the raw bytes of the file, so the entry must stand in the PDF uncompressed.
    EXPECT_TRUE(pdf.contains(QByteArray::fromStdString(*kennung)));
    // The added entry must not damage the structure of the file, which qpdf examines
    // independently.
    const auto pruefung = Poppler("qpdf", pdf, "--check");
    EXPECT_TRUE(Hat(pruefung, "No syntax or stream encoding errors found")) << pruefung;
    // Without an id nothing is written.
    EXPECT_FALSE(RezeptDokument(Beispielrezept()).Dokument().Pdf().contains("/OrdavinRezept"));
}

TEST(RezeptDokument, Summenzeile) {
    auto rezept = Beispielrezept();
    // The line end in the expected text proves that nothing follows. One dose is named in the
    // singular and without a total; zero doses are treated like no number at all.
    const std::vector<std::pair<std::optional<std::int32_t>, std::string>> faelle{
        {1, "je Tagesdosis 30,5 g · 1 Tagesdosis\n"},
        {0, "je Tagesdosis 30,5 g\n"},
        {std::nullopt, "je Tagesdosis 30,5 g\n"},
    };
    for (const auto& [anzahl, erwartet] : faelle) {
        rezept.AnzahlTagesdosen = anzahl;
        const auto text = PdfText(RezeptDokument(rezept).Dokument().Pdf());
        EXPECT_TRUE(Hat(text, erwartet)) << text;
        EXPECT_FALSE(Hat(text, "gesamt")) << text;
    }
}

TEST(RezeptDokument, RiesigeMengenGebenEineKlareMeldungStattEinesRechenfehlers) {
    auto rezept = Beispielrezept();
    // One amount of this size can still be parsed, but the sum of two exceeds what the decimal can
    // hold.
    const std::string groesste = "79228162514264337593543950335";
    rezept.Positionen = {Pos("Dang Gui", groesste, "g"), Pos("Bai Shao", groesste, "g")};
    // With one dose no total is printed, so the overflow shows only in the daily amount, which is
    // given as "mehr als" the largest value.
    rezept.AnzahlTagesdosen = 1;
    const auto text = PdfText(RezeptDokument(rezept).Dokument().Pdf());
    EXPECT_TRUE(Hat(text, "je Tagesdosis mehr als " + groesste + " g")) << text;
    // Seven doses require a multiplication whose result cannot be stated, so printing stops with a
    // message meant for the user.
    rezept.AnzahlTagesdosen = 7;
    try {
        RezeptDokument(rezept).Dokument().Pdf();
        FAIL() << "kein Fehler";
    } catch (const DruckFehler& fehler) {
        EXPECT_STREQ(fehler.what(),
                     "Die Gesamtmenge für 7 Tagesdosen ist zu groß, um sie auszurechnen. Bitte "
                     "die Mengen der Positionen und die Anzahl der Tagesdosen prüfen.");
    }
}

TEST(RezeptDokument, QuerformatMitSkriptenOhnePatientImFuss) {
    // Starts from the proposed layout and replaces its scripts, so that a missing patient block in
    // the footer comes from this test alone.
    auto layout = Drucklayouts::Vorschlag("Quer");
    layout.Format = Modell::Papierformat::A4;
    layout.Querformat = true;
    // Mixes a plain placeholder with a function call in one text, so that both are evaluated in
    // the header.
    layout.Kopf = Skript({N(
        L::Column,
        {N(L::Item, {T(L::Text, "Kopf {[Leistungserbringer.Fullname]} am {FormatDate([Akte.Datum])}")})})});
    layout.Fuss = Skript({T(L::Text, "Fußzeile der Praxis")});
    // The alignment node stands before the text it applies to.
    layout.Hintergrund = Skript({N(L::AlignBottom), T(L::Text, "Hintergrundtext")});
    const RezeptDokument dokument(Beispielrezept(), Behandlerin(), MitLayout(layout));
    // The replaced footer shows no patient data, which the document has to notice; the block then
    // moves into the content. The text checks below make sure that it is still printed.
    EXPECT_FALSE(dokument.PatientImFuss());
    const auto pdf = dokument.Dokument().Pdf();
    // A4 in landscape: 297 by 210 mm are about 842 by 595 points.
    EXPECT_TRUE(Hat(Poppler("pdfinfo", pdf), "Page size:       842 x 595 pts"));
    const auto text = PdfText(pdf);
    for (const char* teil : {"Kopf Dr. Lena Wu am 08.12.2026", "Fußzeile der Praxis", "Hintergrundtext",
                             "Für", "Anna Berger", "Telefon 030 1234"})
        EXPECT_TRUE(Hat(text, teil)) << teil << "\n" << text;
    // The header names the date itself, so the "Rp.:" row has neither place nor date.
    EXPECT_FALSE(Hat(text, "den 08.12.2026")) << text;
}

TEST(RezeptDokument, StandardskripteGebenDasFesteBild) {
    // The proposed scripts are used unchanged. The document must recognise the patient block in
    // the footer script, otherwise it would print the block a second time in the content.
    const auto layout = Drucklayouts::Vorschlag("Standard");
    const RezeptDokument dokument(Beispielrezept(), Behandlerin(), MitLayout(layout));
    EXPECT_TRUE(dokument.PatientImFuss());
    const auto text = PdfText(dokument.Dokument().Pdf());
    for (const char* teil : {"Dr. Lena Wu", "Am Markt 1", "Potsdam, den 08.12.2026", "Für", "Anna Berger",
                             "10115 Berlin", "Telefon 030 1234"})
        EXPECT_TRUE(Hat(text, teil)) << teil << "\n" << text;
    // Exactly one occurrence excludes both a lost block and a doubled one.
    EXPECT_EQ(QString::fromStdString(text).count(QStringLiteral("Anna Berger")), 1);
}

TEST(RezeptDokument, VielePositionenFliessenAufWeitereSeiten) {
    auto rezept = Beispielrezept();
    rezept.Positionen.clear();
    for (int i = 0; i < 60; ++i)
        rezept.Positionen.push_back(Pos("Kraut " + std::to_string(i), "1", "g"));
    const auto pdf = RezeptDokument(rezept, Behandlerin()).Dokument().Pdf();
    const auto info = Poppler("pdfinfo", pdf);
    // The line end belongs to the search text: without it a count such as 10 would match as well.
    EXPECT_FALSE(Hat(info, "Pages:           1\n")) << info;
    const QString text = QString::fromStdString(PdfText(pdf));
    EXPECT_TRUE(text.contains(QStringLiteral("Kraut 59")));
    // Header and footer repeat on every page.
    const auto seiten = text.count(QStringLiteral("\f"));
    EXPECT_EQ(text.count(QStringLiteral("Rp.:")), seiten);
    EXPECT_EQ(text.count(QStringLiteral("Anna Berger")), seiten);
}

TEST(RezeptDokument, LangerHinweisOderNameTeiltSeineZeileUeberSeiten) {
    // Far more than one page of hint or name on A6, A5 and A4: the prescription prints, every word in
    // order, and the positions after it follow.
    std::string langerText;
    // Three digits with leading zeros keep the words distinct: "Wort045" is not part of "Wort450",
    // so a search finds exactly the word meant.
    for (int i = 1; i <= 900; ++i)
        langerText += QStringLiteral("Wort%1 ").arg(i, 3, 10, QLatin1Char('0')).toStdString();
    langerText += "Schlusswort";
    struct Fall {
        std::string art;
        Modell::Papierformat format;
        bool imNamen;
    };
    const std::vector<Fall> faelle{{"A6 Hinweis", Modell::Papierformat::A6, false},
                                   {"A5 Hinweis", Modell::Papierformat::A5, false},
                                   {"A4 Name", Modell::Papierformat::A4, true}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        // The long text goes into the second position. That leaves "Dang Gui" before it and "Gan
        // Cao" and "Chai Hu" after it, by which the order can be checked.
        auto rezept = Beispielrezept();
        if (fall.imNamen)
            rezept.Positionen[1].Name = langerText;
        else
            rezept.Positionen[1].Hinweis = langerText;
        auto layout = Drucklayouts::Vorschlag("Klein");
        layout.Format = fall.format;
        const auto pdf = RezeptDokument(rezept, Behandlerin(), MitLayout(layout)).Dokument().Pdf();
        // Called without "-layout", because here the reading order counts and not the columns.
        const QString text = QString::fromStdString(Poppler("pdftotext", pdf));
        qsizetype vorher = text.indexOf(QStringLiteral("Dang Gui"));
        EXPECT_GE(vorher, 0);
        for (const auto& wort :
             {QStringLiteral("Wort001"), QStringLiteral("Wort450"), QStringLiteral("Wort900"),
              QStringLiteral("Schlusswort"), QStringLiteral("Gan Cao"), QStringLiteral("Chai Hu")}) {
            // Starts at the previous find. A word that is missing or stands too early gives -1 and
            // fails the check below.
            const auto hier = text.indexOf(wort, vorher);
            EXPECT_GT(hier, vorher) << wort.toStdString();
            // After a miss the old position is kept, since -1 as a start would make the following
            // searches begin at the end of the text.
            vorher = std::max(vorher, hier);
        }
        EXPECT_FALSE(Hat(Poppler("pdfinfo", pdf), "Pages:           1\n"));
        EXPECT_TRUE(Hat(Poppler("qpdf", pdf, "--check"), "No syntax or stream encoding errors found"));
    }
}

TEST(RezeptDokument, ZuGrosserKopfNenntSichMitSeinemUeberhang) {
    // Practice lines that leave no room for one line of a position on A6.
    auto behandlerin = Behandlerin();
    // Thirty lines make the header higher than an A6 page has room for.
    std::string zeilen;
    for (int i = 1; i <= 30; ++i)
        zeilen += "Praxiszeile " + std::to_string(i) + "\n";
    behandlerin.Praxiszeilen = zeilen;
    auto layout = Drucklayouts::Vorschlag("Klein");
    layout.Format = Modell::Papierformat::A6;
    // Without a script for the header the built-in one is drawn, with the practice lines from
    // above.
    layout.Kopf.reset();
    try {
        RezeptDokument(Beispielrezept(), behandlerin, MitLayout(layout)).Dokument().Pdf();
        FAIL() << "kein Fehler";
    } catch (const DruckFehler& fehler) {
        const std::string text = fehler.what();
        // An A6 page is 148 mm high, so 128.0 mm means that the margins take 20 mm together. The
        // overhang depends on the font, therefore only its form is checked: digits, a comma and
        // one decimal.
        EXPECT_TRUE(QString::fromStdString(text).contains(
            QRegularExpression(QStringLiteral("^Der Kopf der Seite ist um \\d+,\\d mm höher als der Platz "
                                              "zwischen den Rändern der Seite \\(128,0 mm\\)\\."))))
            << text;
    }
}

TEST(RezeptDokument, UebernommenesRezeptDrucktDenAltenText) {
    auto rezept = Beispielrezept();
    rezept.Herkunft = Modell::RezeptHerkunft::Altversion;
    // Contains an empty line, an indented line and the irregular line end "\r\r\n", to show that
    // old text prints whatever line ends it holds.
    rezept.AltText = "Rp. alte Zeile eins\r\n\r\n   eingerückt zwei\r\r\nletzte";
    const auto text = PdfText(RezeptDokument(rezept).Dokument().Pdf());
    // The empty line between the paragraphs has to survive.
    EXPECT_TRUE(Hat(text, "Rp. alte Zeile eins\n\n")) << text;
    EXPECT_TRUE(Hat(text, "eingerückt zwei\n")) << text;
    for (const char* teil : {"letzte", "Zubereitung:", "Einnahme:", "Zweimal täglich"})
        EXPECT_TRUE(Hat(text, teil)) << teil << "\n" << text;
    // The prescription still holds positions and formulas, but for one of this origin the old text
    // takes their place. Preparation and intake notes are printed all the same.
    for (const char* teil : {"Darreichung", "Dang Gui", "Tagesdosis", "Si Wu Tang"})
        EXPECT_FALSE(Hat(text, teil)) << teil << "\n" << text;
    // Without any old text the prescription still prints.
    rezept.AltText.reset();
    EXPECT_TRUE(Hat(PdfText(RezeptDokument(rezept).Dokument().Pdf()), "Zubereitung:"));
}

TEST(RezeptDokument, KaputtesSkriptMeldetSichStattLeererSeite) {
    const std::string hinweis = " Bitte die Vorlage unter Stammdaten / Druckvorlagen prüfen.";
    struct Fall {
        std::string Bereich;
        std::string Skript;
        std::string Fehler; // the start of the cause's message
    };
    // An empty Fehler means that only the frame of the message is checked, as with the unknown
    // function and the colour channel of 300.
    const std::vector<Fall> faelle{
        {"Kopf", Skript({T(L::Text, "{Unbekannt(1)}")}), ""},
        {"Fuß", Skript({T(L::Text, "{[Rechnung.Nummer]}")}),
         "Die Druckvorlage enthält den Platzhalter „Rechnung Nummer“"},
        {"Hintergrund", Skript({T(L::FontColor, "rgb(300,0,0)", {T(L::Text, "x")})}), ""},
        // A placeholder whose name holds a letter beyond ASCII.
        {"Fuß", Skript({T(L::Text, "{[Patient.Größe]}")}),
         "Die Druckvorlage enthält den Platzhalter „Patient Größe“"},
        // An uploaded image whose bytes are no image.
        {"Kopf", Skript({KeinBild()}), "Ein Bild im Drucklayout lässt sich nicht lesen"},
    };
    for (const auto& fall : faelle) {
        // Just one area gets the broken script and the others keep their proposed ones, so the
        // message has to name the right area.
        auto layout = Drucklayouts::Vorschlag("Meine Vorlage");
        (fall.Bereich == "Kopf"  ? layout.Kopf
         : fall.Bereich == "Fuß" ? layout.Fuss
                                 : layout.Hintergrund) = fall.Skript;
        // Stands outside the try block on purpose: a broken script must not fail here yet, only
        // when the page is made.
        const RezeptDokument dokument(Beispielrezept(), std::nullopt, MitLayout(layout));
        try {
            (void)dokument.Dokument().Pdf();
            ADD_FAILURE() << fall.Bereich;
        } catch (const DruckFehler& fehler) {
            const std::string meldung = fehler.what();
            const std::string anfang =
                "Der " + fall.Bereich + " der Druckvorlage „Meine Vorlage“ lässt sich nicht drucken: ";
            EXPECT_TRUE(meldung.starts_with(anfang + fall.Fehler)) << meldung;
            EXPECT_TRUE(meldung.ends_with(hinweis)) << meldung;
            // For the cases without an expected cause this is the proof that some text stands
            // between the opening and the closing hint.
            EXPECT_GT(meldung.size(), anfang.size() + hinweis.size() + 5) << meldung;
            // Must be an ASSERT, because rethrowing a null exception pointer is undefined.
            ASSERT_TRUE(fehler.Innen());
            EXPECT_THROW(std::rethrow_exception(fehler.Innen()), std::exception);
        }
        // Rendering to images has to report the same kind of error as the PDF.
        EXPECT_THROW((void)dokument.Dokument().Bilder(84), DruckFehler);
    }
}

// A script with bytes that are no UTF-8 (stored by another program) cannot be read and prints as nothing,
// as any unreadable script does; it never fails the page with another kind of error.
TEST(RezeptDokument, SkriptOhneUtf8DrucktNichts) {
    auto layout = Drucklayouts::Vorschlag("Meine Vorlage");
    // One stray byte after an otherwise valid script makes the whole header disappear, not just
    // its end.
    layout.Kopf = Skript({T(L::Text, "Kopf")}) + "\xB7";
    layout.Fuss = "\xFF\xFE";
    const RezeptDokument dokument(Beispielrezept(), Behandlerin(), MitLayout(layout));
    // Declared outside the macro, because the text of the same PDF is examined afterwards.
    QByteArray pdf;
    EXPECT_NO_THROW(pdf = dokument.Dokument().Pdf());
    EXPECT_FALSE(Hat(PdfText(pdf), "Kopf"));
    EXPECT_NO_THROW((void)dokument.Dokument().Bilder(20));
}

TEST(DruckFehler, FindeSuchtDieKetteAb) {
    // Turns an exception object into an exception pointer by throwing and catching it. The copy
    // keeps the static type of the argument, so a DruckFehler stays one.
    const auto mit = [](auto&& fehler) {
        try {
            throw fehler;
        } catch (...) {
            return std::current_exception();
        }
    };
    EXPECT_EQ(std::string(DruckFehler::Finde(mit(DruckFehler("direkt")))->what()), "direkt");
    std::exception_ptr verschachtelt;
    try {
        try {
            throw DruckFehler("innen");
        } catch (...) {
            // Has to run inside the handler: throw_with_nested attaches the exception being
            // handled at that moment. This makes the DruckFehler the inner link of a foreign outer
            // error.
            std::throw_with_nested(std::runtime_error("außen"));
        }
    } catch (...) {
        verschachtelt = std::current_exception();
    }
    EXPECT_EQ(std::string(DruckFehler::Finde(verschachtelt)->what()), "innen");
    // A chain without a DruckFehler and a null pointer both yield an empty result, so callers have
    // to test it before use.
    EXPECT_FALSE(DruckFehler::Finde(mit(std::runtime_error("anders"))));
    EXPECT_FALSE(DruckFehler::Finde(nullptr));
}

TEST(RezeptDokument, Zeilen) {
    // Empty lines at the start and end drop out, while one in the middle stays as an empty entry.
    // Blanks and tabs at the end of a line go, but the indentation at its start remains. Missing
    // or blank text gives no lines.
    const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> faelle{
        {std::nullopt, {}},
        {" \r\n ", {}},
        {"eins", {"eins"}},
        {"\n\neins\r\n\r\nzwei  \t\n\n", {"eins", "", "zwei"}},
        {"  eins\nzwei", {"  eins", "zwei"}},
    };
    for (const auto& [text, erwartet] : faelle)
        EXPECT_EQ(RezeptDokument::Zeilen(text), erwartet) << text.value_or("<none>");
}

TEST(RezeptDokument, SeitenGleichenDenReferenzbildern) {
    auto rezept = Beispielrezept();
    // Chinese characters in a name and in a formula bring glyphs into the picture that the Latin
    // text does not need.
    rezept.Positionen.push_back(Pos("Fu Ling 茯苓", "10", "g", std::nullopt, "unter den Dekokt rühren"));
    // Adds the formula that position four refers to, so that its real name is printed instead of
    // the general heading.
    rezept.Rezepturen.push_back({2, "Xiao Yao San 逍遥散"});
    // The table below holds pointers to this document and the landscape one, so both must live
    // until the loop ends.
    const RezeptDokument fest(rezept, Behandlerin());
    auto layout = Drucklayouts::Vorschlag("Quer");
    layout.Format = Modell::Papierformat::A4;
    layout.Querformat = true;
    layout.Schriftgroesse = 11;
    layout.Fuss = Skript({N(L::AlignRight), T(L::Text, "Praxis am Markt · Seite #CurrentPageNumber")});
    const RezeptDokument quer(rezept, Behandlerin(), MitLayout(layout));
    // The landscape page is low: with the patient block at the end of the content it takes two pages.
    const std::vector<std::tuple<const RezeptDokument*, double, std::string, std::size_t>> faelle{
        {&fest, 110, "rezeptdokument-fest", 1}, {&quer, 84, "rezeptdokument-a4-quer", 2}};
    for (const auto& [dokument, dpi, name, anzahl] : faelle) {
        const auto seiten = dokument->Dokument().Bilder(dpi);
        // An ASSERT, so that a wrong page count ends the test before images are compared with the
        // pictures of other pages.
        ASSERT_EQ(seiten.size(), anzahl) << name;
        for (std::size_t i = 0; i < seiten.size(); ++i) {
            // Reference names count from 1, for example "rezeptdokument-a4-quer-2" for the second
            // landscape page.
            const auto seite = name + "-" + std::to_string(i + 1);
            Ablegen(seiten[i], seite);
            EXPECT_LT(Referenzvergleich(seiten[i], seite), 0.002) << seite;
        }
    }
}

TEST(RezeptDokument, SeitenzahlDesEinenSatzesGleichtDenGedrucktenSeiten) {
    // The count comes from the layout that is drawn; a footer that shows the total gets the count of the
    // pages it stands on, also when the total has two digits.
    const auto standard = Drucklayouts::Vorschlag("Standard");
    auto quer = standard;
    quer.Format = Modell::Papierformat::A4;
    quer.Querformat = true;
    auto klein = standard;
    klein.Format = Modell::Papierformat::A6;
    // Small paper and large type push the page count up, which the check for a total with two
    // digits needs.
    klein.Schriftgroesse = 12;
    klein.Fuss =
        Skript({N(L::Column,
                  {N(L::Item, {N(L::AlignRight), T(L::Text, "Seite #CurrentPageNumber von #TotalPages")})})});
    struct Fall {
        const char* name;
        std::optional<Modell::Drucklayout> layout;
    };
    // No layout means the built-in page without a template.
    const Fall faelle[] = {{"fest", std::nullopt}, {"standard", standard}, {"quer", quer}, {"a6", klein}};
    for (const auto& fall : faelle) {
        // Starts anew for each layout. As the positions grow from 1 to 90, the page count may stay
        // the same but not fall.
        int vorher = 0;
        for (const int positionen : {1, 12, 40, 90}) {
            SCOPED_TRACE(std::string(fall.name) + " " + std::to_string(positionen));
            auto rezept = Beispielrezept();
            rezept.Positionen.clear();
            // Positions 0, 9, 18 and so on belong to a formula, and 0, 7, 14 and so on carry a
            // hint. Position 0, and later 63, has both, so lines of different height mix across
            // the page breaks.
            for (int i = 0; i < positionen; ++i)
                rezept.Positionen.push_back(
                    Pos("Kraut " + std::to_string(i), "3.5", "g",
                        i % 9 == 0 ? std::optional<std::int64_t>(1) : std::nullopt,
                        i % 7 == 0 ? std::optional<std::string>("zuletzt") : std::nullopt));
            // The RezeptDokument is a temporary that ends with this statement, so the Dokument has
            // to work without it afterwards.
            const auto dokument =
                RezeptDokument(rezept, Behandlerin(),
                               fall.layout ? std::optional(MitLayout(*fall.layout)) : std::nullopt)
                    .Dokument();
            const int seiten = dokument.Seitenzahl();
            EXPECT_GE(seiten, vorher);
            vorher = seiten;
            // Calculated count, images and PDF must agree. Ten dots per inch are enough, since
            // only the number of images matters.
            EXPECT_EQ(dokument.Bilder(10).size(), static_cast<std::size_t>(seiten));
            const QByteArray pdf = dokument.Pdf();
            EXPECT_TRUE(Hat(Poppler("pdfinfo", pdf), "Pages:           " + std::to_string(seiten)));
            // Only the A6 layout has the footer that shows the total.
            if (fall.layout && fall.layout->Format == Modell::Papierformat::A6) {
                const std::string text = PdfText(pdf);
                const std::string n = std::to_string(seiten);
                // First and last page are both checked, because the total has to be known when
                // page 1 is drawn. With 12 pages the texts are "Seite 1 von 12" and "Seite 12 von
                // 12".
                EXPECT_TRUE(Hat(text, "Seite 1 von " + n)) << text;
                EXPECT_TRUE(Hat(text, "Seite " + n + " von " + n)) << text;
                EXPECT_FALSE(Hat(text, "von 0")) << text;
            }
        }
        // Holds the count for 90 positions here. A single page would leave the page breaks of this
        // layout untested.
        EXPECT_GT(vorher, 1) << fall.name;
        if (fall.layout && fall.layout->Format == Modell::Papierformat::A6) {
            // Makes sure that a total with two digits really occurred, as otherwise the footer
            // checks would cover only short numbers.
            EXPECT_GE(vorher, 10);
        }
    }
}
