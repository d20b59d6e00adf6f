#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Mail {

/// How the connection to the mail server is secured.
enum class Verbindungsart {
    /// A plain connect that must be upgraded with STARTTLS before anything else is said.
    StartTls,
    /// TLS from the first byte.
    Tls,
    /// No encryption at all (the self-test's local server only).
    Unverschluesselt,
};

/// Where and how one message goes.
struct SmtpZiel {
    std::string Server;
    int Port = 587;
    Verbindungsart Art = Verbindungsart::StartTls;
    /// A PEM file of certificate authorities trusted besides the system's; none in the program.
    std::optional<std::filesystem::path> Zertifizierungsstellen;
    /// The limit of the whole send, connect to QUIT.
    std::chrono::milliseconds Zeitlimit = std::chrono::seconds(30);
};

/// Login data; the password lives here only for the send and is never logged.
struct SmtpAnmeldung {
    std::string Benutzer;
    std::string Kennwort;

    /// Overwrites the password's bytes.
    ~SmtpAnmeldung();
};

/// One SMTP conversation through libcurl: connect (with STARTTLS or TLS, the server's certificate
/// checked), log in when asked, hand over one message, QUIT. Failures throw SmtpFehler.
class SmtpVersand {
public:
    SmtpVersand() = delete;

    /// `absender` and `empfaenger` are bare addresses; `nachricht` is the whole message with CR LF.
    static void Senden(const SmtpZiel& ziel, const std::optional<SmtpAnmeldung>& anmeldung,
                       const std::string& absender, const std::vector<std::string>& empfaenger,
                       std::string_view nachricht, std::stop_token stop);
};

} // namespace Ordavin::Kern::Mail
