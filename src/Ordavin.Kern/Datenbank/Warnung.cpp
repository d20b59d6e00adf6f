/*
 * Puts warnings and the MongoDB client library's messages on standard error, one line each. The
 * library calls the registered handler, which lets the formatting function decide by level whether
 * a line results at all.
 */
#include "Warnung.h"

#include <iostream>
#include <mongoc/mongoc.h>
#include <string>

namespace Ordavin::Kern::Datenbank {

void Warnung(std::string_view text) {
    // One write per line, so that warnings of parallel reads do not interleave mid-line.
    std::string zeile = "Warnung: ";
    zeile += text;
    zeile += '\n';
    std::cerr << zeile << std::flush;
}

std::optional<std::string> MongoProtokollzeile(int stufe, std::string_view bereich, std::string_view text) {
    std::string zeile;
    switch (stufe) {
    case MONGOC_LOG_LEVEL_ERROR:
    case MONGOC_LOG_LEVEL_CRITICAL:
        zeile = "Fehler: ";
        break;
    case MONGOC_LOG_LEVEL_WARNING:
        zeile = "Warnung: ";
        break;
    default:
        return std::nullopt;
    }
    zeile += "Datenbank-Client (";
    zeile += bereich;
    zeile += "): ";
    zeile += text;
    return zeile;
}

namespace {

void Protokollieren(mongoc_log_level_t stufe, const char* bereich, const char* text, void*) {
    // The library hands over C strings; a null one becomes empty text, since a string_view must
    // not be built from a null pointer.
    const auto zeile = MongoProtokollzeile(stufe, bereich ? bereich : "", text ? text : "");
    // Line and newline are joined first so that they go out in one write.
    if (zeile)
        std::cerr << *zeile + "\n" << std::flush;
}

} // namespace

void MongoProtokollEinrichten() {
    mongoc_log_set_handler(&Protokollieren, nullptr);
}

} // namespace Ordavin::Kern::Datenbank
