/*
 * Turns one prescription into page images, a print job or a PDF file. The record, the practitioner
 * and the template are fixed at construction, and each call renders them anew, so the calls share
 * no rendered state and need no order. The previews let an exception through to the caller, while
 * printing and saving the PDF catch it and return it as an `Ablauffehler` with its German text.
 */
#include "RezeptDrucken.h"

#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Velmora.Core/AtomicFile.h>
#include <system_error>

namespace Ordavin::Kern::Ablaeufe {
namespace {

/// A print failure says all by itself (a spooler that does not answer); any other is quoted in brackets.
std::string Druckfehlertext(std::exception_ptr fehler, const std::string& anfang) {
    if (const auto druckfehler = Druck::DruckFehler::Finde(fehler))
        return druckfehler->what();
    // `anfang` has to end with an open bracket, because the closing one is added here: "Der Druck
    // ging nicht (" + cause + ").".
    return anfang + Datenbank::Fehlertext(fehler) + ").";
}

// Tells a file that could not be written from a PDF that could not be made. The type behind an
// `exception_ptr` only shows by throwing it again, so `fehler` must not be null.
bool IstEinAblagefehler(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const Velmora::Core::AtomicFileError&) {
        return true;
    } catch (const std::system_error&) {
        // Takes in derived types too, such as `std::filesystem::filesystem_error`.
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

Druck::Druckvorlage RezeptDrucken::VorlageLaden(const Druck::Datenbankzugang& datenbank,
                                                const Modell::Rezept& rezept, std::stop_token stop) {
    return Druck::Rezeptdruck::VorlageLaden(datenbank, rezept, std::move(stop));
}

std::string RezeptDrucken::Vorsatz(bool gespeichert) {
    return gespeichert ? "Das Rezept ist gespeichert, aber nicht gedruckt."
                       : "Das Rezept wurde nicht gedruckt.";
}

RezeptDrucken::RezeptDrucken(Modell::Rezept rezept, std::optional<Modell::Behandler> behandler,
                             Druck::Druckvorlage vorlage)
    : m_rezept(std::move(rezept)), m_behandler(std::move(behandler)), m_vorlage(std::move(vorlage)) {}

std::vector<QImage> RezeptDrucken::Seitenbilder(double dpi, std::stop_token stop) const {
    return Druck::Rezeptdruck::Rendern(m_rezept, m_behandler, m_vorlage).Seitenbilder(dpi, std::move(stop));
}

std::vector<QByteArray> RezeptDrucken::PngSeiten(double dpi) const {
    return Druck::Rezeptdruck::Rendern(m_rezept, m_behandler, m_vorlage).PngSeiten(dpi);
}

QStringList RezeptDrucken::FehlendeZeichen() const {
    return Druck::Rezeptdruck::Rendern(m_rezept, m_behandler, m_vorlage).FehlendeZeichen();
}

std::optional<Ablauffehler> RezeptDrucken::Drucken(const Druckwegzugang& druckweg,
                                                   Druck::Druckauftrag auftrag, bool gespeichert) const {
    try {
        // Replaces whatever title the caller set; `auftrag` is a copy, so the caller's own job
        // keeps its title.
        auftrag.Titel = Dokumente::Rezeptdateien::Drucktitel(m_rezept);
        // The printing path is fetched inside the `try`, so failing to reach it is reported like a
        // failed print. The pointer it returns lives until the end of this statement and keeps the
        // path alive while printing.
        Druck::Rezeptdruck::Rendern(m_rezept, m_behandler, m_vorlage).Drucken(*druckweg(), auftrag, {});
        return std::nullopt;
    } catch (...) {
        return Druckfehler(std::current_exception(), gespeichert);
    }
}

std::optional<Ablauffehler> RezeptDrucken::PdfSpeichern(const std::string& ziel, bool gespeichert) const {
    try {
        // The whole PDF is made before the target is touched, so a failed rendering leaves the
        // file there alone. `pdf` has to outlive the write, which only gets a view of its bytes.
        const QByteArray pdf = Druck::Rezeptdruck::Rendern(m_rezept, m_behandler, m_vorlage).Pdf();
        Velmora::Core::WriteFileAtomically(ziel, std::string_view(pdf.constData(), pdf.size()));
        return std::nullopt;
    } catch (...) {
        return PdfFehler(std::current_exception(), gespeichert);
    }
}

Ablauffehler RezeptDrucken::PdfFehler(std::exception_ptr fehler, bool gespeichert) {
    // Another folder can only help when the writing failed, so just this case gives that advice.
    // Any other failure starts with `Vorsatz` and names the cause.
    if (IstEinAblagefehler(fehler))
        return {Ablaufschritt::PdfSpeichern, "Das PDF ließ sich dort nicht ablegen (" +
                                                 Datenbank::Fehlertext(fehler) +
                                                 "). Bitte einen anderen Ordner wählen."};
    return {Ablaufschritt::PdfSpeichern,
            Vorsatz(gespeichert) + ' ' + Druckfehlertext(fehler, "Das PDF ließ sich nicht erstellen (")};
}

Ablauffehler RezeptDrucken::Druckfehler(std::exception_ptr fehler, bool gespeichert) {
    return {Ablaufschritt::Drucken,
            Vorsatz(gespeichert) + ' ' + Druckfehlertext(fehler, "Der Druck ging nicht (")};
}

} // namespace Ordavin::Kern::Ablaeufe
