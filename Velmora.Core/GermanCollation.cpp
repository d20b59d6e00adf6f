#include "GermanCollation.h"

#include <memory>
#include <stdexcept>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace Velmora::Core {

namespace {

/// One collator for the process: comparing through a const collator is safe on several threads.
const icu::Collator& German() {
    static const std::unique_ptr<const icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale("de"), status));
        if (U_FAILURE(status) || !made)
            throw std::runtime_error("German collation is not available");
        // Secondary strength: base letters and accents decide, letter case does not.
        made->setStrength(icu::Collator::SECONDARY);
        return std::unique_ptr<const icu::Collator>(std::move(made));
    }();
    return *collator;
}

} // namespace

int CompareGermanIgnoreCase(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        German().compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                             icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status))
        throw std::runtime_error("German collation failed");
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

} // namespace Velmora::Core
