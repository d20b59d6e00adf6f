/*
 * Turns an answer into the bytes of one GDT record and puts finished bytes on disk. Schreiben
 * gathers pairs of field number and content in record order, wrapping findings with Umbrechen,
 * then sends each content through Bereinigen, Umschreiben and Zeile. That order matters: control
 * characters are gone before the character set is consulted, and lengths are counted on encoded
 * bytes. The record length comes last, because it needs the size of every other line. Speichern is
 * a separate step, and nothing is kept between calls.
 */
#include "GdtSchreiber.h"

#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Record.h>
#include <Velmora.Core/Text.h>
#include <cstdio>
#include <stdexcept>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace Ordavin::Kern::Gdt {
namespace {

namespace Text = Velmora::Core::Text;

// With the 9 bytes around the content a line reaches at most 999 bytes, the largest length three
// digits can state.
constexpr std::size_t MaxInhaltBytes = 990;

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string Ddmmyyyy(std::chrono::year_month_day d) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02u%02u%04d", static_cast<unsigned>(d.day()),
                  static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
    return buffer;
}

std::string Hhmmss(Velmora::Core::TimeOfDay t) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", t.Hours(), t.Minutes(), t.Seconds());
    return buffer;
}

// A missing text and one of blanks alone count the same, so callers need not tell them apart.
bool Leer(const std::optional<std::string>& text) {
    return !text || Text::Trim(*text).empty();
}

std::optional<icu::UnicodeString> Ersatz(char16_t c) {
    switch (c) {
    case u'\u2013':
    case u'\u2014':
        return icu::UnicodeString(u"-");
    case u'\u2018':
    case u'\u2019':
    case u'\u201A':
        return icu::UnicodeString(u"'");
    case u'\u201C':
    case u'\u201D':
    case u'\u201E':
        return icu::UnicodeString(u"\"");
    case u'\u2026':
        return icu::UnicodeString(u"...");
    default:
        return std::nullopt;
    }
}

} // namespace

// Builds length, field number, content and CR LF. The length counts the whole line: 3 digits for
// itself, 4 for the field number, 2 for CR LF, hence the 9. Field 8000 with "6310" gives 4 + 9 =
// 13 and the line "01380006310".
std::string GdtSchreiber::Zeile(std::string_view kennung, std::string_view inhalt,
                                const GdtKodierung& kodierung) {
    auto bytes = kodierung.Kodieren(inhalt);
    // In UTF-8 a cut at a fixed byte could split a character and send invalid text; the cut ends on
    // the last whole character instead.
    bytes = std::string(kodierung.Kuerzen(bytes, MaxInhaltBytes));
    char laenge[8];
    std::snprintf(laenge, sizeof laenge, "%03zu", bytes.size() + 9);
    return std::string(laenge) + std::string(kennung) + bytes + "\r\n";
}

// Replaces each control character with a blank, since a CR or LF inside a content would end its
// line early. The trim comes last, so a text of control characters alone ends up empty and
// Schreiben leaves its field out.
std::string GdtSchreiber::Bereinigen(std::string_view text) {
    std::string sauber;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto laenge = static_cast<std::int32_t>(text.size());
    // U8_NEXT moves i past the character it reads, so the loop has no step of its own.
    for (std::int32_t i = 0; i < laenge;) {
        UChar32 c = 0;
        U8_NEXT(s, i, laenge, c);
        // ICU reports ill-formed UTF-8 as a negative value. U+FFFD takes its place, and
        // Umschreiben later makes it "?" where the set lacks it.
        if (c < 0)
            c = 0xFFFD;
        const bool steuer = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
        Text::AppendUtf8(sauber, steuer ? U' ' : static_cast<char32_t>(c));
    }
    return std::string(Text::Trim(sauber));
}

