/*
 * Carries a practice system's request file into the program and the answer back out. `Lesen` picks
 * the path, reads the bytes with retries, parses them and settles the document kind. The parsed
 * request then feeds `NeuesRezept` or `Vorhandenes`; after the save, `Antwort` builds the reply
 * and `AntwortSchreiben` puts it on disk. No state is kept between these calls, so the caller must
 * pass the request along: the reply takes its identifiers, field code and character set from it.
 */
#include "GdtAblauf.h"

#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Gdt/GdtLeser.h>
#include <Ordavin.Kern/Gdt/GdtSchreiber.h>
#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Text.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace Ordavin::Kern::Gdt {
namespace {

namespace Text = Velmora::Core::Text;
using Dokumente::DokumentArten;

// File names are bytes and need not be UTF-8 (an older practice system writes Latin-1): they are opened
// as they stand and shown with U+FFFD where a message needs text.
bool Leer(const std::optional<std::string>& pfad) {
    // The trimmed copy serves only this test; callers go on with the path as it stands,
    // surrounding blanks included.
    return !pfad || Text::TrimBytes(*pfad).empty();
}

std::string Anfuehrung(std::string_view pfad) {
    return "„" + Text::ToValidUtf8(pfad) + "“";
}

// No request of a practice system comes near this; a larger file is not one, and reading it whole would
// only cost memory.
constexpr std::size_t HoechsteGroesse = 1024 * 1024;

/// Why a file that could be opened is no request at all; trying again does not change it.
struct KeineAnfrage {
    // Ends up inside the parentheses of the message in `Lesen`, hence a short German phrase
    // without a full stop.
    std::string grund;
};

using Gelesen = std::variant<std::string, std::error_code, KeineAnfrage>;

// One attempt at reading the whole file. The practice system may still hold it: an exclusive lock
// stands for the sharing violation a Windows practice system causes, and the file may vanish for a
// moment while it is replaced. Opened without waiting: a pipe or device in the request's place must not
// hold the program forever.
Gelesen EinmalLesen(const std::string& pfad) {
    // Evaluated in the return expression, so errno is captured before `schliessen` closes the
    // descriptor and may overwrite it.
    const auto fehler = [] { return std::error_code(errno, std::generic_category()); };
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fehler();
    struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } schliessen{fd};
    struct stat art {};
    // Asks the open descriptor, not the path, so the answer holds for the very file that is read
    // below even if the path is replaced meanwhile.
    if (::fstat(fd, &art) != 0)
        return fehler();
    if (!S_ISREG(art.st_mode))
        return KeineAnfrage{"keine gewöhnliche Datei"};
    // A lock held by another process fails at once instead of blocking, and the loop in `Lesen`
    // tries again. The lock goes when the descriptor is closed.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return fehler();
    std::string bytes;
    char puffer[8192];
    for (;;) {
        const auto n = ::read(fd, puffer, sizeof puffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fehler();
        }
        if (n == 0)
            return bytes;
        // Counted while reading, since the file can grow after fstat. The test comes before the
        // append, so 128 full buffers of 8192 bytes, exactly 1 MiB, still pass and one byte more
        // is refused.
        if (bytes.size() + static_cast<std::size_t>(n) > HoechsteGroesse)
            return KeineAnfrage{"größer als 1 MiB"};
        bytes.append(puffer, static_cast<std::size_t>(n));
    }
}

} // namespace

