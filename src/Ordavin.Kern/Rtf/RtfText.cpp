/*
 * Turns RTF or plain UTF-8 text into plain lines in three stages. `Umwandeln` looks at the first
 * non-blank characters and sends RTF to `Leser`, with `Notbehelf` as the substitute when that
 * throws, while other text only gets its line ends unified. `Leser` walks UTF-16 units once, keeps
 * group-scoped settings in a `Zustand` on a stack, and collects escaped bytes in `offen_` until
 * `Leeren` decodes them together. That buffer must be flushed before anything else is written or
 * the font changes, or characters would change order. Every non-blank result then passes
 * `Aufraeumen`, which first drops control characters and then rebuilds the lines.
 */
#include "RtfText.h"

#include "Codeseiten.h"

#include <Velmora.Blocks/Regex.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unordered_map>
#include <vector>

namespace Ordavin::Kern::Rtf {
namespace Text = Velmora::Core::Text;
namespace {

using namespace std::string_view_literals;

// Held in 64 bits so that `Groesster + 1`, the magnitude of the smallest 32-bit number, can be
// formed without overflow.
constexpr std::int64_t Groesster = std::numeric_limits<std::int32_t>::max();

// The font table has a value of its own because its control words are still evaluated while its
// text is dropped; in a skipped destination neither happens.
enum Ziel : std::int32_t { Sichtbar = 0, Uebersprungen = 1, Schrifttabelle = 2 };

/// The group-scoped state: copied when a group opens and restored when it closes.
struct Zustand {
    // Starts visible; a destination word changes it for the rest of its group, and the closing
    // brace brings the outer value back.
    std::int32_t Ziel = Sichtbar;
    std::int32_t UnicodeErsatz = 1;
    std::int32_t Schrift = 0;
    bool Verborgen = false;
    // Set from `\listtext` or `\pntext` to the end of the group and inherited by nested groups. It
    // turns tabs into blanks and starts the bullet clean-up when the outermost such group closes.
    bool InListentext = false;
};

/// The destinations whose whole content is dropped.
bool Ueberspringt(std::u16string_view wort) {
    static constexpr std::u16string_view woerter[]{u"colortbl",
                                                   u"stylesheet",
                                                   u"info",
                                                   u"pict",
                                                   u"object",
                                                   u"objdata",
                                                   u"header",
                                                   u"headerl",
                                                   u"headerr",
                                                   u"headerf",
                                                   u"footer",
                                                   u"footerl",
                                                   u"footerr",
                                                   u"footerf",
                                                   u"footnote",
                                                   u"annotation",
                                                   u"atnid",
                                                   u"atnauthor",
                                                   u"listtable",
                                                   u"listoverridetable",
                                                   u"rsidtbl",
                                                   u"generator",
                                                   u"xmlnstbl",
                                                   u"themedata",
                                                   u"colorschememapping",
                                                   u"latentstyles",
                                                   u"datastore",
                                                   u"fldinst",
                                                   u"bkmkstart",
                                                   u"bkmkend",
                                                   u"pntxta",
                                                   u"pntxtb",
                                                   u"filetbl",
                                                   u"revtbl",
                                                   u"userprops",
                                                   u"docvar",
                                                   u"nonshppict",
                                                   u"shp",
                                                   u"shpinst",
                                                   u"sp",
                                                   u"sn",
                                                   u"sv",
                                                   u"template",
                                                   u"wgrffmtfilter",
                                                   u"passwordhash",
                                                   u"pgdsctbl",
                                                   u"mmathPr",
                                                   u"operator",
                                                   u"author",
                                                   u"title",
                                                   u"subject",
                                                   u"keywords",
                                                   u"comment",
                                                   u"doccomm",
                                                   u"company",
                                                   u"manager",
                                                   u"category",
                                                   u"defchp",
                                                   u"defpap",
                                                   u"fchars",
                                                   u"lchars",
                                                   u"xe",
                                                   u"tc",
                                                   u"txe"};
    // Every control word of a text asks this; by first letter only a few names are left to compare.
    static const auto nachAnfang = [] {
        // The index is the first letter minus `a`, so every name in the list must begin with a
        // lower-case ASCII letter; any other start would index outside the 26 slots. The names are
        // compared with their case, as in `mmathPr`.
        std::array<std::vector<std::u16string_view>, 26> tabelle;
        for (const auto w : woerter)
            tabelle[static_cast<std::size_t>(w.front() - u'a')].push_back(w);
        return tabelle;
    }();
    // Control words may begin with a capital; those have no slot in the table and are never in the
    // list.
    if (wort.empty() || wort.front() < u'a' || wort.front() > u'z')
        return false;
    const auto& kandidaten = nachAnfang[static_cast<std::size_t>(wort.front() - u'a')];
    return std::find(kandidaten.begin(), kandidaten.end(), wort) != kandidaten.end();
}

bool IstBuchstabe(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IstZiffer(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IstLeerraum(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

/// The value of one or two hex digits with white space around a single one; -1 for anything else.
int HexWert(char16_t a, char16_t b) {
    // The range check comes before the narrowing: U+0141 cut to one byte would be 0x41 and pass as
    // the digit `A`.
    const auto ziffer = [](char16_t c) { return c < 128 ? Text::HexDigitValue(static_cast<char>(c)) : -1; };
    const int x = ziffer(a);
    const int y = ziffer(b);
    if (x >= 0 && y >= 0)
        return x * 16 + y;
    // A lone digit next to white space counts by its own value: `a` followed by a blank gives 10,
    // not 160.
    if (x >= 0 && IstLeerraum(b))
        return x;
    if (y >= 0 && IstLeerraum(a))
        return y;
    return -1;
}

/// Leading white space (the Unicode property) of UTF-8 text; the rest is never scanned.
std::size_t FuehrendesLeer(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto laenge = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < laenge) {
        // The macro moves `naechstes` past the character it decodes, so `i` is only moved up once
        // the character has proved to be white space. The result therefore always lies on a
        // character boundary: C2 A0 20 78 gives 3.
        std::int32_t naechstes = i;
        UChar32 c = 0;
        U8_NEXT(s, naechstes, laenge, c);
        // A negative value marks a broken sequence, which ends the white space like any visible
        // character.
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        i = naechstes;
    }
    return static_cast<std::size_t>(i);
}

std::string_view StartGetrimmt(std::string_view text) {
    return text.substr(FuehrendesLeer(text));
}

/// UTF-16 of UTF-8 in one pass; a broken sequence becomes U+FFFD. ASCII is copied here and only the runs
/// between take ICU: no sequence, whole or broken, holds an ASCII byte, so the cuts change nothing.
std::u16string AlsUtf16(std::string_view text) {
    // One unit per byte is enough: sequences of up to three bytes give one unit, four bytes give
    // two, and a broken sequence never gives more units than it has bytes. The extra unit leaves
    // room for the terminator ICU writes.
    std::u16string ziel(text.size() + 1, u'\0');
    std::size_t geschrieben = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ziel[geschrieben++] = static_cast<char16_t>(text[i++]);
            continue;
        }
        // The run goes on to the next ASCII byte, so that ICU sees whole sequences and not single
        // bytes of them.
        auto ende = i + 1;
        while (ende < text.size() && static_cast<unsigned char>(text[ende]) >= 0x80)
            ++ende;
        UErrorCode status = U_ZERO_ERROR;
        int32_t laenge = 0;
        u_strFromUTF8WithSub(ziel.data() + geschrieben, static_cast<int32_t>(ziel.size() - geschrieben),
                             &laenge, text.data() + i, static_cast<int32_t>(ende - i), 0xFFFD, nullptr,
                             &status);
        if (U_FAILURE(status))
            throw std::runtime_error(u_errorName(status));
        // Counts only the units written, without the terminator, which the next piece overwrites
        // or the final `resize` cuts off.
        geschrieben += static_cast<std::size_t>(laenge);
        i = ende;
    }
    ziel.resize(geschrieben);
    return ziel;
}

/// UTF-8 of UTF-16 in one pass; a lone surrogate becomes U+FFFD. ASCII is copied here as above.
std::string AlsUtf8(std::u16string_view text) {
    // Three bytes per unit is the upper bound: a single unit needs at most three, U+FFFD included,
    // and a surrogate pair needs four for its two units.
    std::string ziel(text.size() * 3 + 1, '\0');
    std::size_t geschrieben = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < 0x80) {
            ziel[geschrieben++] = static_cast<char>(text[i++]);
            continue;
        }
        auto ende = i + 1;
        // Both halves of a surrogate pair lie above 0x7F and so stay in one run, where ICU can
        // join them.
        while (ende < text.size() && text[ende] >= 0x80)
            ++ende;
        UErrorCode status = U_ZERO_ERROR;
        int32_t laenge = 0;
        u_strToUTF8WithSub(ziel.data() + geschrieben, static_cast<int32_t>(ziel.size() - geschrieben),
                           &laenge, text.data() + i, static_cast<int32_t>(ende - i), 0xFFFD, nullptr,
                           &status);
        if (U_FAILURE(status))
            throw std::runtime_error(u_errorName(status));
        geschrieben += static_cast<std::size_t>(laenge);
        i = ende;
    }
    ziel.resize(geschrieben);
    return ziel;
}

} // namespace

