/*
 * Builds the file names of shelf releases and checks the codes they start with. PruefeCode tests
 * presence, length, characters and hyphens in that order and returns the message of the first
 * failure.
 */
#include "RegalFormat.h"

#include <Velmora.Core/Text.h>
#include <algorithm>

namespace KAVIRON::Wiki::Client::Core::Regale {

namespace {

// Both bounds are inclusive.
constexpr std::size_t MinLength = 3;
constexpr std::size_t MaxLength = 40;

// Plain ASCII ranges keep the result independent of the locale, and the bytes of an umlaut all
// fail.
bool IsCodeCharacter(char c) {
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string RegalFormat::Dateiname(std::string_view code, std::int32_t number) {
    return std::string(code) + "-" + std::to_string(number) + ".regal";
}

std::optional<std::string> RegalFormat::PruefeCode(std::optional<std::string_view> code) {
    namespace Text = Velmora::Core::Text;
    // Trimming serves this test only: " abc" has a valid length of 4 and then fails on its blank.
    if (!code || Text::Trim(*code).empty())
        return "Bitte einen Code eintragen, z. B. „tcm-arzneimittel“.";
    // Characters are counted as the user sees them; text that is no UTF-8 is counted by its bytes and
    // then fails the character rule anyway.
    const auto length = Text::IsValidUtf8(*code) ? Text::Utf16Length(*code) : code->size();
    if (length < MinLength || length > MaxLength)
        return "Der Code muss " + std::to_string(MinLength) + " bis " + std::to_string(MaxLength) +
               " Zeichen lang sein.";
    if (!std::all_of(code->begin(), code->end(), IsCodeCharacter))
        return "Der Code darf nur Kleinbuchstaben ohne Umlaute, Ziffern und Bindestriche enthalten.";
    // The length rule has already ruled out an empty code, so front() and back() exist. "a-b"
    // passes, "a--b" does not.
    if (code->front() == '-' || code->back() == '-' || code->find("--") != std::string_view::npos)
        return "Der Code darf nicht mit einem Bindestrich beginnen oder enden und keine zwei hintereinander "
               "haben.";
    return std::nullopt;
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
