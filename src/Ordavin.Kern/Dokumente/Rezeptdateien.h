#pragma once

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Dokumente {

/// The PDF could not be filed in the practice's PDF folder; the message is complete German text, the
/// cause rides along as the nested exception.
class PdfAblageFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The names and texts that go with a prescription's PDF outside the document: attachment and export
/// name, the name of the filed copy, the print job's title, the mail's subject and body, and the filing.
class Rezeptdateien {
public:
    Rezeptdateien() = delete;

    /// "Rezept für <name>.pdf", made safe as a file name.
    static std::string Anhangname(const Modell::Rezept& rezept);
    /// "Rezept für <name> vom yyyy-MM-dd HH-mm-ss.pdf", made safe as a file name; a name too long for
    /// the file system is shortened at a character boundary, so that the name with a numbering suffix
    /// and the temporary ending stays within `LaengsterDateiname` bytes.
    static std::string Ablagename(const Modell::Rezept& rezept);
    /// The longest file name, in bytes, that the file systems of Linux take.
    static constexpr std::size_t LaengsterDateiname = 255;
    /// The entry of the PDF's document information that names the prescription
    /// ("/OrdavinRezept (<id>)"), or none for a prescription without a usable id.
    static std::optional<std::string> PdfKennung(const Modell::Rezept& rezept);
    /// "Rezept für <name>", as it stands.
    static std::string Drucktitel(const Modell::Rezept& rezept);
    /// "Rezept für <name>", as it stands.
    static std::string Betreff(const Modell::Rezept& rezept);
    /// The German mail body: greeting, the prescription's lines, the patient block and the signature;
    /// lines joined by "\n".
    static std::string Nachricht(const Modell::Rezept& rezept,
                                 const std::optional<Modell::Behandler>& behandler);
    /// The text with every character that a file name may not hold turned into a blank, runs of blanks
    /// made one, and blanks and full stops removed at both ends.
    static std::string Sauber(std::string_view text);
    /// Writes the PDF under `Ablagename` into `ordner` (made when missing) through a temporary file of
    /// its own (the name, a random part and ".neu"), which then takes the name in one step, so an
    /// existing file is replaced only by a whole new one. A file of that name that is not this
    /// prescription's own earlier PDF (see `PdfKennung`) is never replaced: the name then gets " (2)",
    /// " (3)" … before ".pdf". Returns the full path.
    /// Throws PdfAblageFehler when the folder or the file cannot be written.
    static std::filesystem::path Ablegen(const Modell::Rezept& rezept, std::span<const std::uint8_t> pdf,
                                         const std::filesystem::path& ordner);
};

} // namespace Ordavin::Kern::Dokumente