/// One forward pass over the UTF-16 code units of an RTF text.
class RtfText::Leser {
public:
    // Half the length is only a first guess at the share of visible text; the output grows beyond
    // it when needed.
    explicit Leser(std::u16string text) : text_(std::move(text)) { ausgabe_.reserve(text_.size() / 2); }

    // Good for one call per object: afterwards `pos_` stands at the end and the output has been
    // moved out.
    std::u16string Lesen() {
        while (pos_ < text_.size()) {
            const char16_t c = text_[pos_++];
            switch (c) {
            // Only the position moves on here. Bytes waiting in `offen_` stay together, so a
            // double-byte character may be split over two source lines.
            case u'\r':
            case u'\n':
                break;
            case u'\\':
                Steuerung();
                break;
            case u'{':
                // Bytes collected so far belong to the text before the brace and are written
                // before the group begins.
                Leeren();
                stapel_.push_back(zustand_);
                break;
            case u'}':
                // The pending bytes must reach the output first, since a bullet written as `\'b7`
                // would otherwise not be there yet when the list text is searched.
                Leeren();
                // True only when the group being closed is the outermost one in list text; closing
                // a nested group leaves the outer one still marked.
                if (zustand_.InListentext && (stapel_.empty() || !stapel_.back().InListentext))
                    ListenzeichenVereinheitlichen();
                // A closing brace without an opening one leaves the state as it is.
                if (!stapel_.empty()) {
                    zustand_ = stapel_.back();
                    stapel_.pop_back();
                }
                break;
            default:
                // These two cases need each character counted or inspected, which a run taken
                // whole would pass over.
                if (ueberspringen_ > 0 || zustand_.Ziel == Schrifttabelle)
                    Zeichen(c);
                else
                    Lauf();
            }
        }
        Leeren();
        return std::move(ausgabe_);
    }

private:
    bool Sichtbar_() const { return zustand_.Ziel == Sichtbar && !zustand_.Verborgen; }

