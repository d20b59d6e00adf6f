/*
 * Maps font names to installed families and finds characters that no font can draw. Aufloesen and
 * MitErsatz go from a name to one family plus coverage fonts, while Installierbar rewrites a whole
 * family list; both routes read the same substitution table. The character checks bypass Qt and
 * ask fontconfig, remembering the answer per code point, and MitErsatzzeichen and FehlendeZeichen
 * share that memory and one notion of invisible characters. Table, installed set and remembered
 * answers are function-local statics that last until the process ends.
 */
#include "Schriftarten.h"

#include <QFontDatabase>
#include <fontconfig/fontconfig.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Ordavin::Kern::Druck {

namespace {

using Liste = std::vector<QString>;

} // namespace

// Built on the first call and shared afterwards. Keys ignore letter case, so "arial" finds the row
// of "Arial". Lookup goes one level deep: the substitutes of a substitute are not followed, so
// each name needs its complete list in its own row.
const Ersatzliste& Schriftarten::Ersatztabelle() {
    static const auto tabelle = [] {
        Ersatzliste t;
        const auto setze = [&t](std::initializer_list<const char*> namen, Liste ersatz) {
            // Every name of a row gets its own copy of the list. emplace keeps an existing key, so
            // a name repeated in a later row would leave the first list in force.
            for (const char* n : namen)
                t.emplace(QString::fromUtf8(n), ersatz);
        };
        setze({"Arial", "Microsoft Sans Serif", "MS Sans Serif"},
              {"Liberation Sans", "Arimo", "Nimbus Sans", "TeX Gyre Heros", "FreeSans"});
        setze({"Helvetica", "Helvetica Neue"},
              {"Nimbus Sans", "TeX Gyre Heros", "Liberation Sans", "Arimo", "FreeSans"});
        setze({"Arial Narrow", "Helvetica Narrow", "Helvetica Condensed"},
              {"Liberation Sans Narrow", "Nimbus Sans Narrow", "TeX Gyre Heros Cn"});
        setze({"Times New Roman"},
              {"Liberation Serif", "Tinos", "Nimbus Roman", "TeX Gyre Termes", "FreeSerif"});
        setze({"Times", "Times Roman"},
              {"Nimbus Roman", "TeX Gyre Termes", "Liberation Serif", "Tinos", "FreeSerif"});
        setze({"Courier New"},
              {"Liberation Mono", "Cousine", "Nimbus Mono PS", "TeX Gyre Cursor", "FreeMono"});
        setze({"Courier"}, {"Nimbus Mono PS", "TeX Gyre Cursor", "Liberation Mono", "Cousine", "FreeMono"});
        setze({"Calibri", "Calibri Light"}, {"Carlito"});
        setze({"Cambria"}, {"Caladea"});
        setze({"Palatino Linotype", "Palatino", "Book Antiqua"}, {"P052", "TeX Gyre Pagella"});
        setze({"Bookman Old Style", "Bookman"}, {"URW Bookman", "TeX Gyre Bonum"});
        setze({"Century Schoolbook", "New Century Schoolbook", "Century"}, {"C059", "TeX Gyre Schola"});
        setze({"Century Gothic", "Avant Garde", "ITC Avant Garde Gothic"},
              {"URW Gothic", "TeX Gyre Adventor"});
        setze({"Monotype Corsiva", "Zapf Chancery"}, {"Z003", "TeX Gyre Chorus"});
        setze({"Symbol"}, {"Standard Symbols PS"});
        setze({"Zapf Dingbats"}, {"D050000L"});
        setze({"Comic Sans MS"}, {"Comic Neue"});
        setze({"Garamond"}, {"EB Garamond"});
        setze({"Gill Sans", "Gill Sans MT"}, {"Gillius ADF"});
        setze({"Georgia"}, {"Gelasio", "DejaVu Serif", "Noto Serif"});
        setze({"Verdana", "Tahoma"}, {"DejaVu Sans", "Noto Sans"});
        setze({"Segoe UI"}, {"Open Sans", "Noto Sans", "DejaVu Sans"});
        setze({"Trebuchet MS"}, {"Ubuntu", "Open Sans", "DejaVu Sans"});
        setze({"Lucida Sans", "Lucida Sans Unicode", "Lucida Grande"}, {"DejaVu Sans"});
        setze({"Lucida Console", "Lucida Sans Typewriter"}, {"DejaVu Sans Mono", "Liberation Mono"});
        setze({"Consolas"}, {"Inconsolata", "DejaVu Sans Mono", "Liberation Mono"});
        // Generic names are keys like any other; no other place gives them a meaning.
        setze({"sans-serif", "sans"}, {"Liberation Sans", "DejaVu Sans", "Noto Sans", "Arial"});
        setze({"serif"}, {"Liberation Serif", "DejaVu Serif", "Noto Serif", "Times New Roman"});
        setze({"monospace"}, {"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono", "Courier New"});
        // The reverse direction: layouts that name a free family still resolve where only the
        // original is installed.
        setze({"Liberation Sans"}, {"Arial", "Arimo"});
        setze({"Liberation Serif"}, {"Times New Roman", "Tinos"});
        setze({"Liberation Mono"}, {"Courier New", "Cousine"});
        setze({"Carlito"}, {"Calibri"});
        setze({"Caladea"}, {"Cambria"});
        setze({"DejaVu Sans"}, {"Verdana"});
        return t;
    }();
    return tabelle;
}

