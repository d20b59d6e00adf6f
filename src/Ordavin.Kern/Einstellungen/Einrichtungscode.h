#pragma once

#include "EinrichtungscodeFehler.h"

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Einstellungen {

/// What a set-up workstation hands to a further one as a single line of text: the database access with
/// its password in plain text, and the practice key. That is the code's purpose, so the code itself is
/// as secret as a password: it is never logged, and a file that holds it is its owner's alone.
struct Einrichtungscode {
    /// Host name or address of the database server.
    std::string Server;
    std::int32_t Port = 0;
    std::string Datenbankname = "ordavin";
    std::optional<std::string> Benutzer;
    /// The database password in plain text.
    std::optional<std::string> Kennwort;
    /// The practice key as its Base64 text.
    std::optional<std::string> Praxisschluessel;

    bool operator==(const Einrichtungscode&) const = default;

    static constexpr std::string_view Praefix = "ORDAVIN1-";

    /// "ORDAVIN1-", the compact JSON in base64url without filling, "-" and the check characters of the
    /// encoded part.
    std::string AlsText() const;

    /// The record of a setup code. White space anywhere is ignored (a code wrapped in a mail reads like
    /// the unbroken line), the prefix in any letter case. Throws EinrichtungscodeFehler with the message
    /// for the user.
    static Einrichtungscode Lesen(std::string_view text);

    /// The first four lower-case hexadecimal digits of the SHA-256 digest of the text's ASCII bytes
    /// (a character outside ASCII counts as "?"). They catch a cut or mistyped code; they protect nothing.
    static std::string Pruefzeichen(std::string_view text);

    /// Writes the text of a code and CR LF to `datei` through a temporary file, readable and writable by
    /// its owner only: the code opens the practice database. Every failure reaches the caller.
    static void DateiSchreiben(std::string_view code, const std::filesystem::path& datei);
};

} // namespace Ordavin::Kern::Einstellungen

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Einstellungen::Einrichtungscode> {
    using E = Ordavin::Kern::Einstellungen::Einrichtungscode;
    static constexpr std::string_view Name = "Einrichtungscode";
    static constexpr auto Members = std::tuple{
        Member("Server", &E::Server),
        Member("Port", &E::Port),
        Member("Datenbankname", &E::Datenbankname),
        Member("Benutzer", &E::Benutzer),
        Secret("Kennwort", &E::Kennwort),
        Secret("Praxisschluessel", &E::Praxisschluessel),
    };
};
