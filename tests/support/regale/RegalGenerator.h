#pragma once

// Shelves made for tests and benchmarks: a fixed core of articles of every main kind (herbs, formulas
// with recipe variants, a ready-made medicine, an acupuncture point, a diet article, a free text), with
// names in several name systems, released and draft translations, keywords and a caution text; two
// books with entries with and without articles; and, on request, any number of further herbs with
// names built from syllables. The same options always give the same shelf.
#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/BookDto.h>
#include <KAVIRON.Wiki.Contracts/Dto/ChangelogDto.h>
#include <KAVIRON.Wiki.Contracts/Regale/ShelfManifest.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <cstdint>
#include <string>
#include <vector>

namespace TestRegale {

struct Optionen {
    std::string Code = "test-regal";
    std::int32_t Nummer = 1;
    /// Herbs beyond the fixed core, named from syllables.
    int ZusatzArtikel = 0;
    unsigned Seed = 42;
};

/// Everything a shelf release holds.
struct Inhalt {
    KAVIRON::Wiki::Contracts::Regale::ShelfManifest Manifest;
    KAVIRON::Wiki::Contracts::Settings::WikiCatalog Katalog;
    KAVIRON::Wiki::Contracts::Dto::ChangelogDto Aenderungen;
    std::vector<KAVIRON::Wiki::Contracts::Dto::ArticleDto> Artikel;
    std::vector<KAVIRON::Wiki::Contracts::Dto::BookDto> Buecher;
};

/// DokumentIds of the fixed core.
namespace Ids {
inline constexpr std::int64_t RenShen = 1001;
inline constexpr std::int64_t GanCao = 1002;
inline constexpr std::int64_t DangGui = 1003;
inline constexpr std::int64_t HuangQi = 1004;
inline constexpr std::int64_t BaiZhu = 1005;
inline constexpr std::int64_t SiJunZiTang = 2001;
inline constexpr std::int64_t BuZhongYiQiTang = 2002;
inline constexpr std::int64_t XiaoYaoWan = 3001;
inline constexpr std::int64_t Lu7 = 4001;
inline constexpr std::int64_t Hirse = 5001;
inline constexpr std::int64_t Qi = 6001;
/// A book entry without article, known by its number.
inline constexpr std::int64_t KapitelTonika = 9001;
/// Further herbs count up from here.
inline constexpr std::int64_t ErsteZusatz = 100000;
} // namespace Ids

Inhalt Erzeugen(const Optionen& optionen = {});

/// Gives the single herbs of the core without recipe data the doses a practice's shelf gives them per
/// dosage form (raw herb and granules in grams, drops in millilitres), as the sample shelf of
/// `scripts/run` carries them.
void EinzeldosenGeben(Inhalt& inhalt);

/// Writes the release through the shelf writer, with its index; the file must not exist.
void Schreiben(const Inhalt& inhalt, const std::string& pfad);

/// A block document of a heading and one paragraph per text, as the library's articles carry.
std::string Bloecke(const std::string& ueberschrift, const std::vector<std::string>& absaetze);

} // namespace TestRegale
