/*
 * Lays out small documents and checks the result through the text of the PDF, the preview images
 * and the messages of DruckFehler. A document is described by a function that fills a
 * Seitenvorlage with header, content and footer; the layout errors show when Pdf() or Bilder() is
 * asked for, not when the document is built. The tests cover page breaks in tables, repeated
 * headers and page numbers, parts that fit on no page, use from two threads, and the Setzkasten
 * that keeps laid-out text for reuse.
 */
#include "DruckHilfen.h"

#include <Ordavin.Kern/Druck/Dokument.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/Elemente.h>
#include <Ordavin.Kern/Druck/Setzkasten.h>
#include <QPainter>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace Ordavin::Kern::Druck;

namespace {

// Size, line height and families are fixed, because the page counts and breaks expected below
// depend on them.
TextStil Grundstil() {
    TextStil s;
    s.Groesse = 10;
    s.Familien = QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")};
    s.Zeilenhoehe = 1.15;
    return s;
}

// Page number and page total are spans without text of their own. They are filled in for each
// page, so that the first of two pages reads "Seite 1 von 2".
void SeitennummerFuss(Behaelter& fuss) {
    auto& text = fuss.Setze<Ausrichtung>(Ausrichtung::Waagrecht::Rechts, Ausrichtung::Senkrecht::Keine)
                     .Innen.Setze<Text>();
    text.Spannen = {{Text::Teilart::Text, QStringLiteral("Seite "), {}},
                    {Text::Teilart::Seitennummer, {}, {}},
                    {Text::Teilart::Text, QStringLiteral(" von "), {}},
                    {Text::Teilart::Seitenzahl, {}, {}}};
}

// An A6 page with a header, a page-number footer and as many numbered lines as asked for.
Dokument Zeilendokument(int zeilen) {
    // The count is captured by value, since the document is used after this function and its
    // parameter are gone.
    return Dokument([zeilen](Seitenvorlage& v) {
        v.BreiteMm = 105;
        v.HoeheMm = 148;
        // Leaves 85 × 128 mm of the A6 page for header, content and footer together.
        v.RandObenMm = v.RandUntenMm = v.RandLinksMm = v.RandRechtsMm = 10;
        v.Stil = Grundstil();
        auto& kopf = v.Kopf.Setze<Spalte>();
        TextStil fett;
        fett.Gewicht = 700;
        kopf.Eintrag().Setze<Text>(QStringLiteral("Praxis Kopfzeile"), fett);
        kopf.Eintrag().Setze<Abstand>(0, 2, 0, 2).Innen.Setze<Linie>(1);
        SeitennummerFuss(v.Fuss);
        auto& inhalt = v.Inhalt.Setze<Spalte>();
        // Counts from 1, so the last line of a 40-line document is "Position 40"; the test looks
        // for it to see that nothing was cut off at the end.
        for (int i = 1; i <= zeilen; ++i)
            inhalt.Eintrag().Setze<Text>(QStringLiteral("Position %1").arg(i));
    });
}

} // namespace

TEST(Seitenlayout, LangerInhaltWiederholtKopfUndFussUndZaehltSeiten) {
    const Dokument dokument = Zeilendokument(40);
    ASSERT_EQ(dokument.Seitenzahl(), 2);
    const std::string text = DruckTest::Poppler("pdftotext", dokument.Pdf(), "-layout");
    EXPECT_NE(text.find("Seite 1 von 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Seite 2 von 2"), std::string::npos) << text;
    // The search goes on one character after each hit. Two hits on two pages mean that the header
    // was repeated.
    std::size_t koepfe = 0;
    for (auto pos = text.find("Praxis Kopfzeile"); pos != std::string::npos;
         pos = text.find("Praxis Kopfzeile", pos + 1))
        ++koepfe;
    EXPECT_EQ(koepfe, 2u);
    EXPECT_NE(text.find("Position 40"), std::string::npos);
    // The width follows from 105 / 25.4 × 110 = 454.7, rounded to 455 pixels.
    const auto bilder = dokument.Bilder(110);
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_EQ(bilder[0].width(), 455); // 105 mm at 110 dpi
    DruckTest::Ablegen(bilder[0], "seitenlayout-1");
    DruckTest::Ablegen(bilder[1], "seitenlayout-2");
}

