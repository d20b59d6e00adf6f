#include "Zeilenabgleich.h"

#include "Textzeilen.h"

#include <Velmora.Blocks/InvariantCase.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace Ordavin::Kern::Dokumente {
namespace {

namespace Text = Velmora::Core::Text;
using Velmora::Blocks::Regex;

// Compiled once per process and shared by every matching, also by concurrent ones.
//
// The name is the shortest text before blanks and an amount. Taken literally, that pattern tries every
// blank of a long run as the name's end and every digit of a long number as the amount's end, which
// grows with the square of the line and lets a single odd line of an old text exhaust the matcher.
// The same lines match here without going back: a name ends on a character that is no blank (or is
// the one blank at the very start), the blanks and digits after it are taken whole (giving some back
// could never lead to a match, as a digit or blank would follow), and so is the remark.
const Regex& ZeileMitMenge() {
    static const Regex regex(R"(^(?<name>.+?)(?<=\S|^\s)\s++(?<menge>\d++(?:[.,]\d++)?+)\s*)"
                             R"((?<einheit>mg|g|ml|Btl\.?|Beutel|Stk\.?|Tbl\.?|Kps\.?|Tr\.?|Tropfen|OP)?)"
                             R"((?:\s++(?<rest>.*+))?$)",
                             Regex::IgnoreCase);
    return regex;
}

const Regex& Packungszeile() {
    static const Regex regex(R"(\b1\s*OP\b)", Regex::IgnoreCase);
    return regex;
}

const Regex& Kopfzeile() {
    static const Regex regex(R"(^\s*(Rp\.?:?|Rezept:?)\s*$)", Regex::IgnoreCase);
    return regex;
}

bool Blank(const std::optional<std::string>& text) {
    return !text || Text::Trim(*text).empty();
}

/// A line without surrounding blanks and without the bullets and dashes of a list in front.
std::string Bereinigt(std::string_view zeile) {
    static constexpr std::string_view Punkt = "\u2022";
    static constexpr std::string_view Mittelpunkt = "\u00B7";
    auto rest = Text::Trim(zeile);
    for (;;) {
        if (rest.starts_with('-'))
            rest.remove_prefix(1);
        else if (rest.starts_with(Punkt))
            rest.remove_prefix(Punkt.size());
        else if (rest.starts_with(Mittelpunkt))
            rest.remove_prefix(Mittelpunkt.size());
        else
            break;
    }
    return std::string(Text::Trim(rest));
}

/// A line that says nothing but "1 OP": only such a line belongs to the patent medicine above it. A
/// line with more in it ("Gui Pi Wan 1 OP") may name a medicine of its own and is matched as one, so
/// that it becomes a position or stays among the unrecognised, and never vanishes into the line before.
bool NurPackung(std::string_view zeile) {
    return Packungszeile().IsMatch(zeile) &&
           Zeilenabgleich::Normal(Packungszeile().Replace(zeile, " ")).empty();
}

} // namespace

std::optional<std::pair<std::string, std::string>> Zeilenabgleich::PlzOrt(std::string_view text) {
    const auto zeile = Velmora::Core::Text::Trim(text);
    std::size_t ziffern = 0;
    while (ziffern < zeile.size() && zeile[ziffern] >= '0' && zeile[ziffern] <= '9')
        ++ziffern;
    if (ziffern < 4 || ziffern > 5)
        return std::nullopt;
    const auto rest = zeile.substr(ziffern);
    const auto ort = Velmora::Core::Text::Trim(rest);
    // The postcode stands apart from the town, and the town is one line.
    if (ort.empty() || ort.data() == rest.data() || ort.find('\n') != std::string_view::npos)
        return std::nullopt;
    return std::pair(std::string(zeile.substr(0, ziffern)), std::string(ort));
}

Abgleich Zeilenabgleich::Abgleichen(std::string_view text, Bibliothek::IBibliothek& bibliothek,
                                    Modell::Darreichungsform form, std::stop_token stop) {
    std::string ohneWagenruecklauf(text);
    std::erase(ohneWagenruecklauf, '\r');

    Abgleich abgleich;
    // A pack line ("1 OP") belongs to the patent medicine on the medicine line before it.
    bool packungOffen = false;
    for (const auto roh : Zeilenweise(ohneWagenruecklauf)) {
        Velmora::Core::ThrowIfStopRequested(stop);
        const auto zeile = Bereinigt(roh);
        if (zeile.empty() || Kopfzeile().IsMatch(zeile))
            continue;
        if (packungOffen && NurPackung(zeile)) {
            auto& packung = abgleich.Positionen.back();
            packung.Menge = Velmora::Core::Dezimal(1);
            packung.Einheit = "OP";
            continue;
        }
        packungOffen = false;

        ZerlegteZeile teile;
        try {
            teile = Zerlegen(zeile);
        } catch (const Velmora::Core::DezimalFehler&) {
            // An amount the program cannot read leaves the line to the user.
            abgleich.NichtErkannt.push_back(zeile);
            continue;
        } catch (const Velmora::Blocks::RegexLimitExceeded&) {
            // So does a line the matcher gives up on: one odd line must not end a whole take-over.
            abgleich.NichtErkannt.push_back(zeile);
            continue;
        }
        const auto artikel = Finden(teile.Name, bibliothek, stop);
        const auto antwort = artikel ? bibliothek.FuerRezept(artikel->DokumentId, form, true)
                                     : std::optional<Bibliothek::Uebernahme>();
        // A formula brings several lines and cannot stand for one line of the old text.
        if (!antwort || antwort->Positionen.size() != 1) {
            abgleich.NichtErkannt.push_back(zeile);
            continue;
        }
        auto position = antwort->Positionen.front();
        if (teile.Menge)
            position.Menge = teile.Menge;
        if (teile.Einheit)
            position.Einheit = teile.Einheit;
        position.Hinweis =
            Blank(teile.Rest) ? std::nullopt : std::optional(std::string(Text::Trim(*teile.Rest)));
        abgleich.Positionen.push_back(std::move(position));
        packungOffen = artikel->Art == Bibliothek::Artikelart::Fertigarznei;
    }
    return abgleich;
}

