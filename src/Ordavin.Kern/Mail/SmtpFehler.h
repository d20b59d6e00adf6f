#pragma once

#include <stdexcept>
#include <string>

namespace Ordavin::Kern::Mail {

/// What went wrong while talking to the mail server; `MailVersand::Meldung` turns it into the German
/// text for the user.
class SmtpFehler : public std::runtime_error {
public:
    enum class Art {
        /// The server refused user name or password.
        Anmeldung,
        /// The encrypted connection did not come about (handshake, a certificate that does not hold).
        Tls,
        /// The server answered what SMTP does not allow, or ended the connection unasked.
        Protokoll,
        /// The server does not offer what the connection needs (STARTTLS).
        NichtUnterstuetzt,
        /// The server cannot be reached, or the connection broke.
        Netz,
        /// The server refused the sender.
        Absender,
        /// The server refused a recipient; `Postfach` names it.
        Empfaenger,
        /// An address has characters outside ASCII before its "@" and the server does not offer
        /// SMTPUTF8; `Postfach` names the address.
        OhneSmtputf8,
        /// The server refused another command (the message itself).
        Befehl,
        /// The time limit of the send struck.
        Zeitlimit,
        /// The caller stopped the send.
        Abbruch,
        Sonstiges,
        /// The server's certificate is valid but names another server than the one entered. Any other
        /// certificate that does not hold (unknown issuer, expired) is `Tls`.
        Zertifikatname,
    };

    SmtpFehler(Art art, const std::string& meldung, std::string postfach = {})
        : std::runtime_error(meldung), art_(art), postfach_(std::move(postfach)) {}

    Art Fehlerart() const noexcept { return art_; }
    /// The refused recipient's address.
    const std::string& Postfach() const noexcept { return postfach_; }

private:
    Art art_;
    std::string postfach_;
};

} // namespace Ordavin::Kern::Mail