TEST(Seitenlayout, InhaltDerAufKeineSeitePasstIstEinDruckFehler) {
    // Three ways to be too large: a fixed height, a fixed width and a minimum height in a table.
    // None of them holds text that could be split between lines.
    const std::vector<std::function<void(Behaelter&)>> faelle = {
        // a row taller than any page
        [](Behaelter& b) { b.Setze<Zeile>().Relativ().Setze<Groesse>().Hoehe = Mm(500); },
        // a constant column wider than the page
        [](Behaelter& b) { b.Setze<Zeile>().Konstant(Mm(200)); },
        // a table row taller than any page, after rows that fit
        [](Behaelter& b) {
            auto& t = b.Setze<Tabelle>();
            t.RelativeSpalte();
            t.Zelle().Setze<Text>(QStringLiteral("passt"));
            t.Zelle().Setze<Groesse>().MinHoehe = Mm(300);
        },
    };
    for (const auto& fall : faelle) {
        // Built outside the EXPECT_THROW, so an exception already here would fail the test.
        const Dokument dokument([&](Seitenvorlage& v) {
            v.BreiteMm = 105;
            v.HoeheMm = 148;
            fall(v.Inhalt);
        });
        EXPECT_THROW(dokument.Pdf(), DruckFehler);
        // The second output has to fail as well: the first error must not leave a layout behind
        // that looks finished.
        EXPECT_THROW(dokument.Bilder(72), DruckFehler);
    }
}

TEST(Seitenlayout, EineUeberschriftszeileStehtNieAlleinAmFussEinerSeite) {
    // However many rows come before it, the heading goes with the first row after it.
    bool umgebrochen = false;
    // Where the page ends depends on the font's line height, so the number of rows before the
    // heading is varied until it meets the break.
    for (int vorher = 20; vorher <= 34; ++vorher) {
        SCOPED_TRACE(vorher);
        const Dokument dokument([&](Seitenvorlage& v) {
            v.BreiteMm = 105;
            v.HoeheMm = 148;
            v.RandObenMm = v.RandUntenMm = v.RandLinksMm = v.RandRechtsMm = 10;
            v.Stil = Grundstil();
            v.Kopf.Setze<Text>(QStringLiteral("Praxis Kopfzeile"));
            SeitennummerFuss(v.Fuss);
            auto& t = v.Inhalt.Setze<Tabelle>();
            t.RelativeSpalte();
            for (int i = 1; i <= vorher; ++i)
                t.Zelle().Setze<Text>(QStringLiteral("Position %1").arg(i));
            t.Zelle().Setze<Abstand>(0, Mm(2), 0, Mm(0.5)).Innen.Setze<Text>(QStringLiteral("Rezepturkopf"));
            // Applies to the row just set, so it has to follow the heading's cell and come before
            // the next one.
            t.MitNaechsterZeile();
            for (int i = 1; i <= 3; ++i)
                t.Zelle().Setze<Text>(QStringLiteral("Bestandteil %1").arg(i));
        });
        const auto text = QString::fromStdString(DruckTest::Poppler("pdftotext", dokument.Pdf()));
        // pdftotext ends each page with a form feed; the empty piece after the last one is
        // dropped.
        const auto seiten = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        for (const auto& seite : seiten) {
            QStringList zeilen;
            // Leaves out blank lines and the footer, which stands below the content. The last line
            // left is then the last row on that page. The header may stay, because it stands at
            // the top.
            for (const auto& zeile : seite.split(QLatin1Char('\n')))
                if (!zeile.trimmed().isEmpty() && !zeile.startsWith(QStringLiteral("Seite ")))
                    zeilen << zeile.trimmed();
            // back() on an empty list is undefined, so the test stops here instead.
            ASSERT_FALSE(zeilen.isEmpty());
            EXPECT_NE(zeilen.back(), QStringLiteral("Rezepturkopf")) << seite.toStdString();
        }
        // Remembers whether the heading ever moved to page two. Without this the loop could pass
        // with a range in which the break never came near the heading.
        umgebrochen =
            umgebrochen || (seiten.size() > 1 && seiten[1].contains(QStringLiteral("Rezepturkopf")));
    }
    EXPECT_TRUE(umgebrochen) << "in one of the cases the heading had to go to the next page";
}

