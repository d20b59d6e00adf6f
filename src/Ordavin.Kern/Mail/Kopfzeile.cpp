#include "Kopfzeile.h"

#include <Velmora.Core/Base64.h>
#include <Velmora.Core/Text.h>
#include <cstring>

namespace Ordavin::Kern::Mail {
namespace {

// Lines are folded to stay within this many characters where the words allow.
constexpr std::size_t Zeilenbreite = 76;
// UTF-8 bytes per encoded word: 45 bytes make 60 Base64 characters, 72 with "=?UTF-8?B?" and "?=".
constexpr std::size_t WortBytes = 45;
// A plain word longer than this is encoded instead, so that no line grows past the limit of 998.
constexpr std::size_t LangesWort = 900;

std::vector<std::string_view> Woerter(std::string_view text) {
    std::vector<std::string_view> woerter;
    std::size_t anfang = 0;
    for (;;) {
        const auto blank = text.find(' ', anfang);
        woerter.push_back(text.substr(anfang, blank == std::string_view::npos ? blank : blank - anfang));
        if (blank == std::string_view::npos)
            return woerter;
        anfang = blank + 1;
    }
}

bool Schlicht(std::string_view text) {
    if (!Velmora::Core::Text::IsAscii(text) || text.find("=?") != std::string_view::npos)
        return false;
    for (const auto wort : Woerter(text))
        if (wort.size() > LangesWort)
            return false;
    return true;
}

// The text as encoded words of at most 45 UTF-8 bytes each, never splitting a character; readers drop
// the blanks between encoded words, so the text's own blanks travel inside them.
std::string Kodiert(std::string_view text) {
    std::string ergebnis;
    while (!text.empty()) {
        auto stueck = Velmora::Core::Text::CutUtf8Bytes(text, WortBytes);
        if (!ergebnis.empty())
            ergebnis += ' ';
        ergebnis += "=?UTF-8?B?" + Velmora::Core::Base64::Encode(stueck) + "?=";
        text.remove_prefix(stueck.size());
    }
    return ergebnis;
}

// "Name: " and the value, a line break put before a blank wherever a line would grow past the width.
// Unfolding removes only the CR LF, so every blank of the value survives.
std::string Falten(std::string_view name, std::string_view wert) {
    std::string zeile = std::string(name) + ":";
    std::size_t laenge = zeile.size();
    bool inhalt = false;
    for (const auto wort : Woerter(wert)) {
        // Never before an empty word: a continuation line of blanks alone is no header line.
        if (inhalt && !wort.empty() && laenge + 1 + wort.size() > Zeilenbreite) {
            zeile += "\r\n";
            laenge = 0;
        }
        zeile += ' ';
        zeile += wort;
        laenge += 1 + wort.size();
        inhalt = true;
    }
    return zeile + "\r\n";
}

bool Phrasenzeichen(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

} // namespace

std::string Kopfzeile::Einzeilig(std::string_view text) {
    std::string einzeilig = Velmora::Core::Text::ToValidUtf8(text);
    for (auto& c : einzeilig) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F)
            c = ' ';
    }
    return einzeilig;
}

std::string Kopfzeile::Text(std::string_view name, std::string_view text) {
    const std::string einzeilig = Einzeilig(text);
    return Falten(name, Schlicht(einzeilig) ? einzeilig : Kodiert(einzeilig));
}

std::string Kopfzeile::Anzeigename(std::string_view name) {
    const std::string einzeilig(Velmora::Core::Text::Trim(Einzeilig(name)));
    if (!Schlicht(einzeilig))
        return Kodiert(einzeilig);
    bool atome = true;
    for (const char c : einzeilig)
        atome = atome && Phrasenzeichen(c);
    if (atome && einzeilig.find("  ") == std::string::npos)
        return einzeilig;
    std::string zitat = "\"";
    for (const char c : einzeilig) {
        if (c == '"' || c == '\\')
            zitat += '\\';
        zitat += c;
    }
    return zitat + "\"";
}

std::string Kopfzeile::Postfaecher(std::string_view name, const std::vector<Postfach>& postfaecher) {
    std::string wert;
    for (const auto& postfach : postfaecher) {
        if (!wert.empty())
            wert += ", ";
        const auto anzeige = Anzeigename(postfach.Name);
        wert += anzeige.empty() ? postfach.Adresse : anzeige + " <" + postfach.Adresse + ">";
    }
    return Falten(name, wert);
}

} // namespace Ordavin::Kern::Mail
