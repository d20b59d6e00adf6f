#pragma once

#include "Ablauffehler.h"
#include "RezeptDrucken.h"

#include <Ordavin.Kern/Mail/MailVersand.h>
#include <Ordavin.Kern/Mail/Mailauftrag.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Datenbank {
class Datenbank;
}

namespace Ordavin::Kern::Ablaeufe {

/// The prescription's PDF for the mail, and the template it was rendered with, which the print after
/// sending uses too.
struct Sendeanhang {
    Druck::Druckvorlage Vorlage;
    std::vector<std::uint8_t> Pdf;
};

/// One attempt to send: the entry of the send history and why it is not there, if so.
struct Sendeversuch {
    Modell::Versandeintrag Eintrag;
    std::optional<std::string> Verlaufsfehler;

    /// What the send dialog shows: the mail that did not go out (with the missing history entry), or the
    /// mail that went out but is missing from the history; none when all went well.
    std::optional<Ablauffehler> Fehler(bool mitSpeichern) const;
};

/// Sending a prescription by mail from the send dialog: its PDF, the mail with the entry in the send
/// history, and the print the user may ask for after it. Each call runs on the thread pool.
class RezeptSenden {
public:
    /// Renders the PDF with the practice's template; throws what the rendering throws.
    static Sendeanhang Anhang(const std::shared_ptr<const Datenbank::Datenbank>& db,
                              const Modell::Rezept& rezept,
                              const std::optional<Modell::Behandler>& behandler);
    /// Sends the mail and notes the attempt in the send history; never throws. Every attempt that reached
    /// the sender belongs in the history, also one it ended by throwing.
    static Sendeversuch Senden(const std::shared_ptr<const Datenbank::Datenbank>& db,
                               const Mail::MailVersand& versand, const Mail::Mailauftrag& auftrag);
    /// The print after a sent mail, with the template of the attachment.
    static std::optional<Ablauffehler> Drucken(const Druckwegzugang& druckweg, const Modell::Rezept& rezept,
                                               const std::optional<Modell::Behandler>& behandler,
                                               const Druck::Druckvorlage& vorlage,
                                               Druck::Druckauftrag auftrag);

    /// The failure of the print after a sent mail.
    static Ablauffehler Nachdruckfehler(std::exception_ptr fehler);

    /// The sentence a send failure begins with.
    static std::string Vorsatz(bool mitSpeichern);
    /// A failure before the mail reached the sender; `gespeichert` says whether the preparation gave a
    /// prescription.
    static Ablauffehler Sendefehler(std::exception_ptr fehler, bool mitSpeichern, bool gespeichert);
};

} // namespace Ordavin::Kern::Ablaeufe
