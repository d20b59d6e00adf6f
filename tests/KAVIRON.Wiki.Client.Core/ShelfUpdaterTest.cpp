/*
 * Runs the shelf updater against a loopback library service and a store in a temporary folder,
 * then checks the German messages, the files on disk and the requests the service saw. A test
 * builds an UpdateScene, makes offers with Offer, publishes them with Answer and calls CheckNow;
 * where a single step matters it calls Download or Verify directly. Several tests run the same
 * updater twice, because what the first run leaves in the download folder decides how the second
 * one asks. Options and clock have to be set before the first Updater() call, which builds the
 * updater from them.
 */
#include "UpdateTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Options/JsonFiles.h>
#include <KAVIRON.Wiki.Client.Core/Updates/DownloadState.h>
#include <KAVIRON.Wiki.Client.Core/Updates/ShelfUpdateServices.h>
#include <Velmora.Core/Cancellation.h>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace RegalTests;
using Updates::ShelfUpdateRun;
using namespace std::chrono_literals;

namespace {

// Turns the inventory into plain strings so that a single comparison covers all of it, in the
// order GetInstalled returns; release 4 of tcm-kraeuter becomes "tcm-kraeuter-4".
std::vector<std::string> Installed(KAVIRON::Wiki::Client::Core::Regale::ShelfStore& store) {
    std::vector<std::string> shelves;
    for (const auto& shelf : store.GetInstalled())
        shelves.push_back(shelf.Code + "-" + std::to_string(shelf.Number));
    return shelves;
}

// Builds the expected entry of run.Errors. Failures are prefixed with the shelf's code, whereas
// successes are labelled "Testregal, Ausgabe 4". The offer must have a code, since it is
// dereferenced here.
std::string Line(const ShelfUpdateRelease& offer, const std::string& message) {
    return *offer.Code + ", Ausgabe " + std::to_string(offer.Number) + ": " + message;
}

// Only code and number are filled and the other fields keep their defaults; that is enough to seed
// the store with an earlier release.
KAVIRON::Wiki::Client::Core::Regale::InstalledShelf Installiert(std::string code, std::int32_t nummer) {
    KAVIRON::Wiki::Client::Core::Regale::InstalledShelf regal;
    regal.Code = std::move(code);
    regal.Number = nummer;
    return regal;
}

} // namespace

TEST(ShelfUpdater, InstallsANewerReleaseAndReportsWhatItDid) {
    UpdateScene scene;
    PlaceRelease("tcm-kraeuter", 3, scene.root.File("vorher.regal"));
    // Release 3 is in the store beforehand, so the run has a number to compare with and release 4
    // counts as newer. The file must exist first, hence PlaceRelease one line earlier.
    scene.store->Install(Installiert("tcm-kraeuter", 3), scene.root.File("vorher.regal"));
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    // The installed release, one the service marks as installed and one not newer are left alone.
    auto same = scene.Offer("tcm-kraeuter", 3);
    // This shelf is not in the store at all, so release 9 would be a candidate; the mark set next
    // is what keeps it from being loaded.
    auto marked = scene.Offer("tcm-formeln", 9);
    marked.Installed = true;
    // The offer to install stands last, so skipping the two before it must not end the run.
    scene.Answer({same, marked, offer});
    std::vector<Updates::ShelfUpdaterStatus> statuses;
    // Each report is copied as it comes, because Status() only tells the latest one. The list is
    // read after CheckNow has returned.
    scene.Updater().StatusChanged().Abonnieren([&] { statuses.push_back(scene.Updater().Status()); });

    const auto run = scene.Updater().CheckNow({});

    const auto label = "Testregal, Ausgabe 4";
    EXPECT_EQ(run.Installed, std::vector<std::string>{label});
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(run.Message, std::string("Aktualisiert: ") + label + ".");
    // Only release 4 is listed: installing it replaces release 3 in the inventory, even though the
    // old file itself is removed later.
    EXPECT_EQ(Installed(*scene.store), std::vector<std::string>{"tcm-kraeuter-4"});
    const auto entry = scene.store->GetInstalled().front();
    // Manifest and signature must be stored character for character. The signature covers the
    // exact manifest text, so one added space would make it fail a later check.
    EXPECT_EQ(entry.ManifestJson, offer.Manifest);
    EXPECT_EQ(entry.Signature, offer.Signature);
    EXPECT_EQ(entry.Sha256, offer.Sha256);
    EXPECT_EQ(ReadBytes(scene.store->FileOf("tcm-kraeuter", 4).string()),
              UpdateScene::Bytes("tcm-kraeuter", 4));
    // After an install neither the part file nor its state file may remain.
    EXPECT_EQ(FilesBelow(scene.store->DownloadDirectory()), std::vector<std::string>{});
    // Zero requests show that both offers were dropped from their listed data alone, before any
    // download.
    EXPECT_EQ(scene.FileRequests(same).size(), 0u);
    EXPECT_EQ(scene.FileRequests(marked).size(), 0u);

    // The query named what is installed; the status went from searching over the percentages to idle.
    const auto query = Velmora::Core::ReadJson(scene.server.Anfragen().front().koerper);
    // The first request is the query, sent before the install, so it still names release 3. It is
    // compared as text, which also pins field names, their order and the absence of spaces.
    EXPECT_EQ(scene.server.Anfragen().front().koerper,
              R"({"Installed":[{"Code":"tcm-kraeuter","Number":3}],"ClientVersion":"2026.12.8.947",)"
              R"("Platform":"KAVIRON.Wiki.Client"})");
    // Stops the test before the indexing below: with fewer than three entries, size() - 3 would
    // wrap round to a huge unsigned index.
    ASSERT_GE(statuses.size(), 4u);
    EXPECT_EQ(statuses.front().Activity, "Neue Ausgaben werden gesucht …");
    EXPECT_TRUE(statuses.front().IsRunning);
    // Counted from the end, since the number of percentage reports before it can vary: the last
    // entry is idle, the one before it the check, the one before that the full download.
    EXPECT_EQ(statuses[statuses.size() - 2].Activity, std::string(label) + " wird geprüft …");
    EXPECT_EQ(statuses[statuses.size() - 3].Activity, std::string(label) + " wird geladen (100 %) …");
    EXPECT_FALSE(statuses.back().IsRunning);
    EXPECT_EQ(statuses.back().Activity, std::nullopt);
    EXPECT_EQ(statuses.back().LastRun, run);
    // The upper limit is searching and checking (2), the percentages 0 to 100 (101) and the final
    // idle state (1), 104 in all. Reporting every received chunk instead of every new percentage
    // could exceed it.
    EXPECT_LE(statuses.size(), 2u + 101u + 1u);
}

