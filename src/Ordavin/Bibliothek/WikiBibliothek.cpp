/*
 * Keeps the library permanently empty: construction creates the data folder if one is named,
 * starting and closing do nothing, and installing a shelf returns a German refusal without looking
 * at the file.
 */
#include "WikiBibliothek.h"

namespace Ordavin {

WikiBibliothek::WikiBibliothek(BibliotheksOptionen optionen) : optionen_(std::move(optionen)) {
    if (!optionen_.Datenordner.empty())
        std::filesystem::create_directories(optionen_.Datenordner);
}

void WikiBibliothek::Starten(std::stop_token) {}

BibliotheksStand WikiBibliothek::Stand() const {
    return {};
}

std::optional<std::string> WikiBibliothek::RegalEinspielen(const std::filesystem::path&, std::stop_token) {
    return std::string(
        "Das Regal ließ sich nicht einspielen: Die Bibliothek ist in dieser Version nicht enthalten.");
}

void WikiBibliothek::Dispose() {}

} // namespace Ordavin
