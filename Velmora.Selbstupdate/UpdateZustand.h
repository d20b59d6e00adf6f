#pragma once

#include "Paket/SemanticVersion.h"
#include "ProtokollEbene.h"

#include <Velmora.Core/Time.h>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Selbstupdate {

/// The persistent state of the self-update, "selbstupdate.json" in its data folder: one compact JSON
/// object with the ten members below in this order; absent values as null, instants in ISO 8601 with
/// "Z". Versions are normalised version texts.
class UpdateZustand {
public:
    static constexpr std::string_view Dateiname = "selbstupdate.json";

    /// The effective feed base the rest of the state belongs to.
    std::optional<std::string> FeedBasis;
    /// Versions of all full packages of this package id in the last verified release list.
    std::vector<std::string> FeedVersionen;
    /// When a release list was last read and verified.
    std::optional<Velmora::Core::Instant> FeedGelesenUtc;
    /// The newest issue time of a verified release list seen so far.
    std::optional<Velmora::Core::Instant> FeedAusgestelltUtc;
    /// Highest version that may be offered and applied; only set by editing the file.
    std::optional<std::string> HoechsteVersion;
    /// Version whose apply was started and is not yet confirmed.
    std::optional<std::string> Eingespielt;
    /// Version whose apply last failed, and when.
    std::optional<std::string> FehlgeschlagenVersion;
    std::optional<Velmora::Core::Instant> FehlgeschlagenUtc;
    /// Version whose starts are being counted, and its starts without a noted clean end.
    std::optional<std::string> StartVersion;
    std::int32_t OffeneStarts = 0;

    bool operator==(const UpdateZustand&) const = default;

    /// The state file in `ordner`; the bare file name when the folder text is empty.
    static std::string Pfad(std::string_view ordner);

    /// The state in `ordner`. A missing file or one holding null gives an empty state. A file that
    /// cannot be read is tried three times, 200 ms apart; that and every other failure (no JSON of the
    /// state's form) give an empty state after one warning to `melde`. Never throws.
    static UpdateZustand Laden(std::string_view ordner, const Protokoll& melde);

    /// Writes the state to `ordner` (created when missing) through a temporary file. A failure is a
    /// warning to `melde`; never throws.
    void Speichern(std::string_view ordner, const Protokoll& melde) const;

    /// The JSON text of the file.
    std::string Json() const;
    /// The state of a JSON text; throws std::runtime_error for anything but the state's form or null.
    static UpdateZustand AusJson(std::string_view json);

    /// With another effective feed base than the stored one, everything learnt from the old feed is
    /// forgotten; the cap, the apply, failure and start fields stay.
    void FeedBasisAbgleichen(std::string_view basis);

    /// Whether `version` is still released: not when a list was read and does not hold it; not above a
    /// valid `HoechsteVersion`.
    bool Freigegeben(const Paket::SemanticVersion& version) const;

    /// Until when automatic applying of `version` is blocked after its failure: 24 hours from the
    /// failure, while they last; else none.
    std::optional<Velmora::Core::Instant> GesperrtBisUtc(const Paket::SemanticVersion& version,
                                                         Velmora::Core::Instant jetzt) const;
};

/// Counts the starts of one version that end without a clean end.
class Startwaechter {
public:
    Startwaechter() = delete;

    /// Counts one start of `version`; a new version starts counting afresh. True from the third start
    /// in a row without a clean end on.
    static bool StartZaehlen(UpdateZustand& zustand, std::string_view version);
};

} // namespace Velmora::Selbstupdate
