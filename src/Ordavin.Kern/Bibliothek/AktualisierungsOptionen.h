#pragma once

#include <Velmora.Core/Record.h>
#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Ordavin::Kern::Bibliothek {

/// The settings of the background shelf updater of a library bridge: where the library service is,
/// which keys sign its releases, and how often and how long it is asked. The program itself makes none;
/// a build that is to fetch shelves gives them.
struct AktualisierungsOptionen {
    /// Address of the library service.
    std::string WikiAdresse;
    /// Accepted signing keys of shelf releases, each the Base64 of a DER SubjectPublicKeyInfo; without
    /// one nothing is installed.
    std::vector<std::string> Schluessel;
    /// Time between two checks after the first one.
    std::chrono::milliseconds Pruefabstand = std::chrono::hours(12);
    /// Time limit of the update query.
    std::chrono::milliseconds AbfrageFrist = std::chrono::seconds(60);
    /// Time limit of one release download, request and transfer together.
    std::chrono::milliseconds DownloadFrist = std::chrono::hours(1);

    bool operator==(const AktualisierungsOptionen&) const = default;
};

/// The update settings a build gives (the library service's address and the release keys it was made
/// with), or none for a build without an address: only such a build switches the updater on.
std::optional<AktualisierungsOptionen> AktualisierungAusDemBau();

} // namespace Ordavin::Kern::Bibliothek

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Bibliothek::AktualisierungsOptionen> {
    using O = Ordavin::Kern::Bibliothek::AktualisierungsOptionen;
    static constexpr std::string_view Name = "AktualisierungsOptionen";
    static constexpr auto Members =
        std::tuple{Member("WikiAdresse", &O::WikiAdresse), Member("Schluessel", &O::Schluessel),
                   Member("Pruefabstand", &O::Pruefabstand), Member("AbfrageFrist", &O::AbfrageFrist),
                   Member("DownloadFrist", &O::DownloadFrist)};
};
