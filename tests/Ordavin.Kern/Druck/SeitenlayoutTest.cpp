#include "DruckHilfen.h"

#include <Ordavin.Kern/Druck/Dokument.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/Elemente.h>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <thread>

using namespace Ordavin::Kern::Druck;

namespace {

TextStil Grundstil() {
    TextStil s;
    s.Groesse = 10;
    s.Familien = QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")};
    s.Zeilenhoehe = 1.15;
    return s;
}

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
    return Dokument([zeilen](Seitenvorlage& v) {
        v.BreiteMm = 105;
        v.HoeheMm = 148;
        v.RandObenMm = v.RandUntenMm = v.RandLinksMm = v.RandRechtsMm = 10;
        v.Stil = Grundstil();
        auto& kopf = v.Kopf.Setze<Spalte>();
        TextStil fett;
        fett.Gewicht = 700;
        kopf.Eintrag().Setze<Text>(QStringLiteral("Praxis Kopfzeile"), fett);
        kopf.Eintrag().Setze<Abstand>(0, 2, 0, 2).Innen.Setze<Linie>(1);
        SeitennummerFuss(v.Fuss);
        auto& inhalt = v.Inhalt.Setze<Spalte>();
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
    std::size_t koepfe = 0;
    for (auto pos = text.find("Praxis Kopfzeile"); pos != std::string::npos;
         pos = text.find("Praxis Kopfzeile", pos + 1))
        ++koepfe;
    EXPECT_EQ(koepfe, 2u);
    EXPECT_NE(text.find("Position 40"), std::string::npos);
    const auto bilder = dokument.Bilder(110);
    ASSERT_EQ(bilder.size(), 2u);
    EXPECT_EQ(bilder[0].width(), 455); // 105 mm at 110 dpi
    DruckTest::Ablegen(bilder[0], "seitenlayout-1");
    DruckTest::Ablegen(bilder[1], "seitenlayout-2");
}

TEST(Seitenlayout, InhaltDerAufKeineSeitePasstIstEinDruckFehler) {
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
        const Dokument dokument([&](Seitenvorlage& v) {
            v.BreiteMm = 105;
            v.HoeheMm = 148;
            fall(v.Inhalt);
        });
        EXPECT_THROW(dokument.Pdf(), DruckFehler);
        EXPECT_THROW(dokument.Bilder(72), DruckFehler);
    }
}

TEST(Seitenlayout, PdfUndVorschauZugleichAusZweiThreads) {
    const Dokument dokument = Zeilendokument(40);
    QByteArray pdf;
    std::vector<QImage> bilder;
    std::thread a([&] { pdf = dokument.Pdf(); });
    std::thread b([&] { bilder = dokument.Bilder(110); });
    a.join();
    b.join();
    EXPECT_EQ(bilder.size(), 2u);
    EXPECT_EQ(bilder, Zeilendokument(40).Bilder(110));
    EXPECT_NE(DruckTest::Poppler("pdftotext", pdf).find("Seite 2 von 2"), std::string::npos);
}

TEST(Seitenlayout, MetadatenStehenImPdf) {
    const Dokument dokument([](Seitenvorlage& v) { v.Inhalt.Setze<Text>(QStringLiteral("x")); },
                            {QStringLiteral("Rezept für Li Wei 李伟"), QStringLiteral("Dr. Müller"),
                             QStringLiteral("Ordavin"), QStringLiteral("Ordavin"),
                             QDateTime(QDate(2024, 3, 5), QTime(14, 30), QTimeZone(3600)),
                             QDateTime(QDate(2024, 3, 5), QTime(14, 30), QTimeZone(3600))});
    const std::string info = DruckTest::Poppler("pdfinfo", dokument.Pdf(), "-isodates");
    EXPECT_NE(info.find("Title:           Rezept für Li Wei 李伟"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Dr. Müller"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Ordavin"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:    2024-03-05T14:30:00+01"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       420 x 595 pts"), std::string::npos) << info;
}