GdtStart GdtAblauf::Lesen(const Befehlszeile::Aufruf& aufruf, const Einstellungen::GdtEinstellungen& gdt) {
    GdtStart start;
    // A provisional kind, so that the failure returns below also hand back a non-null `Art`.
    start.Art = aufruf.Art != nullptr ? aufruf.Art : &DokumentArten::Standard();
    // The file of the call wins over the setting. A blank one in the call does not fall back to
    // the setting but ends in the message below.
    const auto datei = aufruf.GdtDatei ? aufruf.GdtDatei : gdt.Importdatei;
    if (Leer(datei)) {
        start.Fehler =
            "Ordavin weiß nicht, wo das Praxissystem die GDT-Datei ablegt. Bitte in Ordavin unter "
            "Einstellungen die Importdatei eintragen oder im Praxissystem die Datei beim Aufruf mitgeben.";
        return start;
    }
    start.Datei = datei;
    const auto& pfad = *datei;
    std::error_code pruefung;
    // This overload reports errors through `pruefung` instead of throwing; a check that itself
    // fails counts as a missing file. Only a file that vanishes after this point gets the retries.
    if (!std::filesystem::exists(pfad, pruefung)) {
        start.Fehler =
            "Die GDT-Datei " + Anfuehrung(pfad) +
            " gibt es nicht. Bitte das Rezept im Praxissystem noch einmal aufrufen. Liegt die Datei "
            "woanders, den Pfad in Ordavin unter Einstellungen anpassen.";
        return start;
    }

    Gelesen gelesen;
    for (int versuch = 1;; ++versuch) {
        gelesen = EinmalLesen(pfad);
        const auto* fehler = std::get_if<std::error_code>(&gelesen);
        // Bytes and `KeineAnfrage` are final, and so is a missing permission, which waiting does
        // not cure. Other errors get ten attempts with nine pauses of 50 ms, so at most about 450
        // ms of waiting.
        if (fehler == nullptr || Plattform::IstFehlendesRecht(*fehler) || versuch >= Leseversuche)
            break;
        std::this_thread::sleep_for(Lesepause);
    }
    const auto* fehler = std::get_if<std::error_code>(&gelesen);
    const auto* keine = std::get_if<KeineAnfrage>(&gelesen);
    if (fehler || keine) {
        start.Fehler = "Die GDT-Datei " + Anfuehrung(pfad) + " ließ sich nicht lesen (" +
                       (keine ? keine->grund : Plattform::SystemfehlerText(*fehler)) +
                       "). Bitte das Rezept im Praxissystem noch einmal aufrufen.";
        return start;
    }

    try {
        // `std::get` cannot throw here, because both other alternatives have returned above.
        start.Auftrag = GdtLeser::Lesen(std::get<std::string>(gelesen), gdt.Zeichensatz);
    } catch (const GdtFehler& fehler) {
        start.Fehler = fehler.what();
        return start;
    }
    // Comes after the parse, so a file that was refused stays in place. A failed removal does not
    // spoil the call: the request is already in memory.
    if (gdt.ImportdateiLoeschen) {
        std::error_code ignoriert;
        std::filesystem::remove(pfad, ignoriert);
    }
    // The kind named in the call goes first, then the one the request's field code maps to, then
    // the standard kind.
    if (aufruf.Art != nullptr)
        start.Art = aufruf.Art;
    else if (const auto* art = DokumentArten::AusGdtKennfeld(start.Auftrag->Kennfeld))
        start.Art = art;
    else
        start.Art = &DokumentArten::Standard();
    return start;
}

Modell::Rezept GdtAblauf::NeuesRezept(const GdtAuftrag& auftrag, const Dokumente::IDokumentArt& art,
                                      const Modell::PraxisEinstellungen& praxis,
                                      const std::optional<Modell::Behandler>& behandler,
                                      std::chrono::local_time<std::chrono::microseconds> jetzt) {
    using namespace std::chrono;
    Modell::Rezept rezept;
    rezept.Art = art.Schluessel();
    rezept.Patient = auftrag.Patient;
    // Splits the local time into the day and the rest since midnight, cut to whole seconds:
    // 14:30:15.9 becomes 14:30:15.
    const auto tag = floor<days>(jetzt);
    rezept.Datum = year_month_day(tag);
    rezept.Uhrzeit = Velmora::Core::TimeOfDay(floor<seconds>(jetzt - tag));
    if (behandler) {
        rezept.BehandlerId = behandler->Id;
        rezept.BehandlerName = behandler->Name;
    }
    // An unset practice default must not reach the new prescription as `Unbekannt`, so granules
    // stand in for it.
    rezept.Darreichungsform = praxis.StandardDarreichungsform == Modell::Darreichungsform::Unbekannt
                                  ? Modell::Darreichungsform::Granulat
                                  : praxis.StandardDarreichungsform;
    return rezept;
}