// One updater gets three answers in a row, so a failed run must leave it able to start the next.
// Having nothing to install is a success; an unusable answer and an error status are failures with
// different messages.
TEST(ShelfUpdater, AnEmptyAnswerAndAnUnreachableServiceEndTheRunWithTheirMessages) {
    UpdateScene scene;
    scene.Answer({});
    auto run = scene.Updater().CheckNow({});
    EXPECT_EQ(run.Message, "Die Bibliothek ist aktuell.");
    EXPECT_TRUE(run.Succeeded());

    // Valid JSON with status 200, so the transport succeeds and the missing list is what fails.
    // The user gets a general sentence and the log gets the entry.
    scene.server.Antworte(UpdatesPath, {200, R"({"Shelves":null})", {}});
    run = scene.Updater().CheckNow({});
    const std::string unexpected =
        "Die Aktualisierung ist unerwartet fehlgeschlagen; es wird später erneut versucht.";
    EXPECT_EQ(run.Message, unexpected);
    EXPECT_EQ(run.Errors, std::vector<std::string>{unexpected});
    // Exactly one entry after two runs: the empty answer before it logged no failure.
    EXPECT_EQ(scene.log.Count("Aktualisierung der Regale fehlgeschlagen"), 1u);

    // An error status with an empty body offers no text to pass on, so the message for an
    // unreachable service is used.
    scene.server.Antworte(UpdatesPath, {500, "", {}});
    run = scene.Updater().CheckNow({});
    const std::string unavailable = "Das Wiki ist gerade nicht erreichbar; es wird später erneut versucht.";
    EXPECT_EQ(run.Errors, std::vector<std::string>{unavailable});
    EXPECT_EQ(run.Message, unavailable);
}

