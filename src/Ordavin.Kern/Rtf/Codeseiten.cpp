/*
 * Decodes code page bytes to UTF-16 with ICU converters cached per thread. Anhaengen treats the
 * symbol charset by itself, falls back on 1252 for an unavailable page, and on Latin-1 if
 * conversion fails.
 */
#include "Codeseiten.h"

#include <memory>
#include <string>
#include <unicode/ucnv.h>
#include <unordered_map>

namespace Ordavin::Kern::Rtf {
namespace {

struct KonverterSchliessen {
    void operator()(UConverter* k) const { ucnv_close(k); }
};
using Konverter = std::unique_ptr<UConverter, KonverterSchliessen>;

/// ICU's names of the code pages whose Windows number ICU does not know as "windows-N".
const char* IcuName(int codepage) {
    switch (codepage) {
    case 932:
        return "windows-31j";
    case 936:
        return "GBK";
    case 10000:
        return "macintosh";
    default:
        return nullptr;
    }
}

// Tries up to three names in turn: 932 starts with "windows-31j", while 1250 has no special name
// and starts with "windows-1250".
Konverter Oeffnen(int codepage) {
    std::string namen[3];
    if (const char* name = IcuName(codepage))
        namen[0] = name;
    namen[1] = "windows-" + std::to_string(codepage);
    namen[2] = "cp" + std::to_string(codepage);
    for (const auto& name : namen) {
        if (name.empty())
            continue;
        UErrorCode status = U_ZERO_ERROR;
        Konverter k(ucnv_open(name.c_str(), &status));
        if (U_SUCCESS(status) && k)
            return k;
    }
    return nullptr;
}

/// The converter of a code page, or none; both answers are kept for the thread's lifetime.
UConverter* Konverter_(int codepage) {
    thread_local std::unordered_map<int, Konverter> offen;
    auto it = offen.find(codepage);
    if (it == offen.end())
        it = offen.emplace(codepage, codepage > 0 ? Oeffnen(codepage) : nullptr).first;
    return it->second.get();
}

} // namespace

bool Codeseiten::Verfuegbar(int codepage) {
    return codepage == 1252 || Konverter_(codepage) != nullptr;
}

void Codeseiten::Anhaengen(int codepage, std::string_view bytes, std::u16string& ziel) {
    if (bytes.empty())
        return;
    if (codepage == Symbol) {
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            ziel += b == 0xB7 ? u'\u2022' : static_cast<char16_t>(b);
        }
        return;
    }
    auto* k = Konverter_(codepage);
    if (!k)
        k = Konverter_(1252);
    const auto alt = ziel.size();
    // Makes room for two UTF-16 units per byte plus two spare; the final resize cuts the string to
    // the length ICU reports.
    ziel.resize(alt + bytes.size() * 2 + 2);
    UErrorCode status = U_ZERO_ERROR;
    const auto n = k ? ucnv_toUChars(k, ziel.data() + alt, static_cast<int32_t>(ziel.size() - alt),
                                     bytes.data(), static_cast<int32_t>(bytes.size()), &status)
                     : 0;
    // The enlarged tail is removed first, so the text already in ziel stays intact.
    if (!k || U_FAILURE(status)) {
        // Without a working converter the bytes still show, read as Latin-1.
        ziel.resize(alt);
        for (const char c : bytes)
            ziel += static_cast<char16_t>(static_cast<unsigned char>(c));
        return;
    }
    ziel.resize(alt + static_cast<std::size_t>(n));
}

} // namespace Ordavin::Kern::Rtf
