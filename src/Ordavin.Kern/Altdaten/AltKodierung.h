#pragma once

#include <string>
#include <string_view>

namespace Ordavin::Kern::Altdaten {

/// How the texts of the predecessor's database become UTF-8. A database in a Windows code page, or one
/// that keeps bytes without any encoding (SQL_ASCII, where Sorvenic wrote its Windows code page), hands
/// its texts over unconverted and they are decoded here: a byte that stands for no character becomes
/// U+FFFD instead of failing the whole read, as the server's own conversion would. Every other database
/// is converted to UTF-8 by the server.
class AltKodierung {
public:
    /// For the server's encoding, as "server_encoding" names it ("UTF8", "WIN1252", "SQL_ASCII", …).
    explicit AltKodierung(std::string_view serverKodierung);

    /// The texts must reach the program as the database keeps them (client_encoding SQL_ASCII).
    bool Roh() const { return roh_; }

    /// The UTF-8 text of a field's bytes; `ersetzt` is set when a byte had to become U+FFFD (a byte the
    /// code page leaves undefined). A text of SQL_ASCII that is valid UTF-8 stays as it is; any other is
    /// read as Windows-1252.
    std::string Text(std::string_view bytes, bool& ersetzt) const;

private:
    bool roh_ = false;
    /// The Windows code page of the database; 0 for SQL_ASCII and for those the server converts.
    int codepage_ = 0;
};

} // namespace Ordavin::Kern::Altdaten
