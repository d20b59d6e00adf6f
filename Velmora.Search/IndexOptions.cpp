/*
 * Checks and normalizes the tokenizer settings of an index and turns them into text. The
 * constructor passes its input through CheckDiacritics and NormalizePrefixLengths, so the other
 * methods can rely on a known mode and on sorted, distinct lengths. Tokenizer and Prefix derive
 * their texts from the members on each call, and DescribeDifferences compares two sets of options
 * member by member.
 */
#include "Velmora.Search/IndexOptions.h"

#include "Velmora.Search/UsageErrors.h"

#include <set>

namespace Velmora::Search {

namespace {

std::string OnOff(bool value) {
    return value ? "on" : "off";
}

} // namespace

IndexOptions::IndexOptions(bool stemming, Velmora::Search::DiacriticsRemoval diacritics,
                           const std::vector<std::int32_t>& prefixLengths, bool cjkSeparation)
    : stemming_(stemming), diacritics_(CheckDiacritics(diacritics, "diacritics")),
      prefixLengths_(NormalizePrefixLengths(prefixLengths)), cjkSeparation_(cjkSeparation) {}

Velmora::Search::DiacriticsRemoval IndexOptions::CheckDiacritics(Velmora::Search::DiacriticsRemoval mode,
                                                                 const std::string& paramName) {
    // An enum variable can hold any number of its underlying type, for instance one cast from a
    // stored row, so 7 has to be caught here.
    if (!Core::EnumFromNumber<Velmora::Search::DiacriticsRemoval>(static_cast<std::int32_t>(mode)))
        throw ArgumentOutOfRange("Unknown diacritics mode.", paramName,
                                 std::to_string(static_cast<std::int32_t>(mode)));
    return mode;
}

std::vector<std::int32_t> IndexOptions::NormalizePrefixLengths(const std::vector<std::int32_t>& lengths) {
    // The set does both the sorting and the removal of repeats: {3, 2, 3} comes out as {2, 3}.
    std::set<std::int32_t> distinct;
    for (const std::int32_t length : lengths) {
        if (length < MinPrefixLength || length > MaxPrefixLength)
            throw ArgumentOutOfRange("Prefix index lengths must be between 1 and " +
                                         std::to_string(MaxPrefixLength) + ".",
                                     "lengths", std::to_string(length));
        distinct.insert(length);
    }
    // Counted after repeats are gone, so nine lengths with one repeated pass as eight.
    if (distinct.size() > MaxPrefixLengths)
        throw ArgumentOutOfRange("At most " + std::to_string(MaxPrefixLengths) +
                                     " prefix index lengths are allowed.",
                                 "lengths", std::to_string(distinct.size()));
    return {distinct.begin(), distinct.end()};
}

// Built on the first call and shared afterwards; callers get a reference that stays valid until
// the program's static objects are destroyed.
const IndexOptions& IndexOptions::Default() {
    static const IndexOptions defaults;
    return defaults;
}

std::string IndexOptions::Tokenizer() const {
    // "porter" wraps the tokenizer named after it, so it must come first, with its blank.
    std::string text = stemming_ ? "porter " : "";
    text += "unicode61 remove_diacritics ";
    text += std::to_string(static_cast<std::int32_t>(diacritics_));
    return text;
}

// IndexMeta stores this text and splits it at the blanks when reading, so the separator must match
// there.
std::string IndexOptions::Prefix() const {
    std::string text;
    for (const std::int32_t length : prefixLengths_) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(length);
    }
    return text;
}

bool IndexOptions::IsVersion1Compatible() const {
    return stemming_ && diacritics_ == DiacriticsRemoval::Full && prefixLengths_.empty() && !cjkSeparation_;
}

// Called on the configured options with the index's own as argument; swapping the two would swap
// the labels. Equal options give an empty list.
std::vector<std::string> IndexOptions::DescribeDifferences(const IndexOptions& index) const {
    std::vector<std::string> differences;
    if (index.stemming_ != stemming_)
        differences.push_back("stemming: index=" + OnOff(index.stemming_) +
                              ", configured=" + OnOff(stemming_));
    if (index.diacritics_ != diacritics_)
        differences.push_back("diacritics removal: index=" + Core::EnumName(index.diacritics_) +
                              ", configured=" + Core::EnumName(diacritics_));
    // Both lists are normalized, so the order in which lengths were configured makes no
    // difference: {3, 2} equals {2, 3}.
    if (index.prefixLengths_ != prefixLengths_)
        differences.push_back("prefix index: index='" + index.Prefix() + "', configured='" + Prefix() + "'");
    if (index.cjkSeparation_ != cjkSeparation_)
        differences.push_back("CJK separation: index=" + OnOff(index.cjkSeparation_) +
                              ", configured=" + OnOff(cjkSeparation_));
    return differences;
}

} // namespace Velmora::Search
