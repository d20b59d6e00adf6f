/*
 * Pins how the client stores its data: where the files lie, the exact JSON text, and how files are
 * read and replaced. The JSON tests compare whole texts and then read them back, so a change of
 * form fails even if reading and writing still agree with each other. The file tests work in
 * temporary folders and check what remains in the folder as well as the content.
 */
#include "RegalTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Options/ClientJsonContext.h>
#include <KAVIRON.Wiki.Client.Core/Options/EntryNote.h>
#include <KAVIRON.Wiki.Client.Core/Options/JsonFiles.h>
#include <KAVIRON.Wiki.Client.Core/Options/SettingsFile.h>
#include <KAVIRON.Wiki.Client.Core/Options/ShelfClientOptions.h>
#include <KAVIRON.Wiki.Client.Core/Regale/InstalledShelf.h>
#include <KAVIRON.Wiki.Client.Core/Updates/DownloadState.h>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using KAVIRON::Wiki::Client::Core::Options::ClientJsonContext;
using KAVIRON::Wiki::Client::Core::Options::ClientJsonError;
using KAVIRON::Wiki::Client::Core::Options::EntryNote;
using KAVIRON::Wiki::Client::Core::Options::JsonFiles;
using KAVIRON::Wiki::Client::Core::Options::NotesFile;
using KAVIRON::Wiki::Client::Core::Options::SettingsFile;
using KAVIRON::Wiki::Client::Core::Options::ShelfClientOptions;
using KAVIRON::Wiki::Client::Core::Regale::InstalledShelf;
using KAVIRON::Wiki::Client::Core::Regale::InstalledShelvesFile;
using KAVIRON::Wiki::Client::Core::Updates::DownloadState;
using KAVIRON::Wiki::Contracts::DateTime;

// Takes the time of day as a duration since midnight; coarser units such as `hours{8}` convert by
// themselves.
DateTime Utc(std::chrono::sys_days day, std::chrono::milliseconds time) {
    return DateTime::Utc(std::chrono::time_point_cast<KAVIRON::Wiki::Contracts::Ticks>(day + time));
}

// Sorted, because a directory iterator promises no order. Names starting with a dot are listed
// too, so a temporary file left behind would show up.
std::vector<std::string> FolderContent(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ShelfClientOptions, JoinsPathsToTheDataFolderAsTheSystemDoes) {
    struct Case {
        const char* folder;
        const char* part;
        const char* joined;
    };
    // A separator at the end, slash or backslash, is not doubled; an empty folder adds none; an
    // absolute part replaces the folder altogether.
    const Case cases[] = {
        {"/daten/kaviron", "regale", "/daten/kaviron/regale"},
        {"/daten/kaviron/", "regale", "/daten/kaviron/regale"},
        {"C:\\Daten\\", "regale", "C:\\Daten\\regale"},
        {"", "notizen.json", "notizen.json"},
        {"/daten/kaviron", "/woanders/notizen.json", "/woanders/notizen.json"},
        {"relativ", "einstellungen.json", "relativ/einstellungen.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShelfClientOptions::Join(c.folder, c.part), c.joined) << c.folder << " + " << c.part;

    // With only the root set, the three locations are derived from it.
    ShelfClientOptions options;
    options.RootDirectory = "/daten/kaviron";
    EXPECT_EQ(options.ShelvesFolder(), "/daten/kaviron/regale");
    EXPECT_EQ(options.NotesFile(), "/daten/kaviron/notizen.json");
    EXPECT_EQ(options.SettingsFile(), "/daten/kaviron/einstellungen.json");
    // A path set on its own is used as it stands, and the root no longer plays a part in it.
    options.ShelvesDirectory = "/regale";
    options.NotesPath = "/notizen/meine.json";
    options.SettingsPath = "/einstellungen/meine.json";
    EXPECT_EQ(options.ShelvesFolder(), "/regale");
    EXPECT_EQ(options.NotesFile(), "/notizen/meine.json");
    EXPECT_EQ(options.SettingsFile(), "/einstellungen/meine.json");
}

TEST(ShelfClientOptions, DataFolderFollowsXdgLikeTheWorkstationFolder) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string expected;
    };
    // `XDG_DATA_HOME` goes before `HOME`, but only as an absolute path; "daten" is ignored and the
    // path under the home folder applies.
    const Case cases[] = {
        {"XDG-Datenordner",
         {{"XDG_DATA_HOME", "/daten"}, {"HOME", "/home/anna"}},
         "/daten/KAVIRON.Wiki.Client"},
        {"persönlicher Ordner", {{"HOME", "/home/anna"}}, "/home/anna/.local/share/KAVIRON.Wiki.Client"},
        {"relativer XDG-Wert gilt nicht",
         {{"XDG_DATA_HOME", "daten"}, {"HOME", "/home/anna"}},
         "/home/anna/.local/share/KAVIRON.Wiki.Client"},
    };
    for (const auto& c : cases) {
        // Looks names up in the case's own map, so the result does not depend on the environment
        // of the machine running the test. A name not in the map counts as unset.
        const auto environment = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = c.environment.find(std::string(name));
            return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(ShelfClientOptions::DefaultRootDirectory(environment), c.expected) << c.name;
    }
}