std::optional<Bibliothek::BibliotheksArtikel>
Zeilenabgleich::Finden(std::string_view name, Bibliothek::IBibliothek& bibliothek, std::stop_token stop) {
    // Old lines often carry a Latin name with the Pinyin in brackets, or the other way round.
    const auto klammer = name.find('(');
    const bool mitKlammer = klammer != std::string_view::npos && klammer >= 1;
    const std::string ganz(name);
    const std::string davor(mitKlammer ? Text::Trim(name.substr(0, klammer)) : name);
    std::optional<std::string> innen;
    if (const auto zu = name.rfind(')'); mitKlammer && zu != std::string_view::npos && zu > klammer)
        innen = std::string(Text::Trim(name.substr(klammer + 1, zu - klammer - 1)));

    std::vector<std::string> gesucht;
    for (const auto& kandidat : {std::optional(ganz), innen, std::optional(davor)}) {
        if (Blank(kandidat) || std::find(gesucht.begin(), gesucht.end(), *kandidat) != gesucht.end())
            continue;
        gesucht.push_back(*kandidat);
        for (const auto& treffer : bibliothek.Suchen(*kandidat, 8, stop)) {
            auto artikel = bibliothek.Artikel(treffer.DokumentId);
            if (!artikel)
                continue;
            if (Gleich(artikel->Titel, ganz, false) || (innen && Gleich(artikel->Pinyin, innen, true)) ||
                Gleich(artikel->Pinyin, ganz, true) || Gleich(artikel->Latein, davor, false))
                return artikel;
        }
    }
    return std::nullopt;
}

ZerlegteZeile Zeilenabgleich::Zerlegen(std::string_view zeile) {
    const auto treffer = ZeileMitMenge().Find(zeile);
    if (!treffer)
        return {std::string(zeile), std::nullopt, std::nullopt, std::nullopt};
    ZerlegteZeile teile;
    teile.Name = std::string(Text::Trim(*treffer->Group(1)));
    // A decimal comma and a decimal point mean the same in these lines.
    std::string menge(*treffer->Group(2));
    std::replace(menge.begin(), menge.end(), ',', '.');
    teile.Menge = Velmora::Core::Dezimal::Parse(menge);
    if (const auto einheit = treffer->Group(3); einheit && !einheit->empty())
        teile.Einheit = EinheitNormal(*einheit);
    if (const auto rest = treffer->Group(4); rest && !rest->empty())
        teile.Rest = std::string(Text::Trim(*rest));
    return teile;
}

std::string Zeilenabgleich::EinheitNormal(std::string_view einheit) {
    auto klein = Velmora::Blocks::LowerInvariant(einheit);
    while (klein.ends_with('.'))
        klein.pop_back();
    static const std::pair<std::string_view, std::string_view> Schreibweisen[] = {
        {"op", "OP"},       {"tr", "Tr."},   {"tropfen", "Tr."}, {"btl", "Btl."},
        {"beutel", "Btl."}, {"kps", "Kps."}, {"stk", "Stk."},    {"tbl", "Tbl."},
    };
    for (const auto& [von, zu] : Schreibweisen)
        if (klein == von)
            return std::string(zu);
    return klein;
}

std::string Zeilenabgleich::Normal(std::string_view text) {
    std::u16string zeichen = Text::ToUtf16(text);
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        UErrorCode status = U_ZERO_ERROR;
        const auto* nfd = icu::Normalizer2::getNFDInstance(status);
        icu::UnicodeString zerlegt;
        if (U_SUCCESS(status))
            zerlegt = nfd->normalize(
                icu::UnicodeString(false, zeichen.data(), static_cast<int32_t>(zeichen.size())), status);
        if (U_SUCCESS(status))
            zeichen.assign(zerlegt.getBuffer(), static_cast<std::size_t>(zerlegt.length()));
    }
    // Character by character as UTF-16 units: the halves of a pair are no letters and become blanks.
    std::u16string form;
    bool blank = false;
    for (const char16_t c : zeichen) {
        switch (u_charType(c)) {
        case U_NON_SPACING_MARK:
            continue;
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER: {
            if (blank && !form.empty())
                form.push_back(u' ');
            blank = false;
            const UChar32 klein = u_tolower(c);
            form.push_back(klein > 0xFFFF ? c : static_cast<char16_t>(klein));
            break;
        }
        default:
            blank = true;
        }
    }
    return Text::FromUtf16(form);
}

bool Zeilenabgleich::Gleich(const std::optional<std::string>& a, const std::optional<std::string>& b,
                            bool ohneLeerzeichen) {
    if (Blank(a) || Blank(b))
        return false;
    auto x = Normal(*a);
    auto y = Normal(*b);
    if (ohneLeerzeichen) {
        std::erase(x, ' ');
        std::erase(y, ' ');
    }
    return x == y;
}

} // namespace Ordavin::Kern::Dokumente