    /// The plain characters from the one just read up to the next control, brace or end, taken whole:
    /// they change no state, so only the first one needs the checks of a single character.
    void Lauf() {
        Leeren();
        const auto anfang = pos_ - 1;
        // Line ends do not stop the run; they are cut out below, and only if the run is visible.
        while (pos_ < text_.size() && text_[pos_] != u'\\' && text_[pos_] != u'{' && text_[pos_] != u'}')
            ++pos_;
        // The run has been consumed by now, so hidden and skipped text is passed over in one step
        // as well.
        if (!Sichtbar_())
            return;
        // Line ends in the source are no text.
        for (auto i = anfang; i < pos_;) {
            auto ende = i;
            while (ende < pos_ && text_[ende] != u'\r' && text_[ende] != u'\n')
                ++ende;
            ausgabe_.append(text_, i, ende - i);
            i = ende + 1;
        }
    }

    void Zeichen(char16_t c) {
        if (ueberspringen_ > 0) {
            --ueberspringen_;
            return;
        }
        if (zustand_.Ziel == Schrifttabelle) {
            // A semicolon ends the font's entry. Until the next `\f` no font is open, and
            // `\fcharset` or `\cpg` have nothing to attach to.
            if (c == u';')
                definierteSchrift_ = -1;
            return;
        }
        Leeren();
        if (Sichtbar_())
            ausgabe_ += c;
    }

