/*
 * Finds the SMTP peer through environment variables, looks up received mails in its mailbox
 * folder, and takes mails apart with an external Python script. SmtpServer gathers the settings;
 * MailDatei polls the folder for a marker text, and EmpfangeneMail and Umschlag each read one of
 * the two files that belong to the mail found. Zerlegen works independently of the peer: it writes
 * raw mails to a temporary folder, runs the script once over all of them and turns its JSON output
 * into structures.
 */
#include "SmtpTestServer.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace Ordavin::Test {
namespace {

// A variable set to empty text counts as not set.
std::optional<std::string> Variable(const char* name) {
    const char* wert = std::getenv(name);
    if (wert == nullptr || *wert == '\0')
        return std::nullopt;
    return std::string(wert);
}

// Binary mode keeps the CR LF line ends as they were received. A file that cannot be opened reads
// as empty text.
std::string Lesen(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}

// Collects six bits per character and emits a byte once eight are there. "TWE=" has the values 19,
// 22 and 4: after two characters 12 bits give 77 ("M"), after the third 10 bits give 97 ("a"), and
// the two bits left over are dropped. Padding and line breaks are not in the alphabet and are
// skipped.
std::vector<std::uint8_t> Base64(const std::string& text) {
    static const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    unsigned wert = 0;
    int bits = 0;
    for (const char c : text) {
        const auto stelle = Alphabet.find(c);
        if (stelle == std::string::npos)
            continue;
        wert = (wert << 6) | static_cast<unsigned>(stelle);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Bits already emitted stay in the upper part of `wert`; the mask cuts them off.
            bytes.push_back(static_cast<std::uint8_t>((wert >> bits) & 0xFF));
        }
    }
    return bytes;
}

} // namespace

std::optional<SmtpTestServer> SmtpServer() {
    const auto host = Variable("ORDAVIN_TEST_SMTP_HOST");
    const auto starttls = Variable("ORDAVIN_TEST_SMTP_STARTTLS_PORT");
    const auto tls = Variable("ORDAVIN_TEST_SMTP_TLS_PORT");
    const auto plain = Variable("ORDAVIN_TEST_SMTP_PLAIN");
    // These four decide whether there is a peer at all; the variables read further down are
    // optional and fall back to 0 or empty text.
    if (!host || !starttls || !tls || !plain)
        return std::nullopt;
    SmtpTestServer server;
    server.Host = *host;
    server.StartTlsPort = std::stoi(*starttls);
    server.TlsPort = std::stoi(*tls);
    // Takes what follows the last colon: "localhost:2525" gives 2525. Without a colon, rfind
    // returns npos, which plus 1 wraps to 0, so a bare port works too.
    server.PlainPort = std::stoi(plain->substr(plain->rfind(':') + 1));
    server.FremdnamePort = std::stoi(Variable("ORDAVIN_TEST_SMTP_FREMDNAME_PORT").value_or("0"));
    server.AbgelaufenPort = std::stoi(Variable("ORDAVIN_TEST_SMTP_ABGELAUFEN_PORT").value_or("0"));
    server.Benutzer = Variable("ORDAVIN_TEST_SMTP_BENUTZER").value_or("");
    server.Kennwort = Variable("ORDAVIN_TEST_SMTP_KENNWORT").value_or("");
    server.Ca = Variable("ORDAVIN_TEST_SMTP_CA").value_or("");
    server.Postfach = Variable("ORDAVIN_TEST_SMTP_POSTFACH").value_or("");
    return server;
}

