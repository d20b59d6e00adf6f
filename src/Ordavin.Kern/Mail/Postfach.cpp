/*
 * Reads a text as exactly one mailbox and brings the domain of an address into ASCII form. The
 * text first has to pass a check for UTF-8 and control characters; a recursive-descent reader then
 * walks it byte by byte with one shared position, trying a bare address before a name with angle
 * brackets. Each part reader moves that position forward and leaves it where it stopped, even on
 * failure, so a caller must give up or reset it. The two address functions work on the text alone
 * and don't repeat the reader's grammar checks.
 */
#include "Postfach.h"

#include <Velmora.Core/Text.h>
#include <algorithm>
#include <cstring>
#include <unicode/uidna.h>

namespace Ordavin::Kern::Mail {
namespace {

// UTS #46 as browsers and mail programs use it: non-transitional (ß stays ß), the rules of host names.
const UIDNA* Idna() {
    // Opened once on first use, with initialisation that concurrent callers wait for, and kept for
    // the life of the process. A failed opening is kept too: every later call then gets null.
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* offen = uidna_openUTS46(UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                           UIDNA_NONTRANSITIONAL_TO_ASCII,
                                       &status);
        return U_SUCCESS(status) ? offen : nullptr;
    }();
    return idna;
}

// A small reader of the mailbox grammar: white space and comments between the parts, atoms of the
// RFC 5322 atom characters or UTF-8 (RFC 6532), quoted strings, dot-atoms and domain literals.
class Leser {
public:
    explicit Leser(std::string_view text) : text_(text) {}

    std::optional<Mail::Postfach> Lesen() {
        const std::size_t anfang = pos_;
        if (auto adresse = AdresseAllein())
            return Mail::Postfach{{}, *adresse};
        pos_ = anfang;
        return MitNamen();
    }

private:
    static bool Atomzeichen(char c) {
        const auto b = static_cast<unsigned char>(c);
        // Any byte from 0x80 up counts as part of an atom, which is sound only because the text
        // was checked as UTF-8 beforehand. The test for NUL is needed since strchr also finds the
        // terminator of its list.
        return b >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
    }

    bool Ende() const { return pos_ >= text_.size(); }
    // NUL can stand for the end because control characters are refused before the reader starts.
    char Jetzt() const { return Ende() ? '\0' : text_[pos_]; }

    // White space and (nested) comments.
    bool Zwischenraum() {
        for (;;) {
            if (Jetzt() == ' ' || Jetzt() == '\t') {
                ++pos_;
            } else if (Jetzt() == '(') {
                // The first pass takes the opening parenthesis itself, so "(a(b)c)" counts 1, 2,
                // 1, 0 and ends there. A backslash skips the next byte, which keeps an escaped
                // parenthesis out of the count. False means an unclosed comment; finding nothing
                // to skip is a success.
                int tiefe = 0;
                do {
                    if (Ende())
                        return false;
                    const char c = text_[pos_++];
                    if (c == '\\') {
                        if (Ende())
                            return false;
                        ++pos_;
                    } else if (c == '(') {
                        ++tiefe;
                    } else if (c == ')') {
                        --tiefe;
                    }
                } while (tiefe > 0);
            } else {
                return true;
            }
        }
    }

    std::optional<std::string> Atom() {
        const std::size_t anfang = pos_;
        while (!Ende() && Atomzeichen(Jetzt()))
            ++pos_;
        if (pos_ == anfang)
            return std::nullopt;
        return std::string(text_.substr(anfang, pos_ - anfang));
    }

    std::optional<std::string> Zitat() {
        if (Jetzt() != '"')
            return std::nullopt;
        // Starting at the quote keeps both quotes and all backslashes in the result, so the local
        // part can go back into an address unchanged.
        const std::size_t anfang = pos_++;
        while (!Ende() && Jetzt() != '"') {
            if (Jetzt() == '\\') {
                ++pos_;
                if (Ende())
                    return std::nullopt;
            }
            ++pos_;
        }
        if (Ende())
            return std::nullopt;
        ++pos_;
        return std::string(text_.substr(anfang, pos_ - anfang));
    }

