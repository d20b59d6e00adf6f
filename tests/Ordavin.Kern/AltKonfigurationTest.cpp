/*
 * Checks how a Sorvenic configuration is found, decoded and turned into an AltKonfiguration. The
 * tests write small files into temporary folders and read them back, either by a direct path
 * through Aus or by the search over both places that Orte sets up. Two outcomes are kept apart
 * throughout: a file that cannot be read as a JSON object gives no configuration, while a bad
 * value inside a readable object only leaves its own field unset.
 */
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Altdaten/AltKonfiguration.h>
#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Ordavin::Kern::Altdaten::AltKonfiguration;
using Ordavin::Kern::Gdt::GdtZeichensatz;
using Ordavin::Kern::Plattform::BekannteOrdner;
using Ordavin::Kern::Plattform::BekannterOrdner;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;
namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before the function returns and a
// reader sees all of it. Binary mode keeps the bytes as given, which the encoding test depends on.
void Schreiben(const fs::path& datei, std::string_view inhalt) {
    fs::create_directories(datei.parent_path());
    std::ofstream(datei, std::ios::binary) << inhalt;
}

// The two places under the test folder, in the order they are sought.
struct Orte {
    // Members are initialised in the order they are declared, and that order is needed: the
    // variable takes its value from ordner, and both paths are worked out only once the variable
    // points there. Moving a path above testordner would resolve it against the real system
    // folders.
    TemporaererOrdner ordner;
    Umgebungsvariable testordner{"ORDAVIN_TESTORDNER", ordner.Pfad().string()};
    fs::path gemeinsam =
        BekannteOrdner::Pfad(BekannterOrdner::GemeinsameAnwendungsdaten) / "Sorvenic" / "Sorvenic.config";
    fs::path lokal =
        BekannteOrdner::Pfad(BekannterOrdner::LokaleAnwendungsdaten) / "Sorvenic" / "Sorvenic.config";
};

std::optional<AltKonfiguration> Aus(std::string_view inhalt) {
    // Must outlive the call to LesenAus, which reads the file inside it.
    const TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "Sorvenic.config";
    Schreiben(datei, inhalt);
    return AltKonfiguration::LesenAus(datei);
}

TEST(AltKonfiguration, OrteSindErstDieGemeinsamenDannDieEigenenDaten) {
    const Orte orte;
    EXPECT_EQ(AltKonfiguration::Orte(), (std::vector<fs::path>{orte.gemeinsam, orte.lokal}));
    // Orte only names the paths and writes no file, so the search comes back empty.
    EXPECT_EQ(AltKonfiguration::Lesen(), std::nullopt);

    // Without the test folder the common place is the machine's.
    const Umgebungsvariable ohne("ORDAVIN_TESTORDNER", "");
    EXPECT_EQ(AltKonfiguration::Orte().front(), fs::path("/var/lib/Sorvenic/Sorvenic.config"));
}