namespace {

// The file of the received mail whose raw text holds `merkmal`.
std::optional<std::filesystem::path> MailDatei(const std::string& merkmal, std::chrono::milliseconds warten) {
    const auto server = SmtpServer();
    if (!server)
        return std::nullopt;
    // The deadline is checked after a pass over the folder, so even a wait of zero looks once. The
    // steady clock keeps the wait unaffected by changes of the system time.
    const auto ende = std::chrono::steady_clock::now() + warten;
    for (;;) {
        for (const auto& eintrag : std::filesystem::directory_iterator(server->Postfach)) {
            if (eintrag.path().extension() != ".eml")
                continue;
            // The first match in directory order wins, and that order is unspecified, so a marker
            // should occur in one mail only.
            if (Lesen(eintrag.path()).find(merkmal) != std::string::npos)
                return eintrag.path();
        }
        if (std::chrono::steady_clock::now() >= ende)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

std::optional<std::string> EmpfangeneMail(const std::string& merkmal, std::chrono::milliseconds warten) {
    const auto datei = MailDatei(merkmal, warten);
    return datei ? std::optional(Lesen(*datei)) : std::nullopt;
}

std::optional<std::string> Umschlag(const std::string& merkmal, std::chrono::milliseconds warten) {
    auto datei = MailDatei(merkmal, warten);
    // The envelope lies beside the mail under the same stem: "7.eml" leads to "7.umschlag".
    return datei ? std::optional(Lesen(datei->replace_extension(".umschlag"))) : std::nullopt;
}

std::vector<ZerlegteMail> Zerlegen(const std::vector<std::string>& mails) {
    // All mails in one run of the parser: starting Python costs more than parsing.
    const auto ordner = std::filesystem::temp_directory_path() / "ordavin-mail-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer; afterwards `muster`
    // names the created folder.
    std::string muster = ordner.string();
    if (::mkdtemp(muster.data()) == nullptr)
        throw std::runtime_error("mkdtemp fehlgeschlagen");
    std::string befehl = "/usr/bin/python3 '" ORDAVIN_MAILZERLEGER "'";
    for (std::size_t i = 0; i < mails.size(); ++i) {
        const auto pfad = std::filesystem::path(muster) / (std::to_string(i) + ".eml");
        // The temporary stream closes at the end of the statement, so the mail is completely
        // written before the script starts.
        std::ofstream(pfad, std::ios::binary) << mails[i];
        befehl += " '" + pfad.string() + "'";
    }
    std::string ausgabe;
    {
        // Leaving this block runs pclose, which waits for the script to end; only then may the
        // folder with its input be removed.
        std::unique_ptr<FILE, int (*)(FILE*)> rohr(::popen(befehl.c_str(), "r"), ::pclose);
        if (!rohr)
            throw std::runtime_error("popen fehlgeschlagen");
        std::array<char, 4096> puffer{};
        std::size_t n;
        while ((n = std::fread(puffer.data(), 1, puffer.size(), rohr.get())) > 0)
            ausgabe.append(puffer.data(), n);
    }
    std::filesystem::remove_all(muster);
    std::vector<ZerlegteMail> ergebnis;
    // The script prints an array with one object per mail. Output that is not JSON, or an object
    // lacking one of the keys, throws.
    for (const auto& json : nlohmann::json::parse(ausgabe)) {
        ZerlegteMail mail;
        for (const auto& [name, werte] : json.at("Kopf").items())
            mail.Kopf[name] = werte.get<std::vector<std::string>>();
        mail.ContentType = json.at("ContentType").get<std::string>();
        mail.Text = json.at("Text").get<std::string>();
        for (const auto& anhang : json.at("Anhaenge"))
            mail.Anhaenge.push_back({anhang.at("ContentType").get<std::string>(),
                                     anhang.at("Dateiname").get<std::string>(),
                                     anhang.at("DateinameAscii").get<std::string>(),
                                     Base64(anhang.at("Bytes").get<std::string>())});
        mail.Maengel = json.at("Maengel").get<std::vector<std::string>>();
        ergebnis.push_back(std::move(mail));
    }
    // Callers match results to mails by position, and the overload for a single mail calls front()
    // on the result.
    if (ergebnis.size() != mails.size())
        throw std::runtime_error("der Mail-Zerleger gab nicht jede Mail zurück");
    return ergebnis;
}

ZerlegteMail Zerlegen(const std::string& roh) {
    return Zerlegen(std::vector<std::string>{roh}).front();
}

} // namespace Ordavin::Test
