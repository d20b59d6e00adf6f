#pragma once

#include "BibliotheksArtikel.h"
#include "BibliotheksStand.h"
#include "BibliotheksTreffer.h"
#include "Uebernahme.h"

#include <Ordavin.Kern/Modell/Aufzaehlungen.h>
#include <Velmora.Selbstupdate/Ereignis.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Bibliothek {

/// The medicine library as the work environment and the view models hold it.
class IBibliothek {
public:
    virtual ~IBibliothek() = default;

    /// Raised after every new build of the library and once at the end of the start, on the thread that
    /// finished the work: a subscriber moves to its own thread itself.
    virtual Velmora::Selbstupdate::Ereignis<>& Geaendert() = 0;
    virtual BibliotheksStand Stand() const = 0;
    /// Loads the installed shelves; only the first call does so, a later one returns at once.
    virtual void Starten(std::stop_token stop) = 0;
    /// Herbs, formulas and patent medicines by name, best first, one hit per article.
    virtual std::vector<BibliotheksTreffer> Suchen(std::string_view text, std::int32_t maximum,
                                                   std::stop_token stop) = 0;
    /// None when the library does not hold the article.
    virtual std::optional<BibliotheksArtikel> Artikel(std::int64_t dokumentId) const = 0;
    /// What the article contributes to a prescription in the dosage form; none when the library does not
    /// hold it. `mitPinyin` chooses the prescription name with or without its Pinyin part.
    virtual std::optional<Uebernahme> FuerRezept(std::int64_t dokumentId, Modell::Darreichungsform form,
                                                 bool mitPinyin) const = 0;
    /// Installs a shelf file and reloads; none on success, else the message for the user.
    virtual std::optional<std::string> RegalEinspielen(const std::filesystem::path& datei,
                                                       std::stop_token stop) = 0;
    /// Closes the library's shelves.
    virtual void Dispose() = 0;
};

} // namespace Ordavin::Kern::Bibliothek