TEST(ClientJson, WritesEveryMemberIndentedWithCrLfAndTheProgramsEscaping) {
    InstalledShelf shelf;
    shelf.Code = "tcm-arzneimittel";
    shelf.Number = 12;
    shelf.FileName = "tcm-arzneimittel-12.regal";
    // Does not fit into 32 bits, whose unsigned limit is 4294967295.
    shelf.Size = 5'000'000'000;
    shelf.ManifestJson = R"({"Name":"Kräuter <&> 'A+B'"})";
    shelf.InstalledAt = Utc(std::chrono::sys_days{std::chrono::year{2026} / 12 / 17}, std::chrono::hours{8});
    const InstalledShelvesFile file{{shelf}};

    // Fixes the order of the members, two blanks per level, CRLF between lines and none at the
    // end. Members without a value are written as null, not left out.
    EXPECT_EQ(ClientJsonContext::Write(file),
              "{\r\n"
              "  \"Shelves\": [\r\n"
              "    {\r\n"
              "      \"Code\": \"tcm-arzneimittel\",\r\n"
              "      \"Number\": 12,\r\n"
              "      \"FileName\": \"tcm-arzneimittel-12.regal\",\r\n"
              "      \"Size\": 5000000000,\r\n"
              "      \"Sha256\": null,\r\n"
              "      \"ManifestJson\": \"{\\u0022Name\\u0022:\\u0022Kr\\u00E4uter \\u003C\\u0026\\u003E "
              "\\u0027A\\u002BB\\u0027\\u0022}\",\r\n"
              "      \"Signature\": null,\r\n"
              "      \"InstalledAt\": \"2026-12-17T08:00:00Z\"\r\n"
              "    }\r\n"
              "  ]\r\n"
              "}");
    EXPECT_EQ(ClientJsonContext::Read<InstalledShelvesFile>(ClientJsonContext::Write(file)), file);
}

TEST(ClientJson, ReadsExactNamesSkipsStrangersAndKeepsDefaults) {
    // "code" differs from "Code" only in case and must not overwrite it. "Neu" holds nested
    // values, so skipping an unknown member has to pass over its whole content.
    const auto read = ClientJsonContext::Read<InstalledShelvesFile>(R"({
        "Shelves": [{"Code": "abc", "code": "xyz", "Neu": {"x": [1, 2]}, "Number": 3,
                     "InstalledAt": "2026-01-02T03:04:05.25Z"}],
        "Fremd": true})");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Shelves.size(), 1U);
    const auto& shelf = read->Shelves[0];
    EXPECT_EQ(shelf.Code, "abc");
    EXPECT_EQ(shelf.Number, 3);
    // Members absent from the text keep the defaults of the type.
    EXPECT_EQ(shelf.FileName, "");
    EXPECT_EQ(shelf.Size, 0);
    EXPECT_EQ(shelf.Sha256, std::nullopt);
    // The fraction comes back as ".25", without added zeros.
    EXPECT_EQ(shelf.InstalledAt.ToText(), "2026-01-02T03:04:05.25Z");

    // A null document gives no value at all, whereas a null list gives a value with an empty list.
    EXPECT_EQ(ClientJsonContext::Read<InstalledShelvesFile>("null"), std::nullopt);
    EXPECT_EQ(ClientJsonContext::Read<InstalledShelvesFile>(R"({"Shelves": null})"), InstalledShelvesFile{});
    // In turn: cut off, a string for a number, an object for a list, a list for the whole, and a
    // comma before the closing brace. Each must throw and not yield a partial value.
    for (const char* broken :
         {"{", R"({"Shelves": [{"Number": "3"}]})", R"({"Shelves": {}})", "[1]", R"({"Shelves": [], })"})
        EXPECT_THROW(ClientJsonContext::Read<InstalledShelvesFile>(broken), ClientJsonError) << broken;
}

