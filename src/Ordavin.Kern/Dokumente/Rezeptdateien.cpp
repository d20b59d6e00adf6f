#include "Rezeptdateien.h"

#include "RezeptText.h"

#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/TemporaryFileAt.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <system_error>
#include <vector>

namespace Ordavin::Kern::Dokumente {
namespace {

std::string VollerName(const Modell::Rezept& rezept) {
    return rezept.Patient ? rezept.Patient->VollerName() : std::string();
}

bool Verboten(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20)
        return true;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '|':
    case ':':
    case '*':
    case '?':
    case '\\':
    case '/':
        return true;
    default:
        return false;
    }
}

bool Leer(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

std::string Verbinden(const std::vector<std::string>& zeilen) {
    std::string text;
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += zeilen[i];
    }
    return text;
}

std::string Signatur(const Modell::Rezept& rezept, const std::optional<Modell::Behandler>& behandler) {
    if (behandler && !Leer(behandler->MailSignatur))
        return std::string(Velmora::Core::Text::Trim(*behandler->MailSignatur));
    std::optional<std::string> name;
    if (behandler && !Leer(behandler->Name))
        name = behandler->Name;
    else
        name = rezept.BehandlerName;
    std::vector<std::string> teile;
    if (!Leer(name))
        teile.push_back(*name);
    if (behandler && !Leer(behandler->Praxiszeilen))
        teile.push_back(*behandler->Praxiszeilen);
    return Verbinden(teile);
}

[[noreturn]] void AblageScheitert(const std::filesystem::path& ordner, std::error_code grund) {
    std::throw_with_nested(PdfAblageFehler("Das PDF ließ sich nicht im Ordner „" + ordner.string() +
                                           "“ ablegen (" + Plattform::SystemfehlerText(grund) +
                                           "). Bitte den PDF-Ordner unter Verwaltung › Praxis prüfen."));
}

/// Room in a file name for the numbering suffix (" (9999)") and the temporary ending (".neu"); the random
/// part of a temporary name takes its room from the name itself.
constexpr std::size_t NummerUndEndung = 7 + 4;

/// The highest numbering suffix tried before filing gives up.
constexpr int HoechsteNummer = 9999;

/// A file larger than any prescription PDF is none of this program's.
constexpr std::size_t GroesstesPdf = 256 * 1024 * 1024;

/// Whether the file `name` in the open folder is a PDF that carries `kennung`; a file that cannot be
/// read is not.
bool TraegtKennung(int ordner, const std::string& name, const std::optional<std::string>& kennung) {
    if (!kennung)
        return false;
    // Opened without following a link or waiting on a pipe that someone put under the name.
    try {
        const auto inhalt = Velmora::Core::ReadSmallFileAt(ordner, name.c_str(), GroesstesPdf);
        return inhalt && inhalt->find(*kennung) != std::string::npos;
    } catch (const std::system_error&) {
        return false;
    }
}

/// The name with " (n)" before its ".pdf".
std::string Nummeriert(const std::string& name, int nummer) {
    if (nummer < 2)
        return name;
    return name.substr(0, name.size() - 4) + " (" + std::to_string(nummer) + ").pdf";
}

/// Gives the written PDF the first numbered name that nothing has yet or that this prescription's own
/// earlier PDF has; none when every number is taken.
std::optional<std::string> NameNehmen(Velmora::Core::TemporaryFileAt& neu, int ordner,
                                      const std::string& name, const std::optional<std::string>& kennung) {
    for (int nummer = 1; nummer <= HoechsteNummer; ++nummer) {
        const std::string kandidat = Nummeriert(name, nummer);
        if (neu.ClaimName(kandidat))
            return kandidat;
        // Taken: this prescription's own earlier PDF gives way; another prescription's PDF of the same
        // name (a namesake saved in the same second, taken-over prescriptions of one day) stays, and
        // the next number is tried.
        if (TraegtKennung(ordner, kandidat, kennung)) {
            neu.ReplaceName(kandidat);
            return kandidat;
        }
    }
    return std::nullopt;
}

} // namespace

std::string Rezeptdateien::Anhangname(const Modell::Rezept& rezept) {
    return Sauber("Rezept für " + VollerName(rezept)) + ".pdf";
}

std::string Rezeptdateien::Ablagename(const Modell::Rezept& rezept) {
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, " vom %04d-%02u-%02u %02d-%02d-%02d",
                  static_cast<int>(rezept.Datum.year()), static_cast<unsigned>(rezept.Datum.month()),
                  static_cast<unsigned>(rezept.Datum.day()), rezept.Uhrzeit.Hours(), rezept.Uhrzeit.Minutes(),
                  rezept.Uhrzeit.Seconds());
    const std::string zeit = puffer;
    const std::string endung = ".pdf";
    std::string name = Sauber("Rezept für " + VollerName(rezept) + zeit);
    const std::size_t grenze = LaengsterDateiname - NummerUndEndung - endung.size();
    if (name.size() <= grenze)
        return name + endung;
    // The time stays whole (it tells the copies apart); the patient's name gives way.
    const std::string_view vorn = std::string_view(name).substr(0, name.size() - zeit.size());
    std::string kurz(Velmora::Core::Text::CutUtf8Bytes(vorn, grenze - zeit.size()));
    while (!kurz.empty() && (kurz.back() == ' ' || kurz.back() == '.'))
        kurz.pop_back();
    return kurz + zeit + endung;
}

