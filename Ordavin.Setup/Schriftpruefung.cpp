/*
 * Checks through fontconfig which of the needed fonts are missing and words a hint with the
 * packages to install. FehlendeSchriften tests each entry of the fixed list with Gefunden, using
 * either a given configuration file or the system's configuration. Its result goes to
 * Schriftenhinweis, which returns nothing for an empty list. If fontconfig cannot be set up, all
 * fonts count as missing.
 */
#include "Schriftpruefung.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace Ordavin::Setup {
namespace {

// These deleters let unique_ptr release fontconfig's objects on every return path.
struct KonfigurationFrei {
    void operator()(FcConfig* k) const { FcConfigDestroy(k); }
};
struct MusterFrei {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjekteFrei {
    void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct SchriftenFrei {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// A null configuration makes fontconfig use its current one. A pattern that cannot be parsed
// counts as not found.
bool Gefunden(FcConfig* konfiguration, const std::string& musterText) {
    const std::unique_ptr<FcPattern, MusterFrei> muster(
        FcNameParse(reinterpret_cast<const FcChar8*>(musterText.c_str())));
    if (!muster)
        return false;
    const std::unique_ptr<FcObjectSet, ObjekteFrei> objekte(FcObjectSetBuild(FC_FAMILY, nullptr));
    // FcFontList returns only fonts that match the pattern. FcFontMatch would offer the nearest
    // substitute instead, and a missing font would go unnoticed.
    const std::unique_ptr<FcFontSet, SchriftenFrei> schriften(
        FcFontList(konfiguration, muster.get(), objekte.get()));
    return schriften && schriften->nfont > 0;
}

} // namespace

// The third value is the fontconfig pattern searched for: a family name, or ":lang=zh" for
// whichever font covers Chinese. The first value is only shown to the user.
const std::vector<Schrift>& BenoetigteSchriften() {
    static const std::vector<Schrift> schriften{
        {"Liberation Sans", "fonts-liberation2", "Liberation Sans"},
        {"Liberation Serif", "fonts-liberation2", "Liberation Serif"},
        {"Carlito", "fonts-crosextra-carlito", "Carlito"},
        {"Caladea", "fonts-crosextra-caladea", "Caladea"},
        {"eine chinesische Schrift wie Noto Sans CJK SC", "fonts-noto-cjk", ":lang=zh"},
        {"Noto Color Emoji", "fonts-noto-color-emoji", "Noto Color Emoji"},
    };
    return schriften;
}

std::vector<Schrift> FehlendeSchriften(const std::optional<std::filesystem::path>& konfiguration) {
    // Stays null when no file is given, which selects the current configuration in Gefunden.
    std::unique_ptr<FcConfig, KonfigurationFrei> eigene;
    if (konfiguration) {
        eigene.reset(FcConfigCreate());
        // The order matters: the configuration must be loaded before its font set can be built
        // from the folders it names.
        if (!eigene ||
            !FcConfigParseAndLoad(eigene.get(), reinterpret_cast<const FcChar8*>(konfiguration->c_str()),
                                  FcTrue) ||
            !FcConfigBuildFonts(eigene.get()))
            return BenoetigteSchriften();
    } else if (!FcInit()) {
        return BenoetigteSchriften();
    }
    std::vector<Schrift> fehlend;
    for (const auto& schrift : BenoetigteSchriften())
        if (!Gefunden(eigene.get(), schrift.Muster))
            fehlend.push_back(schrift);
    return fehlend;
}

std::optional<std::string> Schriftenhinweis(const std::vector<Schrift>& fehlend) {
    if (fehlend.empty())
        return std::nullopt;
    std::string namen;
    std::string pakete;
    for (const auto& schrift : fehlend) {
        namen += (namen.empty() ? "" : ", ") + schrift.Name;
        // Two fonts can share a package, which is then named once: with both Liberation fonts and
        // Carlito missing, this gives " fonts-liberation2 fonts-crosextra-carlito". The leading
        // blank also separates the first package from "install" in the text below.
        if (pakete.find(" " + schrift.Paket) == std::string::npos)
            pakete += " " + schrift.Paket;
    }
    return "Ordavin ist installiert, aber auf diesem Rechner fehlen Schriften für die Rezepte: " + namen +
           ". Ohne sie bleiben chinesische Zeichen und Emoji im Ausdruck leer und Vorlagen brechen "
           "anders um. Bitte nachinstallieren mit: sudo apt-get install" +
           pakete;
}

} // namespace Ordavin::Setup