    // Enters with `pos_` behind the backslash. Anything but a letter is a symbol of exactly one
    // character; letters form a word with an optional number, which goes on to `Wort`.
    void Steuerung() {
        if (pos_ >= text_.size())
            return;
        const char16_t c = text_[pos_];
        if (!IstBuchstabe(c)) {
            ++pos_;
            switch (c) {
            case u'\r':
            case u'\n':
                // A backslash before a line end counts as a paragraph. With CR LF the CR makes the
                // break and `Lesen` then drops the LF, so there is only one.
                Absatz();
                break;
            case u'\'':
                Hexbyte();
                break;
            case u'*':
                // Remembered until the next control word, which is then skipped with the rest of
                // its group unless it is known to `Wort` as an exception.
                ignorierbar_ = true;
                break;
            case u'\\':
            case u'{':
            case u'}':
                Zeichen(c);
                break;
            case u'_':
                Zeichen(u'-');
                break;
            case u'~':
                Zeichen(u' ');
                break;
            default:
                break;
            }
            return;
        }
        const auto anfang = pos_;
        while (pos_ < text_.size() && IstBuchstabe(text_[pos_]))
            ++pos_;
        const std::u16string_view wort(text_.data() + anfang, pos_ - anfang);
        std::optional<std::int32_t> parameter;
        if (pos_ < text_.size() && (text_[pos_] == u'-' || IstZiffer(text_[pos_]))) {
            const bool negativ = text_[pos_] == u'-';
            if (negativ)
                ++pos_;
            // A number beyond 32 bits, or a minus without digits, is no parameter; its digits are used up.
            const auto ziffern = pos_;
            std::int64_t wert = 0;
            // Digits are added only up to the first value above the limit, so `wert` stays far
            // inside 64 bits while the loop still consumes the whole number. 99999999999 stops
            // growing at ten digits and is then refused.
            for (; pos_ < text_.size() && IstZiffer(text_[pos_]); ++pos_)
                if (wert <= Groesster + 1)
                    wert = wert * 10 + (text_[pos_] - u'0');
            // The negative side reaches one further: -2147483648 is a parameter, 2147483648 is
            // not.
            if (pos_ > ziffern && wert <= Groesster + (negativ ? 1 : 0))
                parameter = static_cast<std::int32_t>(negativ ? -wert : wert);
        }
        // One blank ends the control word and belongs to it; a second one is text. `\b  x` gives
        // one blank and the `x`.
        if (pos_ < text_.size() && text_[pos_] == u' ')
            ++pos_;
        // Taken and cleared before the call, so that `\*` affects this one word only.
        const bool ignorierbar = ignorierbar_;
        ignorierbar_ = false;
        Wort(wort, parameter, ignorierbar);
    }

