#pragma once

#include <Velmora.Core/Record.h>
#include <string>
#include <tuple>
#include <vector>

namespace Velmora::Selbstupdate {

/// What a program tells the self-update about itself.
struct UpdateOptionen {
    /// Package id in the release list; entries of other ids are ignored. Second line of the signed payload.
    std::string PackId;
    /// Product name in the text for a program that does not update itself.
    std::string Produktname;
    /// Base address of the release list: an absolute URL ending in "/".
    std::string FeedBasis;
    /// Folder of the state file; made the process's current directory at start.
    std::string Datenordner;
    /// Arguments for the program when the updater starts it again.
    std::vector<std::string> Startargumente;
    /// Public verification keys: each the Base64 text of the DER SubjectPublicKeyInfo of an ECDSA
    /// P-256 key.
    std::vector<std::string> Schluessel;

    bool operator==(const UpdateOptionen&) const = default;

    /// The environment variable "VELMORA_UPDATE_BASIS", trimmed, when it is set and not blank; else
    /// `FeedBasis`. Ends with "/" (an empty value becomes "/").
    std::string WirksameFeedBasis() const;

    /// Whether the environment variable "VELMORA_SELBSTUPDATE" is "aus" in any case; read anew at every call.
    static bool Abgeschaltet();
};

} // namespace Velmora::Selbstupdate

template <> struct Velmora::Core::RecordDescription<Velmora::Selbstupdate::UpdateOptionen> {
    using O = Velmora::Selbstupdate::UpdateOptionen;
    static constexpr std::string_view Name = "UpdateOptionen";
    static constexpr auto Members = std::tuple{
        Member("PackId", &O::PackId),
        Member("Produktname", &O::Produktname),
        Member("FeedBasis", &O::FeedBasis),
        Member("Datenordner", &O::Datenordner),
        Member("Startargumente", &O::Startargumente),
        Member("Schluessel", &O::Schluessel),
        Derived("WirksameFeedBasis", &O::WirksameFeedBasis),
    };
};
