// The self-update's release list as the update server answers it, with its detached signature file: the
// first byte chooses the keys and whether a highest version applies, the rest is the list's bytes and
// the signature text, cut at the first NUL. The steps are those of GepruefterFeed::GetReleaseFeed
// without the two downloads. The signature check never throws and gives either an issue time or a
// German reason that says updates are not installed; it verifies nothing under the fixed key but the
// lists signed with it for the seeds; keys that are no valid P-256 keys change nothing. The list
// itself fails only with ReleaseFeedError or UpdateSignaturException, and what it keeps is the
// program's own entries with their checksums, none above the highest version.
//
// The seeds in tests/data/fuzz/update_feed were signed with the private half of `Testschluessel` (made
// for this harness only and not kept): "openssl dgst -sha256 -sign" over FeedSignatur::Nutzdaten("Probe",
// "releases.linux-x64.json", list, time line), the DER signature turned into r‖s. A new key pair needs
// new seeds and a new `Signiert`.
#include "FuzzCheck.h"

#include <Velmora.Core/Text.h>
#include <Velmora.Selbstupdate/FeedSignatur.h>
#include <Velmora.Selbstupdate/GepruefterFeed.h>
#include <Velmora.Selbstupdate/Paket/ReleaseEntry.h>
#include <Velmora.Selbstupdate/Paket/SemanticVersion.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <Velmora.Selbstupdate/UpdateSignaturException.h>
#include <Velmora.Selbstupdate/Zeittext.h>
#include <array>

using namespace Velmora::Selbstupdate;

