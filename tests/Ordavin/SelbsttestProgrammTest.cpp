#include "TemporaererOrdner.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

using Ordavin::Kern::Test::TemporaererOrdner;

std::optional<QString> Wert(const char* name) {
    const QByteArray wert = qgetenv(name);
    if (wert.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(wert);
}

struct Lauf {
    int code = -1;
    std::string fehlerausgabe;
};

/// The program in self-test mode with exactly the self-test's variables given, in folders of its own;
/// the print check reaches the test spooler, where there is one.
Lauf Selbsttest(const QStringList& argumente, const std::vector<std::pair<const char*, QString>>& variablen,
                const std::filesystem::path& arbeitsordner) {
    TemporaererOrdner testordner;
    TemporaererOrdner tmp;
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ORDAVIN_SELBSTTEST_MONGO", "ORDAVIN_SELBSTTEST_SMTP",
                             "ORDAVIN_SELBSTTEST_POSTGRES", "CUPS_SERVER", "QT_QPA_PLATFORM"})
        umgebung.remove(QString::fromLatin1(name));
    for (const auto& [name, wert] : variablen)
        umgebung.insert(QString::fromLatin1(name), wert);
    umgebung.insert(QStringLiteral("CUPS_SERVER"), Wert("ORDAVIN_TEST_CUPS_SERVER").value_or("127.0.0.1:9"));
    umgebung.insert(QStringLiteral("ORDAVIN_TESTORDNER"), QString::fromStdString(testordner.Pfad().string()));
    umgebung.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp.Pfad().string()));
    QProcess programm;
    programm.setProcessEnvironment(umgebung);
    programm.setWorkingDirectory(QString::fromStdString(arbeitsordner.string()));
    programm.start(QStringLiteral(ORDAVIN_PROGRAMM), QStringList{QStringLiteral("--selbsttest")} + argumente);
    if (!programm.waitForFinished(60000))
        return {};
    for (const auto& eintrag : std::filesystem::directory_iterator(tmp.Pfad()))
        EXPECT_FALSE(eintrag.path().filename().string().starts_with("ordavin-selbsttest"))
            << "left behind: " << eintrag.path();
    return {programm.exitStatus() == QProcess::NormalExit ? programm.exitCode() : -1,
            programm.readAllStandardError().toStdString()};
}

std::string Lesen(const std::filesystem::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    return {std::istreambuf_iterator<char>(ein), {}};
}

std::vector<std::string> Namen(const nlohmann::json& bericht) {
    std::vector<std::string> namen;
    for (const auto& eintrag : bericht.at("Pruefungen"))
        namen.push_back(eintrag.at("Name").get<std::string>());
    return namen;
}

const std::vector<std::string> ZehnPruefungen{
    "JSON (Quellgenerator)",
    "Rezept-PDF (Qt, Schriften)",
    "Druckvorlage (Layout-Skript, Platzhalter, Logo)",
    "E-Mail (Rezept-PDF im Anhang)",
    "Drucken (CUPS)",
    "GDT (CP437 lesen, 6310 schreiben)",
    "RTF in Text (Codepages, GBK)",
    "Einstellungen (JSON-Datei)",
    "Kennwortschutz und Praxisschlüssel",
    "Bibliothek (Regal, Suche, Rezeptentwurf)",
};

std::vector<std::string> Mit(std::vector<std::string> namen, const std::vector<std::string>& dazu) {
    namen.insert(namen.end(), dazu.begin(), dazu.end());
    return namen;
}