TEST(AltKonfiguration, DerErsteOrtMitEinerKonfigurationGewinnt) {
    struct Fall {
        const char* name;
        // No value here means the file is not written at all, whereas no value in server means a
        // configuration is found but holds no server.
        std::optional<std::string> gemeinsam;
        std::optional<std::string> lokal;
        std::optional<std::string> server;
    };
    // A file that fails to parse, like the one lacking its closing brace, or that holds an array
    // is passed over for the next place. A valid object ends the search even when it has none of
    // the wanted keys; the two files are not merged.
    const std::vector<Fall> faelle = {
        {"beide gültig: die gemeinsame", R"({"Server": "alt-gemeinsam"})", R"({"Server": "alt-lokal"})",
         "alt-gemeinsam"},
        {"gemeinsame kaputt", R"({"Server": "alt-gemeinsam")", R"({"Server": "alt-lokal"})", "alt-lokal"},
        {"gemeinsame ist ein Feld", R"(["Server"])", R"({"Server": "alt-lokal"})", "alt-lokal"},
        {"gemeinsame ohne die Schlüssel endet die Suche", R"({"Anderes": 1})", R"({"Server": "alt-lokal"})",
         std::nullopt},
        {"nur die lokale", std::nullopt, R"({"Server": "alt-lokal"})", "alt-lokal"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // Built anew for each case, so a file written for one case cannot answer the search of the
        // next.
        const Orte orte;
        if (fall.gemeinsam)
            Schreiben(orte.gemeinsam, *fall.gemeinsam);
        if (fall.lokal)
            Schreiben(orte.lokal, *fall.lokal);
        const auto konfiguration = AltKonfiguration::Lesen();
        ASSERT_TRUE(konfiguration);
        EXPECT_EQ(konfiguration->Server, fall.server);
    }
}

TEST(AltKonfiguration, EineUnlesbareGemeinsameDateiLaesstDieEigeneGelten) {
    const Orte orte;
    fs::create_directories(orte.gemeinsam); // a folder where the file should be
    Schreiben(orte.lokal, R"({"Port": 5433})");
    EXPECT_EQ(AltKonfiguration::Lesen()->Port, 5433);
    // Root reads files whatever their permission bits say, so the second half would find port 1
    // there and fail.
    if (::geteuid() != 0) {
        // The empty folder has to go first, as a file cannot be created under the same path.
        fs::remove(orte.gemeinsam);
        Schreiben(orte.gemeinsam, R"({"Port": 1})");
        fs::permissions(orte.gemeinsam, fs::perms::none);
        EXPECT_EQ(AltKonfiguration::Lesen()->Port, 5433);
    }
}

TEST(AltKonfiguration, WerteUndIhreFormen) {
    struct Fall {
        const char* json;
        AltKonfiguration erwartet;
    };
    // Applies the changes to a default configuration, so each field a case doesn't mention is
    // expected to keep its default.
    auto mit = [](auto wie) {
        AltKonfiguration k;
        wie(k);
        return k;
    };
    // An unusable value never rejects the file, hence the many cases expecting {}. A port given as
    // text may have outer spaces and a plus sign, but no inner space, point or value below 1. The
    // upper limit is the largest 32-bit int: 2147483647 is kept, 2147483648 is dropped.
    const std::vector<Fall> faelle = {
        {R"({"Server": "db", "Port": "5432", "Encoding": "Ibm"})", mit([](auto& k) {
             k.Server = "db";
             k.Port = 5432;
             k.Zeichensatz = GdtZeichensatz::Cp437;
         })},
        // Names in any letter case; the first of equal names decides.
        {R"({"server": " db ", "PORT": 5432, "Server": "zweiter"})", mit([](auto& k) {
             k.Server = "db";
             k.Port = 5432;
         })},
        {R"({"Server": "   ", "Port": "0"})", {}},
        {R"({"Server": null, "Port": "-1"})", {}},
        {R"({"Server": true, "Port": 5432.0})", {}},
        {R"({"Server": ["db"], "Port": "5432.0"})", {}},
        {R"({"Port": " +5432 "})", mit([](auto& k) { k.Port = 5432; })},
        {R"({"Port": "5 432"})", {}},
        {R"({"Port": "1.000"})", {}},
        {R"({"Port": "2147483648"})", {}},
        {R"({"Port": "2147483647"})", mit([](auto& k) { k.Port = 2147483647; })},
        {R"({"Port": {"Wert": 1}})", {}},
        // Character sets: names exactly, digits as text or number.
        {R"({"Encoding": "Ascii"})", mit([](auto& k) { k.Zeichensatz = GdtZeichensatz::SiebenBit; })},
        {R"({"Encoding": "ascii"})", {}},
        {R"({"Encoding": 1})", mit([](auto& k) { k.Zeichensatz = GdtZeichensatz::SiebenBit; })},
        {R"({"Encoding": 2})", mit([](auto& k) { k.Zeichensatz = GdtZeichensatz::Cp437; })},
        {R"({"Encoding": "3"})", mit([](auto& k) { k.Zeichensatz = GdtZeichensatz::Iso88591; })},
        {R"({"Encoding": "Iso8859"})", mit([](auto& k) { k.Zeichensatz = GdtZeichensatz::Iso88591; })},
        {R"({"Encoding": 2.0})", {}},
        {R"({"Encoding": "4"})", {}},
        {R"({"encoding": " Ibm "})", mit([](auto& k) { k.Zeichensatz = GdtZeichensatz::Cp437; })},
        // Comments and trailing commas as Sorvenic's own reader allowed them.
        {"// Sorvenic\n{\"Server\": \"db\", /* alt */ \"Port\": 5432,}", mit([](auto& k) {
             k.Server = "db";
             k.Port = 5432;
         })},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.json);
        const auto konfiguration = Aus(fall.json);
        ASSERT_TRUE(konfiguration);
        // Compares the whole configuration, so a field set by mistake fails the case too.
        EXPECT_EQ(*konfiguration, fall.erwartet) << Velmora::Core::ToPrintable(*konfiguration);
    }
}