std::optional<Modell::Rezept> GdtAblauf::Vorhandenes(const Datenbank::Datenbank& datenbank,
                                                     const GdtAuftrag& auftrag, std::stop_token stop) {
    // Without a date the database is not asked, and the caller gets the same empty result as for
    // no match.
    if (!auftrag.Datum)
        return std::nullopt;
    return datenbank.Rezepte().Finden(auftrag.Patient, *auftrag.Datum, auftrag.UhrzeitRoh, stop);
}

GdtAntwort GdtAblauf::Antwort(const Modell::Rezept& rezept, const std::optional<GdtAuftrag>& auftrag,
                              const Einstellungen::GdtEinstellungen& gdt,
                              const Modell::PraxisEinstellungen& praxis,
                              const std::optional<std::string>& pdfDatei) {
    GdtAntwort antwort;
    // The patient comes from the prescription, not from the request; without one the answer
    // carries default patient data.
    antwort.Patient = rezept.Patient.value_or(Modell::PatientDaten{});
    antwort.Datum = rezept.Datum;
    antwort.Uhrzeit = rezept.Uhrzeit;
    // The fallback applies both without a request and for a request that has no field code.
    antwort.Kennfeld = auftrag && auftrag->Kennfeld ? *auftrag->Kennfeld : "ALLG00";
    // Sender and receiver change places in the answer.
    if (auftrag)
        antwort.EmpfaengerId = auftrag->AbsenderId;
    // Without a request, or when it names no receiver, the program's own identifier from the
    // settings is the sender.
    antwort.AbsenderId = auftrag && auftrag->EmpfaengerId ? *auftrag->EmpfaengerId : gdt.GdtId;
    if (praxis.GdtBefundzeilen)
        antwort.Befundzeilen = Dokumente::RezeptText::Zeilen(rezept);
    if (praxis.GdtPdfVerweis)
        antwort.PdfDatei = pdfDatei;
    return antwort;
}

std::optional<std::string> GdtAblauf::AntwortSchreiben(const GdtAntwort& antwort,
                                                       const Einstellungen::GdtEinstellungen& gdt,
                                                       const std::optional<GdtAuftrag>& auftrag) {
    if (Leer(gdt.Exportdatei))
        return "Das Rezept ist gespeichert. Die Rückmeldung an das Praxissystem fehlt, weil unter "
               "Einstellungen keine "
               "Exportdatei eingetragen ist.";
    // The request's character set wins over the setting, which counts only when there is no
    // request to answer.
    const auto zeichensatz = auftrag ? auftrag->Zeichensatz : gdt.Zeichensatz;
    // The notice tells the user that the prescription is saved, so the answer may be written only
    // after the save has succeeded.
    const auto notiz = [](std::error_code fehler) {
        return "Das Rezept ist gespeichert, aber die Rückmeldung an das Praxissystem ließ sich nicht "
               "schreiben (" +
               Plattform::SystemfehlerText(fehler) +
               "). Bitte den Ordner der Exportdatei unter Einstellungen prüfen.";
    };
    // Building the answer lies inside the try as well. Both exception types carry an error code,
    // which ends in the same notice.
    try {
        GdtSchreiber::Speichern(*gdt.Exportdatei, GdtSchreiber::Schreiben(antwort, zeichensatz));
        return std::nullopt;
    } catch (const Velmora::Core::AtomicFileError& fehler) {
        return notiz(fehler.Code());
    } catch (const std::filesystem::filesystem_error& fehler) {
        return notiz(fehler.code());
    }
}

} // namespace Ordavin::Kern::Gdt