    // Each full stop must have an atom directly after it: "a..b", "a." and "a. b" all fail.
    std::optional<std::string> PunktAtom() {
        auto teil = Atom();
        if (!teil)
            return std::nullopt;
        std::string text = *teil;
        while (Jetzt() == '.') {
            ++pos_;
            teil = Atom();
            if (!teil)
                return std::nullopt;
            text += '.' + *teil;
        }
        return text;
    }

    std::optional<std::string> Domainliteral() {
        if (Jetzt() != '[')
            return std::nullopt;
        const std::size_t anfang = pos_++;
        while (!Ende() && Jetzt() != ']' && Jetzt() != '[' && Jetzt() != '\\')
            ++pos_;
        if (Jetzt() != ']')
            return std::nullopt;
        ++pos_;
        return std::string(text_.substr(anfang, pos_ - anfang));
    }

    // local-part "@" domain, with white space and comments allowed around the parts.
    std::optional<std::string> Adresse() {
        if (!Zwischenraum())
            return std::nullopt;
        auto lokal = Jetzt() == '"' ? Zitat() : PunktAtom();
        if (!lokal || !Zwischenraum() || Jetzt() != '@')
            return std::nullopt;
        ++pos_;
        if (!Zwischenraum())
            return std::nullopt;
        auto domain = Jetzt() == '[' ? Domainliteral() : PunktAtom();
        if (!domain || !Zwischenraum())
            return std::nullopt;
        return *lokal + '@' + *domain;
    }

    std::optional<std::string> AdresseAllein() {
        auto adresse = Adresse();
        if (!adresse || !Ende())
            return std::nullopt;
        return adresse;
    }

    // [display-name] "<" address ">"; the name is words (atoms, quoted strings) and full stops, as
    // mail programs write "Dr. Muster".
    std::optional<Mail::Postfach> MitNamen() {
        if (!Zwischenraum())
            return std::nullopt;
        const std::size_t nameAnfang = pos_;
        std::size_t nameEnde = pos_;
        while (!Ende() && Jetzt() != '<') {
            if (Jetzt() == '"') {
                if (!Zitat())
                    return std::nullopt;
            } else if (Jetzt() == '.') {
                ++pos_;
            } else if (!Atom()) {
                return std::nullopt;
            }
            nameEnde = pos_;
            if (!Zwischenraum())
                return std::nullopt;
        }
        if (Jetzt() != '<')
            return std::nullopt;
        ++pos_;
        auto adresse = Adresse();
        if (!adresse || Jetzt() != '>')
            return std::nullopt;
        ++pos_;
        if (!Zwischenraum() || !Ende())
            return std::nullopt;
        return Mail::Postfach{std::string(text_.substr(nameAnfang, nameEnde - nameAnfang)), *adresse};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<Postfach> Postfach::Lesen(std::string_view text) {
    if (!Velmora::Core::Text::IsValidUtf8(text))
        return std::nullopt;
    for (const char c : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes would be negative and count as
        // control characters.
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\t') || b == 0x7F)
            return std::nullopt;
    }
    return Leser(text).Lesen();
}

std::optional<std::string> Postfach::AsciiDomain(std::string_view adresse) {
    // The last "@" separates the domain, as a quoted local part may hold one itself:
    // "\"a@b\"@c.de".
    const auto at = adresse.rfind('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto domain = adresse.substr(at + 1);
    if (Velmora::Core::Text::IsAscii(domain) || domain.starts_with('['))
        return std::string(adresse);
    const UIDNA* idna = Idna();
    // The limit also keeps the length well within the int32_t that ICU takes.
    if (idna == nullptr || domain.size() > 1024)
        return std::nullopt;
    char ziel[256];
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const auto laenge = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), ziel,
                                               sizeof ziel, &info, &status);
    // A name longer than DNS allows (253 characters) is no name.
    if (U_FAILURE(status) || info.errors != 0 || laenge <= 0 || laenge > 253)
        return std::nullopt;
    return std::string(adresse.substr(0, at + 1)) + std::string(ziel, static_cast<std::size_t>(laenge));
}

bool Postfach::LokalteilUtf8(std::string_view adresse) {
    // Without an "@" rfind gives npos, and the minimum then makes the whole text the part to
    // check.
    return !Velmora::Core::Text::IsAscii(adresse.substr(0, std::min(adresse.rfind('@'), adresse.size())));
}

} // namespace Ordavin::Kern::Mail
