#pragma once

#include "GdtAntwort.h"
#include "GdtKodierung.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Gdt {

/// Writes the answer record (type 6310) in the request's character set.
class GdtSchreiber {
public:
    /// The bytes of the answer record. Never fails on content: what the set lacks is replaced,
    /// control characters become blanks, over-long contents are cut.
    static std::string Schreiben(const GdtAntwort& antwort, GdtZeichensatz zeichensatz);

    /// Writes the bytes through a temporary file in the same folder, so the practice system never sees
    /// half an answer. File-system failures reach the caller; the target is then unchanged.
    static void Speichern(const std::filesystem::path& pfad, std::string_view bytes);

    // The steps, open for tests.
    static std::string Zeile(std::string_view kennung, std::string_view inhalt,
                             const GdtKodierung& kodierung);
    static std::string Bereinigen(std::string_view text);
    static std::string Umschreiben(std::string_view text, const GdtKodierung& kodierung);
    static std::vector<std::string> Umbrechen(std::string_view text, std::size_t breite);
};

} // namespace Ordavin::Kern::Gdt
