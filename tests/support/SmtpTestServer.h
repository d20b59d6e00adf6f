#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How tests reach the SMTP peer that scripts/test starts (scripts/servers/smtp), and how they read back
// what it received.
namespace Ordavin::Test {

struct SmtpTestServer {
    std::string Host;
    int StartTlsPort = 0;
    int TlsPort = 0;
    /// The port without encryption and without login.
    int PlainPort = 0;
    /// TLS ports whose certificates the test CA signed but which do not fit: one names another server,
    /// one has expired; 0 when the peer does not offer them.
    int FremdnamePort = 0;
    int AbgelaufenPort = 0;
    std::string Benutzer;
    std::string Kennwort;
    /// The test CA's certificate (PEM) that signed the server's certificate.
    std::filesystem::path Ca;
    /// One file per received mail.
    std::filesystem::path Postfach;
};

/// The peer, or none when no SMTP peer was started for this run.
std::optional<SmtpTestServer> SmtpServer();

/// The received mail whose raw text holds `merkmal`, as received; none when none came within the wait.
std::optional<std::string> EmpfangeneMail(const std::string& merkmal,
                                          std::chrono::milliseconds warten = std::chrono::seconds(5));

/// The envelope of the received mail whose raw text holds `merkmal`, as JSON: "MailFrom", "RcptTo" and
/// "MailOptions" (the parameters of MAIL, such as "SMTPUTF8"); none when no such mail came.
std::optional<std::string> Umschlag(const std::string& merkmal,
                                    std::chrono::milliseconds warten = std::chrono::seconds(5));

/// A mail taken apart by Python's standard mail parser, independent of the program's own composer.
struct ZerlegteMail {
    /// Header values decoded (RFC 2047), by name as written; repeated headers keep their order.
    std::map<std::string, std::vector<std::string>> Kopf;
    std::string ContentType;
    /// The text part, decoded; its line ends as sent (CR LF).
    std::string Text;
    struct Anhang {
        std::string ContentType;
        /// The exact name of the extended parameter (RFC 2231), empty without one.
        std::string Dateiname;
        /// The plain "filename" parameter.
        std::string DateinameAscii;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<Anhang> Anhaenge;
    /// What the parser found wrong, one text per defect.
    std::vector<std::string> Maengel;
};

ZerlegteMail Zerlegen(const std::string& roh);
/// Many mails at once, in their order.
std::vector<ZerlegteMail> Zerlegen(const std::vector<std::string>& mails);

} // namespace Ordavin::Test

/// Skips the current test unless the SMTP peer is there.
#define ORDAVIN_BRAUCHT_SMTP()                                                                               \
    do {                                                                                                     \
        if (!::Ordavin::Test::SmtpServer())                                                                  \
            GTEST_SKIP() << "no SMTP test peer (ORDAVIN_TEST_SMTP_HOST is not set)";                         \
    } while (false)