TEST(ClientJson, NotesSettingsAndDownloadStateKeepTheirForm) {
    NotesFile notes;
    // 1500 milliseconds after midnight are written as 00:00:01.5. In the HTML the angle brackets
    // are escaped, but the slash is not.
    notes.Notes.push_back(EntryNote{
        "wiki:1001", "<p>Gut</p>",
        Utc(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1}, std::chrono::milliseconds{1500})});
    EXPECT_EQ(ClientJsonContext::Write(notes), "{\r\n"
                                               "  \"Notes\": [\r\n"
                                               "    {\r\n"
                                               "      \"Key\": \"wiki:1001\",\r\n"
                                               "      \"Html\": \"\\u003Cp\\u003EGut\\u003C/p\\u003E\",\r\n"
                                               "      \"ChangedAt\": \"2026-03-01T00:00:01.5Z\"\r\n"
                                               "    }\r\n"
                                               "  ]\r\n"
                                               "}");
    EXPECT_EQ(ClientJsonContext::Read<NotesFile>(ClientJsonContext::Write(notes)), notes);

    SettingsFile settings;
    // Keys that differ only in case are two entries and keep the order in which they were set. A
    // setting without a value is written as null, so it survives reading back as an entry.
    settings.Values.Set("Sprache", "de");
    settings.Values.Set("sprache", std::nullopt);
    EXPECT_EQ(ClientJsonContext::Write(settings), "{\r\n"
                                                  "  \"Values\": {\r\n"
                                                  "    \"Sprache\": \"de\",\r\n"
                                                  "    \"sprache\": null\r\n"
                                                  "  }\r\n"
                                                  "}");
    EXPECT_EQ(ClientJsonContext::Read<SettingsFile>(ClientJsonContext::Write(settings)), settings);

    // The last member, the ETag, has no value and must still appear as null.
    const DownloadState state{"abc", 4, "ab12", 2048, std::nullopt};
    EXPECT_EQ(ClientJsonContext::Write(state), "{\r\n"
                                               "  \"Code\": \"abc\",\r\n"
                                               "  \"Number\": 4,\r\n"
                                               "  \"Sha256\": \"ab12\",\r\n"
                                               "  \"Size\": 2048,\r\n"
                                               "  \"ETag\": null\r\n"
                                               "}");
    EXPECT_EQ(ClientJsonContext::Read<DownloadState>(ClientJsonContext::Write(state)), state);
}

TEST(JsonFiles, ReadsNothingFromAMissingFileAndCreatesNothing) {
    RegalTests::TempFolder folder;
    // The folder is missing as well as the file, so the check below would notice a read that
    // creates folders on the way.
    const fs::path path = folder.File("fehlt/installed.json");
    EXPECT_EQ(JsonFiles::Read<InstalledShelvesFile>(path, {}), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
}

TEST(JsonFiles, WritesThroughATemporaryFileIntoANewFolderAndLeavesNoneBehind) {
    RegalTests::TempFolder folder;
    // Two levels are missing, so writing has to create the whole chain.
    const fs::path path = folder.File("neu/tiefer/installed.json");
    InstalledShelvesFile file;
    InstalledShelf shelf;
    shelf.Code = "abc";
    shelf.Number = 1;
    file.Shelves.push_back(shelf);
    // The first write creates the file, the second has to replace an existing one; the changed
    // number shows which content is there in the end.
    JsonFiles::Write(path, file, {});
    file.Shelves[0].Number = 2;
    JsonFiles::Write(path, file, {});
    EXPECT_EQ(FolderContent(path.parent_path()), std::vector<std::string>{"installed.json"});
    EXPECT_EQ(JsonFiles::Read<InstalledShelvesFile>(path, {}), file);
    // The bytes on disk are exactly the JSON text, with no byte order mark or final line break
    // added.
    EXPECT_EQ(RegalTests::ReadBytes(path.string()), ClientJsonContext::Write(file));

    const auto temporary = JsonFiles::TemporaryPath(path);
    // The temporary file must lie beside its target, since a rename replaces a file in one step
    // only within the same file system.
    EXPECT_EQ(temporary.parent_path(), path.parent_path());
    const auto name = temporary.filename().string();
    // The sample name stands for the length only: eight characters between the fixed start and
    // ".tmp", whatever they are.
    ASSERT_EQ(name.size(), std::string(".installed.json.12345678.tmp").size()) << name;
    EXPECT_TRUE(name.starts_with(".installed.json.") && name.ends_with(".tmp")) << name;
}

TEST(JsonFiles, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
    RegalTests::TempFolder folder;
    // A folder that is not empty cannot be replaced by a file.
    const fs::path path = folder.File("daten/installed.json");
    // Makes the target path itself a folder with content, which forces the final replace to fail.
    fs::create_directories(path / "inhalt");
    EXPECT_ANY_THROW(JsonFiles::Write(path, InstalledShelvesFile{}, {}));
    // Only the target is left, so the temporary file was removed on the way out of the failed
    // write.
    EXPECT_EQ(FolderContent(path.parent_path()), std::vector<std::string>{"installed.json"});
    EXPECT_TRUE(fs::is_directory(path / "inhalt"));

    // Content that is no JSON of the type is the JSON reader's error, not an empty value.
    const fs::path broken = folder.File("kaputt.json");
    // The file exists but its list is never closed; unlike a missing file, this must not read as
    // nothing.
    RegalTests::WriteBytes(broken.string(), "{\"Shelves\": [");
    EXPECT_THROW(JsonFiles::Read<InstalledShelvesFile>(broken, {}), ClientJsonError);
}
