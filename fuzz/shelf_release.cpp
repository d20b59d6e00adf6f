// The shelf service's answer as the updater reads it: the answer fails only with ContractsJsonError;
// for every release on offer the signature check gives a verdict without throwing, whatever the
// manifest text, signature and key (the NUL-separated parts after the answer), and a manifest text that
// reads names a release the updater can label.
#include "FuzzCheck.h"

#include <KAVIRON.Wiki.Client.Core/Updates/RegalSignatur.h>
#include <KAVIRON.Wiki.Client.Core/Updates/ShelfUpdater.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>

using namespace KAVIRON::Wiki;
using Client::Core::Updates::RegalSignatur;

namespace {

// A P-256 key in the form the program carries its keys (Base64 of DER SubjectPublicKeyInfo).
constexpr std::string_view Schluessel =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEnDlq66FGLImYi9HOx2L/Fkm2C+xX7g8GzrffEkF"
    "RFKoGiY8n3nKtRjBHcBjxhzcT1a7PIC8O7c0hw3E/vv8Tnw==";

void Angebot(const Contracts::Regale::ShelfUpdateRelease& angebot,
             const std::vector<std::string>& schluessel) {
    const auto urteil = RegalSignatur::Pruefe(angebot.Manifest, angebot.Signature, schluessel);
    OrdavinFuzz::Check(!urteil || !urteil->empty(), "a refusal without a reason");
    if (!angebot.Manifest)
        return;
    std::optional<Contracts::Regale::ShelfManifest> manifest;
    try {
        manifest = Contracts::ContractsJsonContext::Read(Contracts::ContractsJsonContext::ShelfManifest(),
                                                         *angebot.Manifest);
    } catch (const Contracts::ContractsJsonError&) {
        return;
    }
    if (manifest)
        OrdavinFuzz::Check(!Client::Core::Updates::ShelfUpdater::Label(*manifest, angebot).empty(),
                           "no label");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        const auto teile = OrdavinFuzz::Parts(OrdavinFuzz::Text(data, size));
        std::vector<std::string> schluessel{std::string(Schluessel)};
        if (teile.size() > 3)
            schluessel.push_back(teile[3]);
        // A release made of the parts themselves, so that odd manifests and signatures meet the check
        // even where the answer around them does not read.
        Contracts::Regale::ShelfUpdateRelease eigenes;
        eigenes.Manifest = teile.size() > 1 ? std::optional(teile[1]) : std::nullopt;
        eigenes.Signature = teile.size() > 2 ? std::optional(teile[2]) : std::nullopt;
        Angebot(eigenes, schluessel);

        std::optional<Contracts::Regale::ShelfUpdateResponse> antwort;
        try {
            antwort = Contracts::ContractsJsonContext::Read(
                Contracts::ContractsJsonContext::ShelfUpdateResponse(), teile[0]);
        } catch (const Contracts::ContractsJsonError&) {
            return;
        }
        if (!antwort || !antwort->Shelves)
            return;
        for (const auto& angebot : *antwort->Shelves)
            if (angebot)
                Angebot(*angebot, schluessel);
    });
}
