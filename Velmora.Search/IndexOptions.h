#pragma once

#include "Velmora.Core/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Search {

/// The diacritics mode of the unicode61 tokenizer; the number is the tokenizer option's value.
enum class DiacriticsRemoval : std::int32_t {
    None = 0,
    Legacy = 1,
    Full = 2,
};

/// The tokenizer options of an index: fixed when its full-text tables are created and recorded in
/// its metadata. Immutable; the constructor checks every value.
class IndexOptions {
public:
    static constexpr int MinPrefixLength = 1;
    static constexpr int MaxPrefixLength = 20;
    static constexpr std::size_t MaxPrefixLengths = 8;

    /// The defaults: stemming, full diacritics removal, no prefix index, no CJK separation.
    IndexOptions() = default;
    /// Throws ArgumentOutOfRange for a mode that is no member ("diacritics") and for prefix lengths
    /// that NormalizePrefixLengths refuses.
    IndexOptions(bool stemming, Velmora::Search::DiacriticsRemoval diacritics,
                 const std::vector<std::int32_t>& prefixLengths, bool cjkSeparation);

    /// Ascending, without repeats; each 1 to 20, at most 8 of them (ArgumentOutOfRange for "lengths").
    static std::vector<std::int32_t> NormalizePrefixLengths(const std::vector<std::int32_t>& lengths);
    /// Throws the out-of-range error for `paramName` when the mode is no member.
    static Velmora::Search::DiacriticsRemoval CheckDiacritics(Velmora::Search::DiacriticsRemoval mode,
                                                              const std::string& paramName);

    /// The shared instance with all defaults.
    static const IndexOptions& Default();

    bool Stemming() const { return stemming_; }
    Velmora::Search::DiacriticsRemoval DiacriticsRemoval() const { return diacritics_; }
    const std::vector<std::int32_t>& PrefixLengths() const { return prefixLengths_; }
    bool CjkSeparation() const { return cjkSeparation_; }

    /// "porter unicode61 remove_diacritics 2" for the defaults; without stemming no "porter ".
    std::string Tokenizer() const;
    /// The prefix lengths joined by single blanks ("2 3"); empty when there are none.
    std::string Prefix() const;
    /// The options every index of schema version 1 had.
    bool IsVersion1Compatible() const;

    /// One text per member in which the index's options (`index`) differ from these, the
    /// configured ones: stemming, diacritics removal, prefix index, CJK separation.
    std::vector<std::string> DescribeDifferences(const IndexOptions& index) const;

    bool operator==(const IndexOptions&) const = default;

private:
    bool stemming_ = true;
    Velmora::Search::DiacriticsRemoval diacritics_ = Velmora::Search::DiacriticsRemoval::Full;
    std::vector<std::int32_t> prefixLengths_;
    bool cjkSeparation_ = false;
};

} // namespace Velmora::Search

template <> struct Velmora::Core::EnumNames<Velmora::Search::DiacriticsRemoval> {
    static constexpr std::array Values = {
        std::pair{Velmora::Search::DiacriticsRemoval::None, std::string_view("None")},
        std::pair{Velmora::Search::DiacriticsRemoval::Legacy, std::string_view("Legacy")},
        std::pair{Velmora::Search::DiacriticsRemoval::Full, std::string_view("Full")},
    };
};

template <> struct Velmora::Core::RecordDescription<Velmora::Search::IndexOptions> {
    using T = Velmora::Search::IndexOptions;
    static constexpr std::string_view Name = "IndexOptions";
    static constexpr auto Members = std::tuple{
        Member("Stemming", &T::Stemming),           Member("DiacriticsRemoval", &T::DiacriticsRemoval),
        Member("PrefixLengths", &T::PrefixLengths), Member("CjkSeparation", &T::CjkSeparation),
        Derived("Tokenizer", &T::Tokenizer),        Derived("Prefix", &T::Prefix)};
};
