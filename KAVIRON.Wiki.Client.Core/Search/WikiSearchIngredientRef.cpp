/*
 * Turns an ingredient reference into its index text and back. The first character decides the
 * form, and the substance comes last and is never escaped, so it may contain colons itself.
 */
#include "WikiSearchIngredientRef.h"

#include "InvariantInteger.h"

namespace KAVIRON::Wiki::Client::Core::Search {

std::string WikiSearchIngredientRef::Format(const WikiSearchIngredientRef& reference) {
    if (!reference.DokumentId)
        return "s:" + reference.Substance;
    return "d:" + std::to_string(*reference.DokumentId) + ":" + reference.Substance;
}

std::optional<WikiSearchIngredientRef> WikiSearchIngredientRef::Parse(std::optional<std::string_view> text) {
    if (!text || text->size() < 2 || (*text)[1] != ':')
        return std::nullopt;
    const auto rest = text->substr(2);
    if ((*text)[0] == 's')
        return WikiSearchIngredientRef{std::nullopt, std::string(rest)};
    if ((*text)[0] != 'd')
        return std::nullopt;
    // Only the first colon separates: "12:a:b" gives 12 and "a:b". Without a colon the whole rest
    // is the number and the substance stays empty, so "d:12" is read like "d:12:".
    const auto colon = rest.find(':');
    const auto number = ParseInvariantInt64(rest.substr(0, colon));
    if (!number)
        return std::nullopt;
    return WikiSearchIngredientRef{
        number, colon == std::string_view::npos ? std::string() : std::string(rest.substr(colon + 1))};
}

} // namespace KAVIRON::Wiki::Client::Core::Search
