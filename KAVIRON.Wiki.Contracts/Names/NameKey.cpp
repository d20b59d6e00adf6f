/*
 * Splits a name key at its first colon and accepts it only if each part is a well-formed token.
 */
#include "NameKey.h"

namespace KAVIRON::Wiki::Contracts::Names {
namespace {

bool IsToken(std::string_view token, std::size_t maxLength, char extra) {
    // The first character has its own test because the loop would also accept a digit or `extra`
    // there: "2a" fails here.
    if (token.empty() || token.size() > maxLength || token[0] < 'a' || token[0] > 'z')
        return false;
    for (const char c : token)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == extra))
            return false;
    return true;
}

} // namespace

std::optional<NameKeyParts> NameKey::TryParse(std::string_view key) {
    const auto colon = key.find(':');
    if (colon == std::string_view::npos) {
        if (!IsToken(key, 32, '_'))
            return std::nullopt;
        return NameKeyParts{std::string(key), std::nullopt};
    }
    const auto system = key.substr(0, colon);
    const auto language = key.substr(colon + 1);
    // A second colon is no language character, so the token check refuses it.
    if (!IsToken(system, 32, '_') || !IsToken(language, 16, '-'))
        return std::nullopt;
    return NameKeyParts{std::string(system), std::string(language)};
}

std::string_view NameKey::SystemOf(std::string_view key) {
    // Without a colon `find` gives npos, which `substr` cuts to the whole length. The result
    // points into the caller's text.
    return key.substr(0, key.find(':'));
}

} // namespace KAVIRON::Wiki::Contracts::Names