TEST(ShelfUpdater, RejectsOffersBeforeTheDownloadWithTheirReasons) {
    UpdateScene scene;
    const auto bytes = UpdateScene::Bytes("tcm-kraeuter", 4);
    // One way to spoil an offer. The name only labels a failing check, change edits a finished
    // offer, and message is the expected text without the prefix that Line adds.
    struct Case {
        std::string name;
        std::function<void(ShelfUpdateRelease&, UpdateScene&)> change;
        std::string message;
    };
    // A manifest cannot simply be edited in the finished offer, as that would already fail at the
    // signature. The offer is therefore built again with the change made before signing, so the
    // later checks are reached. The inner lambda copies change because it outlives this call's
    // parameter.
    const auto manifestChange = [&](std::function<void(ShelfManifest&)> change) {
        return [change](ShelfUpdateRelease& offer, UpdateScene& s) {
            offer = s.Offer(*offer.Code, offer.Number, UpdateScene::Bytes("tcm-kraeuter", 4), change);
        };
    };
    // The first four cases spoil a field of the offer and share one message. "Signatur" adds a
    // single space to the signed text. The last four have a valid signature over content that is
    // refused: a size one byte short, number 5 for an offer of 4, a newer format and a newer
    // minimum version, which the message shows trimmed as "2099.1".
    const std::vector<Case> cases = {
        {"Code", [](ShelfUpdateRelease& o, UpdateScene&) { o.Code = "Tcm Kraeuter"; },
         "Das Wiki hat unvollständige Angaben zur Ausgabe geliefert."},
        {"FileName", [](ShelfUpdateRelease& o, UpdateScene&) { o.FileName = "../tcm-kraeuter-4.regal"; },
         "Das Wiki hat unvollständige Angaben zur Ausgabe geliefert."},
        {"Sha256", [](ShelfUpdateRelease& o, UpdateScene&) { o.Sha256 = " "; },
         "Das Wiki hat unvollständige Angaben zur Ausgabe geliefert."},
        {"Size", [](ShelfUpdateRelease& o, UpdateScene&) { o.Size = 0; },
         "Das Wiki hat unvollständige Angaben zur Ausgabe geliefert."},
        {"Signatur", [](ShelfUpdateRelease& o, UpdateScene&) { o.Manifest->insert(1, " "); },
         "Die Ausgabe ist nicht vom Wiki signiert: Signatur passt zu keinem hinterlegten Schlüssel."},
        {"Groesse", manifestChange([](ShelfManifest& m) { *m.Size -= 1; }),
         "Manifest und Angaben des Wikis passen nicht zusammen."},
        {"Nummer", manifestChange([](ShelfManifest& m) { m.Number = 5; }),
         "Manifest und Angaben des Wikis passen nicht zusammen."},
        {"Format", manifestChange([](ShelfManifest& m) { m.FormatVersion = 2; }),
         "Die Ausgabe hat ein neueres Format; bitte das Programm aktualisieren."},
        {"Version", manifestChange([](ShelfManifest& m) { m.MinClientVersion = " 2099.1 "; }),
         "Die Ausgabe braucht eine neuere Bibliothek (ab 2099.1); bitte das Programm aktualisieren."},
    };
    for (const auto& c : cases) {
        // A new offer in each round, so that the changes of earlier cases do not add up.
        auto offer = scene.Offer("tcm-kraeuter", 4, bytes);
        c.change(offer, scene);
        scene.Answer({offer});
        const auto run = scene.Updater().CheckNow({});
        // Line reads the offer after the change: the "Code" case expects the prefix "Tcm Kraeuter,
        // Ausgabe 4", while "Nummer" still expects 4 because only its manifest says 5.
        EXPECT_EQ(run.Errors, std::vector<std::string>{Line(offer, c.message)}) << c.name;
        EXPECT_EQ(run.Message, "Nicht alle Regale konnten aktualisiert werden.") << c.name;
    }
    // An upper-case digest in the manifest still matches the offer's.
    auto offer = scene.Offer("tcm-kraeuter", 4, bytes, [](ShelfManifest& m) {
        // Works through a reference to change the digest in place. The cast to unsigned char is
        // needed because toupper is undefined for negative char values.
        for (auto& c : *m.Sha256)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    // Verify runs the checks without a download, so an accepted offer can be tested without
    // installing it.
    EXPECT_NO_THROW(scene.Updater().Verify(offer));
    EXPECT_EQ(scene.FileRequests(offer).size(), 0u);
    EXPECT_TRUE(Installed(*scene.store).empty());
}

TEST(ShelfUpdater, WithoutAKeyNothingIsDownloadedAndOtherOffersStillCount) {
    UpdateScene scene;
    // Has to come before the first Updater() call, as the updater is built from the options at
    // that point.
    scene.options.PublicKeys.clear();
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    scene.Answer({offer});
    const auto run = scene.Updater().CheckNow({});
    EXPECT_EQ(run.Errors,
              std::vector<std::string>{
                  Line(offer, "Im Programm ist kein Signaturschlüssel des Wikis hinterlegt; Regale werden "
                              "deshalb nicht installiert. Bitte an Velmora wenden.")});
    EXPECT_EQ(run.Message, "Nicht alle Regale konnten aktualisiert werden.");
    // The missing key is noticed before the file is asked for, so no bytes are fetched that could
    // not be installed anyway.
    EXPECT_EQ(scene.FileRequests(offer).size(), 0u);

    UpdateScene second;
    const auto good = second.Offer("tcm-kraeuter", 4);
    auto bad = second.Offer("tcm-formeln", 2);
    // Signed with the service's real key, but over the text "{}". The key is known and only the
    // signed text differs from the manifest.
    bad.Signature = second.Sign("{}");
    // The bad offer stands first, so the good one is installed only if the run carries on after a
    // failure.
    second.Answer({bad, good});
    const auto mixed = second.Updater().CheckNow({});
    EXPECT_EQ(mixed.Installed, std::vector<std::string>{"Testregal, Ausgabe 4"});
    EXPECT_EQ(mixed.Errors.size(), 1u);
    // One error is enough for Succeeded() to be false, although a shelf was installed; the message
    // still opens with what did work.
    EXPECT_FALSE(mixed.Succeeded());
    EXPECT_TRUE(mixed.Message.starts_with("Aktualisiert: "));
}

TEST(ShelfUpdater, ResumesAnInterruptedDownloadAgainstTheStoredEntityTag) {
    UpdateScene scene;
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    scene.server.SetzeETag("/dateien/" + *offer.FileName, "W/\"ausgabe-4\"");
    // The connection breaks after 5000 bytes of the file, which leaves a part to resume from.
    scene.server.AbbrechenNach("/dateien/" + *offer.FileName, 5000);
    scene.Answer({offer});
    auto run = scene.Updater().CheckNow({});
    ASSERT_EQ(run.Errors.size(), 1u);
    // Integer division, so the percentage is rounded down: a file of 12000 bytes would give 500000
    // / 12000 = 41.
    const auto percentage = 5000 * 100 / offer.Size;
    EXPECT_EQ(run.Errors[0], Line(offer, "Der Download brach bei " + std::to_string(percentage) +
                                             " % ab; er wird beim nächsten Mal fortgesetzt."));
    // Everything received before the break must be on disk, because the part file's size becomes
    // the offset of the next request.
    EXPECT_EQ(std::filesystem::file_size(scene.PartFile(offer)), 5000u);
    const auto state = KAVIRON::Wiki::Client::Core::Options::JsonFiles::Read<Updates::DownloadState>(
        scene.StateFile(offer), {});
    ASSERT_TRUE(state);
    // The tag comes from the first answer and has to survive in the state file, as the next run
    // sends it back.
    EXPECT_EQ(state->ETag, "W/\"ausgabe-4\"");

    run = scene.Updater().CheckNow({});
    // The streamed text is evaluated only when the check fails, so front() is not called on the
    // empty list of a successful run.
    EXPECT_TRUE(run.Succeeded()) << run.Errors.front();
    const auto requests = scene.FileRequests(offer);
    ASSERT_EQ(requests.size(), 2u);
    // Byte positions start at 0, so with 5000 bytes on disk the first missing one is 5000. The
    // stored tag goes along as the condition that the file is still the same.
    EXPECT_EQ(requests[1].bereich, "bytes=5000-");
    EXPECT_EQ(requests[1].wennBereich, "W/\"ausgabe-4\"");
    EXPECT_EQ(Installed(*scene.store), std::vector<std::string>{"tcm-kraeuter-4"});
    // Compares the whole content: a gap or an overlap where the two pieces meet at byte 5000 would
    // show here.
    EXPECT_EQ(ReadBytes(scene.store->FileOf("tcm-kraeuter", 4).string()),
              UpdateScene::Bytes("tcm-kraeuter", 4));
}

TEST(ShelfUpdater, ResumesWithTheDigestAsEntityTagAndStartsOverWhenTheServiceSendsTheWholeFile) {
    UpdateScene scene;
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    const auto bytes = UpdateScene::Bytes("tcm-kraeuter", 4);
    // 400 bytes of an earlier attempt, and a state without entity tag.
    scene.Interrupted(offer, 400, std::nullopt);
    // Download returns the finished file's path without installing it, so the same file can serve
    // the following steps.
    const auto path = scene.Updater().Download(offer, "Testregal, Ausgabe 4", {});
    EXPECT_EQ(ReadBytes(path.string()), bytes);
    auto requests = scene.FileRequests(offer);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bereich, "bytes=400-");
    // Without a stored tag the announced digest, put in quotes, takes its place as the condition
    // for the range.
    EXPECT_EQ(requests[0].wennBereich, "\"" + *offer.Sha256 + "\"");

    // A complete part file needs no request.
    EXPECT_EQ(scene.Updater().Download(offer, "Testregal, Ausgabe 4", {}), path);
    // Still the one request from before: the second call was answered from the file on disk.
    EXPECT_EQ(scene.FileRequests(offer).size(), 1u);

    // Wrong bytes in the part file and a service that ignores the range: rewritten from the start.
    WriteBytes(scene.PartFile(offer).string(), std::string(400, 'x'));
    // The service now sends the whole file even when asked for a range. Appending that to the 400
    // wrong bytes would give a file 400 bytes too long with a false start.
    scene.server.OhneBereiche(true);
    EXPECT_EQ(ReadBytes(scene.Updater().Download(offer, "Testregal, Ausgabe 4", {}).string()), bytes);

    // A state of another release under the same name: the part file goes before the request.
    WriteBytes(scene.PartFile(offer).string(), std::string(400, 'x'));
    // The code, number and size fit the offer, but the digest of 64 times "a" does not. That alone
    // marks the part file as belonging to something else.
    KAVIRON::Wiki::Client::Core::Options::JsonFiles::Write(
        scene.StateFile(offer),
        Updates::DownloadState{"tcm-kraeuter", 4, std::string(64, 'a'), offer.Size, "\"alt\""}, {});
    EXPECT_EQ(ReadBytes(scene.Updater().Download(offer, "Testregal, Ausgabe 4", {}).string()), bytes);
    requests = scene.FileRequests(offer);
    // The service still ignores ranges, so correct bytes alone would prove nothing here. The empty
    // range shows that the part file was given up before asking.
    EXPECT_EQ(requests.back().bereich, "");
}

TEST(ShelfUpdater, DownloadFailuresKeepThePartFileForTheNextAttempt) {
    UpdateScene scene;
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    const auto path = "/dateien/" + *offer.FileName;
    const auto bytes = UpdateScene::Bytes("tcm-kraeuter", 4);
    // Leaves 400 bytes and a matching state, so the updater asks from byte 400; the ranges in the
    // table below start there too.
    scene.Interrupted(offer, 400, "\"e\"");
    const auto size = std::to_string(offer.Size);
    // A ready-made answer for the file's path and the message Download must fail with.
    struct Case {
        Testnetz::TestHttpServer::Antwort answer;
        std::string message;
    };
    // In "bytes first-last/total" the last position is inclusive: the rest of a 1000 byte file
    // after 400 is "400-999/1000". The first case gives a total one too small. The case with
    // status 500 has a detail text in its body, which is passed on as the message.
    const std::vector<Case> cases = {
        {{206,
          bytes.substr(400),
          {"Content-Range: bytes 400-" + std::to_string(offer.Size - 1) + "/" +
           std::to_string(offer.Size - 1)}},
         "Die Datei im Wiki hat eine andere Größe als angekündigt."},
        {{404, "", {}}, "Die Ausgabe ist nicht mehr lieferbar."},
        {{401, "", {}}, "Das Wiki hat die Anfrage abgelehnt (Status 401)."},
        {{500, R"({"detail":"Datei wird neu erzeugt"})", {}}, "Datei wird neu erzeugt"},
        // A body shorter than announced by the service's own range, ending cleanly.
        {{206, bytes.substr(400, 100), {"Content-Range: bytes 400-499/" + size}},
         "Der Download ist unvollständig; er wird beim nächsten Mal fortgesetzt."},
        // More bytes than the release has: the chunk that overflows is not written.
        {{206,
          bytes.substr(400) + "zuviel",
          {"Content-Range: bytes 400-" + std::to_string(offer.Size - 1) + "/" + size}},
         "Das Wiki liefert mehr Daten als angekündigt."},
    };
    for (const auto& c : cases) {
        scene.server.Antworte(path, c.answer);
        // Puts the part file back to 400 bytes, as a round may have added to it; the short answer,
        // for one, brings 100 more. The state file is not renewed, so it has to survive every
        // round.
        WriteBytes(scene.PartFile(offer).string(), bytes.substr(0, 400));
        try {
            scene.Updater().Download(offer, "Testregal, Ausgabe 4", {});
            // Reached only when Download returns normally, which would be wrong for all of these
            // answers.
            ADD_FAILURE() << c.message;
        } catch (const Updates::ShelfUpdateException& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_TRUE(std::filesystem::exists(scene.StateFile(offer))) << c.message;
        // At least the 400 bytes from before must stay for resuming, and at most the announced
        // size may be there, even when the service sends more.
        EXPECT_GE(std::filesystem::file_size(scene.PartFile(offer)), 400u) << c.message;
        EXPECT_LE(std::filesystem::file_size(scene.PartFile(offer)), static_cast<std::uintmax_t>(offer.Size));
    }

    // Broken off before the first byte of a fresh download.
    scene.server.Entferne(path);
    // With the prepared answer removed, the real bytes are served again, so the failure below
    // comes from the break alone.
    scene.server.Setze(path, bytes);
    scene.server.AbbrechenNach(path, 0);
    // Without a part file there is no offset to resume from, although the state file of the rounds
    // above is still there.
    std::filesystem::remove(scene.PartFile(offer));
    try {
        scene.Updater().Download(offer, "Testregal, Ausgabe 4", {});
        ADD_FAILURE() << "no failure";
    } catch (const Updates::ShelfUpdateException& error) {
        EXPECT_STREQ(error.what(), "Der Download brach bei 0 % ab; er wird beim nächsten Mal fortgesetzt.");
        // A broken connection is classed as unavailable, so callers can tell it by its kind
        // without reading the message.
        EXPECT_EQ(error.Failure(), Updates::ShelfUpdateFailure::Unavailable);
    }
}

TEST(ShelfUpdater, AnAnswerForAnotherPartOfTheFileIsNotWrittenAndThePartFileGoes) {
    UpdateScene scene;
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    const auto bytes = UpdateScene::Bytes("tcm-kraeuter", 4);
    // The 400 bytes are the right ones here, so the later refusal is due to the answer and not to
    // the part file.
    scene.Interrupted(offer, 400, "\"e\"");
    // Asked for the rest from 400, the service sends the piece from 100.
    scene.server.Antworte(
        "/dateien/" + *offer.FileName,
        {206,
         bytes.substr(100),
         {"Content-Range: bytes 100-" + std::to_string(offer.Size - 1) + "/" + std::to_string(offer.Size)}});
    scene.Answer({offer});
    const auto run = scene.Updater().CheckNow({});
    EXPECT_EQ(run.Errors, std::vector<std::string>{Line(
                              offer, "Das Wiki hat einen anderen Teil der Datei geliefert als angefragt; der "
                                     "Download beginnt beim nächsten Mal von vorn.")});
    // Appending the piece would have put byte 100 at position 400. The part file is given up
    // entirely, so the next request cannot be for a range again.
    EXPECT_FALSE(std::filesystem::exists(scene.PartFile(offer)));

    // The next run loads the whole file and installs it.
    scene.server.Entferne("/dateien/" + *offer.FileName);
    // Called for its effect on the service, which gets the file back; the returned offer is not
    // needed, since the answer given above still stands.
    scene.Offer("tcm-kraeuter", 4);
    EXPECT_TRUE(scene.Updater().CheckNow({}).Succeeded());
    EXPECT_EQ(scene.FileRequests(offer).back().bereich, "");
    EXPECT_EQ(Installed(*scene.store), std::vector<std::string>{"tcm-kraeuter-4"});
}

TEST(ShelfUpdater, RejectedFilesGoIntoTheQuarantineAndAreLoadedAfreshNextTime) {
    UpdateScene scene;
    const auto other = UpdateScene::Bytes("tcm-kraeuter", 5);
    // Served bytes that do not match the announced digest.
    auto wrongHash = scene.Offer("tcm-kraeuter", 4);
    auto changed = UpdateScene::Bytes("tcm-kraeuter", 4);
    // Flips one bit in the middle. The length stays the same, so only the digest can reveal the
    // change.
    changed[changed.size() / 2] ^= 0x01;
    // Replaces the served bytes after the offer was made, so its digest and signature still
    // describe the good file.
    scene.server.Setze("/dateien/" + *wrongHash.FileName, changed);
    // A release 5 file offered as release 6.
    const auto foreign = scene.Offer("tcm-kraeuter", 6, other, [](ShelfManifest& m) { m.Number = 6; });
    scene.Answer({wrongHash});
    auto run = scene.Updater().CheckNow({});
    EXPECT_EQ(run.Errors,
              std::vector<std::string>{Line(
                  wrongHash, "Die Prüfsumme der geladenen Datei stimmt nicht; sie wird beim nächsten Mal "
                             "neu geladen.")});
    EXPECT_EQ(scene.Quarantined().size(), 1u);
    // Both files must go: a complete part file would be taken up again without a request and fail
    // the same way.
    EXPECT_FALSE(std::filesystem::exists(scene.PartFile(wrongHash)));
    EXPECT_FALSE(std::filesystem::exists(scene.StateFile(wrongHash)));

    scene.Answer({foreign});
    run = scene.Updater().CheckNow({});
    EXPECT_EQ(run.Errors,
              std::vector<std::string>{Line(foreign, "Die geladene Ausgabe lässt sich nicht öffnen: Die "
                                                     "Datei gehört zu einer anderen Ausgabe.")});
    // One more than before; the first rejected file is still kept.
    EXPECT_EQ(scene.Quarantined().size(), 2u);

    // Fixed on the service's side, the release is downloaded from the start.
    scene.server.Setze("/dateien/" + *wrongHash.FileName, UpdateScene::Bytes("tcm-kraeuter", 4));
    scene.Answer({wrongHash});
    EXPECT_TRUE(scene.Updater().CheckNow({}).Succeeded());
    // The last request has no range, so nothing of the rejected file was reused.
    EXPECT_EQ(scene.FileRequests(wrongHash).back().bereich, "");
}

TEST(ShelfUpdater, AFileWhoseMetaRowsAreNoJsonIsQuarantinedAndTheOtherOffersGoOn) {
    UpdateScene scene;
    const auto damaged = scene.root.File("kaputt.regal");
    PlaceRelease("tcm-formeln", 2, damaged);
    // Cuts the JSON off after its first key, while the file remains a readable database.
    Sql(damaged, "UPDATE regal_meta SET value = '{\"Format\":' WHERE key = 'manifest'");
    // Offered with the damaged bytes, so digest and signature agree with the file and the damage
    // comes to light only on opening it.
    const auto broken = scene.Offer("tcm-formeln", 2, ReadBytes(damaged));
    const auto good = scene.Offer("tcm-kraeuter", 4);
    scene.Answer({broken, good});

    const auto run = scene.Updater().CheckNow({});
    ASSERT_EQ(run.Errors.size(), 1u);
    // Only the start is compared, because what follows the colon is the detail of the particular
    // error.
    EXPECT_TRUE(run.Errors[0].starts_with(Line(broken, "Die geladene Ausgabe lässt sich nicht öffnen: ")))
        << run.Errors[0];
    EXPECT_EQ(run.Installed, std::vector<std::string>{"Testregal, Ausgabe 4"});
    EXPECT_EQ(scene.Quarantined().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(scene.PartFile(broken)));

    // The next run downloads it afresh instead of meeting the same file again.
    scene.Updater().CheckNow({});
    // One request per run. Had the complete part file been kept, the second run would have needed
    // none and the count would still be 1.
    EXPECT_EQ(scene.FileRequests(broken).size(), 2u);
}

TEST(ShelfUpdater, TwoOffersOfOneShelfNeverReplaceTheNewerWithTheOlder) {
    UpdateScene scene;
    const auto newer = scene.Offer("tcm-kraeuter", 5);
    const auto older = scene.Offer("tcm-kraeuter", 4);
    scene.Answer({newer, older});
    // Each offer has to be compared with the store as it is at that moment. Measured against the
    // empty store from the start of the run, release 4 would also look new and would replace 5.
    const auto run = scene.Updater().CheckNow({});
    EXPECT_EQ(run.Installed, std::vector<std::string>{"Testregal, Ausgabe 5"});
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(Installed(*scene.store), std::vector<std::string>{"tcm-kraeuter-5"});
    // The older release is passed over before any download, and as the check above shows, this is
    // not an error.
    EXPECT_EQ(scene.FileRequests(older).size(), 0u);

    // In rising order both are installed, the newer last.
    UpdateScene rising;
    rising.Answer({rising.Offer("tcm-kraeuter", 4), rising.Offer("tcm-kraeuter", 5)});
    // Release 4 goes into the empty store and 5 then replaces it, so the run reports two installs
    // while the inventory holds one.
    EXPECT_EQ(rising.Updater().CheckNow({}).Installed.size(), 2u);
    EXPECT_EQ(Installed(*rising.store), std::vector<std::string>{"tcm-kraeuter-5"});
}

TEST(ShelfUpdater, CancellingDuringASlowDownloadEndsWithinASecondAndKeepsThePartFile) {
    UpdateScene scene;
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    // The service sends 3000 bytes and then falls silent, so the download is caught waiting for
    // data when the cancellation comes.
    scene.server.StockenNach("/dateien/" + *offer.FileName, 3000);
    scene.Answer({offer});
    std::stop_source stop;
    // Atomic because the status handler sets it during the run on the other thread while this one
    // polls it. The two variables below need no such care: they are read after join().
    std::atomic<bool> loading = false;
    scene.Updater().StatusChanged().Abonnieren([&] {
        // Activity is empty while the updater is idle, hence the fallback to an empty text.
        if (scene.Updater().Status().Activity.value_or("").find("wird geladen") != std::string::npos)
            loading = true;
    });
    std::optional<std::chrono::steady_clock::time_point> ended;
    bool canceled = false;
    std::thread run([&] {
        try {
            scene.Updater().CheckNow(stop.get_token());
        } catch (const Velmora::Core::OperationCanceled&) {
            canceled = true;
        }
        ended = std::chrono::steady_clock::now();
    });
    // Cancelling earlier could hit the query for offers instead of the download that this test is
    // about.
    ASSERT_TRUE(Eventually([&] { return loading.load(); }));
    const auto requested = std::chrono::steady_clock::now();
    stop.request_stop();
    run.join();
    EXPECT_TRUE(canceled);
    // Measured from the request to stop until CheckNow has left, so the time spent loading before
    // does not count.
    EXPECT_LT(*ended - requested, std::chrono::seconds(1));
    const auto last = scene.Updater().Status();
    // CheckNow threw and returned no run, so the cancelled run can be seen only through the
    // status.
    ASSERT_TRUE(last.LastRun);
    EXPECT_EQ(last.LastRun->Message, "Abgebrochen.");
    EXPECT_EQ(last.LastRun->Errors,
              std::vector<std::string>{"Abgebrochen; es geht beim nächsten Mal weiter."});
    EXPECT_FALSE(last.IsRunning);
    EXPECT_EQ(last.Activity, std::nullopt);
    // All bytes that arrived are kept, and the next attempt can continue at 3000.
    EXPECT_EQ(std::filesystem::file_size(scene.PartFile(offer)), 3000u);
}

TEST(ShelfUpdateServices, PutsTheUpdaterTogetherFromTheHostsOptionsWithNothingBuiltIn) {
    UpdateScene scene;
    using Updates::ShelfUpdateServices;
    // A missing store and, below, an empty configuration function are both refused at creation,
    // before any run can meet them.
    EXPECT_THROW(ShelfUpdateServices::Create(nullptr, [](Updates::ShelfUpdateOptions&) {}),
                 std::invalid_argument);
    EXPECT_THROW(ShelfUpdateServices::Create(scene.store, {}), std::invalid_argument);

    // This build names no service and no key.
    const auto built = Updates::ShelfUpdateBuildSettings::Apply({});
    EXPECT_EQ(built.WikiBaseUrl, "");
    EXPECT_TRUE(built.PublicKeys.empty());
    // The callback receives the options to fill in. Here it applies only the build settings, which
    // leave address and keys empty.
    auto updater = ShelfUpdateServices::Create(scene.store, [](Updates::ShelfUpdateOptions& options) {
        options = Updates::ShelfUpdateBuildSettings::Apply(options);
    });
    auto run = updater->CheckNow({});
    EXPECT_EQ(run.Errors, std::vector<std::string>{"Die Adresse des Wikis ist nicht eingerichtet."});
    // Without an address the run ends before asking anyone, so the scene's server has seen no
    // request.
    EXPECT_TRUE(scene.server.Anfragen().empty());

    const auto offer = scene.Offer("tcm-kraeuter", 4);
    scene.Answer({offer});
    // A second updater on the same store, now given the address and the public key by the host.
    // Both are needed: the address to ask, the key to accept the signed offer.
    updater = ShelfUpdateServices::Create(scene.store, [&](Updates::ShelfUpdateOptions& options) {
        options.WikiBaseUrl = scene.server.Basis();
        options.PublicKeys = {scene.key.OeffentlichBase64()};
    });
    run = updater->CheckNow({});
    EXPECT_EQ(run.Installed, std::vector<std::string>{"Testregal, Ausgabe 4"});
}

TEST(ShelfUpdater, OldReleasesGoAMinuteAfterAnInstallOnTheUpdatersClock) {
    // Handed to the scene at construction, so the waiting period passes only when the test moves
    // the clock.
    auto clock = std::make_shared<ManualClock>();
    UpdateScene scene(clock);
    PlaceRelease("tcm-kraeuter", 3, scene.root.File("vorher.regal"));
    scene.store->Install(Installiert("tcm-kraeuter", 3), scene.root.File("vorher.regal"));
    // Remembered before the update, since the inventory no longer lists release 3 afterwards.
    const auto old = scene.store->FileOf("tcm-kraeuter", 3);
    scene.Answer({scene.Offer("tcm-kraeuter", 4)});
    // A handler that fails does not disturb the run.
    scene.Updater().StatusChanged().Abonnieren([] { throw std::runtime_error("Anzeige kaputt"); });
    EXPECT_TRUE(scene.Updater().CheckNow({}).Succeeded());
    // At least three reports reach the failing handler, such as searching, checking and idle; each
    // failure is logged and the run goes on.
    EXPECT_GE(scene.log.Count("Fehler bei der Meldung des Updater-Stands"), 3u);

    // The clean-up must already be waiting on the clock before it is moved; otherwise its minute
    // would start later and the 59 and 60 second marks would not hold.
    ASSERT_TRUE(clock->WaitForSleepers(1));
    clock->Advance(59s);
    EXPECT_TRUE(std::filesystem::exists(old));
    clock->Advance(1s);
    // Polled because the clean-up may finish only after Advance has returned.
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(old); }));
    EXPECT_TRUE(std::filesystem::exists(scene.store->FileOf("tcm-kraeuter", 4)));
}