TEST(AltKonfiguration, DateipfadeAusOrdnerUndName) {
    struct Fall {
        const char* json;
        std::optional<std::string> import;
        // The underscore is needed because export is a C++ keyword.
        std::optional<std::string> export_;
    };
    // The separator follows the style of the folder: C:\GDT gets a backslash, /srv/gdt a slash,
    // and one already at the end is kept, giving C:\GDT/a.gdt. A file name that is itself
    // absolute, by drive, server or leading slash, replaces the folder. If either part is missing
    // or blank there is no path.
    const std::vector<Fall> faelle = {
        {R"({"ImportPath": "C:\\GDT", "ImportFileName": "PVS2TCM.gdt"})", "C:\\GDT\\PVS2TCM.gdt",
         std::nullopt},
        {R"({"ImportPath": "C:\\GDT\\", "ImportFileName": "PVS2TCM.gdt"})", "C:\\GDT\\PVS2TCM.gdt",
         std::nullopt},
        {R"({"ImportPath": "C:\\GDT/", "ImportFileName": "a.gdt"})", "C:\\GDT/a.gdt", std::nullopt},
        {R"({"ImportPath": "C:\\GDT", "ImportFileName": "D:\\x\\a.gdt"})", "D:\\x\\a.gdt", std::nullopt},
        {R"({"ImportPath": "C:\\GDT", "ImportFileName": "\\\\server\\a.gdt"})", "\\\\server\\a.gdt",
         std::nullopt},
        {R"({"ImportPath": "C:\\GDT", "ImportFileName": "/srv/a.gdt"})", "/srv/a.gdt", std::nullopt},
        {R"({"ImportPath": "/srv/gdt", "ImportFileName": "a.gdt"})", "/srv/gdt/a.gdt", std::nullopt},
        {R"({"ImportPath": "/srv/gdt/", "ImportFileName": "a.gdt"})", "/srv/gdt/a.gdt", std::nullopt},
        {R"({"ImportPath": "C:\\GDT"})", std::nullopt, std::nullopt},
        {R"({"ImportFileName": "a.gdt", "ImportPath": " "})", std::nullopt, std::nullopt},
        {R"({"ExportPath": "C:\\GDT", "ExportFileName": "TCM2PVS.gdt"})", std::nullopt,
         "C:\\GDT\\TCM2PVS.gdt"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.json);
        const auto konfiguration = Aus(fall.json);
        ASSERT_TRUE(konfiguration);
        EXPECT_EQ(konfiguration->Importdatei, fall.import);
        EXPECT_EQ(konfiguration->Exportdatei, fall.export_);
    }
}

TEST(AltKonfiguration, DieByteReihenfolgemarkeBestimmtDieKodierung) {
    const std::u16string text = u"{\"Server\": \"Praxis-Süd\"}";
    std::string le("\xFF\xFE");
    std::string be("\xFE\xFF");
    // Every character here fits in one 16-bit unit. The ü is 0x00FC, so it becomes FC 00 in little
    // endian and 00 FC in big endian.
    for (const char16_t c : text) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    // The length must be given, since the constructor would otherwise stop at the first zero byte
    // and leave two bytes here and none in be32. This mark also begins with the UTF-16 LE one, so
    // a reader testing for FF FE first would take the text for UTF-16.
    std::string le32("\xFF\xFE\x00\x00", 4);
    std::string be32("\x00\x00\xFE\xFF", 4);
    for (const char16_t c : text) {
        le32 += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), '\0', '\0'};
        be32 += std::string{'\0', '\0', static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
    }
    // The literals are split after \xBC because d is a hex digit and would be read as part of the
    // escape.
    const std::vector<std::pair<const char*, std::string>> faelle = {
        {"UTF-8 mit Marke", "\xEF\xBB\xBF{\"Server\": \"Praxis-S\xC3\xBC"
                            "d\"}"},
        {"UTF-8 ohne Marke", "{\"Server\": \"Praxis-S\xC3\xBC"
                             "d\"}"},
        {"UTF-16 LE", le},
        {"UTF-16 BE", be},
        {"UTF-32 LE", le32},
        {"UTF-32 BE", be32},
    };
    for (const auto& [name, bytes] : faelle) {
        SCOPED_TRACE(name);
        const auto konfiguration = Aus(bytes);
        ASSERT_TRUE(konfiguration);
        EXPECT_EQ(konfiguration->Server, "Praxis-S\xC3\xBC"
                                         "d");
    }
}

TEST(AltKonfiguration, KeineDateiOderKeinObjektGibtNichts) {
    const TemporaererOrdner ordner;
    EXPECT_EQ(AltKonfiguration::LesenAus(ordner.Pfad() / "fehlt.config"), std::nullopt);
    // The path exists but is a folder, which counts as no configuration, just like a missing file.
    EXPECT_EQ(AltKonfiguration::LesenAus(ordner.Pfad()), std::nullopt);
    // Some of these are valid JSON but not objects; the others do not parse, the last because a
    // second value follows the first.
    for (const auto* text : {"", "null", "[]", "\"Server\"", "{\"Server\": }", "{} {}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Aus(text), std::nullopt);
    }
    // An empty object is still a configuration.
    EXPECT_EQ(Aus("{}"), AltKonfiguration{});
}

} // namespace
