#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Ordavin::Kern::Modell;
using Ordavin::Kern::Dokumente::PdfAblageFehler;
using Ordavin::Kern::Dokumente::Rezeptdateien;
using Ordavin::Kern::Dokumente::RezeptText;
using Ordavin::Kern::Test::TemporaererOrdner;

namespace {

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

std::string Lesen(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}

std::string Verbinden(const std::vector<std::string>& zeilen) {
    std::string text;
    for (const auto& z : zeilen)
        text += z + "\n";
    return text;
}

} // namespace

TEST(Rezeptdateien, SauberMachtTexteZuDateinamen) {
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
    EXPECT_EQ(Rezeptdateien::Anhangname(MitPatient("")), "Rezept für.pdf");
    EXPECT_EQ(Rezeptdateien::Anhangname(Rezept{}), "Rezept für.pdf");
    const auto r = MitPatient("Muster: Sohn?", "Max", "Dr.");
    EXPECT_EQ(Rezeptdateien::Anhangname(r), "Rezept für Dr. Max Muster Sohn.pdf");
    EXPECT_EQ(Rezeptdateien::Ablagename(r), "Rezept für Dr. Max Muster Sohn vom 2024-03-05 14-07-09.pdf");
    EXPECT_EQ(Rezeptdateien::Betreff(r), "Rezept für Dr. Max Muster: Sohn?");
    EXPECT_EQ(Rezeptdateien::Drucktitel(r), "Rezept für Dr. Max Muster: Sohn?");
    EXPECT_EQ(Rezeptdateien::Ablagename(MitPatient("Punkt.")),
              "Rezept für Punkt. vom 2024-03-05 14-07-09.pdf");
}

TEST(Rezeptdateien, NachrichtMitPatientenblockUndSignatur) {
    auto r = MitPatient("Muster", "Erika");
    r.Patient->Strasse = " Hauptstraße 1 ";
    r.Patient->Postleitzahl = "12345";
    r.Patient->Ort = "Berlin";
    r.Patient->Telefon = " 030 123 ";
    r.Positionen = {Position{std::nullopt, "Dang Gui", Velmora::Core::Dezimal::Parse("10"), "g", std::nullopt,
                             std::nullopt, std::nullopt}};
    r.BehandlerName = "Dr. Alt";
    const std::string kopf =
        "Guten Tag,\n\nanbei erhalten Sie das chinesische Rezept vom 05.03.2024 für Erika Muster "
        "als PDF.\n\n" +
        Verbinden(RezeptText::Zeilen(r)) +
        "\nFür:\nErika Muster\nHauptstraße 1\n12345 Berlin\nTelefon 030 123\n\n-- \n";

    Behandler b;
    b.Name = "Dr. Li";
    b.Praxiszeilen = "Praxis Li\nAm Markt 2";
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Dr. Li\nPraxis Li\nAm Markt 2");

    b.MailSignatur = "\n  Mit freundlichen Grüßen\n  Praxis Li  \n";
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Mit freundlichen Grüßen\n  Praxis Li");

    b.MailSignatur = "   ";
    b.Praxiszeilen.reset();
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Dr. Li");

    b.Name = " ";
    EXPECT_EQ(Rezeptdateien::Nachricht(r, b), kopf + "Dr. Alt");
    EXPECT_EQ(Rezeptdateien::Nachricht(r, std::nullopt), kopf + "Dr. Alt");

    r.BehandlerName.reset();
    const auto ohne = Rezeptdateien::Nachricht(r, std::nullopt);
    EXPECT_EQ(ohne, kopf);
    EXPECT_TRUE(ohne.ends_with("-- \n"));
}

TEST(Rezeptdateien, NachrichtOhneAdresse) {
    const auto r = MitPatient("Muster");
    const auto text = Rezeptdateien::Nachricht(r, std::nullopt);
    EXPECT_NE(text.find("\nFür:\nMuster\n\n-- \n"), std::string::npos) << text;
}

TEST(Rezeptdateien, AblegenLegtDenOrdnerAnUndErsetztDieAlteDatei) {
    TemporaererOrdner ordner;
    const auto r = MitPatient("Muster", "Max");
    const auto ziel = ordner.Pfad() / "pdf" / "2024";
    const std::vector<std::uint8_t> erst{'%', 'P', 'D', 'F', '1'};
    const auto pfad = Rezeptdateien::Ablegen(r, erst, ziel);
    EXPECT_EQ(pfad, ziel / "Rezept für Max Muster vom 2024-03-05 14-07-09.pdf");
    EXPECT_EQ(Lesen(pfad), "%PDF1");

    const std::vector<std::uint8_t> dann{'%', 'P', 'D', 'F', '2', '2'};
    EXPECT_EQ(Rezeptdateien::Ablegen(r, dann, ziel), pfad);
    EXPECT_EQ(Lesen(pfad), "%PDF22");
    EXPECT_FALSE(std::filesystem::exists(pfad.string() + ".neu"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ziel), std::filesystem::directory_iterator()),
              1);

    // A changed time gives a further file.
    auto spaeter = r;
    spaeter.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 10);
    Rezeptdateien::Ablegen(spaeter, erst, ziel);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ziel), std::filesystem::directory_iterator()),
              2);
}

TEST(Rezeptdateien, AblegenInEinenUnbrauchbarenOrdnerNenntDenOrdner) {
    TemporaererOrdner ordner;
    // A file where the folder should be: no folder can be made, whatever the rights of the test's user.
    const auto datei = ordner.Pfad() / "belegt";
    std::ofstream(datei) << "x";
    const auto r = MitPatient("Muster");
    for (const auto& ziel : {datei, datei / "unter"}) {
        try {
            Rezeptdateien::Ablegen(r, std::vector<std::uint8_t>{1, 2, 3}, ziel);
            FAIL() << "abgelegt in " << ziel;
        } catch (const PdfAblageFehler& fehler) {
            const std::string text = fehler.what();
            EXPECT_TRUE(
                text.starts_with("Das PDF ließ sich nicht im Ordner „" + ziel.string() + "“ ablegen ("))
                << text;
            EXPECT_TRUE(text.ends_with("). Bitte den PDF-Ordner unter Verwaltung › Praxis prüfen.")) << text;
            // The cause rides along.
            EXPECT_THROW(std::rethrow_if_nested(fehler), std::exception);
        }
    }
    EXPECT_EQ(Lesen(datei), "x");
}