// A download whose answer does not even begin before the time limit is that file's failure: the run goes
// on with the next offer, and the stalled one is tried again next time.
TEST(ShelfUpdater, AStalledDownloadFailsItsOfferAndTheRunGoesOn) {
    UpdateScene scene;
    // Long enough for the answer that does come to begin on a loaded machine.
    scene.options.DownloadTimeout = 2s;
    const auto stalled = scene.Offer("tcm-kraeuter", 4);
    const auto fine = scene.Offer("tcm-formeln", 2);
    scene.server.StockenVorKopf("/dateien/" + *stalled.FileName);
    // The stalled offer stands first, so the other one is installed only if the time limit ends
    // the wait.
    scene.Answer({stalled, fine});

    const auto run = scene.Updater().CheckNow({});

    EXPECT_EQ(run.Errors,
              std::vector<std::string>{
                  Line(stalled, "Der Download brach bei 0 % ab; er wird beim nächsten Mal fortgesetzt.")});
    EXPECT_EQ(run.Installed, std::vector<std::string>{"Testregal, Ausgabe 2"});
    EXPECT_EQ(Installed(*scene.store), std::vector<std::string>{"tcm-formeln-2"});
    EXPECT_TRUE(std::filesystem::exists(scene.StateFile(stalled))) << "kept for the next attempt";

    // The shelf installed in the first run is no longer newer, which leaves the stalled offer as
    // the one to load.
    const auto again = scene.Updater().CheckNow({});
    EXPECT_TRUE(again.Succeeded()) << again.Message;
    EXPECT_EQ(Installed(*scene.store), (std::vector<std::string>{"tcm-formeln-2", "tcm-kraeuter-4"}));
}

