/*
 * Packs a database access into one line of text and reads such a line back. Writing turns the
 * record into JSON, encodes that as base64url and frames it with the prefix and four check
 * characters. Reading goes the other way: white space is dropped, then prefix, check characters,
 * decoding and finally server and port are tested in that order, and the first failing step
 * decides the message the user sees.
 */
#include "Einrichtungscode.h"

#include "EinrichtungscodeJson.h"

#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Base64.h>
#include <Velmora.Core/Text.h>
#include <exception>
#include <openssl/evp.h>
#include <stdexcept>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace Ordavin::Kern::Einstellungen {
namespace {

namespace Base64 = Velmora::Core::Base64;

constexpr const char* KeinCode = "Das ist kein Einrichtungscode von Ordavin. Er beginnt mit „ORDAVIN1-“.";
constexpr const char* Unvollstaendig =
    "Der Einrichtungscode ist unvollständig. Bitte ihn noch einmal ganz kopieren und einfügen.";
constexpr const char* NichtLesbar =
    "Der Einrichtungscode ließ sich nicht lesen. Bitte ihn noch einmal kopieren.";
constexpr const char* OhneRechner = "Im Einrichtungscode fehlt der Rechner der Datenbank.";

// Calls back for each character; bytes that are no UTF-8 come one by one with a negative code point.
template <typename F> void JedesZeichen(std::string_view text, F&& zeichen) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto laenge = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < laenge;) {
        const auto anfang = i;
        UChar32 c = 0;
        // An ill-formed sequence can advance i over several bytes at once. Going back to one byte
        // past the start reports each of them singly: E2 82 before "A" gives two negative calls
        // and then "A".
        U8_NEXT(s, i, laenge, c);
        if (c < 0)
            i = anfang + 1;
        zeichen(c, text.substr(static_cast<std::size_t>(anfang), static_cast<std::size_t>(i - anfang)));
    }
}

// A code pasted from a mail or a file may be wrapped, indented or padded with any kind of space.
std::string OhneLeerraum(std::string_view text) {
    std::string ergebnis;
    ergebnis.reserve(text.size());
    JedesZeichen(text, [&](UChar32 c, std::string_view bytes) {
        // Broken bytes are kept, so a damaged code fails at a later check instead of being
        // silently shortened into another text.
        if (c < 0 || !u_isUWhiteSpace(c))
            ergebnis += bytes;
    });
    return ergebnis;
}

// Called inside a handler only: the failure being handled goes along as the cause.
[[noreturn]] void NichtLesbarWerfen() {
    std::throw_with_nested(EinrichtungscodeFehler(NichtLesbar));
}

std::optional<Einrichtungscode> InhaltLesen(std::string_view nutzlast) {
    try {
        const auto bytes = Base64::DecodeUrl(nutzlast);
        // Thrown inside the try block so that a failed decoding also reaches a handler and is
        // nested as the cause.
        if (!bytes)
            throw std::invalid_argument("Der Inhalt des Einrichtungscodes ist kein base64url.");
        return EinrichtungscodeJson::Lesen(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const std::invalid_argument&) {
        NichtLesbarWerfen();
    } catch (const JsonFormFehler&) {
        NichtLesbarWerfen();
    }
}

} // namespace

std::string Einrichtungscode::AlsText() const {
    // The check characters cover the encoded part alone, so a prefix typed in another letter case
    // does not disturb them.
    const auto nutzlast = Base64::EncodeUrl(EinrichtungscodeJson::Schreiben(*this));
    return std::string(Praefix) + nutzlast + "-" + Pruefzeichen(nutzlast);
}

Einrichtungscode Einrichtungscode::Lesen(std::string_view text) {
    const auto code = OhneLeerraum(text);
    const std::string_view ganz = code;
    if (ganz.size() < Praefix.size() ||
        !Velmora::Core::Text::EqualsIgnoreAsciiCase(ganz.substr(0, Praefix.size()), Praefix))
        throw EinrichtungscodeFehler(KeinCode);

    // base64url uses "-" itself; the check characters never do, so the last one separates them.
    const auto rest = ganz.substr(Praefix.size());
    const auto trenner = rest.rfind('-');
    if (trenner == std::string_view::npos)
        throw EinrichtungscodeFehler(Unvollstaendig);
    const auto nutzlast = rest.substr(0, trenner);
    // A code cut right after the separator leaves an empty text here, which never equals the four
    // digits. The comparison is exact, so upper-case digits are refused too.
    if (rest.substr(trenner + 1) != Pruefzeichen(nutzlast))
        throw EinrichtungscodeFehler(Unvollstaendig);

    const auto gelesen = InhaltLesen(nutzlast);
    // A payload of literal null arrives as none and gets the same message as a blank server. A
    // missing port stays at its default 0 and is refused by the range test.
    if (!gelesen || Velmora::Core::Text::Trim(gelesen->Server).empty() || gelesen->Port < 1 ||
        gelesen->Port > 65535)
        throw EinrichtungscodeFehler(OhneRechner);
    return *gelesen;
}

std::string Einrichtungscode::Pruefzeichen(std::string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    // Counts characters, not bytes: "aé" is hashed as "a?", although "é" takes two bytes.
    JedesZeichen(
        text, [&](UChar32 c, std::string_view) { ascii += c >= 0 && c < 0x80 ? static_cast<char>(c) : '?'; });

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int laenge = 0;
    if (EVP_Digest(ascii.data(), ascii.size(), digest, &laenge, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 ließ sich nicht berechnen.");
    constexpr char Hex[] = "0123456789abcdef";
    std::string ergebnis;
    // Two digest bytes make the four digits, high half first: a byte 0xA7 becomes "a7".
    for (int i = 0; i < 2; ++i) {
        ergebnis += Hex[digest[i] >> 4];
        ergebnis += Hex[digest[i] & 0xF];
    }
    return ergebnis;
}

void Einrichtungscode::DateiSchreiben(std::string_view code, const std::filesystem::path& datei) {
    // The added line end does no harm when the file's text is read as a code, since Lesen drops
    // white space.
    Velmora::Core::WriteFileAtomically(datei, std::string(code) + "\r\n", ".neu", 0600);
}

} // namespace Ordavin::Kern::Einstellungen