    // The order of the tests matters. Destinations come first because they change how the rest of
    // the group is read, `\bin` comes before the early exits because its data must be jumped even
    // in skipped groups, and only then do words of visible text get their meaning.
    void Wort(std::u16string_view wort, std::optional<std::int32_t> n, bool ignorierbar) {
        if (wort == u"fonttbl"sv) {
            zustand_.Ziel = Schrifttabelle;
            return;
        }
        // A word marked with `\*` is dropped with its group whether or not its name is in the
        // list. Field results are the exception, since they hold the text a reader sees. In the
        // font table this also keeps nested marked groups away from the font entries.
        if (Ueberspringt(wort) || (ignorierbar && wort != u"fldrslt"sv)) {
            Leeren();
            zustand_.Ziel = Uebersprungen;
            return;
        }
        // The raw data may hold braces and backslashes; read as RTF they would upset the group
        // stack. The jump is limited to the end of the text.
        if (wort == u"bin"sv && n && *n > 0) {
            pos_ = std::min(text_.size(), pos_ + static_cast<std::size_t>(*n));
            return;
        }
        if (zustand_.Ziel == Schrifttabelle) {
            // The three words handled here mean nothing without a number.
            if (!n)
                return;
            // Opens the entry of this font; the character set words that follow store their code
            // page under its number. A later `\cpg` replaces what `\fcharset` stored.
            if (wort == u"f"sv)
                definierteSchrift_ = *n;
            else if (wort == u"fcharset"sv && definierteSchrift_ >= 0)
                schriften_[definierteSchrift_] = Codepage(*n);
            else if (wort == u"cpg"sv && definierteSchrift_ >= 0)
                schriften_[definierteSchrift_] = *n;
            return;
        }
        if (zustand_.Ziel == Uebersprungen)
            return;

        // From here on the target is visible text, though it may still be hidden by `\v`.
        if (wort == u"par"sv || wort == u"line"sv || wort == u"row"sv || wort == u"page"sv ||
            wort == u"sect"sv || wort == u"nestrow"sv)
            Absatz();
        else if (wort == u"tab"sv)
            Sichtbares(zustand_.InListentext ? u' ' : u'\t');
        else if (wort == u"cell"sv || wort == u"nestcell"sv)
            Sichtbares(u'\t');
        else if (wort == u"bullet"sv)
            Sichtbares(u'\u2022');
        else if (wort == u"emdash"sv)
            Sichtbares(u'\u2014');
        else if (wort == u"endash"sv)
            Sichtbares(u'\u2013');
        else if (wort == u"lquote"sv)
            Sichtbares(u'\u2018');
        else if (wort == u"rquote"sv)
            Sichtbares(u'\u2019');
        else if (wort == u"ldblquote"sv)
            Sichtbares(u'\u201C');
        else if (wort == u"rdblquote"sv)
            Sichtbares(u'\u201D');
        else if (wort == u"emspace"sv || wort == u"enspace"sv || wort == u"qmspace"sv)
            Sichtbares(u' ');
        else if (wort == u"listtext"sv || wort == u"pntext"sv) {
            // Flushed before the position is noted, or bytes from before the list text would be
            // counted as part of it.
            Leeren();
            zustand_.InListentext = true;
            listentextAnfang_ = ausgabe_.size();
        } else if (wort == u"f"sv && n) {
            Leeren();
            zustand_.Schrift = *n;
        } else if (wort == u"deff"sv && n) {
            // Kept for `\plain`, which returns to this font, and used at once for text that names
            // no font.
            standardSchrift_ = *n;
            zustand_.Schrift = *n;
        } else if (wort == u"plain"sv) {
            Leeren();
            zustand_.Schrift = standardSchrift_;
            zustand_.Verborgen = false;
        } else if (wort == u"v"sv) {
            Leeren();
            // Without a number or with any but zero the text is hidden; `\v0` shows it again.
            zustand_.Verborgen = !n || *n != 0;
        } else if (wort == u"u"sv && n) {
            Leeren();
            // A new escape ends whatever skipping the previous one left over.
            ueberspringen_ = 0;
            if (Sichtbar_()) {
                const auto zeichen = *n < 0 ? static_cast<std::int64_t>(*n) + 65536 : *n;
                ausgabe_ += static_cast<char16_t>(zeichen & 0xFFFF);
            }
            // Set for hidden text too, so that its replacement characters are counted in the same
            // way.
            ueberspringen_ = zustand_.UnicodeErsatz;
        } else if (wort == u"uc"sv && n) {
            zustand_.UnicodeErsatz = std::max(*n, 0);
        } else if (wort == u"ansicpg"sv && n) {
            dokumentCodepage_ = *n;
        }
    }