namespace {

// Tried by Aufloesen after all names and their substitutes. Installierbar does not use it.
const Liste LetzteWahl = {"Arial", "Liberation Sans", "Arimo", "DejaVu Sans", "Noto Sans"};

// Additions rather than alternatives: MitErsatz appends each available entry behind the resolved
// family, in this order.
const Liste Abdeckung = {
    "DejaVu Sans",    "Noto Sans",        "Noto Sans Symbols 2", "Noto Sans Symbols", "Noto Sans Math",
    "Symbola",        "Noto Sans CJK SC", "Noto Sans Arabic",    "Noto Sans Hebrew",  "Noto Sans Devanagari",
    "Noto Sans Thai", "Segoe UI Symbol",  "Segoe UI Emoji",      "Microsoft YaHei",   "Arial Unicode MS"};

} // namespace

// The name may be a comma-separated list. Whether a family exists is decided only by the
// predicate, so this works on any set of fonts, not just the installed ones.
QString Schriftarten::Aufloesen(const QString& name, const Verfuegbar& verfuegbar) {
    // A blank name comes back untouched instead of becoming a last-resort family.
    if (name.trimmed().isEmpty())
        return name;
    Liste genannt;
    // Empty parts are dropped, so "Arial,,Verdana" or a trailing comma never offers an empty
    // family to the predicate.
    for (const QString& teil : name.split(QLatin1Char(',')))
        if (const QString t = teil.trimmed(); !t.isEmpty())
            genannt.push_back(t);
    // Every named family ranks before any substitute. For "Foo, Arial" the candidates are Foo,
    // Arial, Liberation Sans, Arimo and so on; where only Arimo is available, Arimo is returned.
    Liste kandidaten = genannt;
    for (const QString& n : genannt)
        if (const auto it = Ersatztabelle().find(n); it != Ersatztabelle().end())
            kandidaten.insert(kandidaten.end(), it->second.begin(), it->second.end());
    kandidaten.insert(kandidaten.end(), LetzteWahl.begin(), LetzteWahl.end());
    for (const QString& k : kandidaten)
        if (verfuegbar(k))
            return k;
    return name;
}

QStringList Schriftarten::MitErsatz(const QString& name, const Verfuegbar& verfuegbar) {
    const QString aufgeloest = Aufloesen(name, verfuegbar);
    QStringList ergebnis{aufgeloest};
    // The resolved family may itself be in the coverage list; comparing without letter case keeps
    // "dejavu sans" from being followed by "DejaVu Sans".
    for (const QString& f : Abdeckung)
        if (verfuegbar(f) && f.compare(aufgeloest, Qt::CaseInsensitive) != 0)
            ergebnis.append(f);
    return ergebnis;
}

