#pragma once

#include <string>
#include <string_view>

namespace Ordavin::Kern::Rtf {

/// Decodes bytes of a Windows code page through ICU. The converters are opened once per thread and
/// kept, since a converter may not be shared by threads and opening one per run would cost more than
/// the decoding of a short prescription.
class Codeseiten {
public:
    /// The symbol charset of RTF fonts: 0xB7 is the bullet, every other byte the Latin-1 character.
    static constexpr int Symbol = -2;

    /// Appends the text of the bytes. A code page that is not available decodes as 1252; bytes the
    /// code page does not define become U+FFFD. Decoding the whole run at once lets a double-byte
    /// character span the bytes of several escapes.
    static void Anhaengen(int codepage, std::string_view bytes, std::u16string& ziel);

    /// Whether a converter for the code page exists (1252 always does).
    static bool Verfuegbar(int codepage);
};

} // namespace Ordavin::Kern::Rtf
