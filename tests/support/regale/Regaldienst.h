#pragma once

#include <EcTestschluessel.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalFormat.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Updates/RegalSignatur.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <TestHttpServer.h>
#include <Velmora.Core/Base64.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace TestRegale {

/// The library service as a loopback peer: shelf releases signed with a key made for the test, offered
/// through the update query and served as files with an entity tag. Releases are written to `ablage`
/// to be read once for their manifest and digest.
class Regaldienst {
public:
    using Angebot = KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRelease;
    using Manifest = KAVIRON::Wiki::Contracts::Regale::ShelfManifest;
    static constexpr const char* UpdatesPath = "/api/v1/shelves/updates";

    explicit Regaldienst(std::filesystem::path ablage) : ablage_(std::move(ablage)) {}

    /// The public key the updater is to accept.
    std::string Schluessel() const { return key.OeffentlichBase64(); }

    std::string Sign(const std::string& manifest) const {
        namespace Updates = KAVIRON::Wiki::Client::Core::Updates;
        return Velmora::Core::Base64::Encode(key.Signieren(Updates::RegalSignatur::Nutzdaten(manifest)));
    }

    /// An offer of `bytes` as release `number` of `code`, signed, its file served at "/dateien/<name>";
    /// `change` alters the manifest before it is signed.
    Angebot Offer(const std::string& code, std::int32_t number, const std::string& bytes,
                  const std::function<void(Manifest&)>& change = {}) {
        using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
        using KAVIRON::Wiki::Contracts::ContractsJsonContext;
        const auto fileName = KAVIRON::Wiki::Client::Core::Regale::RegalFormat::Dateiname(code, number);
        std::filesystem::create_directories(ablage_);
        const auto temporary = (ablage_ / ("angebot-" + fileName)).string();
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const auto sha = RegalReader::Sha256(temporary);
        Manifest manifest;
        try {
            manifest = RegalReader::Oeffnen(temporary)->Manifest();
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
        Angebot offer;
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

    /// The update query answers with these offers.
    void Answer(const std::vector<Angebot>& offers) {
        using KAVIRON::Wiki::Contracts::ContractsJsonContext;
        KAVIRON::Wiki::Contracts::Regale::ShelfUpdateResponse response;
        for (const auto& offer : offers)
            response.Shelves->push_back(offer);
        server.Antworte(UpdatesPath,
                        {200,
                         ContractsJsonContext::Write(ContractsJsonContext::ShelfUpdateResponse(), response),
                         {"Content-Type: application/json"}});
    }

    /// Requests of the file of `offer` the peer saw.
    std::vector<Testnetz::TestHttpServer::Anfrage> FileRequests(const Angebot& offer) const {
        std::vector<Testnetz::TestHttpServer::Anfrage> requests;
        for (const auto& request : server.Anfragen())
            if (request.pfad == "/dateien/" + *offer.FileName)
                requests.push_back(request);
        return requests;
    }

    Testnetz::TestHttpServer server;
    Testnetz::EcTestschluessel key;

private:
    std::filesystem::path ablage_;
};

} // namespace TestRegale
