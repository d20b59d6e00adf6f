/*
 * Provides a complete update setup on one machine: a loopback service that offers signed releases,
 * a store in a temporary folder and the updater between them. UpdateScene connects service,
 * options and store in its constructor, but builds the updater on the first Updater() call, so
 * that a test can still change the options. Offer then makes a release and Answer publishes the
 * list that the next run receives. The remaining helpers look at, or prepare, what a run leaves on
 * disk.
 */
#pragma once

#include "LibraryTestSupport.h"

#include <EcTestschluessel.h>
#include <KAVIRON.Wiki.Client.Core/Options/JsonFiles.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalFormat.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Updates/DownloadState.h>
#include <KAVIRON.Wiki.Client.Core/Updates/HttpShelfPackUpdateProvider.h>
#include <KAVIRON.Wiki.Client.Core/Updates/RegalSignatur.h>
#include <KAVIRON.Wiki.Client.Core/Updates/ShelfUpdater.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <Regaldienst.h>
#include <TestHttpServer.h>
#include <Velmora.Core/Base64.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace RegalTests {

namespace Updates = KAVIRON::Wiki::Client::Core::Updates;
using KAVIRON::Wiki::Contracts::ContractsJsonContext;
using KAVIRON::Wiki::Contracts::Regale::ShelfManifest;
using KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRelease;
using KAVIRON::Wiki::Contracts::Regale::ShelfUpdateResponse;

/// Polls until the condition holds; false after five seconds.
inline bool Eventually(const std::function<bool()>& condition) {
    // The steady clock is not affected by changes of the system time. The condition is tested
    // before the deadline, so one that already holds returns true at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

constexpr const char* UpdatesPath = TestRegale::Regaldienst::UpdatesPath;

/// The library service as a loopback peer (TestRegale::Regaldienst) and the updater that asks it.
class UpdateScene {
public:
    explicit UpdateScene(std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {})
        : clock_(std::move(clock)) {
        // Address and key come from the running service, so a scene accepts its own offers without
        // further set-up.
        options.WikiBaseUrl = server.Basis();
        options.PublicKeys = {key.OeffentlichBase64()};
        store =
            std::make_shared<KAVIRON::Wiki::Client::Core::Regale::ShelfStore>(OptionsIn(root.File("daten")));
    }

    /// The updater with the options as they stand now; made on first use.
    Updates::ShelfUpdater& Updater() {
        // Later calls return the same updater with its subscriptions and last run; a test that
        // needs other options takes a new scene.
        if (!updater_) {
            provider = std::make_shared<Updates::HttpShelfPackUpdateProvider>(options, clock_);
            updater_ = std::make_unique<Updates::ShelfUpdater>(store, provider, options, log.Sink(), clock_);
        }
        return *updater_;
    }

    /// The bytes of release `number` of `code`.
    static std::string Bytes(const std::string& code, std::int32_t number) {
        return ReadBytes(Release(code, number).string());
    }

    ShelfUpdateRelease Offer(const std::string& code, std::int32_t number, const std::string& bytes,
                             const std::function<void(ShelfManifest&)>& change = {}) {
        return service.Offer(code, number, bytes, change);
    }
    ShelfUpdateRelease Offer(const std::string& code, std::int32_t number) {
        return Offer(code, number, Bytes(code, number));
    }
    std::string Sign(const std::string& manifest) const { return service.Sign(manifest); }
    void Answer(const std::vector<ShelfUpdateRelease>& offers) { service.Answer(offers); }
    std::vector<Testnetz::TestHttpServer::Anfrage> FileRequests(const ShelfUpdateRelease& offer) const {
        return service.FileRequests(offer);
    }

    std::filesystem::path PartFile(const ShelfUpdateRelease& offer) const {
        // For "tcm-kraeuter-4.regal" this is "tcm-kraeuter-4.regal.part", and the state file adds
        // ".json". The names must match those the updater uses, or the tests would look at the
        // wrong files.
        return store->DownloadDirectory() / (*offer.FileName + ".part");
    }
    std::filesystem::path StateFile(const ShelfUpdateRelease& offer) const {
        return store->DownloadDirectory() / (*offer.FileName + ".part.json");
    }
    /// What an earlier attempt left: the first `bytes` bytes of the offer's file and the state file.
    void Interrupted(const ShelfUpdateRelease& offer, std::size_t bytes,
                     std::optional<std::string> entityTag) {
        // The folder may not exist yet when no download has run in this scene.
        std::filesystem::create_directories(store->DownloadDirectory());
        // Reads the copy that making the offer left in the service's folder, so Offer must come
        // first. A count beyond the file's length gives the whole file, and 0 an empty one.
        WriteBytes(PartFile(offer).string(),
                   ReadBytes(root.File("angebote/angebot-" + *offer.FileName)).substr(0, bytes));
        // Digest and size are the offer's own, so the updater takes the part file as a piece of
        // this release.
        KAVIRON::Wiki::Client::Core::Options::JsonFiles::Write(
            StateFile(offer),
            Updates::DownloadState{*offer.Code, offer.Number, *offer.Sha256, offer.Size, entityTag}, {});
    }

    /// Files in the quarantine, without their reason files.
    std::vector<std::string> Quarantined() const {
        std::vector<std::string> files;
        for (const auto& file : FilesBelow(store->QuarantineDirectory()))
            if (file.ends_with(".regal"))
                files.push_back(file);
        return files;
    }

    // The order of the members matters: the service needs the folder, and server and key are
    // references into the service. Destruction runs backwards, so the updater, declared last, goes
    // before the store, the service and the folder it works with.
    TempFolder root;
    TestRegale::Regaldienst service{root.File("angebote")};
    Testnetz::TestHttpServer& server = service.server;
    Testnetz::EcTestschluessel& key = service.key;
    Updates::ShelfUpdateOptions options;
    std::shared_ptr<KAVIRON::Wiki::Client::Core::Regale::ShelfStore> store;
    std::shared_ptr<Updates::HttpShelfPackUpdateProvider> provider;
    LogRecord log;

private:
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
    std::unique_ptr<Updates::ShelfUpdater> updater_;
};

} // namespace RegalTests
