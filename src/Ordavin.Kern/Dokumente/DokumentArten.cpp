/*
 * Keeps the register of document kinds and looks a kind up by command-line word or GDT value. Both
 * searches walk Alle in order and return a pointer to the register's own object, which callers
 * must not delete; nullptr means that no kind matched.
 */
#include "DokumentArten.h"

#include "RezeptArt.h"

#include <Velmora.Core/Text.h>

namespace Ordavin::Kern::Dokumente {

namespace Text = Velmora::Core::Text;

void PrintValue(std::string& out, const IDokumentArt* art) {
    if (art != nullptr)
        out += art->Schluessel();
}

const IDokumentArt& DokumentArten::Standard() {
    static const RezeptArt rezept;
    return rezept;
}

const std::vector<const IDokumentArt*>& DokumentArten::Alle() {
    // Points to the static object inside Standard, which this call creates if needed.
    static const std::vector<const IDokumentArt*> alle = {&Standard()};
    return alle;
}

const IDokumentArt* DokumentArten::Finden(std::optional<std::string_view> wort) {
    if (!wort)
        return nullptr;
    // A word of the command line need not be UTF-8; it then names no kind.
    const auto gesucht = Text::TrimBytes(*wort);
    if (gesucht.empty())
        return nullptr;
    for (const auto* art : Alle())
        if (Text::EqualsIgnoreAsciiCase(art->Schluessel(), gesucht))
            return art;
    return nullptr;
}

const IDokumentArt* DokumentArten::AusGdtKennfeld(std::optional<std::string_view> wert) {
    if (!wert)
        return nullptr;
    const auto gesucht = Text::Trim(*wert);
    if (gesucht.empty())
        return nullptr;
    // A kind may answer to several field values; a value listed by two kinds goes to the one
    // standing earlier in Alle.
    for (const auto* art : Alle())
        for (const auto& kennfeld : art->GdtKennfelder())
            if (Text::EqualsIgnoreAsciiCase(kennfeld, gesucht))
                return art;
    return nullptr;
}

} // namespace Ordavin::Kern::Dokumente