    // For characters named by a control word. Unlike `Zeichen` it does not use up the count of
    // replacement characters.
    void Sichtbares(char16_t c) {
        Leeren();
        if (Sichtbar_())
            ausgabe_ += c;
    }

    void Absatz() {
        Leeren();
        // Asks only for the target: a paragraph break inside hidden text still ends the line.
        if (zustand_.Ziel == Sichtbar)
            ausgabe_ += u'\n';
    }

    // Collects the byte instead of decoding it, because in some code pages two escapes form one
    // character: `\'82\'a0` in code page 932 is a single kana.
    void Hexbyte() {
        // `pos_` never exceeds the size, so the subtraction cannot wrap. Here and after an invalid
        // value the position stays put, and what follows the apostrophe is read as ordinary text.
        if (text_.size() - pos_ < 2)
            return;
        const int wert = HexWert(text_[pos_], text_[pos_ + 1]);
        if (wert < 0)
            return;
        pos_ += 2;
        if (ueberspringen_ > 0) {
            --ueberspringen_;
            return;
        }
        if (zustand_.Ziel != Sichtbar)
            return;
        // A font without an entry of its own uses the code page of the document.
        const auto schrift = schriften_.find(zustand_.Schrift);
        const int codepage = schrift != schriften_.end() ? schrift->second : dokumentCodepage_;
        // All bytes in `offen_` share one code page; a change decodes the earlier ones under
        // theirs first.
        if (!offen_.empty() && offenCodepage_ != codepage)
            Leeren();
        offenCodepage_ = codepage;
        if (!zustand_.Verborgen)
            offen_ += static_cast<char>(wert);
    }

    // Writes the collected bytes under the code page they were collected with, whatever font is
    // current now. Hidden bytes never enter the buffer, so no visibility check is needed here.
    void Leeren() {
        if (offen_.empty())
            return;
        Codeseiten::Anhaengen(offenCodepage_, offen_, ausgabe_);
        offen_.clear();
    }

    void ListenzeichenVereinheitlichen() {
        // Starts where the list text began, so a middle dot in the text before it stays what it
        // is.
        for (auto i = std::min(listentextAnfang_, ausgabe_.size()); i < ausgabe_.size(); ++i) {
            const char16_t c = ausgabe_[i];
            if (c == u'\u00B7' || c == u'\uF06C' || c == u'\uF0A7' || c == u'\uF0B7')
                ausgabe_[i] = u'\u2022';
        }
    }

    // Gives the code page for the number of a `\fcharset`, for example 1251 for 204. Unlisted
    // numbers take the document's code page as known at that moment, so an `\ansicpg` read later
    // does not change fonts already entered.
    int Codepage(std::int32_t zeichensatz) const {
        switch (zeichensatz) {
        case 0:
            return 1252;
        case 2:
            return Codeseiten::Symbol;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        default:
            return dokumentCodepage_;
        }
    }

    std::u16string text_;
    std::size_t pos_ = 0;
    std::u16string ausgabe_;
    std::string offen_;
    int offenCodepage_ = 1252;
    std::unordered_map<std::int32_t, int> schriften_;
    int dokumentCodepage_ = 1252;
    std::int32_t standardSchrift_ = 0;
    // The font table entry being read, or -1 between entries.
    std::int32_t definierteSchrift_ = -1;
    std::int32_t ueberspringen_ = 0;
    std::size_t listentextAnfang_ = 0;
    bool ignorierbar_ = false;
    Zustand zustand_;
    std::vector<Zustand> stapel_;
};