// Text the set can hold whole is returned untouched; the loop runs only when at least one
// character is missing. Each character is then tried as it is, through Ersatz, as a base letter
// with as many accents as the set allows, and last as "?".
std::string GdtSchreiber::Umschreiben(std::string_view text, const GdtKodierung& kodierung) {
    if (kodierung.Darstellbar(text))
        return std::string(text);

    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        throw std::runtime_error("Unicode-Normalisierung nicht verfügbar");
    const auto darstellbar = [&](const icu::UnicodeString& s) { return kodierung.Darstellbar(Utf8(s)); };

    // Character by character in UTF-16 units: the halves of a surrogate pair are handled one by one
    // and each becomes "?", as the practice systems have always received them.
    const auto einheiten =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString ergebnis;
    for (int32_t i = 0; i < einheiten.length(); ++i) {
        const char16_t c = einheiten.charAt(i);
        const icu::UnicodeString zeichen(c);
        if (U16_IS_SURROGATE(c)) {
            ergebnis += u'?';
            continue;
        }
        if (darstellbar(zeichen)) {
            ergebnis += zeichen;
            continue;
        }
        if (const auto ersatz = Ersatz(c)) {
            ergebnis += *ersatz;
            continue;
        }
        // ICU calls do nothing when handed a status that already holds a failure, so it is reset
        // before each use.
        status = U_ZERO_ERROR;
        const auto zerlegt = nfd->normalize(zeichen, status);
        if (U_FAILURE(status) || zerlegt.isEmpty()) {
            ergebnis += u'?';
            continue;
        }
        // Starts from the base letter and adds marks one by one, keeping each result that is a
        // single representable unit. In a set with "ê" but not "ế", the steps are "e", then "ê",
        // and the acute is refused, so "ê" remains.
        icu::UnicodeString kandidat(zerlegt.charAt(0));
        for (int32_t k = 1; k < zerlegt.length(); ++k) {
            status = U_ZERO_ERROR;
            const auto zusammen =
                nfc->normalize(icu::UnicodeString(kandidat).append(zerlegt.charAt(k)), status);
            if (U_SUCCESS(status) && zusammen.length() == 1 && darstellbar(zusammen))
                kandidat = zusammen;
        }
        ergebnis += darstellbar(kandidat) ? kandidat : icu::UnicodeString(u"?");
    }
    return Utf8(ergebnis);
}

// Splits at line ends first, then at blanks, counting width in UTF-16 units. Empty lines are
// dropped. `breite` must be at least 1, because a cut of zero units would never shorten the rest.
std::vector<std::string> GdtSchreiber::Umbrechen(std::string_view text, std::size_t breite) {
    auto t = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    t.findAndReplace(u"\r\n", u"\n");
    for (const char16_t ende : {u'\r', u'\u0085', u'\u2028', u'\u2029', u'\f'})
        t.findAndReplace(icu::UnicodeString(ende), u"\n");

    const auto istLeer = [](char16_t c) { return u_isUWhiteSpace(c); };
    const auto rechtsTrimmen = [&](icu::UnicodeString s) {
        int32_t e = s.length();
        while (e > 0 && istLeer(s.charAt(e - 1)))
            --e;
        return s.tempSubString(0, e);
    };
    const auto linksTrimmen = [&](const icu::UnicodeString& s) {
        int32_t a = 0;
        while (a < s.length() && istLeer(s.charAt(a)))
            ++a;
        return s.tempSubString(a);
    };

    const auto b = static_cast<int32_t>(breite);
    std::vector<std::string> zeilen;
    int32_t start = 0;
    while (start <= t.length()) {
        auto ende = t.indexOf(u'\n', start);
        if (ende < 0)
            ende = t.length();
        auto rest = rechtsTrimmen(t.tempSubString(start, ende - start));
        start = ende + 1;
        while (rest.length() > b) {
            // The search includes the position just past the width, so a word that fills the line
            // exactly stays whole: at width 5, "Hallo Welt" gives "Hallo" and "Welt". With no
            // blank, or only a leading one, the cut falls at the width itself.
            int32_t schnitt = rest.lastIndexOf(u' ', 0, b + 1);
            if (schnitt < 1)
                schnitt = b;
            zeilen.push_back(Utf8(rechtsTrimmen(rest.tempSubString(0, schnitt))));
            rest = linksTrimmen(rest.tempSubString(schnitt));
        }
        if (!rest.isEmpty())
            zeilen.push_back(Utf8(rest));
    }
    return zeilen;
}

