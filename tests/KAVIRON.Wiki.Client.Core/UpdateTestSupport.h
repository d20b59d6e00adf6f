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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

constexpr const char* UpdatesPath = "/api/v1/shelves/updates";

/// The library service as a loopback peer: shelf releases made and signed by the test, offered through
/// the update query and served as files with an entity tag, and the updater that asks it.
class UpdateScene {
public:
    explicit UpdateScene(std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock = {})
        : clock_(std::move(clock)) {
        options.WikiBaseUrl = server.Basis();
        options.PublicKeys = {key.OeffentlichBase64()};
        store =
            std::make_shared<KAVIRON::Wiki::Client::Core::Regale::ShelfStore>(OptionsIn(root.File("daten")));
    }

    /// The updater with the options as they stand now; made on first use.
    Updates::ShelfUpdater& Updater() {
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

    /// An offer of `bytes` as release `number` of `code`, signed, its file served at "/dateien/<name>";
    /// `change` alters the manifest before it is signed.
    ShelfUpdateRelease Offer(const std::string& code, std::int32_t number, const std::string& bytes,
                             const std::function<void(ShelfManifest&)>& change = {}) {
        const auto fileName = KAVIRON::Wiki::Client::Core::Regale::RegalFormat::Dateiname(code, number);
        const auto temporary = root.File("angebot-" + fileName);
        WriteBytes(temporary, bytes);
        const auto sha = KAVIRON::Wiki::Client::Core::Regale::RegalReader::Sha256(temporary);
        ShelfManifest manifest;
        try {
            manifest = KAVIRON::Wiki::Client::Core::Regale::RegalReader::Oeffnen(temporary)->Manifest();
        } catch (const std::exception&) {
            manifest.Code = code;
            manifest.Number = number;
            manifest.Name = "Kaputt";
        }
        manifest.FileName = fileName;
        manifest.Size = static_cast<std::int64_t>(bytes.size());
        manifest.Sha256 = sha;
        if (change)
            change(manifest);
        ShelfUpdateRelease offer;
        offer.Code = code;
        offer.Number = number;
        offer.Manifest = ContractsJsonContext::Write(ContractsJsonContext::ShelfManifest(), manifest);
        offer.Signature = Sign(*offer.Manifest);
        offer.FileUrl = server.Basis() + "dateien/" + fileName;
        offer.FileName = fileName;
        offer.Size = static_cast<std::int64_t>(bytes.size());
        offer.Sha256 = sha;
        server.Setze("/dateien/" + fileName, bytes);
        server.SetzeETag("/dateien/" + fileName, "\"" + sha + "\"");
        return offer;
    }

    ShelfUpdateRelease Offer(const std::string& code, std::int32_t number) {
        return Offer(code, number, Bytes(code, number));
    }

    std::string Sign(const std::string& manifest) const {
        return Velmora::Core::Base64::Encode(key.Signieren(Updates::RegalSignatur::Nutzdaten(manifest)));
    }

    /// The update query answers with these offers.
    void Answer(const std::vector<ShelfUpdateRelease>& offers) {
        ShelfUpdateResponse response;
        for (const auto& offer : offers)
            response.Shelves->push_back(offer);
        server.Antworte(UpdatesPath,
                        {200,
                         ContractsJsonContext::Write(ContractsJsonContext::ShelfUpdateResponse(), response),
                         {"Content-Type: application/json"}});
    }

    /// Requests of the file of `offer` the peer saw.
    std::vector<Testnetz::TestHttpServer::Anfrage> FileRequests(const ShelfUpdateRelease& offer) const {
        std::vector<Testnetz::TestHttpServer::Anfrage> requests;
        for (const auto& request : server.Anfragen())
            if (request.pfad == "/dateien/" + *offer.FileName)
                requests.push_back(request);
        return requests;
    }

    std::filesystem::path PartFile(const ShelfUpdateRelease& offer) const {
        return store->DownloadDirectory() / (*offer.FileName + ".part");
    }
    std::filesystem::path StateFile(const ShelfUpdateRelease& offer) const {
        return store->DownloadDirectory() / (*offer.FileName + ".part.json");
    }
    /// What an earlier attempt left: the first `bytes` bytes of the offer's file and the state file.
    void Interrupted(const ShelfUpdateRelease& offer, std::size_t bytes,
                     std::optional<std::string> entityTag) {
        std::filesystem::create_directories(store->DownloadDirectory());
        WriteBytes(PartFile(offer).string(),
                   ReadBytes(root.File("angebot-" + *offer.FileName)).substr(0, bytes));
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

    TempFolder root;
    Testnetz::TestHttpServer server;
    Testnetz::EcTestschluessel key;
    Updates::ShelfUpdateOptions options;
    std::shared_ptr<KAVIRON::Wiki::Client::Core::Regale::ShelfStore> store;
    std::shared_ptr<Updates::HttpShelfPackUpdateProvider> provider;
    LogRecord log;

private:
    std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock_;
    std::unique_ptr<Updates::ShelfUpdater> updater_;
};

} // namespace RegalTests
