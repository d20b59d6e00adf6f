#pragma once

#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace Velmora::Selbstupdate {

/// The detached signature of a release list. The signature file "<list>.sig" holds two lines: the
/// issue time "yyyy-MM-ddTHH:mm:ssZ" and the Base64 of an ECDSA P-256 signature over SHA-256 in the
/// fixed-width form r‖s (64 bytes). Byte-order marks at its start, blanks around lines, CR LF line ends
/// and empty lines do not matter.
class FeedSignatur {
public:
    FeedSignatur() = delete;

    /// Marks the payload as a signed release list of the self-update; signer and verifier share it.
    static constexpr std::string_view Kennung = "VELMORA-UPDATE-LISTE-1";

    struct Ergebnis {
        /// German message; none when the signature is good.
        std::optional<std::string> Fehler;
        /// The issue time, set only when the signature is good.
        std::optional<Velmora::Core::Instant> AusgestelltUtc;

        bool operator==(const Ergebnis&) const = default;
    };

    /// What is signed: the tag, the package id, the list's file name, the SHA-256 of the list's bytes as
    /// lower-case hex and the time line, the texts trimmed, joined by "\n" without a final line end.
    static std::string Nutzdaten(std::string_view packId, std::string_view dateiname,
                                 std::span<const std::uint8_t> liste, std::string_view zeitzeile);

    /// Checks the signature text against each key in turn; a key that is no valid P-256 key is skipped.
    static Ergebnis Pruefe(std::string_view packId, std::string_view dateiname,
                           std::span<const std::uint8_t> liste, std::string_view signaturtext,
                           const std::vector<std::string>& schluessel);
};

} // namespace Velmora::Selbstupdate

template <> struct Velmora::Core::RecordDescription<Velmora::Selbstupdate::FeedSignatur::Ergebnis> {
    using E = Velmora::Selbstupdate::FeedSignatur::Ergebnis;
    static constexpr std::string_view Name = "Ergebnis";
    static constexpr auto Members =
        std::tuple{Member("Fehler", &E::Fehler), Member("AusgestelltUtc", &E::AusgestelltUtc)};
};
