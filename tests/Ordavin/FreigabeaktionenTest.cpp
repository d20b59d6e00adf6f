/*
 * Checks the rules by which pkexec may start the program for database jobs. The policy text ties
 * each first argument to one action with its own prompt, PasstZurFreigabe compares the job with
 * the argument that was confirmed, and ErhoehterAufrufFehler judges the whole command line
 * beforehand. The last test writes the policy to disk and needs root; the others run as any user.
 * Both checks take the pkexec user id as an optional, where no value means a start by other means.
 */
#include "Ordavin/Freigabeaktionen.h"

#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Plattform/Umaske.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Ordavin::Freigabeaktionen;
using Ordavin::Kern::Datenbankrechner::DatenbankrechnerAktion;
using Ordavin::Kern::Datenbankrechner::DatenbankrechnerAuftrag;

DatenbankrechnerAuftrag Auftrag(DatenbankrechnerAktion aktion, bool mitDaten) {
    DatenbankrechnerAuftrag auftrag;
    auftrag.Aktion = aktion;
    auftrag.MitDaten = mitDaten;
    return auftrag;
}

// Reads in binary mode, so the comparison is byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string Dateitext(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream text;
    text << ein.rdbuf();
    return text.str();
}

} // namespace

TEST(Freigabeaktionen, EachJobHasItsOwnActionWithAGermanMessageAndAnAdministratorsPasswordEveryTime) {
    const auto text = Freigabeaktionen::Text("/opt/Ordavin-Root/ordavin");
    // The stored policy file was made for this very program path; with another path the texts
    // would differ.
    EXPECT_EQ(text,
              Dateitext(std::string(ORDAVIN_TESTDATEN) + "/datenbankrechner/de.velmora.ordavin.policy"));
    // pkexec picks the action by the program's path and its first argument.
    const std::regex aktion(
        R"x(<action id="([^"]+)">[\s\S]*?<message>([^<]+)</message>[\s\S]*?)x"
        R"x(<allow_any>([a-z_]+)</allow_any>\s*<allow_inactive>([a-z_]+)</allow_inactive>\s*)x"
        R"x(<allow_active>([a-z_]+)</allow_active>[\s\S]*?)x"
        R"x(exec\.path">([^<]+)</annotate>\s*<annotate key="org\.freedesktop\.policykit\.)x"
        R"x(exec\.argv1">([^<]+)</annotate>)x");
    // Maps the first argument to the action id. The pattern's groups are 1 id, 2 message, 3 to 5
    // the three allow values, 6 program path and 7 first argument.
    std::map<std::string, std::string> argumente;
    for (std::sregex_iterator it(text.begin(), text.end(), aktion), ende; it != ende; ++it) {
        const auto& m = *it;
        for (int i = 3; i <= 5; ++i)
            EXPECT_EQ(m[i], "auth_admin") << m[1];
        EXPECT_EQ(m[6], "/opt/Ordavin-Root/ordavin");
        EXPECT_TRUE(m[2].str().starts_with("Ordavin möchte")) << m[2];
        argumente[m[7]] = m[1];
    }
    // Comparing the whole map also catches a missing or an additional argument, not only a wrong
    // id.
    EXPECT_EQ(argumente, (std::map<std::string, std::string>{
                             {"--datenbankrechner", "de.velmora.ordavin.datenbankrechner-einrichten"},
                             {"--datenbank-entfernen", "de.velmora.ordavin.datenbank-entfernen"},
                             {"--mit-daten", "de.velmora.ordavin.datenbank-mit-daten-entfernen"}}));
    // With auth_admin_keep polkit would remember the confirmation for a while and let a following
    // job through without a prompt. The search covers the whole text, including what the pattern
    // above passes over.
    EXPECT_EQ(text.find("auth_admin_keep"), std::string::npos);
    // A path with XML's own characters stays one value.
    EXPECT_NE(Freigabeaktionen::Text("/opt/A&B/<o>").find("exec.path\">/opt/A&amp;B/&lt;o&gt;</annotate>"),
              std::string::npos);
}

// The prompt the administrator saw depends on the first argument alone, while the job says what
// will really be done. Both must agree: a confirmed removal without data must not cover a job that
// deletes the data.
TEST(Freigabeaktionen, TheElevatedSideRunsOnlyTheJobWhosePromptWasConfirmed) {
    const auto einrichten = Auftrag(DatenbankrechnerAktion::Einrichten, false);
    const auto entfernen = Auftrag(DatenbankrechnerAktion::Entfernen, false);
    const auto mitDaten = Auftrag(DatenbankrechnerAktion::Entfernen, true);
    EXPECT_EQ(Freigabeaktionen::ErstesArgument(einrichten), "--datenbankrechner");
    EXPECT_EQ(Freigabeaktionen::ErstesArgument(entfernen), "--datenbank-entfernen");
    EXPECT_EQ(Freigabeaktionen::ErstesArgument(mitDaten), "--mit-daten");
    const struct {
        DatenbankrechnerAuftrag Auftrag;
        // The user id as text that pkexec passes on; without it there was no prompt, and each
        // argument fits.
        std::optional<std::string> Pkexec;
        // The argument by which the prompt was chosen. If it is missing under pkexec, the job is
        // refused.
        std::optional<std::string> Argument;
        bool Passt;
    } faelle[] = {
        {mitDaten, std::nullopt, "--datenbankrechner", true}, // root by other means: no prompt to match
        {einrichten, "1000", "--datenbankrechner", true},
        {entfernen, "1000", "--datenbankrechner", false},
        {mitDaten, "1000", "--datenbankrechner", false},
        {entfernen, "1000", "--datenbank-entfernen", true},
        {mitDaten, "1000", "--datenbank-entfernen", false},
        {mitDaten, "1000", "--mit-daten", true},
        {einrichten, "1000", std::nullopt, false},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Freigabeaktionen::PasstZurFreigabe(fall.Auftrag, fall.Pkexec, fall.Argument), fall.Passt)
            << Freigabeaktionen::ErstesArgument(fall.Auftrag) << " / " << fall.Argument.value_or("-");
}

TEST(Freigabeaktionen, AStartByPkexecAcceptsExactlyTheLinesItsOwnStarterBuilds) {
    // The job folder as the starter makes it: mkdtemp's private folder of the invoking user.
    Ordavin::Kern::Test::TemporaererOrdner tmp;
    // mkdtemp writes the final name over the six X in place, so the string must be changeable and
    // holds the real folder afterwards.
    auto vorlage = (tmp.Pfad() / "ordavin-datenbank-XXXXXX").string();
    ASSERT_NE(::mkdtemp(vorlage.data()), nullptr);
    // The job file itself is never created, yet its path is accepted in the first row; the rows
    // differ in the path, its folder and the user.
    const auto auftrag = (fs::path(vorlage) / "auftrag.json").string();
    const auto ich = std::to_string(::getuid());
    // An id that does not own the folder, to show that the folder must belong to the user who
    // called pkexec.
    const auto fremd = std::to_string(::getuid() + 1);
    // A folder of the right name that others may enter, and one that is a link.
    const auto offen = tmp.Pfad() / "ordavin-datenbank-offen1";
    fs::create_directory(offen);
    // Set explicitly, because the umask could have taken the group's rights away at creation and
    // the folder would then be as private as the good one.
    fs::permissions(offen, fs::perms::owner_all | fs::perms::group_all);
    const auto verweis = tmp.Pfad() / "ordavin-datenbank-link01";
    fs::create_directory_symlink(vorlage, verweis);
    // Names the same file as the accepted row, so that only the relative form can be the reason
    // for refusal.
    const auto relativ = fs::relative(auftrag, fs::current_path()).string();

    using Zeile = std::vector<std::string>;
    // The order of arguments counts, because pkexec chooses the action by the first one. With
    // --datenbank-entfernen in front, the prompt would speak of a removal without data although
    // --mit-daten follows; hence one order is accepted and the other refused.
    const struct {
        Zeile argumente;
        std::optional<std::string> pkexec;
        bool angenommen;
    } faelle[] = {
        {{"--datenbankrechner", auftrag}, ich, true},
        {{"--datenbank-entfernen"}, ich, true},
        {{"--mit-daten", "--datenbank-entfernen"}, ich, true},
        // Not started by pkexec: the line goes to the ordinary reader.
        {{"--datenbankrechner", "--selbsttest", "/etc/x"}, std::nullopt, true},
        // Two modes, extra arguments, another order, other options.
        {{"--datenbankrechner", "--selbsttest", "/etc/x"}, ich, false},
        {{"--datenbankrechner", auftrag, "--selbsttest", "/etc/x"}, ich, false},
        {{"--datenbankrechner", auftrag, "--sicherung"}, ich, false},
        {{"--datenbank-entfernen", "--mit-daten"}, ich, false},
        {{"--mit-daten", "--datenbank-entfernen", "--datenbank-entfernen"}, ich, false},
        {{"--datenbankrechner=" + auftrag}, ich, false},
        {{"--datenbankrechner", auftrag, "--velmora-firstrun"}, ich, false},
        {{"--selbsttest", "/etc/x"}, ich, false},
        {{"--sicherung"}, ich, false},
        {{"--sicherung", "/home/anderer/sicherungen"}, ich, false},
        {{}, ich, false},
        // Job files that are not the starter's.
        {{"--datenbankrechner", relativ}, ich, false},
        {{"--datenbankrechner", "/etc/ordavin-datenbank-abc123/auftrag.json"}, ich, false},
        {{"--datenbankrechner", "/etc/shadow"}, ich, false},
        {{"--datenbankrechner", vorlage + "/../" + fs::path(vorlage).filename().string() + "/auftrag.json"},
         ich,
         false},
        {{"--datenbankrechner", vorlage + "/anderes.json"}, ich, false},
        {{"--datenbankrechner", (offen / "auftrag.json").string()}, ich, false},
        {{"--datenbankrechner", (verweis / "auftrag.json").string()}, ich, false},
        {{"--datenbankrechner", auftrag}, fremd, false},
        {{"--datenbankrechner", auftrag}, "abc", false},
    };
    for (const auto& fall : faelle) {
        std::string zeile;
        for (const auto& a : fall.argumente)
            zeile += a + " ";
        // No value means that the line is accepted. Each refusal must carry the same message,
        // whichever rule was broken.
        const auto fehler = Freigabeaktionen::ErhoehterAufrufFehler(fall.argumente, fall.pkexec);
        EXPECT_EQ(!fehler, fall.angenommen) << zeile << "/ PKEXEC_UID " << fall.pkexec.value_or("-");
        if (fehler) {
            EXPECT_EQ(*fehler, Freigabeaktionen::FremderAufruf);
        }
    }
}

TEST(Freigabeaktionen, TheInstallersRootRunWritesThePolicyReadableForPolkit) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root writes the policy file";
    Ordavin::Kern::Test::TemporaererOrdner ordner;
    // With a umask of 0 nothing is masked away, so the modes checked below must come from
    // Einrichten itself.
    const Ordavin::Kern::Plattform::Umaske offen(0);
    // The actions folder does not exist yet and has to be created along with the file.
    Freigabeaktionen::Einrichten(ordner.Pfad() / "actions", "/opt/Ordavin-Root/ordavin");
    const auto datei = ordner.Pfad() / "actions" / std::string(Freigabeaktionen::Datei);
    EXPECT_EQ(Dateitext(datei), Freigabeaktionen::Text("/opt/Ordavin-Root/ordavin"));
    // perms::all covers just the nine read, write and execute bits. They must match exactly: 0644
    // lets polkit read the file and only its owner write it.
    EXPECT_EQ(fs::status(datei).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(fs::status(datei.parent_path()).permissions() & fs::perms::all, fs::perms(0755));
}
