#include "Velmora.Search/SearchText.h"

#include "Velmora.Core/Text.h"
#include "Velmora.Search/TextRules.h"

#include <algorithm>
#include <stdexcept>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Velmora::Search::SearchText {

namespace {

constexpr char32_t ZeroWidthSpace = 0x200B;
constexpr char32_t Invalid = 0xFFFFFFFF;

struct Rune {
    char32_t value; // Invalid for a byte sequence that is no UTF-8
    std::size_t begin;
    std::size_t end;
};

Rune Next(std::string_view text, std::size_t offset) {
    std::size_t i = offset;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, text.size(), c);
    return {c < 0 ? Invalid : static_cast<char32_t>(c), offset, i};
}

bool IsWhiteSpace(char32_t rune) {
    return rune != Invalid && u_isUWhiteSpace(static_cast<UChar32>(rune));
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Nfc(std::string text) {
    if (IsAscii(text))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        throw std::runtime_error("Unicode normalisation is not available");
    if (nfc->isNormalizedUTF8(text, status) && U_SUCCESS(status))
        return text;
    status = U_ZERO_ERROR;
    std::string normalized;
    icu::StringByteSink<std::string> sink(&normalized, static_cast<int32_t>(text.size()));
    nfc->normalizeUTF8(0, text, sink, nullptr, status);
    if (U_FAILURE(status))
        throw std::runtime_error("Unicode normalisation failed");
    return normalized;
}

/// The last rune written to `out`, or Invalid when there is none.
char32_t LastRune(const std::string& out) {
    if (out.empty())
        return Invalid;
    std::size_t start = out.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80)
        --start;
    return Next(out, start).value;
}

} // namespace

std::string Sanitize(std::string_view text) {
    bool clean = true;
    for (std::size_t i = 0; i < text.size() && clean;) {
        const auto rune = Next(text, i);
        clean = rune.value != Invalid && !TextRules::IsNoncharacter(rune.value);
        i = rune.end;
    }
    if (clean)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const auto rune = Next(text, i);
        if (rune.value == Invalid)
            Core::Text::AppendUtf8(out, 0xFFFD);
        else if (TextRules::IsNoncharacter(rune.value))
            out += ' ';
        else
            out.append(text.substr(rune.begin, rune.end - rune.begin));
        i = rune.end;
    }
    return out;
}

bool MustIsolate(char32_t rune) {
    return rune >= 0x80 && rune != ZeroWidthSpace && !IsWhiteSpace(rune) &&
           !TextRules::IsTokenRune(rune, true);
}

std::string IsolateSeparators(std::string_view text) {
    const auto firstNonAscii =
        std::find_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (firstNonAscii == text.end())
        return std::string(text);
    std::string out(text.begin(), firstNonAscii);
    out.reserve(text.size() + 16);
    bool previousIsolated = false;
    for (std::size_t i = static_cast<std::size_t>(firstNonAscii - text.begin()); i < text.size();) {
        const auto rune = Next(text, i);
        const auto bytes = text.substr(rune.begin, rune.end - rune.begin);
        if (rune.value != Invalid && MustIsolate(rune.value)) {
            const char32_t before = LastRune(out);
            if (!out.empty() && before != ZeroWidthSpace && !IsWhiteSpace(before))
                Core::Text::AppendUtf8(out, ZeroWidthSpace);
            out.append(bytes);
            previousIsolated = true;
        } else {
            if (previousIsolated && !IsWhiteSpace(rune.value) && rune.value != ZeroWidthSpace)
                Core::Text::AppendUtf8(out, ZeroWidthSpace);
            out.append(bytes);
            previousIsolated = false;
        }
        i = rune.end;
    }
    return out;
}

std::string SeparateCjk(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    char32_t previous = Invalid;
    bool first = true;
    for (std::size_t i = 0; i < text.size();) {
        const auto rune = Next(text, i);
        const auto separates = [](char32_t r) { return IsWhiteSpace(r) || r == ZeroWidthSpace; };
        if (!first && !separates(previous) && !separates(rune.value) &&
            ((previous != Invalid && TextRules::IsCjkIdeograph(previous)) ||
             (rune.value != Invalid && TextRules::IsCjkIdeograph(rune.value))))
            Core::Text::AppendUtf8(out, ZeroWidthSpace);
        out.append(text.substr(rune.begin, rune.end - rune.begin));
        previous = rune.value;
        first = false;
        i = rune.end;
    }
    return out;
}

std::string Prepare(std::string_view text, bool cjkSeparation) {
    if (text.empty())
        return {};
    std::string prepared = IsolateSeparators(Nfc(Sanitize(text)));
    return cjkSeparation ? SeparateCjk(prepared) : prepared;
}

} // namespace Velmora::Search::SearchText