QStringList Schriftarten::MitErsatz(const QString& name) {
    const auto& installiert = LadeInstallierte();
    // The lambda borrows the set by reference, which holds because the set is a static that
    // outlives every call. Its lookup ignores letter case.
    return MitErsatz(name, [&installiert](const QString& f) { return installiert.contains(f); });
}

// Unlike Aufloesen this keeps every installed substitute, not just the first, and drops a family
// that has none. With Liberation Sans, Arimo and Noto Sans CJK SC installed, {"Arial", "Noto Sans
// CJK SC"} becomes {"Liberation Sans", "Arimo", "Noto Sans CJK SC"}.
QStringList Schriftarten::Installierbar(const QStringList& familien) {
    const auto& installiert = LadeInstallierte();
    QStringList ergebnis;
    for (const QString& f : familien) {
        if (installiert.contains(f)) {
            ergebnis.append(f);
            continue;
        }
        if (const auto it = Ersatztabelle().find(f); it != Ersatztabelle().end())
            for (const QString& e : it->second)
                if (installiert.contains(e))
                    ergebnis.append(e);
    }
    // Families can share substitutes, as Arial and Helvetica do; the first occurrence stays, so
    // the earlier family decides the rank.
    ergebnis.removeDuplicates();
    // When nothing is left the caller's list is returned, leaving the choice of a fallback to Qt.
    return ergebnis.isEmpty() ? familien : ergebnis;
}

const Familienmenge& Schriftarten::LadeInstallierte() {
    // Built by the first caller while others wait; fonts installed later are seen after a restart.
    static const Familienmenge installiert = [] {
        Familienmenge menge;
        // Qt needs a QGuiApplication before its font database can be asked, so the first call must
        // come after that is constructed.
        for (QString f : QFontDatabase::families()) {
            // A family that several foundries supply is listed as "Family [Foundry]".
            if (const auto klammer = f.indexOf(QLatin1String(" ["));
                klammer > 0 && f.endsWith(QLatin1Char(']')))
                f.truncate(klammer);
            // Entries of several foundries shrink to the same name here, and the set keeps one of
            // them.
            menge.insert(f);
        }
        return menge;
    }();
    return installiert;
}

