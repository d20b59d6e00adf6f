/*
 * Parses JSON text for the typed reads and rethrows the reader's error as ClientJsonError, so
 * callers handle one type.
 */
#include "ClientJsonContext.h"

namespace KAVIRON::Wiki::Client::Core::Options {

Velmora::Core::JsonValue ClientJsonContext::Parse(std::string_view json) {
    try {
        return Velmora::Core::ReadJson(json, Velmora::Core::JsonReadOptions{64, false, false});
    } catch (const Velmora::Core::JsonReadError& error) {
        throw ClientJsonError(error.what());
    }
}

} // namespace KAVIRON::Wiki::Client::Core::Options