TEST(SelbsttestProgramm, DieVariablenEntscheidenWelchePruefungenLaufen) {
    const auto mongo = Wert("ORDAVIN_SELBSTTEST_MONGO");
    const auto smtp = Wert("ORDAVIN_SELBSTTEST_SMTP");
    const auto postgres = Wert("ORDAVIN_SELBSTTEST_POSTGRES");
    const std::string ueberspringen = "MongoDB (BsonDocument)";
    const std::vector<std::string> datenbank{"MongoDB (BsonDocument)",
                                             "Ablagen (Rezepte, Patienten, Stammdaten)"};
    const std::string uebernahme = "Übernahme (PostgreSQL lesen)";
    struct Fall {
        const char* name;
        std::vector<std::pair<const char*, QString>> variablen;
        std::vector<std::string> namen;
        int code;
        bool braucht;
    };
    const QString leer = QStringLiteral("  \t");
    const std::vector<Fall> faelle{
        {"ohne Variablen", {}, Mit(ZehnPruefungen, {ueberspringen}), 1, true},
        {"nur Leerzeichen",
         {{"ORDAVIN_SELBSTTEST_MONGO", leer},
          {"ORDAVIN_SELBSTTEST_SMTP", leer},
          {"ORDAVIN_SELBSTTEST_POSTGRES", leer}},
         Mit(ZehnPruefungen, {ueberspringen}),
         1,
         true},
        {"alle drei",
         {{"ORDAVIN_SELBSTTEST_MONGO", mongo.value_or("")},
          {"ORDAVIN_SELBSTTEST_SMTP", smtp.value_or("")},
          {"ORDAVIN_SELBSTTEST_POSTGRES", postgres.value_or("")}},
         Mit(ZehnPruefungen, Mit(datenbank, {uebernahme})),
         0,
         mongo && smtp && postgres},
        {"nur MongoDB",
         {{"ORDAVIN_SELBSTTEST_MONGO", mongo.value_or("")}},
         Mit(ZehnPruefungen, datenbank),
         0,
         bool(mongo)},
        {"nur PostgreSQL",
         {{"ORDAVIN_SELBSTTEST_POSTGRES", postgres.value_or("")}},
         Mit(ZehnPruefungen, {ueberspringen, uebernahme}),
         1,
         bool(postgres)},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        if (!fall.braucht) {
            std::cout << "übersprungen (" << fall.name << "): die Testserver fehlen\n";
            continue;
        }
        TemporaererOrdner arbeit;
        const auto datei = arbeit.Pfad() / "bericht.json";
        const auto lauf = Selbsttest({QString::fromStdString(datei.string())}, fall.variablen, arbeit.Pfad());
        EXPECT_EQ(lauf.code, fall.code) << lauf.fehlerausgabe;
        const std::string text = Lesen(datei);
        ASSERT_FALSE(text.empty());
        // UTF-8 without a byte-order mark, in the program's escaping: pure ASCII.
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.find_first_of("\xEF\xC3"), std::string::npos);
        const auto bericht = nlohmann::json::parse(text);
        EXPECT_EQ(Namen(bericht), fall.namen);
        EXPECT_EQ(bericht.at("Ok").get<bool>(), fall.code == 0);
        for (const auto& eintrag : bericht.at("Pruefungen")) {
            const auto name = eintrag.at("Name").get<std::string>();
            const auto meldung = eintrag.at("Meldung").get<std::string>();
            if (name == ueberspringen && fall.code == 1) {
                EXPECT_EQ(meldung, "übersprungen: ORDAVIN_SELBSTTEST_MONGO ist nicht gesetzt");
                EXPECT_EQ(eintrag.at("Millisekunden").get<std::int64_t>(), 0);
                EXPECT_NE(text.find(R"("\u00FCbersprungen: ORDAVIN_SELBSTTEST_MONGO ist nicht gesetzt")"),
                          std::string::npos);
            } else {
                EXPECT_TRUE(eintrag.at("Ok").get<bool>()) << name << ": " << meldung;
            }
        }
    }
}

TEST(SelbsttestProgramm, OhneDateiangabeSchreibtErDieDateiMitDerZeitInDenArbeitsordner) {
    TemporaererOrdner arbeit;
    const auto lauf = Selbsttest({}, {}, arbeit.Pfad());
    EXPECT_EQ(lauf.code, 1) << lauf.fehlerausgabe;
    std::vector<std::string> dateien;
    for (const auto& eintrag : std::filesystem::directory_iterator(arbeit.Pfad()))
        dateien.push_back(eintrag.path().filename().string());
    ASSERT_EQ(dateien.size(), 1u);
    const auto& name = dateien[0];
    EXPECT_EQ(name.size(), std::string("selbsttest-yyyyMMdd-HHmmss.json").size()) << name;
    EXPECT_TRUE(name.starts_with("selbsttest-20") && name.ends_with(".json") && name[19] == '-') << name;
}

TEST(SelbsttestProgramm, EineDateiInEinemFehlendenOrdnerBrichtMitZweiAbUndNenntDenGrund) {
    TemporaererOrdner arbeit;
    const auto datei = arbeit.Pfad() / "fehlt" / "bericht.json";
    const auto lauf = Selbsttest({QString::fromStdString(datei.string())}, {}, arbeit.Pfad());
    EXPECT_EQ(lauf.code, 2);
    EXPECT_FALSE(std::filesystem::exists(datei.parent_path()));
    EXPECT_TRUE(lauf.fehlerausgabe.find("Selbsttest abgebrochen: ") != std::string::npos)
        << lauf.fehlerausgabe;
    EXPECT_NE(lauf.fehlerausgabe.find("AtomicFileError: "), std::string::npos) << lauf.fehlerausgabe;
}

} // namespace
