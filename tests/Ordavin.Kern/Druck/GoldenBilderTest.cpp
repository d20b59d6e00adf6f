/*
 * Builds one fixed two-page prescription and checks it twice: as page images against stored
 * references, and as a PDF whose text, details and fonts are read back with the poppler tools.
 * Both tests call the same builder, so a change to its content affects the reference images and
 * the expected strings together. Header, footer and background come from layout scripts filled
 * with variables, while the body is put together directly from layout elements. Texts, dates and
 * sizes are constants, which keeps the result comparable between runs.
 */
#include "DruckHilfen.h"
#include "LayoutSkript.h"

#include <Ordavin.Kern/Druck/Elemente.h>
#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <QFile>
#include <QTimeZone>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Druck;
using namespace DruckTest;
using L = LayoutCommandType;

namespace {

// Ends in a slash so that file names can be appended directly; the folder holds the logo as well
// as the reference pages.
const std::string Referenzordner = std::string(ORDAVIN_TESTDATEN) + "/druck/";

QByteArray Logo() {
    QFile datei(QString::fromStdString(Referenzordner + "logo.png"));
    datei.open(QIODevice::ReadOnly);
    return datei.readAll();
}

std::shared_ptr<const Velmora::Scripting::Parameters> Werte() {
    Velmora::Scripting::Parameters praxis;
    // Umlaut, ampersand and Chinese characters in one value show that a variable reaches the page
    // unchanged; the PDF test looks for this exact name.
    praxis.Set("Name", std::string("Dr. Müller & 李医生"));
    // The image travels as Base64 text, because the variable is set as a string.
    praxis.Set("Logo", std::string(Logo().toBase64().toStdString()));
    Velmora::Scripting::Parameters p;
    p.Set("Praxis", praxis);
    return std::make_shared<const Velmora::Scripting::Parameters>(p);
}

// Arguments left out stay empty, so Mit({}, {}, 8) sets the size and nothing else.
TextStil Mit(std::optional<int> gewicht, std::optional<bool> kursiv = {},
             std::optional<double> groesse = {}) {
    TextStil s;
    s.Gewicht = gewicht;
    s.Kursiv = kursiv;
    s.Groesse = groesse;
    return s;
}

// A prescription-like page: every kind of element, a Chinese name, a logo, two pages.
Dokument Rezeptseiten() {
    // The setup runs before any page is built, and twice when both tests share a process, so it
    // must bear repetition.
    PdfEinrichtung::Einrichten();
    const auto werte = Werte();
    // The builder callback holds its own share of the variables, so they live as long as the
    // callback does, even after this function returns.
    return Dokument(
        [werte](Seitenvorlage& v) {
            // With 10 mm margins, a page of 148 by 210 mm leaves 128 by 190 mm for header, body
            // and footer.
            v.BreiteMm = 148;
            v.HoeheMm = 210;
            v.RandObenMm = v.RandUntenMm = v.RandLinksMm = v.RandRechtsMm = 10;
            v.Stil.Groesse = 10;
            v.Stil.Familien = PdfEinrichtung::Ersatzschriften();
            v.Stil.Farbe = Qt::black;
            v.Stil.Zeilenhoehe = 1.15;
            // Renders a script into the given container with the shared variables; a new renderer
            // for each call keeps the scripts independent of each other.
            const auto skript = [&](Behaelter& ziel, const std::string& text) {
                LayoutScriptRenderer r(text);
                r.Variables = werte;
                r.RenderContainer(ziel, r.Document.Nodes, false, "$");
            };
            // The image path is lower case although the variables are set as Praxis and Logo; the
            // lookup ignores case.
            skript(v.Hintergrund, Skript({N(L::AlignRight), N(L::AlignBottom), Z(L::Width, 16),
                                          Z(L::PaddingBottom, 14), T(L::Image, "praxis.logo")}));
            // The address line asks for Times New Roman to bring a serif font into the PDF; the
            // font check later looks for LiberationSerif, its metric-compatible replacement.
            skript(v.Kopf,
                   Skript({N(
                       L::Column,
                       {N(L::Item, {N(L::AlignCenter), Z(L::FontSize, 15), N(L::Bold),
                                    T(L::Text, "Praxis {[Praxis.Name]}")}),
                        N(L::Item, {N(L::AlignCenter), Z(L::FontSize, 9), T(L::FontFamily, "Times New Roman"),
                                    T(L::Text, "Hauptstraße 1 · 10115 Berlin")}),
                        N(L::Item, {Z(L::PaddingTop, 2.5), Z(L::PaddingBottom, 3), N(L::Line)})})}));
            // The first text appears on page one only and the second from page two on. The page
            // placeholders must end up as "Seite 1 von 2" and "Seite 2 von 2", so the total has to
            // be known before the first footer is final.
            skript(
                v.Fuss,
                Skript({N(L::Row,
                          {N(L::RelativeItem, {N(L::ShowOnce), N(L::Italic), T(L::Text, "Nur auf Seite 1")}),
                           N(L::RelativeItem, {N(L::SkipOnce), T(L::Text, "Fortsetzung")}),
                           N(L::AutoItem, {T(L::FontColor, "#336699"),
                                           T(L::Text, "Seite #CurrentPageNumber von #TotalPages")})})}));
            auto& inhalt = v.Inhalt.Setze<Spalte>();
            auto& rp = inhalt.Eintrag().Setze<Zeile>();
            rp.Auto().Setze<Text>(QStringLiteral("Rp.:"), Mit(700));
            rp.Relativ()
                .Setze<Ausrichtung>(Ausrichtung::Waagrecht::Rechts, Ausrichtung::Senkrecht::Keine)
                .Innen.Setze<Text>(QStringLiteral("Berlin, den 05.03.2024"));
            // The two fixed columns take 16 and 9 mm, which leaves 103 of the 128 mm for the name
            // column.
            auto& tabelle = inhalt.Eintrag().Setze<Abstand>(0, Mm(3), 0, 0).Innen.Setze<Tabelle>();
            tabelle.RelativeSpalte();
            tabelle.KonstanteSpalte(Mm(16));
            tabelle.KonstanteSpalte(Mm(9));
            // The heading spans all three columns, so the next cell starts a new row.
            tabelle.Zelle(3)
                .Setze<Abstand>(0, 0, 0, Mm(0.5))
                .Innen.Setze<Text>(QStringLiteral("Rezeptur Gui Pi Tang 归脾汤"), Mit(600, true));
            const char* namen[] = {"Dang Shen 党参", "Dang Shen 党参", "Bai Zhu 白术", "Dang Gui 当归"};
            for (int i = 0; i < 4; ++i) {
                // Makes the next cell of the row and returns its innermost container for the text.
                // The argument is the column: 0 for the name, 1 for the amount, 2 for the unit.
                // Cells are filled in call order, so the three calls below must keep theirs.
                const auto zelle = [&](int art) -> Behaelter& {
                    auto& k = tabelle.Zelle().Setze<Kasten>();
                    // Rows 1 and 3, the second and fourth herb, get a faint tint with an alpha of
                    // 10 out of 255. Each cell paints its own share of the stripe.
                    if (i % 2 == 1)
                        k.Hintergrund = QColor(0, 0, 0, 10);
                    return k.Innen
                        .Setze<Abstand>(art == 0 ? Mm(3) : 0, Mm(0.6), art == 1 ? Mm(1) : 0, Mm(0.6))
                        .Innen;
                };
                zelle(0).Setze<Text>(QString::fromUtf8(namen[i]));
                // Right alignment puts the decimal commas of 10,5 to 13,5 below each other.
                zelle(1)
                    .Setze<Ausrichtung>(Ausrichtung::Waagrecht::Rechts, Ausrichtung::Senkrecht::Keine)
                    .Innen.Setze<Text>(QStringLiteral("%1,5").arg(10 + i));
                zelle(2).Setze<Text>(QStringLiteral("g"));
            }
            auto& kasten = inhalt.Eintrag().Setze<Abstand>(0, Mm(4), 0, 0).Innen.Setze<Kasten>();
            kasten.Hintergrund = QColor(255, 200, 0, 90);
            kasten.Rahmen = 1;
            kasten.RahmenFarbe = QColor(200, 0, 0);
            auto& text = kasten.Innen.Setze<Abstand>(Mm(2), Mm(2), Mm(2), Mm(2)).Innen.Setze<Text>();
            // Three runs of one paragraph, so lines may break across the style changes. The blanks
            // at the end of the first two runs separate them from the next.
            text.Spannen = {{Text::Teilart::Text, QStringLiteral("Darreichung: "), Mit(700)},
                            {Text::Teilart::Text, QStringLiteral("Dekokt, täglich frisch zubereiten. "), {}},
                            {Text::Teilart::Text, QStringLiteral("Nicht mit Eisen kochen."), Mit({}, true)}};
            auto& klein = inhalt.Eintrag().Setze<Abstand>(0, Mm(3), 0, 0).Innen.Setze<Groesse>();
            // At 60 mm the hint cannot use the full width and has to wrap.
            klein.MaxBreite = Mm(60);
            klein.Innen.Setze<Stil>(Mit({}, {}, 8))
                .Innen.Setze<Text>(QStringLiteral(
                    "Ein längerer Hinweis in kleiner Schrift, der in einer schmalen Spalte umbricht."));
            // These 22 lines push the body onto a second page. Both tests expect exactly two
            // pages, so changing the number affects them and the reference images.
            for (int i = 1; i <= 22; ++i)
                inhalt.Eintrag().Setze<Text>(
                    QStringLiteral("Einnahme %1: morgens und abends je eine Tasse").arg(i));
            auto& fuer = inhalt.Eintrag().Setze<Abstand>(0, Mm(6), 0, 0).Innen.Setze<Spalte>();
            fuer.Eintrag().Setze<Text>(QStringLiteral("Für"), Mit(700));
            fuer.Eintrag().Setze<Text>(QStringLiteral("王小明 (Wang Xiaoming)"));
        },
        {QStringLiteral("Rezept für 王小明 (Wang Xiaoming)"), QStringLiteral("Dr. Müller"),
         QStringLiteral("Ordavin"), QStringLiteral("Ordavin"),
         QDateTime(QDate(2024, 3, 5), QTime(9, 15), QTimeZone(3600)),
         QDateTime(QDate(2024, 3, 5), QTime(9, 15), QTimeZone(3600))});
}

} // namespace

