#include "Rezeptdateien.h"

#include "RezeptText.h"

#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <cstdio>
#include <exception>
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

[[noreturn]] void AblageScheitert(const std::filesystem::path& ordner, const std::string& grund) {
    std::throw_with_nested(PdfAblageFehler("Das PDF ließ sich nicht im Ordner „" + ordner.string() +
                                           "“ ablegen (" + grund +
                                           "). Bitte den PDF-Ordner unter Verwaltung › Praxis prüfen."));
}

} // namespace

std::string Rezeptdateien::Anhangname(const Modell::Rezept& rezept) {
    return Sauber("Rezept für " + VollerName(rezept)) + ".pdf";
}

std::string Rezeptdateien::Ablagename(const Modell::Rezept& rezept) {
    char zeit[64];
    std::snprintf(zeit, sizeof zeit, " vom %04d-%02u-%02u %02d-%02d-%02d",
                  static_cast<int>(rezept.Datum.year()), static_cast<unsigned>(rezept.Datum.month()),
                  static_cast<unsigned>(rezept.Datum.day()), rezept.Uhrzeit.Hours(), rezept.Uhrzeit.Minutes(),
                  rezept.Uhrzeit.Seconds());
    return Sauber("Rezept für " + VollerName(rezept) + zeit) + ".pdf";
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
    const auto ziel = ordner / Ablagename(rezept);
    try {
        std::filesystem::create_directories(ordner);
        // A ".neu" file left by a failed rename stays; the next filing of the same name replaces it.
        Velmora::Core::WriteFileVia(ziel.string() + ".neu", ziel,
                                    std::string_view(reinterpret_cast<const char*>(pdf.data()), pdf.size()),
                                    0644, Velmora::Core::FailedRename::KeepTemporary);
    } catch (const Velmora::Core::AtomicFileError& fehler) {
        AblageScheitert(ordner, Plattform::SystemfehlerText(fehler.Code()));
    } catch (const std::filesystem::filesystem_error& fehler) {
        AblageScheitert(ordner, Plattform::SystemfehlerText(fehler.code()));
    } catch (const std::system_error& fehler) {
        AblageScheitert(ordner, Plattform::SystemfehlerText(fehler.code()));
    }
    return ziel;
}

} // namespace Ordavin::Kern::Dokumente