namespace {

// This and the next three types let unique_ptr release fontconfig objects through their C
// functions, also on an early return.
struct MusterFrei {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjekteFrei {
    void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct SchriftenFrei {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ZeichenFrei {
    void operator()(FcCharSet* z) const { FcCharSetDestroy(z); }
};

/// Whether some font that fontconfig lists matches the pattern.
bool Gelistet(FcPattern* muster) {
    // Listing returns only fonts that satisfy the pattern and, unlike fontconfig's matching, never
    // falls back to the nearest font, so an empty result really means none. The pattern stays the
    // caller's.
    const std::unique_ptr<FcObjectSet, ObjekteFrei> objekte(FcObjectSetBuild(FC_FAMILY, nullptr));
    const std::unique_ptr<FcFontSet, SchriftenFrei> schriften(FcFontList(nullptr, muster, objekte.get()));
    return schriften && schriften->nfont > 0;
}

/// Whether some installed font has the character; asked once per character and process.
bool Abgedeckt(char32_t zeichen) {
    static std::mutex sperre;
    static std::map<char32_t, bool> bekannt;
    // Held during the fontconfig query as well, so threads asking for the same character search
    // only once; the others wait.
    const std::lock_guard halten(sperre);
    if (const auto it = bekannt.find(zeichen); it != bekannt.end())
        return it->second;
    // A pattern with a set of one character lists the fonts whose own set contains it. The pattern
    // keeps its own reference to the set, so both objects are released here separately.
    const std::unique_ptr<FcPattern, MusterFrei> muster(FcPatternCreate());
    const std::unique_ptr<FcCharSet, ZeichenFrei> zeichensatz(FcCharSetCreate());
    FcCharSetAddChar(zeichensatz.get(), zeichen);
    FcPatternAddCharSet(muster.get(), FC_CHARSET, zeichensatz.get());
    const bool ja = Gelistet(muster.get());
    // A negative answer is remembered too, so a font installed while the process runs does not
    // change it.
    bekannt.emplace(zeichen, ja);
    return ja;
}

/// Characters that draw nothing of their own: no font needs to have them.
bool Unsichtbar(char32_t zeichen) {
    // Combining marks count as invisible, so a missing accent is neither reported nor replaced.
    // Lone surrogates fall through to the default and are looked up like visible characters.
    switch (QChar::category(zeichen)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return zeichen == 0xFE0F || zeichen == 0xFE0E;
    }
}

} // namespace

QStringList Schriftarten::FehlendeZeichen(const QString& text) {
    QStringList fehlend;
    std::set<char32_t> gesehen;
    // Walks code points rather than UTF-16 units, so a surrogate pair is looked up and reported as
    // one character.
    for (const char32_t zeichen : text.toStdU32String()) {
        if (Unsichtbar(zeichen) || !gesehen.insert(zeichen).second)
            continue;
        if (!Abgedeckt(zeichen))
            fehlend.append(QString::fromUcs4(&zeichen, 1));
    }
    return fehlend;
}

QString Schriftarten::MitErsatzzeichen(const QString& text) {
    // Chosen once per process, by the same lookup that decides about the text's characters.
    static const QChar marke = Abgedeckt(U'\u25A1') ? QChar(0x25A1) : QChar(u'?');
    QString ergebnis = text;
    for (qsizetype i = 0; i < ergebnis.size(); ++i) {
        // Both halves must be present; the bounds test keeps a high surrogate at the very end from
        // reading past the string.
        const bool paar =
            ergebnis[i].isHighSurrogate() && i + 1 < ergebnis.size() && ergebnis[i + 1].isLowSurrogate();
        const char32_t zeichen =
            paar ? QChar::surrogateToUcs4(ergebnis[i], ergebnis[i + 1]) : ergebnis[i].unicode();
        // An emoji at units 4 and 5 that no font has becomes the mark at 4 and U+200B at 5. The
        // length stays the same, which Setzkasten relies on for its format ranges.
        if (!Unsichtbar(zeichen) && !Abgedeckt(zeichen)) {
            ergebnis[i] = marke;
            if (paar)
                ergebnis[i + 1] = QChar(0x200B);
        }
        // Steps over the second half, which would otherwise be looked up as a lone surrogate.
        if (paar)
            ++i;
    }
    return ergebnis;
}

// Each entry is checked by its exact pattern, without the substitution table: Liberation Sans is
// reported even where Arial itself is installed.
QStringList Schriftarten::FehlendeFamilien() {
    struct Erwartet {
        const char* Name;
        const char* Paket;
        /// A fontconfig pattern: a family, or ":lang=zh" for any Chinese font.
        const char* Muster;
    };
    static const Erwartet erwartet[] = {
        {"Liberation Sans", "fonts-liberation2", "Liberation Sans"},
        {"Liberation Serif", "fonts-liberation2", "Liberation Serif"},
        {"Carlito", "fonts-crosextra-carlito", "Carlito"},
        {"Caladea", "fonts-crosextra-caladea", "Caladea"},
        {"eine chinesische Schrift wie Noto Sans CJK SC", "fonts-noto-cjk", ":lang=zh"},
        {"Noto Color Emoji", "fonts-noto-color-emoji", "Noto Color Emoji"},
    };
    QStringList fehlend;
    for (const auto& e : erwartet) {
        const std::unique_ptr<FcPattern, MusterFrei> muster(
            FcNameParse(reinterpret_cast<const FcChar8*>(e.Muster)));
        // A pattern that cannot be parsed counts as missing rather than being skipped.
        if (!muster || !Gelistet(muster.get()))
            fehlend.append(QString::fromUtf8(e.Name) + QStringLiteral(" (") + QString::fromUtf8(e.Paket) +
                           QLatin1Char(')'));
    }
    return fehlend;
}

} // namespace Ordavin::Kern::Druck
