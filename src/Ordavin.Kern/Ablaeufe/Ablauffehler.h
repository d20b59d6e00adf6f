#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Ordavin::Kern::Ablaeufe {

/// The step of a use case that a failure belongs to; the window's box is named after it.
enum class Ablaufschritt : std::int32_t {
    /// The save of a prescription: storing it, filing its PDF, answering the practice system.
    Speichern,
    PdfAblegen,
    Antworten,
    /// Printing and saving as a PDF file in the print dialog.
    Drucken,
    PdfSpeichern,
    /// Sending: the mail, its entry in the send history, and the print after it.
    Senden,
    Versandverlauf,
    DruckNachVersand,
    /// Backing up the practice database and restoring a backup on the settings page.
    Sichern,
    Zurueckspielen,
};

/// What went wrong in one step of a use case, as the window shows it. A use case reports its failures as
/// these values instead of throwing, so that the steps after a failed one still run where they may.
struct Ablauffehler {
    Ablaufschritt Schritt = Ablaufschritt::Speichern;
    /// Complete German text for the box.
    std::string Text;
    /// False when the step's request went out but its answer never came: what it did is not known, and
    /// the text must not claim that nothing happened.
    bool AusgangBekannt = true;

    bool operator==(const Ablauffehler&) const = default;
};

/// The title of the box that shows the failure; none for a step whose dialog shows its failure in its own
/// line.
std::optional<std::string> Titel(const Ablauffehler& fehler);

} // namespace Ordavin::Kern::Ablaeufe
