#include "Ordavin/Program.h"

#include "Ordavin/Programminfo.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using Kern::Befehlszeile::Startart;

TEST(Program, JedeArtOhneFensterEndetMitIhremCode) {
    struct Fall {
        std::vector<std::string> argumente;
        Startart art;
        std::optional<int> code;
    };
    // The jobs without a window that later versions bring report that they are missing and fail.
    const std::vector<Fall> faelle{
        {{"--selbsttest"}, Startart::Selbsttest, 1},
        {{"--sicherung"}, Startart::Sicherung, 1},
        {{"--gdt", "a.gdt", "--sicherung"}, Startart::Sicherung, 1},
        {{"--datenbankrechner", "auftrag.json"}, Startart::Datenbankrechner, 1},
        {{"--datenbank-entfernen", "--mit-daten"}, Startart::DatenbankEntfernen, 1},
        {{}, Startart::Verwaltung, std::nullopt},
        {{"--gdt", "a.gdt"}, Startart::Dokument, std::nullopt},
        {{"--hilfe"}, Startart::Hilfe, std::nullopt},
        {{"-?"}, Startart::Hilfe, std::nullopt},
        {{"--unbekannt"}, Startart::Verwaltung, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(testing::PrintToString(fall.argumente));
        const auto aufruf = Program::BefehlszeileLesen(fall.argumente);
        EXPECT_EQ(aufruf.Startart, fall.art);
        EXPECT_EQ(Program::OhneFenster(aufruf), fall.code);
    }
}

TEST(Program, UnbekannteAngabenWerdenZuHinweisenFuerDieVerwaltung) {
    const auto aufruf = Program::BefehlszeileLesen({"--unbekannt", "wort"});
    EXPECT_EQ(aufruf.Startart, Startart::Verwaltung);
    EXPECT_EQ(aufruf.Hinweise,
              (std::vector<std::string>{"Unbekannte Angabe „--unbekannt“", "Unbekannte Angabe „wort“"}));
}

TEST(Program, PfadeWerdenVollstaendigUndEinSchraegstrichBeginntEinenPfad) {
    const auto relativ = Program::BefehlszeileLesen({"--gdt", "praxis/TCM2PVS.gdt"});
    EXPECT_EQ(relativ.GdtDatei, (std::filesystem::current_path() / "praxis/TCM2PVS.gdt").string());

    // "/hilfe" is a file at the root here, not an option.
    const auto schraegstrich = Program::BefehlszeileLesen({"/hilfe"});
    EXPECT_EQ(schraegstrich.Startart, Startart::Dokument);
    EXPECT_EQ(schraegstrich.GdtDatei, "/hilfe");
}

TEST(Programminfo, DieVersionHatVierTeileOderIstUnbekannt) {
    const std::vector<std::pair<std::string, std::string>> faelle{
        {"0.1.0", "0.1.0.0"}, {"2.3.4.5", "2.3.4.5"}, {"7", "7.0.0.0"},
        {"", "unbekannt"},    {"1.x", "unbekannt"},   {"1.2.3.4.5", "unbekannt"}};
    for (const auto& [text, version] : faelle)
        EXPECT_EQ(Programminfo::VersionAus(text), version) << text;
    EXPECT_NE(Programminfo::Version(), "unbekannt");
}

TEST(Programminfo, EinNichtInstalliertesProgrammNenntSichSelbst) {
    EXPECT_EQ(Programminfo::Programmpfad(), std::filesystem::read_symlink("/proc/self/exe").string());
}

} // namespace
