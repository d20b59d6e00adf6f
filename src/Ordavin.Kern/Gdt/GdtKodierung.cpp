/*
 * Supplies the encoding object for each GDT character set and the value that announces the set in
 * field 9206. The two ISO sets run through ICU converters, UTF-8 passes through nearly unchanged,
 * and the other two sets come from table classes of their own. Kodierung hands out references to
 * static objects that live until the program ends, so callers neither own nor free them. The ICU
 * class keeps no converter between calls; its strict and lenient forms set one up differently and
 * then share Umwandeln.
 */
#include "GdtKodierung.h"

#include "Cp437Kodierung.h"
#include "Din66003Kodierung.h"

#include <Velmora.Core/Text.h>
#include <memory>
#include <stdexcept>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

namespace Ordavin::Kern::Gdt {
namespace {

struct KonverterSchliessen {
    void operator()(UConverter* k) const { ucnv_close(k); }
};
using Konverter = std::unique_ptr<UConverter, KonverterSchliessen>;

/// A single-byte code page through ICU. Converters are not thread-safe, so each call opens its own.
class CodepageKodierung final : public GdtKodierung {
public:
    CodepageKodierung(std::string_view name, const char* icuName) : name_(name), icuName_(icuName) {
        Oeffnen(); // fail at start-up, not on first use, when ICU lacks the table
    }

    std::string_view Name() const override { return name_; }

    std::string Kodieren(std::string_view text) const override {
        auto k = Oeffnen();
        UErrorCode status = U_ZERO_ERROR;
        // A failure here stays in `status`; ICU then skips the conversion and the result is an
        // empty string.
        ucnv_setSubstChars(k.get(), "?", 1, &status);
        return Umwandeln(k, text, status).value_or(std::string());
    }

    std::optional<std::string> KodierenStreng(std::string_view text) const override {
        auto k = Oeffnen();
        UErrorCode status = U_ZERO_ERROR;
        // ICU would otherwise put its substitute byte in silently.
        ucnv_setFromUCallBack(k.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        // With the stop callback, a character such as € in ISO-8859-1 leaves a failing status,
        // which Umwandeln turns into none.
        return Umwandeln(k, text, status);
    }

    std::string Dekodieren(std::string_view bytes) const override {
        auto k = Oeffnen();
        UErrorCode status = U_ZERO_ERROR;
        // A single-byte set gives at most one UTF-16 unit per byte, so the buffer suffices; the
        // extra unit leaves room for the terminator even when the input is empty.
        std::u16string einheiten(bytes.size() * 2 + 1, u'\0');
        const auto n = ucnv_toUChars(k.get(), einheiten.data(), static_cast<int32_t>(einheiten.size()),
                                     bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("Zeichensatz ") + icuName_ + ": " + u_errorName(status));
        return Velmora::Core::Text::FromUtf16(
            std::u16string_view(einheiten.data(), static_cast<std::size_t>(n)));
    }

private:
    Konverter Oeffnen() const {
        UErrorCode status = U_ZERO_ERROR;
        Konverter k(ucnv_open(icuName_, &status));
        if (U_FAILURE(status) || !k)
            throw std::runtime_error(std::string("Zeichensatz nicht verfügbar: ") + icuName_);
        return k;
    }

    // Goes from UTF-8 to UTF-16 to bytes. The caller configures the converter first and passes its
    // status on, so an error from that set-up also ends in none.
    std::optional<std::string> Umwandeln(Konverter& k, std::string_view text, UErrorCode status) const {
        std::u16string einheiten;
        const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto laenge = static_cast<std::int32_t>(text.size());
        for (std::int32_t i = 0; i < laenge;) {
            UChar32 c = 0;
            U8_NEXT(s, i, laenge, c);
            // A broken sequence becomes U+FFFD, which the ISO sets lack: the lenient form writes
            // "?" for it and the strict form gives none.
            if (c < 0)
                c = 0xFFFD;
            // Characters above U+FFFF need a surrogate pair in UTF-16.
            if (c > 0xFFFF) {
                einheiten += static_cast<char16_t>(U16_LEAD(c));
                einheiten += static_cast<char16_t>(U16_TRAIL(c));
            } else {
                einheiten += static_cast<char16_t>(c);
            }
        }
        std::string bytes(einheiten.size() * 4 + 4, '\0');
        const auto n = ucnv_fromUChars(k.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                       einheiten.data(), static_cast<int32_t>(einheiten.size()), &status);
        if (U_FAILURE(status))
            return std::nullopt;
        // The buffer was sized generously; without this cut the result would end in NUL bytes.
        bytes.resize(static_cast<std::size_t>(n));
        return bytes;
    }

    // Neither member copies its text, so the constructor must be given strings that outlive the
    // object, such as the literals used below.
    std::string_view name_;
    const char* icuName_;
};

/// UTF-8 without byte-order mark; invalid input sequences read as U+FFFD.
class Utf8Kodierung final : public GdtKodierung {
public:
    std::string_view Name() const override { return "utf-8"; }
    // The lenient form does not check the text: broken sequences go out as they came in, while the
    // strict form refuses them.
    std::string Kodieren(std::string_view text) const override { return std::string(text); }
    std::optional<std::string> KodierenStreng(std::string_view text) const override {
        if (!Velmora::Core::Text::IsValidUtf8(text))
            return std::nullopt;
        return std::string(text);
    }
    // The base class cuts at any byte, which would split a character here: "ä" takes two bytes,
    // and a limit of 1 would leave half of it.
    std::string_view Kuerzen(std::string_view bytes, std::size_t max) const override {
        return Velmora::Core::Text::CutUtf8Bytes(bytes, max);
    }
    std::string Dekodieren(std::string_view bytes) const override {
        return Velmora::Core::Text::ToValidUtf8(bytes);
    }
};

} // namespace

// Strict encoding alone is not enough: a character may have a byte that reads back as a different
// character, which the comparison catches.
bool GdtKodierung::Darstellbar(std::string_view text) const {
    const auto bytes = KodierenStreng(text);
    return bytes && Dekodieren(*bytes) == text;
}

const GdtKodierung& GdtKodierungen::Kodierung(GdtZeichensatz zeichensatz) {
    // All three are built on the first call, whichever set is asked for, so a missing ICU table
    // for either ISO set throws here even when another set is wanted.
    static const CodepageKodierung iso88591("iso-8859-1", "ISO-8859-1");
    static const CodepageKodierung iso885915("iso-8859-15", "ISO-8859-15");
    static const Utf8Kodierung utf8;
    switch (zeichensatz) {
    case GdtZeichensatz::SiebenBit:
        return Din66003Kodierung::Instanz();
    case GdtZeichensatz::Cp437:
        return Cp437Kodierung::Instanz();
    case GdtZeichensatz::Iso88591:
        return iso88591;
    case GdtZeichensatz::Iso885915:
        return iso885915;
    case GdtZeichensatz::Utf8:
        return utf8;
    }
    return Cp437Kodierung::Instanz();
}

std::optional<std::string> GdtKodierungen::Feld9206(GdtZeichensatz zeichensatz) {
    switch (zeichensatz) {
    case GdtZeichensatz::SiebenBit:
        return "1";
    case GdtZeichensatz::Cp437:
        return "2";
    // Both ISO sets share "3", so a reader needs something besides this field to tell them apart.
    case GdtZeichensatz::Iso88591:
    case GdtZeichensatz::Iso885915:
        return "3";
    case GdtZeichensatz::Utf8:
        break;
    }
    return std::nullopt;
}

} // namespace Ordavin::Kern::Gdt
