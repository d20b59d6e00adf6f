#pragma once

#include "Mailauftrag.h"
#include "SmtpVersand.h"

#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Mail {

/// What a test changes of the connection; the program keeps the defaults (the system's certificate
/// authorities, 30 seconds).
struct SmtpVorgaben {
    /// A PEM file of certificate authorities trusted besides the system's.
    std::optional<std::filesystem::path> Zertifizierungsstellen;
    /// The limit of one send.
    std::chrono::milliseconds Zeitlimit = std::chrono::seconds(30);
};

/// Sends one prescription mail through a practitioner's SMTP account and gives the send-history entry
/// of the attempt. An expected failure never throws: it comes back as an entry with status Fehler and
/// the German text the UI shows. Holds no connection between calls; calls may run concurrently.
class MailVersand {
public:
    /// `praxisschluessel` opens the stored mail passwords (none on a workstation without the key);
    /// `festeArt` replaces the account's connection mode (the self-test's unencrypted local server).
    explicit MailVersand(std::optional<std::string> praxisschluessel,
                         std::optional<Verbindungsart> festeArt = std::nullopt, SmtpVorgaben vorgaben = {});

    /// Checks, opens the password, sends, and returns the entry (without `Id`).
    Modell::Versandeintrag Senden(const Mailauftrag& auftrag, std::stop_token stop = {}) const;

    /// The history entry of an attempt at this mail, status Fehler until the mail has gone out.
    static Modell::Versandeintrag Eintrag(const Mailauftrag& auftrag);

    /// Whether the text is one usable mail address: a bare address or a display name with the address
    /// in angle brackets, the address holding a full stop.
    static bool AdresseGueltig(std::string_view text);

    /// The message that stops the send, or none.
    static std::optional<std::string> Pruefen(const Mailauftrag& auftrag);

    /// The whole MIME message with CR LF line ends. Throws std::invalid_argument when the sender or a
    /// recipient address is no mailbox.
    static std::string Nachricht(const Mailauftrag& auftrag);

    /// The German text for a failure of the SMTP conversation.
    static std::string Meldung(const std::exception& fehler, const Modell::Behandler& behandler);

    /// The bytes of UTF-8 text as an RFC 2231 value: letters, digits and "-", ".", "_", "~" stay, every
    /// other byte becomes "%" and two upper-case hexadecimal digits.
    static std::string Prozentkodiert(std::string_view text);

    /// A header line whose value is written as it stands: `art` ": " `wert` "; " `parameter` CR LF.
    static std::string Unveraendert(std::string_view art, std::string_view wert, std::string_view parameter);

    /// The file name in plain ASCII for readers without RFC 2231: umlauts spelled out, accents
    /// dropped, only printable ASCII without the double quote and the backslash.
    static std::string Umschreiben(std::string_view name);

private:
    std::optional<std::string> praxisschluessel_;
    std::optional<Verbindungsart> festeArt_;
    SmtpVorgaben vorgaben_;
};

} // namespace Ordavin::Kern::Mail