namespace {

constexpr std::string_view PackId = "Probe";
constexpr std::string_view Dateiname = "releases.linux-x64.json";

constexpr std::string_view Testschluessel =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEuZRwLctDy/hT8uGrgpnOME0220qSzuqjM"
    "cT5Fu3tLRNtRkJ8BHKi4U0BCv6cf42WP6VdxmKmAR/DNSDPmtqB/A==";
// Another P-256 key and a P-384 key, whose private halves nobody has.
constexpr std::string_view FremderSchluessel =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE9kmv0r+/PrV8K+zBe331Ko2waGRXZE"
    "PbGDrL90UGfIR/5bplGAjQ+KBBdFzrnH4oBlbJLt904scKck5D1x2xEQ==";
constexpr std::string_view P384Schluessel = "MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAE7zQ936fhxqetVeCOobcU8rtUNF7QwFE2"
                                            "K1MVZ5kdCfh4TVNhaStCB/n3EXX5PoEqyBMEOKaKm"
                                            "VLTtJTHsebS3vKcX1iRjX3F34/LBMLyeDK8XLIGIXvaGN2+fEMHC3hs";

// The lists signed with the test key: the SHA-256 of their bytes and the signature's time line.
struct Signierte {
    std::string_view sha256;
    std::string_view zeit;
};
constexpr std::array<Signierte, 2> Signiert{{
    {"ecbe6c17d0e325018cc87f7603afc1bd441cd11dc4491a2599d8db5d8c1778b0", "2024-05-01T12:00:00Z"},
    {"0fabe81326533e0a9b386c6fde2cf7dee1b2e2585b80ab978d92d3c4e8e3568f", "2025-11-30T23:59:59Z"},
}};

std::vector<std::string> Schluesselreihe(std::uint8_t wahl) {
    switch (wahl % 4) {
    case 0:
        return {std::string(Testschluessel)};
    case 1:
        return {};
    case 2:
        return {"", "kein Base64 !", std::string(P384Schluessel), std::string(FremderSchluessel),
                std::string(Testschluessel)};
    default:
        return {std::string(FremderSchluessel), std::string(P384Schluessel)};
    }
}

bool Verweigert(const FeedSignatur::Ergebnis& ergebnis) {
    if (!ergebnis.Fehler) {
        OrdavinFuzz::Check(ergebnis.AusgestelltUtc.has_value(), "a good signature without issue time");
        return false;
    }
    OrdavinFuzz::Check(!ergebnis.AusgestelltUtc, "a refused signature with an issue time");
    const auto& grund = *ergebnis.Fehler;
    OrdavinFuzz::Check(Velmora::Core::Text::IsValidUtf8(grund) &&
                           grund.ends_with("Updates werden deshalb nicht installiert."),
                       "a refusal without the reason shown to the user");
    return true;
}

void Signatur(std::uint8_t wahl, std::span<const std::uint8_t> liste, std::string_view signatur) {
    const auto mitTestschluessel =
        FeedSignatur::Pruefe(PackId, Dateiname, liste, signatur, {std::string(Testschluessel)});
    if (!Verweigert(mitTestschluessel)) {
        const auto sha256 = Paket::Sha256Hex(liste);
        bool bekannt = false;
        for (const auto& signiert : Signiert)
            bekannt =
                bekannt || (sha256 == signiert.sha256 &&
                            mitTestschluessel.AusgestelltUtc == Zeittext::SignaturzeitLesen(signiert.zeit));
        OrdavinFuzz::Check(bekannt, "a list verifies that was never signed");
        // What the refusal of an older list than the last one shows.
        OrdavinFuzz::Check(
            Velmora::Core::Text::IsValidUtf8(Zeittext::DatumUhrzeitUtc(*mitTestschluessel.AusgestelltUtc)),
            "an issue time shown as no UTF-8");
    }

    const auto schluessel = Schluesselreihe(wahl);
    const auto ergebnis = FeedSignatur::Pruefe(PackId, Dateiname, liste, signatur, schluessel);
    const bool verweigert = Verweigert(ergebnis);
    switch (wahl % 4) {
    case 1:
        OrdavinFuzz::Check(verweigert &&
                               ergebnis.Fehler->starts_with("In dieser Version ist kein Prüfschlüssel"),
                           "no keys, but not the refusal for a version without keys");
        break;
    case 3:
        OrdavinFuzz::Check(verweigert, "a list verifies under keys that signed nothing");
        OrdavinFuzz::Check(!mitTestschluessel.Fehler || ergebnis == mitTestschluessel,
                           "keys that signed nothing give another refusal than the test key");
        break;
    default:
        OrdavinFuzz::Check(ergebnis == mitTestschluessel,
                           "other keys beside the test key change the verdict");
    }
}

void Liste(std::uint8_t wahl, std::string_view liste) {
    const auto obergrenze = (wahl & 4) != 0 ? Paket::SemanticVersion::Parse("1.5.0") : std::nullopt;
    GepruefterFeed feed(
        "https://updates.invalid/feed/", nullptr, std::chrono::seconds(1),
        UpdateOptionen{std::string(PackId), "Probe", "", "", {}, {std::string(Testschluessel)}},
        [&] { return obergrenze; }, [] { return std::nullopt; });
    while (liste.starts_with("\xEF\xBB\xBF"))
        liste.remove_prefix(3);
    Paket::ReleaseFeed gelesen;
    try {
        gelesen = Paket::ReadReleaseFeed(liste);
    } catch (const Paket::ReleaseFeedError& fehler) {
        OrdavinFuzz::Check(*fehler.what() != '\0', "a list refused without a reason");
        return;
    }
    const auto anzahl = gelesen.Assets.size();
    Paket::ReleaseFeed behalten;
    try {
        behalten = feed.Filtern(std::move(gelesen));
    } catch (const UpdateSignaturException& fehler) {
        OrdavinFuzz::Check(*fehler.what() != '\0' && Velmora::Core::Text::IsValidUtf8(fehler.what()),
                           "a list refused without a readable reason");
        return;
    }
    OrdavinFuzz::Check(behalten.Assets.size() <= anzahl, "entries added");
    for (const auto& eintrag : behalten.Assets) {
        OrdavinFuzz::Check(Velmora::Core::Text::EqualsIgnoreAsciiCase(eintrag.PackageId, PackId),
                           "an entry of another program kept");
        OrdavinFuzz::Check(!Velmora::Core::Text::Trim(eintrag.SHA256).empty(),
                           "an entry without checksum kept");
        const auto version = Paket::SemanticVersion::Parse(eintrag.Version);
        OrdavinFuzz::Check(!obergrenze || !version || *version <= *obergrenze,
                           "an entry above the highest version kept");
    }
    const auto versionen = feed.GemerkteVersionen();
    OrdavinFuzz::Check(versionen.has_value(), "the versions of a kept list not remembered");
    for (const auto& version : *versionen)
        OrdavinFuzz::Check(Paket::SemanticVersion::Parse(version).has_value(),
                           "a remembered version that does not read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size < 1)
            return;
        const auto rest = OrdavinFuzz::Text(data + 1, size - 1);
        const auto nul = rest.find('\0');
        const auto liste = rest.substr(0, nul);
        const auto signatur = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
        Signatur(data[0], std::span(reinterpret_cast<const std::uint8_t*>(liste.data()), liste.size()),
                 signatur);
        Liste(data[0], liste);
    });
}
