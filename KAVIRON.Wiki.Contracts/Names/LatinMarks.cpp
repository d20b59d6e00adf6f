/*
 * Strips chosen combining marks from Latin text and writes what is left with precomposed letters
 * where the table has them. One table, built from ICU on first use, serves both directions: an
 * array leads from a letter to its base and marks, a hash map from base and marks back to the
 * letter. The UTF-8 form of `Remove` converts to UTF-16, lets the UTF-16 form do the work and
 * converts back. Both forms first look for a character that could change at all and otherwise
 * return a plain copy.
 */
#include "LatinMarks.h"

#include "Utf16Text.h"

#include <memory>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unordered_map>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

constexpr char16_t First = 0x00C0;
constexpr char16_t Last = 0x1EF9;

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Base letter and up to two marks in one number, so that a cluster is found without building a text.
std::uint64_t ClusterKey(std::u16string_view cluster) {
    // Each unit takes 16 bits: "a" with U+0301 gives 0x00610301. Three units fill 48 bits; beyond
    // four the first ones would be shifted out, so callers pass three at most.
    std::uint64_t key = 0;
    for (const char16_t unit : cluster)
        key = (key << 16) | unit;
    return key;
}

struct Table {
    std::vector<LatinMarks::Decomposition> decompositions; // indexed by letter − First; Length 0: none
    std::unordered_map<std::uint64_t, char16_t> compositions;
};

// Built from ICU's canonical decompositions rather than typed in, so the table follows Unicode itself.
std::unique_ptr<Table> BuildTable() {
    auto table = std::make_unique<Table>();
    table->decompositions.resize(Last - First + 1);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        throw std::runtime_error("Die Unicode-Zerlegung (NFD) ist nicht verfügbar.");
    for (char16_t letter = First; letter <= Last; ++letter) {
        const icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString(letter), status);
        if (U_FAILURE(status))
            throw std::runtime_error("Die Unicode-Zerlegung (NFD) ist fehlgeschlagen.");
        const std::int32_t length = decomposed.length();
        // U+1EA5 passes with three units (a, U+0302, U+0301); U+00DF has no decomposition, stays
        // at one unit and is skipped.
        if (length < 2 || length > 3 || !IsAsciiLetter(decomposed.charAt(0)))
            continue;
        bool marksOnly = true;
        for (std::int32_t i = 1; i < length; ++i)
            marksOnly = marksOnly && LatinMarks::IsCombiningMark(decomposed.charAt(i));
        if (!marksOnly)
            continue;
        auto& entry = table->decompositions[letter - First];
        for (std::int32_t i = 0; i < length; ++i)
            entry.Units[i] = decomposed.charAt(i);
        entry.Length = static_cast<std::uint8_t>(length);
        table->compositions.emplace(ClusterKey(entry.Text()), letter);
    }
    return table;
}

const Table& TheTable() {
    // Initialisation of a local static is thread-safe, and if `BuildTable` throws, the next call
    // tries again.
    static const std::unique_ptr<Table> table = BuildTable();
    return *table;
}

bool HasCharacterAboveBf(std::u16string_view text) {
    for (const char16_t c : text)
        if (c > 0xBF)
            return true;
    return false;
}

} // namespace

const LatinMarks::Decomposition* LatinMarks::DecompositionOf(char16_t letter) {
    if (letter < First || letter > Last)
        return nullptr;
    const auto& entry = TheTable().decompositions[letter - First];
    return entry.Length == 0 ? nullptr : &entry;
}

std::u16string LatinMarks::Remove(std::u16string_view text, DropMark drop) {
    if (!HasCharacterAboveBf(text))
        return std::u16string(text);
    const Table& table = TheTable();
    std::u16string result;
    result.reserve(text.size());
    std::u16string cluster;
    // Writes out the pending base letter with its kept marks. The marks must match in number and
    // order, so a cluster of four or more units is written uncomposed. A plain "a" followed by a
    // kept U+0301 becomes U+00E1 even if nothing was dropped.
    const auto flush = [&] {
        if (cluster.size() >= 2 && cluster.size() <= 3) {
            const auto found = table.compositions.find(ClusterKey(cluster));
            if (found != table.compositions.end()) {
                result.push_back(found->second);
                cluster.clear();
                return;
            }
        }
        result += cluster;
        cluster.clear();
    };
    for (const char16_t c : text) {
        if (!IsCombiningMark(c)) {
            flush();
            // A precomposed letter is taken apart so that its marks are judged singly: U+01D6 is
            // u, U+0308, U+0304, and dropping only U+0304 leaves U+00FC after the flush.
            if (const Decomposition* decomposition = DecompositionOf(c)) {
                cluster.push_back(decomposition->Base());
                for (std::uint8_t i = 1; i < decomposition->Length; ++i)
                    if (!drop(decomposition->Units[i]))
                        cluster.push_back(decomposition->Units[i]);
            } else {
                cluster.push_back(c);
            }
        } else if (!drop(c)) {
            // The cluster is empty only before the first character that is no mark; a mark there
            // has no base to join.
            if (cluster.empty())
                result.push_back(c);
            else
                cluster.push_back(c);
        }
    }
    // The last cluster has no following character to push it out.
    flush();
    return result;
}

std::string LatinMarks::Remove(std::string_view text, DropMark drop) {
    // Below U+00C0 UTF-8 uses no lead byte above 0xC2, so such texts need no decoding at all.
    bool above = false;
    for (const char byte : text)
        above = above || static_cast<unsigned char>(byte) >= 0xC3;
    if (!above)
        return std::string(text);
    return Utf16Text::ToUtf8(Remove(Utf16Text::FromUtf8(text), drop));
}

} // namespace KAVIRON::Wiki::Contracts::Names
