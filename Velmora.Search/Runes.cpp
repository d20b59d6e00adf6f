#include "Velmora.Search/Runes.h"

#include "Velmora.Core/Text.h"

#include <algorithm>
#include <stdexcept>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Velmora::Search::Runes {

Rune Next(std::string_view text, std::size_t offset) {
    std::size_t i = offset;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, text.size(), c);
    return {c < 0 ? Invalid : static_cast<char32_t>(c), offset, i};
}

bool IsWhiteSpace(char32_t rune) {
    return rune != Invalid && u_isUWhiteSpace(static_cast<UChar32>(rune));
}

std::string Nfc(std::string text) {
    if (Velmora::Core::Text::IsAscii(text))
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

} // namespace Velmora::Search::Runes