// Links and second names planted in the download folder: nothing is written or installed through them,
// the offer fails with the store's refusal, and the file outside stays as it was.
TEST(ShelfUpdater, LinksPlantedInTheDownloadFolderAreNeverWrittenThrough) {
    // The plant function puts one kind of link in place, with outside as the file that must stay
    // untouched.
    struct Case {
        std::string name;
        std::function<void(UpdateScene&, const ShelfUpdateRelease&, const std::filesystem::path& outside)>
            plant;
    };
    const std::vector<Case> cases = {
        {"a linked download folder",
         [](UpdateScene& scene, const ShelfUpdateRelease&, const std::filesystem::path& outside) {
             std::filesystem::create_directories(scene.store->ShelvesDirectory());
             std::filesystem::create_directory_symlink(outside.parent_path(),
                                                       scene.store->DownloadDirectory());
         }},
        {"a linked part file",
         [](UpdateScene& scene, const ShelfUpdateRelease& offer, const std::filesystem::path& outside) {
             // Creates the download folder and a state that fits the offer, so the updater would
             // treat the part file as its own. The empty part file is then swapped for the link.
             scene.Interrupted(offer, 0, std::nullopt);
             std::filesystem::remove(scene.PartFile(offer));
             std::filesystem::create_symlink(outside, scene.PartFile(offer));
         }},
        {"a second name of an outside file as part file",
         [](UpdateScene& scene, const ShelfUpdateRelease& offer, const std::filesystem::path& outside) {
             scene.Interrupted(offer, 0, std::nullopt);
             std::filesystem::remove(scene.PartFile(offer));
             // A hard link is an ordinary file to look at; writing to it would change the content
             // that the outside name shares.
             std::filesystem::create_hard_link(outside, scene.PartFile(offer));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateScene scene;
        const auto offer = scene.Offer("tcm-kraeuter", 4);
        scene.Answer({offer});
        // Has the same name as the offer's part file. Through a linked download folder, PartFile
        // would therefore lead to exactly this file.
        const std::filesystem::path outside = scene.root.File("draussen/" + *offer.FileName + ".part");
        std::filesystem::create_directories(outside.parent_path());
        WriteBytes(outside.string(), "fremd");
        // Comes after the outside file is written, because a hard link can only be made to an
        // existing file.
        c.plant(scene, offer, outside);

        const auto run = scene.Updater().CheckNow({});

        EXPECT_EQ(ReadBytes(outside.string()), "fremd");
        // Also catches new files: a state file written through the linked folder would appear
        // beside the outside file.
        EXPECT_EQ(FilesBelow(outside.parent_path()), std::vector<std::string>{outside.filename().string()});
        // The case is picked by its name, so the text here and in the table must stay the same.
        if (c.name == "a second name of an outside file as part file") {
            // The second name is dropped and the release loaded into a file of its own.
            EXPECT_TRUE(run.Succeeded()) << run.Message;
            EXPECT_EQ(Installed(*scene.store), std::vector<std::string>{"tcm-kraeuter-4"});
            continue;
        }
        ASSERT_EQ(run.Errors.size(), 1u);
        // A link is the store's own refusal, told as such; no free space would mend it.
        EXPECT_TRUE(run.Errors.front().starts_with(Line(offer, "Die Datei ließ sich nicht ablegen")))
            << run.Errors.front();
        // The message has to name the link. It must not suggest a full disk, nor carry the
        // system's own English text about too many levels of links.
        EXPECT_NE(run.Errors.front().find("Verknüpfung"), std::string::npos) << run.Errors.front();
        EXPECT_EQ(run.Errors.front().find("Speicherplatz"), std::string::npos) << run.Errors.front();
        EXPECT_EQ(run.Errors.front().find("Too many"), std::string::npos) << run.Errors.front();
        EXPECT_EQ(Installed(*scene.store), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(scene.store->FileOf("tcm-kraeuter", 4)));
    }
}
