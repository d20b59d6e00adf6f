#include "UpdateTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Library/ShelfClientServices.h>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace RegalTests;
using KAVIRON::Wiki::Client::Core::Library::ShelfClientServices;
namespace fs = std::filesystem;

// Where the client keeps its files: the notes and the settings file lie in the data folder unless the
// options name a path of their own, which is then used exactly as given; the shelves lie in "regale".
TEST(ShelfClientServices, PutsTheClientTogetherOverItsDataFolder) {
    TempFolder folder;
    const auto root = fs::path(folder.File("daten"));
    struct Case {
        std::string name;
        std::optional<std::string> notes;
        std::optional<std::string> settings;
        fs::path expectedNotes;
        fs::path expectedSettings;
    };
    const std::vector<Case> cases = {
        {"defaults", std::nullopt, std::nullopt, root / "notizen.json", root / "einstellungen.json"},
        {"own paths", folder.File("anderswo/n.json"), folder.File("anderswo/e.json"),
         folder.File("anderswo/n.json"), folder.File("anderswo/e.json")},
        {"relative paths as they are", "n.json", "sub/e.json", "n.json", "sub/e.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShelfClientServices services([&](auto& options) {
            options.RootDirectory = root.string();
            options.NotesPath = c.notes;
            options.SettingsPath = c.settings;
        });
        EXPECT_EQ(services.Notes()->Path(), c.expectedNotes);
        EXPECT_EQ(services.Settings()->Path(), c.expectedSettings);
        EXPECT_EQ(services.Store()->ShelvesDirectory(), root / "regale");
        EXPECT_EQ(services.ClientOptions().RootDirectory, root.string());
        ASSERT_TRUE(services.Library());
        ASSERT_TRUE(services.Search());
        EXPECT_FALSE(services.Updater()) << "no updater unless added";
        // The two files have locks of their own; nothing is read or made on the way.
        EXPECT_NE(&services.Notes()->Lock(), &services.Settings()->Lock());
        EXPECT_FALSE(fs::exists(root));
    }

    // Every view gets a state of its own.
    ShelfClientServices services([&](auto& options) { options.RootDirectory = root.string(); });
    const auto first = services.NewViewState();
    const auto second = services.NewViewState();
    EXPECT_NE(first.get(), second.get());
}

// The store and the library work together: a user's file installed through the store reaches the
// library, and closing the client leaves the library empty and its shelves closed.
TEST(ShelfClientServices, TheLibraryReadsTheStoreAndClosesWithTheClient) {
    TempFolder folder;
    ShelfClientServices services([&](auto& options) { options.RootDirectory = folder.File("daten"); });
    services.Store()->InstallLocalFile(PlaceRelease("tcm-kraeuter", 3, folder.File("auswahl.regal")));
    const auto snapshot = services.Library()->EnsureLoaded({});
    ASSERT_EQ(snapshot->Shelves().size(), 1u);
    services.Dispose();
    services.Dispose();
    EXPECT_TRUE(services.Library()->Current()->Shelves().empty());
}

// The updater is added once, on the client's store, and ends with the client: its schedule is stopped
// and joined, and it starts no more.
TEST(ShelfClientServices, AnAddedUpdaterWorksOnTheClientsStoreAndEndsWithIt) {
    UpdateScene scene;
    TempFolder folder;
    ShelfClientServices services([&](auto& options) { options.RootDirectory = folder.File("daten"); });
    EXPECT_THROW(services.AddShelfUpdates({}), std::invalid_argument);
    services.AddShelfUpdates([&](auto& options) {
        options = scene.options;
        options.FirstCheckDelay = std::chrono::hours(1);
    });
    EXPECT_THROW(services.AddShelfUpdates([](auto&) {}), std::logic_error);
    ASSERT_TRUE(services.Updater());

    const auto offer = scene.Offer("tcm-kraeuter", 4);
    scene.Answer({offer});
    const auto run = services.Updater()->CheckNow({});
    EXPECT_TRUE(run.Succeeded()) << run.Message;
    EXPECT_EQ(services.Store()->GetInstalled().size(), 1u);
    EXPECT_TRUE(fs::exists(services.Store()->FileOf("tcm-kraeuter", 4)));

    services.Updater()->EnsureStarted();
    ASSERT_TRUE(Eventually([&] { return services.Updater()->Status().NextRunAt.has_value(); }));
    services.Dispose();
    const auto requests = scene.server.Anfragen().size();
    services.Updater()->EnsureStarted();
    EXPECT_EQ(scene.server.Anfragen().size(), requests);
}