std::string RtfText::Umwandeln(const std::optional<std::string>& text) {
    return text ? Umwandeln(std::string_view(*text)) : std::string();
}

std::string RtfText::Umwandeln(std::string_view eingabe) {
    // Only blank text ends here. The offset is used again to find the RTF mark behind leading
    // white space.
    const auto leer = FuehrendesLeer(eingabe);
    if (leer == eingabe.size())
        return {};
    if (eingabe.substr(leer).starts_with("{\\rtf")) {
        try {
            // Broken UTF-8 reads as U+FFFD; the reader counts in UTF-16 code units.
            Leser leser(AlsUtf16(eingabe.substr(leer)));
            return Aufraeumen(AlsUtf8(leser.Lesen()));
        } catch (...) {
            // RTF the reader cannot follow is read by the fallback below; nothing is lost.
        }
        // The fallback's patterns refuse broken UTF-8.
        const auto text = Text::ToValidUtf8(eingabe);
        const auto getrimmt = StartGetrimmt(text);
        try {
            return Aufraeumen(Notbehelf(getrimmt));
        } catch (...) {
            // Only a pattern engine giving up on pathological input comes here: then the raw text.
            return Aufraeumen(getrimmt);
        }
    }
    // Plain text keeps the indentation of its first line, as `eingabe` is passed on untrimmed.
    const auto text = Text::ToValidUtf8(eingabe);
    std::string einfach;
    einfach.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string_view rest(text.data() + i, text.size() - i);
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            einfach += '\n';
        } else if (c == '\f') {
            einfach += '\n';
        } else if (rest.starts_with("\u0085")) {
            einfach += '\n';
            // The loop adds one more step, so both bytes of the NEL are passed; the three-byte
            // separators below work alike.
            i += 1;
        } else if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
            einfach += '\n';
            i += 2;
        } else {
            einfach += c;
        }
    }
    return Aufraeumen(einfach);
}

namespace {

/// The bytes that pass the clean-up unchanged wherever they stand: everything but the C0 controls other
/// than TAB and LF, DEL, and the lead bytes of the characters looked at below.
constexpr std::array<bool, 256> Unveraendert = [] {
    std::array<bool, 256> tabelle{};
    for (int c = 0; c < 256; ++c)
        tabelle[c] =
            (c >= 0x20 || c == '\t' || c == '\n') && c != 0x7F && c != 0xC2 && c != 0xE2 && c != 0xEF;
    return tabelle;
}();

/// The text with its control characters settled: a CR (alone or before a LF), a NEL and the line and
/// paragraph separators end a line, a TAB and a LF stay, every other control character goes. RTF writes
/// them as escapes (\'0d, \u7?), and inside a line they glue words together or cut the text for readers
/// of C strings. The direction overrides and isolates and the byte order mark go too: unseen, they make a
/// printed line read otherwise than the text that was stored.
std::string OhneSteuerzeichen(std::string_view text) {
    std::string ergebnis;
    ergebnis.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Most of a text is plain: taken over a run at a time.
        auto ende = i;
        while (ende < n && Unveraendert[s[ende]])
            ++ende;
        ergebnis.append(text.data() + i, ende - i);
        i = ende;
        if (i == n)
            break;
        const unsigned c = s[i];
        const auto rest = text.substr(i);
        if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
            ergebnis += '\n';
            i += 3;
            continue;
        }
        // U+202A to U+202E are E2 80 AA to E2 80 AE; U+2066 to U+2069 are E2 81 A6 to E2 81 A9.
        const unsigned zweites = rest.size() >= 3 ? s[i + 1] : 0u;
        const unsigned drittes = rest.size() >= 3 ? s[i + 2] : 0u;
        if (rest.starts_with("\uFEFF") ||
            (c == 0xE2 && zweites == 0x80 && drittes >= 0xAA && drittes <= 0xAE) ||
            (c == 0xE2 && zweites == 0x81 && drittes >= 0xA6 && drittes <= 0xA9)) {
            i += 3;
            continue;
        }
        if (c == '\r') {
            // Before a LF the CR just goes; the LF is copied with the next run and ends the line
            // once.
            if (i + 1 >= n || s[i + 1] != '\n')
                ergebnis += '\n';
            ++i;
        } else if (c == 0xC2 && i + 1 < n && s[i + 1] >= 0x80 && s[i + 1] <= 0x9F) {
            // The controls U+0080 to U+009F; only NEL is a line end.
            if (s[i + 1] == 0x85)
                ergebnis += '\n';
            i += 2;
        } else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            ++i;
        } else {
            // A lead byte of some other character, such as E2 in the euro sign E2 82 AC. Only this
            // byte is written here; the bytes behind it count as unchanged and follow with the
            // next run. A no-break space also passes this way and becomes a blank in `Aufraeumen`.
            ergebnis += static_cast<char>(c);
            ++i;
        }
    }
    return ergebnis;
}

} // namespace

