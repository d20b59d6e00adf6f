/*
 * Fetches a channel's release list with its signature and hands on only what passes the checks.
 * GetReleaseFeed verifies the raw bytes, compares the issue time with the newest known one, and
 * only then parses the list and passes it to Filtern. What was learned from the list is kept under
 * sperre_ for the two Gemerkte getters, which other threads may call. DownloadReleaseEntry later
 * fetches a single package from the same base address.
 */
#include "GepruefterFeed.h"

#include "FeedSignatur.h"
#include "Paket/PackageErrors.h"
#include "Paket/Url.h"
#include "UpdateSignaturException.h"
#include "Zeittext.h"

#include <Velmora.Core/Text.h>
#include <stdexcept>

namespace Velmora::Selbstupdate {
namespace {

std::string OhneBom(const std::vector<std::uint8_t>& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return std::string(text);
}

// Text that is not valid UTF-8 counts as not empty, since Trim is only applied to valid text.
bool Leer(std::string_view text) {
    if (!Velmora::Core::Text::IsValidUtf8(text))
        return false;
    return Velmora::Core::Text::Trim(text).empty();
}

std::string Aufloesen(const std::string& basis, std::string_view name) {
    const auto url = Paket::ResolveUrl(basis, name);
    if (!url)
        throw Paket::PackageError("Die Adresse von „" + std::string(name) + "“ unter " + basis +
                                  " ist ungültig.");
    return *url;
}

} // namespace

GepruefterFeed::GepruefterFeed(std::string basis, std::shared_ptr<const Paket::HttpDownloader> lader,
                               std::chrono::milliseconds anfragegrenze, UpdateOptionen optionen,
                               HoechsteVersion hoechsteVersion, NeuesteAusstellung neuesteAusstellung)
    : basis_(std::move(basis)), lader_(std::move(lader)), anfragegrenze_(anfragegrenze),
      optionen_(std::move(optionen)), hoechsteVersion_(std::move(hoechsteVersion)),
      neuesteAusstellung_(std::move(neuesteAusstellung)) {
    // Checked here so that a bad address fails at construction and not at the first download.
    if (!Paket::IsAbsoluteUrl(basis_))
        throw std::invalid_argument("Die Adresse der Update-Liste „" + basis_ + "“ ist keine absolute URL.");
}

Paket::ReleaseFeed GepruefterFeed::GetReleaseFeed(const Paket::PackageLogger&, std::string_view kanal,
                                                  std::stop_token stop) {
    // For the channel "beta" this gives "releases.beta.json", with the signature at the same
    // address plus ".sig". The name is also part of the signed payload, so a list signed for one
    // channel does not verify for another.
    const std::string dateiname = "releases." + std::string(kanal) + ".json";
    const auto url = Aufloesen(basis_, dateiname);
    const auto liste = lader_->DownloadBytes(url, anfragegrenze_, stop);
    std::vector<std::uint8_t> signatur;
    try {
        signatur = lader_->DownloadBytes(url + ".sig", anfragegrenze_, stop);
    } catch (const Paket::HttpError& fehler) {
        // Only 404 means that there is no signature. Other HTTP errors, such as 503, are passed on
        // unchanged so that a server failure is not reported as an unsigned list.
        if (fehler.StatusCode() != 404)
            throw;
        throw UpdateSignaturException(
            "Die Signatur der Update-Liste (" + dateiname +
            ".sig) fehlt auf dem Update-Server - Updates werden deshalb nicht installiert.");
    }

    // The list goes in with its byte-order marks because the hash covers the downloaded bytes;
    // they are removed only for parsing below.
    const auto pruefung =
        FeedSignatur::Pruefe(optionen_.PackId, dateiname, liste, OhneBom(signatur), optionen_.Schluessel);
    if (pruefung.Fehler)
        throw UpdateSignaturException(*pruefung.Fehler);
    const auto ausgestellt = *pruefung.AusgestelltUtc;
    // An equal time is accepted, so the same list can be fetched again. Without a callback or a
    // stored time there is nothing to compare, and the check is passed over.
    if (const auto gespeichert = neuesteAusstellung_ ? neuesteAusstellung_() : std::nullopt;
        gespeichert && ausgestellt < *gespeichert)
        throw UpdateSignaturException("Der Update-Server liefert eine ältere Update-Liste (vom " +
                                      Zeittext::DatumUhrzeitUtc(ausgestellt) + " UTC) als zuletzt (vom " +
                                      Zeittext::DatumUhrzeitUtc(*gespeichert) +
                                      " UTC) - sie wird nicht verwendet.");

    // Filtern takes sperre_ itself and the mutex is not recursive, so the lock below may only be
    // taken once it has returned. If parsing or filtering throws, the remembered issue time stays
    // as it was.
    auto gefiltert = Filtern(Paket::ReadReleaseFeed(OhneBom(liste)));
    std::lock_guard sperre(sperre_);
    ausgestellt_ = ausgestellt;
    return gefiltert;
}

Paket::ReleaseFeed GepruefterFeed::Filtern(Paket::ReleaseFeed liste) {
    std::vector<Paket::ReleaseEntry> eigene;
    for (auto& eintrag : liste.Assets)
        if (Velmora::Core::Text::EqualsIgnoreAsciiCase(eintrag.PackageId, optionen_.PackId))
            eigene.push_back(std::move(eintrag));
    // Runs before the version cap, so a missing checksum on any of the program's own entries
    // refuses the list, even for a version that would be dropped below.
    for (const auto& eintrag : eigene)
        if (Leer(eintrag.SHA256))
            throw UpdateSignaturException("Für das Update-Paket " + eintrag.FileName +
                                          " fehlt die SHA256-Prüfsumme.");
    std::vector<std::string> versionen;
    // Only full packages count here, and a version that cannot be normalised is left out.
    for (const auto& eintrag : eigene)
        if (eintrag.Type == Paket::ReleaseKind::Full)
            if (const auto version = Paket::NormalizedVersion(eintrag.Version))
                versionen.push_back(*version);
    {
        // Stored before the cap is applied, so the remembered versions can include ones that the
        // returned list lacks.
        std::lock_guard sperre(sperre_);
        versionen_ = std::move(versionen);
    }
    // The callback runs with sperre_ released, so it may call the Gemerkte getters without
    // deadlock. With a cap of 2.1.0, an entry 2.1.0 stays and 2.2.0 is dropped.
    if (const auto hoechste = hoechsteVersion_ ? hoechsteVersion_() : std::nullopt) {
        std::erase_if(eigene, [&](const Paket::ReleaseEntry& eintrag) {
            const auto version = Paket::SemanticVersion::Parse(eintrag.Version);
            return version && *version > *hoechste;
        });
    }
    liste.Assets = std::move(eigene);
    return liste;
}

void GepruefterFeed::DownloadReleaseEntry(const Paket::PackageLogger& log, const Paket::ReleaseEntry& eintrag,
                                          const std::filesystem::path& zieldatei,
                                          const std::function<void(int)>& fortschritt, std::stop_token stop) {
    const auto url = Aufloesen(basis_, eintrag.FileName);
    if (log)
        log(Paket::PackageLogLevel::Information, "Lade " + eintrag.FileName + " von " + url);
    // Packages get the fixed Paketgrenze of 30 minutes; anfragegrenze_ applies to the list and its
    // signature.
    lader_->DownloadFile(url, zieldatei, fortschritt, Paketgrenze, stop);
}

// Returns a copy made under the lock. An empty vector differs from none: a list was filtered, but
// it held no usable full package.
std::optional<std::vector<std::string>> GepruefterFeed::GemerkteVersionen() const {
    std::lock_guard sperre(sperre_);
    return versionen_;
}

std::optional<Velmora::Core::Instant> GepruefterFeed::GemerkteAusstellung() const {
    std::lock_guard sperre(sperre_);
    return ausgestellt_;
}

} // namespace Velmora::Selbstupdate
