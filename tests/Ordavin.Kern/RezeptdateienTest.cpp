#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Velmora.Core/Text.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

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

/// PDF-like bytes as the prescription's document makes them: they name the prescription.
std::vector<std::uint8_t> Pdf(const Rezept& r, const std::string& inhalt) {
    const std::string text =
        "%PDF-1.4 " + inhalt + "\n<< " + Rezeptdateien::PdfKennung(r).value_or("") + " >>";
    return {text.begin(), text.end()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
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
    auto r = MitPatient("Muster", "Max");
    r.Id = "65a1b2c3d4e5f60718293a4b";
    const auto ziel = ordner.Pfad() / "pdf" / "2024";
    const auto erst = Pdf(r, "1");
    const auto pfad = Rezeptdateien::Ablegen(r, erst, ziel);
    EXPECT_EQ(pfad, ziel / "Rezept für Max Muster vom 2024-03-05 14-07-09.pdf");
    EXPECT_EQ(Lesen(pfad), Text(erst));

    const auto dann = Pdf(r, "22");
    EXPECT_EQ(Rezeptdateien::Ablegen(r, dann, ziel), pfad);
    EXPECT_EQ(Lesen(pfad), Text(dann));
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

    EXPECT_EQ(Rezeptdateien::Ablegen(erster, Pdf(erster, "a1"), ordner.Pfad()), pfad(""));
    EXPECT_EQ(Rezeptdateien::Ablegen(zweiter, Pdf(zweiter, "b1"), ordner.Pfad()), pfad(" (2)"));
    EXPECT_EQ(Rezeptdateien::Ablegen(ohneId, Pdf(ohneId, "c1"), ordner.Pfad()), pfad(" (3)"));
    EXPECT_EQ(Rezeptdateien::Ablegen(ohneId, Pdf(ohneId, "c2"), ordner.Pfad()), pfad(" (4)"));

    // Filing one again replaces its own PDF, and only that.
    EXPECT_EQ(Rezeptdateien::Ablegen(zweiter, Pdf(zweiter, "b2"), ordner.Pfad()), pfad(" (2)"));
    EXPECT_EQ(Rezeptdateien::Ablegen(erster, Pdf(erster, "a2"), ordner.Pfad()), pfad(""));
    EXPECT_EQ(Lesen(pfad("")), Text(Pdf(erster, "a2")));
    EXPECT_EQ(Lesen(pfad(" (2)")), Text(Pdf(zweiter, "b2")));
    EXPECT_EQ(Lesen(pfad(" (3)")), Text(Pdf(ohneId, "c1")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ordner.Pfad()),
                            std::filesystem::directory_iterator()),
              4);

    // A file someone else put there under the name is kept as well.
    std::filesystem::remove(pfad(""));
    std::ofstream(pfad("")) << "%PDF fremd";
    EXPECT_EQ(Rezeptdateien::Ablegen(erster, Pdf(erster, "a3"), ordner.Pfad()), pfad(" (5)"));
    EXPECT_EQ(Lesen(pfad("")), "%PDF fremd");

    // Nor does a pipe or a link under the next name hold the filing up or lead it elsewhere.
    ASSERT_EQ(::mkfifo(pfad(" (6)").c_str(), 0600), 0);
    std::filesystem::create_symlink(pfad(" (5)"), pfad(" (7)"));
    EXPECT_EQ(Rezeptdateien::Ablegen(zweiter, Pdf(zweiter, "b3"), ordner.Pfad()), pfad(" (2)"));
    auto dritter = erster;
    dritter.Id = "65a1b2c3d4e5f60718293a4d";
    EXPECT_EQ(Rezeptdateien::Ablegen(dritter, Pdf(dritter, "d1"), ordner.Pfad()), pfad(" (8)"));
    EXPECT_EQ(Lesen(pfad(" (5)")), Text(Pdf(erster, "a3")));
}

TEST(Rezeptdateien, ZuLangeNamenWerdenAnEinerZeichengrenzeGekuerztUndAbgelegt) {
    TemporaererOrdner ordner;
    const std::string zeit = " vom 2024-03-05 14-07-09.pdf";
    struct Fall {
        std::string art, nachname;
    };
    std::string latein, chinesisch, gemischt;
    for (int i = 0; i < 300; ++i)
        latein += static_cast<char>('a' + i % 26);
    for (int i = 0; i < 80; ++i)
        chinesisch += "王";
    for (int i = 0; i < 150; ++i)
        gemischt += "ä";
    const std::vector<Fall> faelle{
        {"latein", latein}, {"chinesisch", chinesisch}, {"gemischt", "x" + gemischt}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        auto r = MitPatient(fall.nachname);
        r.Id = "65a1b2c3d4e5f60718293a4b";
        const auto name = Rezeptdateien::Ablagename(r);
        // Room stays for " (9999)" and the temporary ".neu".
        EXPECT_LE(name.size() + 7 + 4, Rezeptdateien::LaengsterDateiname);
        EXPECT_GT(name.size(), Rezeptdateien::LaengsterDateiname - 7 - 4 - 4);
        EXPECT_TRUE(Velmora::Core::Text::IsValidUtf8(name)) << name;
        EXPECT_TRUE(name.starts_with("Rezept für " + fall.nachname.substr(0, 9))) << name;
        EXPECT_TRUE(name.ends_with(zeit)) << name;
        EXPECT_FALSE(name.ends_with(" " + zeit)) << name;

        const auto pfad = Rezeptdateien::Ablegen(r, Pdf(r, "1"), ordner.Pfad() / fall.art);
        EXPECT_EQ(pfad.filename().string(), name);
        EXPECT_EQ(Lesen(pfad), Text(Pdf(r, "1")));
        // A namesake's PDF gets its number within the limit, too.
        auto namensvetter = r;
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
    const std::vector<std::pair<std::filesystem::path, std::string>> faelle{
        {datei, "ein Teil des Pfades ist kein Ordner"},
        {datei / "unter", "ein Teil des Pfades ist kein Ordner"},
        {ordner.Pfad() / std::string(300, 'o'), "Pfad ist zu lang"},
    };
    for (const auto& [ziel, grund] : faelle) {
        try {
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