TEST(Seitenlayout, ZuHoheTabellenzeileWirdZwischenIhrenTextzeilenGeteilt) {
    // One cell of many lines next to a short one, between two rows that fit: the long cell goes on over
    // the next pages, the short one stays on the first part, and the rows keep their order.
    QString lang;
    // Padded to three digits, so that no line's text is contained in another's: "Hinweiszeile1"
    // would also be found in "Hinweiszeile10" and "Hinweiszeile120".
    for (int i = 1; i <= 120; ++i)
        lang += QStringLiteral("Hinweiszeile%1\n").arg(i, 3, 10, QLatin1Char('0'));
    lang += QStringLiteral("Hinweisende");
    const Dokument dokument([&](Seitenvorlage& v) {
        v.BreiteMm = 105;
        v.HoeheMm = 148;
        v.RandObenMm = v.RandUntenMm = v.RandLinksMm = v.RandRechtsMm = 10;
        v.Stil = Grundstil();
        v.Kopf.Setze<Text>(QStringLiteral("Praxis Kopfzeile"));
        SeitennummerFuss(v.Fuss);
        auto& t = v.Inhalt.Setze<Tabelle>();
        t.RelativeSpalte();
        t.KonstanteSpalte(Mm(20));
        // The cells fill the two columns from left to right, so these six make three rows, with
        // the long text in the second.
        t.Zelle().Setze<Text>(QStringLiteral("Erste Zeile"));
        t.Zelle().Setze<Text>(QStringLiteral("1 g"));
        t.Zelle().Setze<Text>(lang);
        t.Zelle().Setze<Text>(QStringLiteral("Menge"));
        t.Zelle().Setze<Text>(QStringLiteral("Letzte Zeile"));
        t.Zelle().Setze<Text>(QStringLiteral("3 g"));
    });
    const int seiten = dokument.Seitenzahl();
    // At least three, so that the long cell has a page on which it neither begins nor ends.
    EXPECT_GE(seiten, 3);
    const auto pdf = dokument.Pdf();
    const QString text = QString::fromStdString(DruckTest::Poppler("pdftotext", pdf));
    const auto position = [&](const QString& teil) { return text.indexOf(teil); };
    // These four comparisons form one chain from the first row through the long cell to the last
    // row.
    EXPECT_LT(position(QStringLiteral("Erste Zeile")), position(QStringLiteral("Hinweiszeile001")));
    EXPECT_LT(position(QStringLiteral("Hinweiszeile001")), position(QStringLiteral("Hinweiszeile120")));
    EXPECT_LT(position(QStringLiteral("Hinweiszeile120")), position(QStringLiteral("Hinweisende")));
    EXPECT_LT(position(QStringLiteral("Hinweisende")), position(QStringLiteral("Letzte Zeile")));
    // Exactly once: a line at a page break must neither be lost nor be drawn again on the next
    // page.
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(text.count(QStringLiteral("Hinweiszeile%1").arg(i, 3, 10, QLatin1Char('0'))), 1) << i;
    EXPECT_EQ(text.count(QStringLiteral("Menge")), 1);
    EXPECT_EQ(text.count(QStringLiteral("Praxis Kopfzeile")), seiten);
    // Both places take the same number, so this is the footer of the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von %1").arg(seiten)));
    // The other cell stands on the first page, next to the first lines of the long one.
    const QString ersteSeite = text.left(text.indexOf(QChar('\f')));
    // The short cell belongs to the first part of the split row. The end of the long one must not
    // be here, or the row would not have been split.
    EXPECT_TRUE(ersteSeite.contains(QStringLiteral("Menge"))) << text.toStdString();
    EXPECT_TRUE(ersteSeite.contains(QStringLiteral("Hinweiszeile001")));
    EXPECT_FALSE(ersteSeite.contains(QStringLiteral("Hinweisende")));
    // Text extraction can succeed on a damaged file, so the structure of the PDF is checked
    // separately.
    const auto pruefung = DruckTest::Poppler("qpdf", pdf, "--check");
    EXPECT_NE(pruefung.find("No syntax or stream encoding errors found"), std::string::npos) << pruefung;
    EXPECT_EQ(dokument.Bilder(72).size(), static_cast<std::size_t>(seiten));
}

