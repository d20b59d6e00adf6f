#include "AltKodierung.h"

#include <Ordavin.Kern/Rtf/Codeseiten.h>
#include <Velmora.Core/Text.h>
#include <charconv>

namespace Ordavin::Kern::Altdaten {

AltKodierung::AltKodierung(std::string_view serverKodierung) {
    if (serverKodierung == "SQL_ASCII") {
        roh_ = true;
        return;
    }
    // PostgreSQL names the Windows code pages "WIN" and their number (WIN1252, WIN866, …).
    if (serverKodierung.starts_with("WIN")) {
        int codepage = 0;
        const auto* ende = serverKodierung.data() + serverKodierung.size();
        const auto [zeiger, fehler] = std::from_chars(serverKodierung.data() + 3, ende, codepage);
        if (fehler == std::errc() && zeiger == ende && Rtf::Codeseiten::Verfuegbar(codepage)) {
            roh_ = true;
            codepage_ = codepage;
        }
    }
}

std::string AltKodierung::Text(std::string_view bytes, bool& ersetzt) const {
    if (!roh_ || (codepage_ == 0 && Velmora::Core::Text::IsValidUtf8(bytes)))
        return std::string(bytes);
    std::u16string text;
    Rtf::Codeseiten::Anhaengen(codepage_ == 0 ? 1252 : codepage_, bytes, text);
    // No Windows code page has U+FFFD or a C1 control of its own: ICU reads the bytes a code page leaves
    // undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D in 1252) as C1 controls, PostgreSQL as no character.
    for (auto& zeichen : text) {
        if (zeichen >= u'\u0080' && zeichen <= u'\u009F')
            zeichen = u'\uFFFD';
        if (zeichen == u'\uFFFD')
            ersetzt = true;
    }
    std::string utf8;
    Velmora::Core::Text::AppendUtf8(utf8, text);
    return utf8;
}

} // namespace Ordavin::Kern::Altdaten
