#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// How tests reach the CUPS spooler that scripts/test starts (scripts/servers/cups): its address and
// its two queues. libcups finds the spooler through CUPS_SERVER, which the macro below sets for the
// whole test process, so that no test ever reaches the machine's own spooler.
namespace Ordavin::Test {

inline std::optional<std::string> Umgebungswert(const char* name) {
    const char* wert = std::getenv(name);
    if (!wert || !*wert)
        return std::nullopt;
    return std::string(wert);
}

/// "host:port" of the test spooler, or none when no spooler was started for this run.
inline std::optional<std::string> CupsServer() {
    return Umgebungswert("ORDAVIN_TEST_CUPS_SERVER");
}
/// The queue with trays (our PPD), the spooler's default printer.
inline std::string DruckerFaecher() {
    return Umgebungswert("ORDAVIN_TEST_DRUCKER_FAECHER").value_or("");
}
/// The queue that prints into a file.
inline std::string DruckerDatei() {
    return Umgebungswert("ORDAVIN_TEST_DRUCKER_DATEI").value_or("");
}

} // namespace Ordavin::Test

/// Skips the current test unless the CUPS test spooler is there; points libcups at it.
#define ORDAVIN_BRAUCHT_CUPS()                                                                               \
    do {                                                                                                     \
        const auto server = ::Ordavin::Test::CupsServer();                                                   \
        if (!server)                                                                                         \
            GTEST_SKIP() << "no CUPS test spooler (ORDAVIN_TEST_CUPS_SERVER is not set)";                    \
        ::setenv("CUPS_SERVER", server->c_str(), 1);                                                         \
    } while (false)