std::string RtfText::Aufraeumen(std::string_view roh) {
    const auto bereinigt = OhneSteuerzeichen(roh);
    const std::string_view text = bereinigt;
    std::string ergebnis;
    ergebnis.reserve(text.size());
    // Says that at least one empty line was passed since the last line with content. However many
    // there were, the next line gets one: `a`, three line feeds and `b` become `a`, two line feeds
    // and `b`.
    bool leerOffen = false;
    std::size_t anfang = 0;
    for (;;) {
        const auto ende = text.find('\n', anfang);
        const auto zeile =
            text.substr(anfang, ende == std::string_view::npos ? std::string_view::npos : ende - anfang);
        // The line goes straight into the result behind the break it needs; an empty one is taken back.
        const auto vorher = ergebnis.size();
        if (!ergebnis.empty())
            ergebnis += leerOffen ? "\n\n" : "\n";
        // The trimming below stops at this mark, so it cannot eat into the break or the line
        // before.
        const auto inhalt = ergebnis.size();
        for (std::size_t i = 0; i < zeile.size();) {
            // A no-break space (C2 A0) becomes a blank.
            const auto c2 = zeile.find('\xC2', i);
            if (c2 == std::string_view::npos || c2 + 1 >= zeile.size()) {
                ergebnis.append(zeile.substr(i));
                break;
            }
            ergebnis.append(zeile.substr(i, c2 - i));
            if (zeile[c2 + 1] == '\xA0') {
                ergebnis += ' ';
                i = c2 + 2;
            } else {
                ergebnis += zeile[c2];
                i = c2 + 1;
            }
        }
        // Runs after the no-break spaces were replaced, so those at the end of a line go too.
        while (ergebnis.size() > inhalt &&
               (ergebnis.back() == ' ' || ergebnis.back() == '\t' || ergebnis.back() == '\r'))
            ergebnis.pop_back();
        if (ergebnis.size() == inhalt) {
            // Takes the break back as well, which is why empty lines at the end leave no trace; at
            // the start `leerOffen` stays false because there is nothing to separate yet.
            ergebnis.resize(vorher);
            leerOffen = !ergebnis.empty();
        } else {
            leerOffen = false;
        }
        if (ende == std::string_view::npos)
            break;
        anfang = ende + 1;
    }
    return ergebnis;
}

std::string RtfText::Notbehelf(std::string_view text) {
    static const Velmora::Blocks::Regex absatz(R"(\\par[d]?\b)");
    static const Velmora::Blocks::Regex steuerung(R"(\\[a-zA-Z]+-?\d* ?|[{}])");
    // Paragraphs are replaced first, or the second pattern would remove them like any other word.
    // `{\rtf1 A\par B}` becomes `A`, a line feed and ` B`; the blank behind `\par` remains.
    return steuerung.Replace(absatz.Replace(StartGetrimmt(text), "\n"), "");
}

} // namespace Ordavin::Kern::Rtf