TEST(GoldenBilder, RezeptseitenGleichenDenReferenzbildern) {
    // The references must have been written with the same value: Abweichung returns 1 for images
    // of different size.
    const auto seiten = Rezeptseiten().Bilder(110);
    ASSERT_EQ(seiten.size(), 2u);
    for (std::size_t i = 0; i < seiten.size(); ++i) {
        const std::string name = "rezept-" + std::to_string(i + 1);
        // Saved before the comparison, so the page can be looked at even when the checks below
        // fail.
        Ablegen(seiten[i], name);
        const QString referenz = QString::fromStdString(Referenzordner + name + ".png");
        // Set ORDAVIN_REFERENZBILDER_NEU=1 to write new references, then look at them before committing.
        if (std::getenv("ORDAVIN_REFERENZBILDER_NEU"))
            seiten[i].save(referenz);
        const QImage erwartet(referenz);
        // A missing reference ends the test at once, so later pages are neither saved nor
        // compared.
        ASSERT_FALSE(erwartet.isNull()) << referenz.toStdString();
        // The limit is a share of all pixels: on an image of 600 by 900 pixels, 1080 differing
        // pixels already fail.
        EXPECT_LT(Abweichung(seiten[i], erwartet), 0.002) << name;
    }
}

TEST(GoldenBilder, PdfZeigtTextSeitenSchriftenUndAngaben) {
    const QByteArray pdf = Rezeptseiten().Pdf();
    // Ideographs that share a glyph with a Kangxi radical come back as the radical; NFKC folds them.
    const std::string text = QString::fromStdString(Poppler("pdftotext", pdf, "-layout"))
                                 .normalized(QString::NormalizationForm_KC)
                                 .toStdString();
    // The expected strings are searched in the folded text, so they have to be written in their
    // NFKC form.
    for (const char* erwartet : {"Praxis Dr. Müller & 李医生", "Hauptstraße 1 · 10115 Berlin", "Rp.:",
                                 "Dang Shen 党参", "Seite 1 von 2", "Seite 2 von 2", "Nur auf Seite 1",
                                 "Fortsetzung", "王小明 (Wang Xiaoming)", "Nicht mit Eisen kochen."})
        EXPECT_NE(text.find(erwartet), std::string::npos) << erwartet << "\n" << text;
    // Equal first and last positions mean a single occurrence; the loop above has already shown
    // that there is one.
    EXPECT_EQ(text.find("Nur auf Seite 1"), text.rfind("Nur auf Seite 1"));
    const std::string info = Poppler("pdfinfo", pdf);
    // pdfinfo pads its labels to a fixed column, so the blanks are part of the match.
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Rezept für 王小明 (Wang Xiaoming)"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Dr. Müller"), std::string::npos) << info;
    // Embedded subsets carry a prefix before the font name, hence the search for a part of the
    // line.
    const std::string schriften = Poppler("pdffonts", pdf);
    for (const char* familie : {"LiberationSans-Bold", "LiberationSans", "LiberationSerif", "NotoSansCJK"})
        EXPECT_NE(schriften.find(familie), std::string::npos) << familie << "\n" << schriften;
    // Every font is embedded: the "emb" column, fifth from the end, says yes on every line.
    const QStringList zeilen = QString::fromStdString(schriften).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines are the column titles and the dashes, so more than two lines means at
    // least one font.
    ASSERT_GT(zeilen.size(), 2);
    for (qsizetype i = 2; i < zeilen.size(); ++i) {
        // Counting runs from the end because the type column can contain blanks, as in "CID
        // TrueType". After "emb" come "sub", "uni" and the two numbers of the object ID, which
        // makes it the fifth from last.
        const QStringList spalten = zeilen[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(spalten.size(), 5);
        EXPECT_EQ(spalten[spalten.size() - 5], QStringLiteral("yes")) << zeilen[i].toStdString();
    }
}
