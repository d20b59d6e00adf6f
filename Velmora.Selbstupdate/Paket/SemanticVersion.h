#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Selbstupdate::Paket {

/// A semantic version after SemVer 2.0: major.minor.patch, an optional pre-release label and optional
/// build metadata. Build metadata take no part in precedence and are not kept, so two versions are
/// equal exactly when their normalised texts are.
class SemanticVersion {
public:
    SemanticVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t patch,
                    std::vector<std::string> preRelease = {});

    /// None for every text that is no version ("1.2", "v1.2.3", "1.2.3-", "1.2.3-a..b"). Surrounding
    /// white space is ignored; leading zeros in numbers are tolerated and dropped.
    static std::optional<SemanticVersion> Parse(std::string_view text);

    /// The normalised text: "1.2.3", or "1.2.3-beta.1" with a pre-release label.
    std::string ToString() const;

    std::uint64_t Major() const { return major_; }
    std::uint64_t Minor() const { return minor_; }
    std::uint64_t Patch() const { return patch_; }
    bool IsPreRelease() const { return !preRelease_.empty(); }

    /// SemVer precedence: numbers numerically, a pre-release below its release, pre-release
    /// identifiers one by one (numeric ones numerically and below alphanumeric ones, those by ASCII).
    friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return (a <=> b) == 0; }

private:
    std::uint64_t major_;
    std::uint64_t minor_;
    std::uint64_t patch_;
    std::vector<std::string> preRelease_;
};

/// The normalised text of `text` when it is a version, else none.
std::optional<std::string> NormalizedVersion(std::string_view text);

} // namespace Velmora::Selbstupdate::Paket
