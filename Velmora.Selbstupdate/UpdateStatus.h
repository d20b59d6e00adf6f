#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace Velmora::Selbstupdate {

enum class UpdateStatusArt : std::int32_t {
    /// Not installed through the packaging layer, or the self-update is switched off.
    NichtInstalliert = 0,
    /// No newer version (also after a recall).
    Aktuell = 1,
    /// A check that the user asked for is running.
    Suche = 2,
    /// A newer version is being downloaded.
    Laedt = 3,
    /// A downloaded update waits to be applied.
    Bereit = 4,
    /// Applying was asked for but a job is running.
    Wartet = 5,
    /// This start follows a successful update.
    Aktualisiert = 6,
    /// The last check, download or apply failed.
    Fehler = 7,
};

/// What the update service reports: the kind, the German sentence for the user and the version it
/// speaks of.
struct UpdateStatus {
    UpdateStatusArt Art = UpdateStatusArt::NichtInstalliert;
    std::string Text;
    /// Normalised version text, or none.
    std::optional<std::string> Version;

    bool operator==(const UpdateStatus&) const = default;

    bool IstFehler() const { return Art == UpdateStatusArt::Fehler; }
};

} // namespace Velmora::Selbstupdate

template <> struct Velmora::Core::EnumNames<Velmora::Selbstupdate::UpdateStatusArt> {
    using E = Velmora::Selbstupdate::UpdateStatusArt;
    static constexpr std::pair<E, std::string_view> Values[] = {
        {E::NichtInstalliert, "NichtInstalliert"},
        {E::Aktuell, "Aktuell"},
        {E::Suche, "Suche"},
        {E::Laedt, "Laedt"},
        {E::Bereit, "Bereit"},
        {E::Wartet, "Wartet"},
        {E::Aktualisiert, "Aktualisiert"},
        {E::Fehler, "Fehler"},
    };
};

template <> struct Velmora::Core::RecordDescription<Velmora::Selbstupdate::UpdateStatus> {
    using S = Velmora::Selbstupdate::UpdateStatus;
    static constexpr std::string_view Name = "UpdateStatus";
    static constexpr auto Members = std::tuple{
        Member("Art", &S::Art),
        Member("Text", &S::Text),
        Member("Version", &S::Version),
        Derived("IstFehler", &S::IstFehler),
    };
};
