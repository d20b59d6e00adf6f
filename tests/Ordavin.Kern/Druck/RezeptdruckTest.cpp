#include "DruckHilfen.h"
#include "LayoutSkript.h"

#include <Ordavin.Kern/Druck/Rezeptdruck.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern;
using namespace Ordavin::Kern::Druck;
using namespace DruckTest;
using L = LayoutCommandType;

namespace {

Modell::Rezept Langesrezept() {
    Modell::Rezept r;
    Modell::PatientDaten p;
    p.Vorname = "Anna";
    p.Nachname = "Berger";
    r.Patient = p;
    r.Datum = std::chrono::year{2026} / 12 / 8;
    r.BehandlerName = "Lena Wu";
    // Enough positions for more pages, so that every output has to agree on the page breaks.
    for (int i = 0; i < 30; ++i) {
        Modell::Position pos;
        pos.Name = "Kraut " + std::to_string(i);
        pos.Menge = Velmora::Core::Dezimal::Parse("2.5");
        pos.Einheit = "g";
        r.Positionen.push_back(pos);
    }
    return r;
}

Druckvorlage Quer() {
    auto layout = Drucklayouts::Vorschlag("Quer");
    layout.Format = Modell::Papierformat::A6;
    layout.Querformat = true;
    Druckvorlage vorlage;
    vorlage.Layout = layout;
    return vorlage;
}

std::size_t PdfSeiten(const QByteArray& pdf) {
    const auto info = Poppler("pdfinfo", pdf);
    const auto stelle = info.find("Pages:");
    return stelle == std::string::npos ? 0 : std::stoul(info.substr(stelle + 6));
}

/// Keeps what the printing path was given; the path composes the pages itself, as the spooler's does.
class Aufzeichnung : public IDruckweg {
public:
    std::vector<Druck::Drucker> Drucker() override { return {}; }
    Druckerfaehigkeiten Faehigkeiten(std::string_view) override { return {}; }
    void Drucken(const Druckauftrag& auftrag, const RezeptDokument& dokument, std::stop_token) override {
        Auftrag = auftrag;
        Layout = dokument.Layout();
        Pdf = dokument.Dokument().Pdf();
    }
    std::optional<Druckauftrag> Auftrag;
    std::optional<Modell::Drucklayout> Layout;
    QByteArray Pdf;
};

} // namespace

// The previews show PNG pages, the printer and the mail get the PDF: all of them are the same pages.
TEST(Rezeptdruck, JedeAusgabeZeigtDieselbenSeiten) {
    const auto vorlage = Quer();
    const auto druck = Rezeptdruck::Rendern(Langesrezept(), std::nullopt, vorlage);

    const auto bilder = druck.Seitenbilder(84);
    ASSERT_GE(bilder.size(), 2u);
    // A6 landscape: 148 × 105 mm at 84 dots per inch.
    EXPECT_EQ(bilder.front().size(), QSize(489, 347));
    const auto png = druck.PngSeiten(84);
    ASSERT_EQ(png.size(), bilder.size());
    for (std::size_t i = 0; i < png.size(); ++i) {
        QImage gelesen;
        ASSERT_TRUE(gelesen.loadFromData(png[i], "PNG"));
        EXPECT_EQ(gelesen.convertToFormat(QImage::Format_ARGB32),
                  bilder[i].convertToFormat(QImage::Format_ARGB32))
            << i;
    }
    EXPECT_EQ(PdfSeiten(druck.Pdf()), bilder.size());

    Aufzeichnung weg;
    Druckauftrag auftrag;
    auftrag.Drucker = "Empfang";
    druck.Drucken(weg, auftrag, {});
    EXPECT_EQ(weg.Auftrag, auftrag);
    EXPECT_EQ(weg.Layout, vorlage.Layout);
    EXPECT_EQ(PdfSeiten(weg.Pdf), bilder.size());
}

// The printing path asks the printer before it composes: a broken layout script must not fail earlier,
// when the prescription is rendered, but from whatever output is made of it.
TEST(Rezeptdruck, EinKaputtesSkriptMeldetSichBeiDerAusgabe) {
    auto vorlage = Quer();
    vorlage.Layout->Kopf = Skript({T(L::Text, "{[Rechnung.Nummer]}")});
    std::optional<Rezeptdruck> druck;
    ASSERT_NO_THROW(druck.emplace(Rezeptdruck::Rendern(Langesrezept(), std::nullopt, vorlage)));
    const std::vector<std::pair<std::string, std::function<void()>>> ausgaben{
        {"Pdf", [&] { (void)druck->Pdf(); }},
        {"Seitenbilder", [&] { (void)druck->Seitenbilder(84); }},
        {"PngSeiten", [&] { (void)druck->PngSeiten(84); }},
        {"FehlendeZeichen", [&] { (void)druck->FehlendeZeichen(); }},
        {"Drucken",
         [&] {
             Aufzeichnung weg;
             druck->Drucken(weg, {}, {});
         }},
    };
    for (const auto& [name, ausgabe] : ausgaben) {
        try {
            ausgabe();
            ADD_FAILURE() << name;
        } catch (const DruckFehler& fehler) {
            EXPECT_TRUE(std::string_view(fehler.what()).starts_with("Der Kopf der Druckvorlage „Quer“"))
                << name << ": " << fehler.what();
        }
    }
}