std::string GdtSchreiber::Schreiben(const GdtAntwort& antwort, GdtZeichensatz zeichensatz) {
    const auto& kodierung = GdtKodierungen::Kodierung(zeichensatz);
    const auto& p = antwort.Patient;

    std::vector<std::pair<std::string, std::string>> felder;
    const auto feld = [&](std::string kennung, const std::optional<std::string>& inhalt) {
        felder.emplace_back(std::move(kennung), inhalt.value_or(""));
    };
    // This must stay the first field: 8100 is inserted right behind the first line, and the loop
    // below never drops 8000.
    feld("8000", "6310");
    feld("8315", antwort.EmpfaengerId);
    feld("8316", antwort.AbsenderId);
    feld("9206", GdtKodierungen::Feld9206(zeichensatz));
    feld("9218", "02.10");
    feld("3000", p.Nummer);
    feld("3101", p.Nachname);
    feld("3102", p.Vorname);
    feld("3103", p.Geburtsdatum ? std::optional(Ddmmyyyy(*p.Geburtsdatum)) : std::nullopt);
    feld("8402", Leer(antwort.Kennfeld) ? "ALLG00" : *antwort.Kennfeld);
    feld("6200", Ddmmyyyy(antwort.Datum));
    feld("6201", Hhmmss(antwort.Uhrzeit));
    feld("8432", Ddmmyyyy(antwort.Datum));
    feld("8439", Hhmmss(antwort.Uhrzeit));
    for (const auto& befund : antwort.Befundzeilen)
        for (auto& zeile : Umbrechen(befund, 60))
            feld("6220", std::move(zeile));
    // The four attachment fields appear together or not at all.
    if (!Leer(antwort.PdfDatei)) {
        feld("6302", "Ordavin");
        feld("6303", "PDF");
        feld("6304", antwort.PdfBeschreibung);
        feld("6305", antwort.PdfDatei);
    }

    std::vector<std::string> zeilen;
    std::size_t summe = 0;
    for (auto& [kennung, inhalt] : felder) {
        auto sauber = Umschreiben(Bereinigen(inhalt), kodierung);
        // A field without content is omitted, not written as an empty line.
        if (sauber.empty() && kennung != "8000")
            continue;
        zeilen.push_back(Zeile(kennung, sauber, kodierung));
        summe += zeilen.back().size();
    }

    // 8100 counts the whole record including its own line, whose length depends on its digit count:
    // settle the digits before writing them.
    std::string laenge;
    // Framing adds 9 bytes and the number its own digits. A sum of 400 gives 400 + 9 + 5 = 414,
    // written "00414". A sum of 99990 gives 100004, which has six digits, so the second pass
    // writes 100005.
    std::size_t ziffern = 5;
    for (;;) {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%0*zu", static_cast<int>(ziffern), summe + 9 + ziffern);
        laenge = buffer;
        if (laenge.size() == ziffern)
            break;
        ziffern = laenge.size();
    }
    zeilen.insert(zeilen.begin() + 1, Zeile("8100", laenge, kodierung));

    std::string satz;
    for (const auto& zeile : zeilen)
        satz += zeile;
    return satz;
}

void GdtSchreiber::Speichern(const std::filesystem::path& pfad, std::string_view bytes) {
    // Made absolute first, so that a bare file name also has a folder to create and to hold the
    // temporary file.
    const auto voll = std::filesystem::absolute(pfad);
    const auto ordner = voll.has_parent_path() ? voll.parent_path() : std::filesystem::path(".");
    std::filesystem::create_directories(ordner);
    Velmora::Core::WriteFileAtomically(voll, bytes, Velmora::Core::TemporaryName::Hidden());
}

} // namespace Ordavin::Kern::Gdt