std::optional<std::string> Rezeptdateien::PdfKennung(const Modell::Rezept& rezept) {
    // Only letters and digits, so the id stands in the PDF as it is, without any escaping.
    const bool brauchbar =
        rezept.Id && !rezept.Id->empty() && std::all_of(rezept.Id->begin(), rezept.Id->end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    if (!brauchbar)
        return std::nullopt;
    return "/OrdavinRezept (" + *rezept.Id + ")";
}

std::string Rezeptdateien::Drucktitel(const Modell::Rezept& rezept) {
    return "Rezept für " + VollerName(rezept);
}

std::string Rezeptdateien::Betreff(const Modell::Rezept& rezept) {
    return "Rezept für " + VollerName(rezept);
}

std::string Rezeptdateien::Nachricht(const Modell::Rezept& rezept,
                                     const std::optional<Modell::Behandler>& behandler) {
    const std::string name = VollerName(rezept);
    std::vector<std::string> zeilen{
        "Guten Tag,",
        "",
        "anbei erhalten Sie das chinesische Rezept vom " + Velmora::Core::GermanFormat::Date(rezept.Datum) +
            " für " + name + " als PDF.",
        "",
    };
    for (auto& zeile : RezeptText::Zeilen(rezept))
        zeilen.push_back(std::move(zeile));
    zeilen.emplace_back("");
    zeilen.emplace_back("Für:");
    zeilen.push_back(name);
    if (rezept.Patient) {
        const auto& patient = *rezept.Patient;
        if (!Leer(patient.Strasse))
            zeilen.emplace_back(Velmora::Core::Text::Trim(*patient.Strasse));
        if (auto plzOrt = patient.PlzOrt())
            zeilen.push_back(std::move(*plzOrt));
        if (!Leer(patient.Telefon))
            zeilen.push_back("Telefon " + std::string(Velmora::Core::Text::Trim(*patient.Telefon)));
    }
    zeilen.emplace_back("");
    zeilen.emplace_back("-- ");
    zeilen.push_back(Signatur(rezept, behandler));
    return Verbinden(zeilen);
}

std::string Rezeptdateien::Sauber(std::string_view text) {
    // Every forbidden character is ASCII, so working on the UTF-8 bytes never splits a character.
    std::string sauber;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || Verboten(c)) {
            blank = !sauber.empty();
            continue;
        }
        if (blank)
            sauber += ' ';
        blank = false;
        sauber += c;
    }
    const auto anfang = sauber.find_first_not_of(" .");
    if (anfang == std::string::npos)
        return {};
    const auto ende = sauber.find_last_not_of(" .");
    return sauber.substr(anfang, ende - anfang + 1);
}

std::filesystem::path Rezeptdateien::Ablegen(const Modell::Rezept& rezept, std::span<const std::uint8_t> pdf,
                                             const std::filesystem::path& ordner) {
    const std::string name = Ablagename(rezept);
    const auto kennung = PdfKennung(rezept);
    std::optional<std::string> abgelegt;
    try {
        std::filesystem::create_directories(ordner);
        // The practice's folder may itself be a link (to a mounted share, say) and is followed once
        // here; every step after that happens inside the folder it leads to.
        const Velmora::Core::FileDescriptor ort(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (ort.Get() < 0)
            throw std::system_error(errno, std::generic_category(), ordner.string());
        // Each filing writes a temporary file of its own, so that two filings of namesakes in the same
        // second never write into one file, and a file left by a crash is never taken up.
        Velmora::Core::TemporaryFileAt neu(ort.Get(), name, ".neu", 0644);
        neu.Write(std::string_view(reinterpret_cast<const char*>(pdf.data()), pdf.size()));
        try {
            abgelegt = NameNehmen(neu, ort.Get(), name, kennung);
        } catch (const std::system_error&) {
            // The whole PDF stays beside the names it could not take, for the practice to rescue.
            neu.Keep();
            throw;
        }
        if (!abgelegt)
            throw std::system_error(std::make_error_code(std::errc::file_exists));
    } catch (const std::filesystem::filesystem_error& fehler) {
        AblageScheitert(ordner, fehler.code());
    } catch (const std::system_error& fehler) {
        AblageScheitert(ordner, fehler.code());
    }
    return ordner / *abgelegt;
}

} // namespace Ordavin::Kern::Dokumente