TEST(Seitenlayout, ZuGrosserKopfFussOderZeileNenntTeilUndUeberhang) {
    struct Fall {
        std::string art;
        std::function<void(Seitenvorlage&)> aufbau;
        std::string meldung;
    };
    // A6 with margins of 10 mm leaves 128 mm between the margins.
    const auto hoch = [](Behaelter& b, double mm) { b.Setze<Groesse>().Hoehe = Mm(mm); };
    // The excess is the height asked for less the room: 150 - 128 = 22,0 mm for the header and
    // 130.5 - 128 = 2,5 mm for the footer. The numbers appear with a decimal comma.
    const std::vector<Fall> faelle{
        {"kopf", [&](Seitenvorlage& v) { hoch(v.Kopf, 150); },
         "Der Kopf der Seite ist um 22,0 mm höher als der Platz zwischen den Rändern der Seite (128,0 mm). "
         "Bitte den Kopf der Druckvorlage kürzen."},
        {"fuss", [&](Seitenvorlage& v) { hoch(v.Fuss, 130.5); },
         "Der Fuß der Seite ist um 2,5 mm höher als der Platz zwischen den Rändern der Seite (128,0 mm). "
         "Bitte den Fuß der Druckvorlage kürzen."},
        {"beide",
         [&](Seitenvorlage& v) {
             // Each part fits alone, but 70 + 70 = 140 mm is 12 mm more than 128, so the message
             // has to name both.
             hoch(v.Kopf, 70);
             hoch(v.Fuss, 70);
         },
         "Kopf und Fuß der Seite sind zusammen um 12,0 mm höher als der Platz zwischen den Rändern der Seite "
         "(128,0 mm). Bitte Kopf oder Fuß der Druckvorlage kürzen."},
        {"zeile",
         [&](Seitenvorlage& v) {
             // Header and footer take 120 of the 128 mm and leave 8 mm for content. The first row
             // fits; the second asks for 10 mm and is 2 mm too large.
             hoch(v.Kopf, 60);
             hoch(v.Fuss, 60);
             auto& t = v.Inhalt.Setze<Tabelle>();
             t.RelativeSpalte();
             t.Zelle().Setze<Text>(QStringLiteral("passt"));
             // Names the row set just before it. The message then says "Position 2", the row that
             // does not fit, and not the one before it.
             t.Zeilenname("Position 1");
             t.Zelle().Setze<Groesse>().MinHoehe = Mm(10);
             t.Zeilenname("Position 2");
         },
         "Eine Zeile von Position 2 ist um 2,0 mm größer als der Platz zwischen Kopf und Fuß einer Seite "
         "(8,0 mm) und passt auf keine Seite. Bitte Kopf oder Fuß der Druckvorlage kürzen."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        const Dokument dokument([&](Seitenvorlage& v) {
            v.BreiteMm = 105;
            v.HoeheMm = 148;
            v.RandObenMm = v.RandUntenMm = v.RandLinksMm = v.RandRechtsMm = 10;
            v.Stil = Grundstil();
            fall.aufbau(v);
        });
        // Caught by hand and not with EXPECT_THROW, because the text of the message is compared.
        // The wording is for the user, who can change the print template.
        try {
            dokument.Pdf();
            ADD_FAILURE() << "kein Fehler";
        } catch (const DruckFehler& fehler) {
            EXPECT_EQ(std::string(fehler.what()), fall.meldung);
        }
    }
}

// Both outputs come from one shared document, so the layout behind them must stand being asked for
// from two threads at once.
TEST(Seitenlayout, PdfUndVorschauZugleichAusZweiThreads) {
    const Dokument dokument = Zeilendokument(40);
    QByteArray pdf;
    std::vector<QImage> bilder;
    // Each thread writes to its own variable, and these are read after both joins.
    std::thread a([&] { pdf = dokument.Pdf(); });
    std::thread b([&] { bilder = dokument.Bilder(110); });
    a.join();
    b.join();
    EXPECT_EQ(bilder.size(), 2u);
    // A second document, laid out by one thread, is the measure: the shared one must give the same
    // images, pixel for pixel.
    EXPECT_EQ(bilder, Zeilendokument(40).Bilder(110));
    EXPECT_NE(DruckTest::Poppler("pdftotext", pdf).find("Seite 2 von 2"), std::string::npos);
}

TEST(Seitenlayout, MetadatenStehenImPdf) {
    // The time zone is given as 3600 seconds east of UTC, which pdfinfo prints as "+01". The
    // expected date so does not depend on the zone of the machine.
    const Dokument dokument([](Seitenvorlage& v) { v.Inhalt.Setze<Text>(QStringLiteral("x")); },
                            {QStringLiteral("Rezept für Li Wei 李伟"), QStringLiteral("Dr. Müller"),
                             QStringLiteral("Ordavin"), QStringLiteral("Ordavin"),
                             QDateTime(QDate(2024, 3, 5), QTime(14, 30), QTimeZone(3600)),
                             QDateTime(QDate(2024, 3, 5), QTime(14, 30), QTimeZone(3600))});
    const std::string info = DruckTest::Poppler("pdfinfo", dokument.Pdf(), "-isodates");
    // The spaces after the labels are pdfinfo's column padding and part of the searched text. The
    // Chinese name shows that the title is not limited to Latin letters.
    EXPECT_NE(info.find("Title:           Rezept für Li Wei 李伟"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Dr. Müller"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Ordavin"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:    2024-03-05T14:30:00+01"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    // The template sets no size, so this is the default page: 148 × 210 mm are 419.5 × 595.3
    // points, printed rounded.
    EXPECT_NE(info.find("Page size:       420 x 595 pts"), std::string::npos) << info;
}

TEST(Seitenlayout, EinGesetzterTextGiltNurFuerSeineBreiteSchriftUndSeite) {
    // One kasten serves the whole layout of a document: the same text asked again at another width, in
    // another style or on another page must look as it would had it never been asked before.
    Text text;
    text.Spannen = {
        {Text::Teilart::Text, QStringLiteral("Ein Hinweis, der in einer Spalte umbricht, Seite "), {}},
        {Text::Teilart::Seitennummer, {}, {}}};
    // The text is first recorded into a Seitenbild and then painted on a white image, so two
    // layouts can be compared pixel by pixel.
    const auto zeichnen = [&](double breite, const Umgebung& u) {
        Seitenbild seite;
        text.Zeichnen(seite, QRectF(0, 0, breite, 400), u);
        QImage bild(300, 400, QImage::Format_ARGB32_Premultiplied);
        bild.fill(Qt::white);
        QPainter maler(&bild);
        seite.Zeichnen(maler);
        // The painter has to let go of the image before it is returned.
        maler.end();
        return bild;
    };
    struct Fall {
        const char* was;
        double breite;
        std::function<void(Umgebung&)> aendern;
    };
    // A case differs from the first drawing in one thing: "breite" in the width, 90 instead of
    // 250, the others at 250 in one style value or the page number. If the kasten ignored that
    // value, its case would fail.
    const std::vector<Fall> faelle{
        {"breite", 90, [](Umgebung&) {}},
        {"groesse", 250, [](Umgebung& u) { u.Stil.Groesse = 14; }},
        {"gewicht", 250, [](Umgebung& u) { u.Stil.Gewicht = 700; }},
        {"kursiv", 250, [](Umgebung& u) { u.Stil.Kursiv = true; }},
        {"familie", 250,
         [](Umgebung& u) { u.Stil.Familien = QStringList{QStringLiteral("Liberation Serif")}; }},
        {"farbe", 250, [](Umgebung& u) { u.Stil.Farbe = QColor(200, 0, 0); }},
        {"zeilenhoehe", 250, [](Umgebung& u) { u.Stil.Zeilenhoehe = 2; }},
        {"seite", 250, [](Umgebung& u) { u.Seite = 7; }},
    };
    // Declared before the surroundings that point to it and kept for the whole loop, so it also
    // holds the texts of the earlier cases.
    Setzkasten kasten;
    Umgebung grund{1, 0, Grundstil()};
    grund.Kasten = &kasten;
    // Fills the kasten with the text at width 250 on page 1, the entry that must not be reused
    // wrongly below.
    const QImage vorher = zeichnen(250, grund);
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        // The copy keeps the pointer to the same kasten.
        Umgebung u = grund;
        fall.aendern(u);
        const QImage gemerkt = zeichnen(fall.breite, u);
        // Without a kasten the text is laid out anew, which gives the image to compare with.
        u.Kasten = nullptr;
        const QImage frisch = zeichnen(fall.breite, u);
        // The change has to be visible at all. If both images were the same, a wrongly reused text
        // would go unnoticed in the next check.
        EXPECT_NE(frisch, vorher);
        EXPECT_EQ(gemerkt, frisch);
    }
}
