#include "SmtpVersand.h"

#include "Postfach.h"
#include "SmtpFehler.h"

#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/x509_vfy.h>
#include <optional>

namespace Ordavin::Kern::Mail {
namespace {

struct EasyFrei {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct UrlFrei {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListeFrei {
    void operator()(curl_slist* liste) const { curl_slist_free_all(liste); }
};

// What the callbacks share with the conversation. Of the commands only the verb is kept (and the address
// of RCPT), so that the login's lines are never held anywhere.
struct Gespraech {
    std::stop_token stop;
    std::string_view rest;
    std::string befehl;
    std::string empfaenger;
    /// The first refusal (reply 4xx or 5xx) and the command it answered; curl's QUIT afterwards must
    /// not hide it.
    struct Ablehnung {
        std::string befehl;
        std::string empfaenger;
        std::string antwort;
    };
    std::optional<Ablehnung> ablehnung;
    /// The first address with characters outside ASCII before its "@"; such a mail needs SMTPUTF8.
    std::string utf8Adresse;
    /// Whether the server's latest EHLO answer offered SMTPUTF8.
    bool smtputf8 = false;
    bool utf8Verweigert = false;
};

std::size_t Lesen(char* puffer, std::size_t groesse, std::size_t anzahl, void* daten) {
    auto* gespraech = static_cast<Gespraech*>(daten);
    // The server took the envelope without SMTPUTF8: the message itself is never handed over.
    if (!gespraech->utf8Adresse.empty() && !gespraech->smtputf8) {
        gespraech->utf8Verweigert = true;
        return CURL_READFUNC_ABORT;
    }
    const auto n = std::min(groesse * anzahl, gespraech->rest.size());
    std::memcpy(puffer, gespraech->rest.data(), n);
    gespraech->rest.remove_prefix(n);
    return n;
}

int Fortschritt(void* daten, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Gespraech*>(daten)->stop.stop_requested() ? 1 : 0;
}

std::string_view OhneZeilenende(std::string_view zeile) {
    while (!zeile.empty() && (zeile.back() == '\r' || zeile.back() == '\n'))
        zeile.remove_suffix(1);
    return zeile;
}

int Mitschrift(CURL*, curl_infotype art, char* daten, std::size_t groesse, void* benutzer) {
    auto* gespraech = static_cast<Gespraech*>(benutzer);
    const std::string_view text(daten, groesse);
    if (art == CURLINFO_HEADER_OUT) {
        const auto verb = text.substr(0, std::min(text.find(' '), OhneZeilenende(text).size()));
        std::string gross(verb);
        std::transform(gross.begin(), gross.end(), gross.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        static constexpr std::string_view Bekannt[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                                       "RCPT", "DATA", "QUIT",     "RSET"};
        gespraech->befehl =
            std::find(std::begin(Bekannt), std::end(Bekannt), gross) != std::end(Bekannt) ? gross : "";
        gespraech->empfaenger.clear();
        if (gross == "EHLO")
            gespraech->smtputf8 = false;
        if (gross == "RCPT") {
            const auto auf = text.find('<');
            const auto zu = text.find('>', auf == std::string_view::npos ? 0 : auf);
            if (auf != std::string_view::npos && zu != std::string_view::npos)
                gespraech->empfaenger = text.substr(auf + 1, zu - auf - 1);
        }
    } else if (art == CURLINFO_HEADER_IN) {
        const auto zeile = OhneZeilenende(text);
        const bool code = zeile.size() >= 3 && std::all_of(zeile.begin(), zeile.begin() + 3,
                                                           [](char c) { return c >= '0' && c <= '9'; });
        // An extension line of the EHLO answer: "250-SMTPUTF8" or, as the last one, "250 SMTPUTF8".
        if (gespraech->befehl == "EHLO" && code && zeile.size() > 4 &&
            Velmora::Core::Text::EqualsIgnoreAsciiCase(Velmora::Core::Text::TrimBytes(zeile.substr(4)),
                                                       "SMTPUTF8"))
            gespraech->smtputf8 = true;
        if (code && zeile[0] >= '4' && !gespraech->ablehnung)
            gespraech->ablehnung =
                Gespraech::Ablehnung{gespraech->befehl, gespraech->empfaenger, std::string(zeile)};
    }
    return 0;
}

// The name this machine greets with; "localhost" when the host name is no plain domain name.
std::string Begruessungsname() {
    const auto name = Plattform::Rechnername();
    const bool schlicht = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.';
    });
    return schlicht ? name : "localhost";
}

std::unique_ptr<CURLU, UrlFrei> Adresse(const SmtpZiel& ziel) {
    std::unique_ptr<CURLU, UrlFrei> url(curl_url());
    if (!url)
        throw SmtpFehler(SmtpFehler::Art::Sonstiges, "Die Mail-Bibliothek ließ sich nicht starten");
    // Host and port are set as parts, so a server name cannot carry a path, a user or a query along.
    const std::string port = std::to_string(ziel.Port);
    const std::string pfad = "/" + Begruessungsname();
    if (curl_url_set(url.get(), CURLUPART_SCHEME, ziel.Art == Verbindungsart::Tls ? "smtps" : "smtp", 0) !=
            CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, ziel.Server.c_str(), 0) != CURLUE_OK || ziel.Port < 1 ||
        ziel.Port > 65535 || curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, pfad.c_str(), 0) != CURLUE_OK)
        throw SmtpFehler(SmtpFehler::Art::Netz, "Servername oder Port ungültig");
    return url;
}

bool TlsFehler(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
        return true;
    default:
        return false;
    }
}

// Whether a failed check of the server's certificate failed on its name alone. OpenSSL checks the chain
// (issuer, validity) in the handshake and leaves its own code for what failed there; curl compares the
// name only after a chain that held, and its verdict then stays at "ok" or at its "not yet confirmed"
// (OpenSSL's "unspecified"). A chain check that compared the name itself says so with its name codes.
bool NurDerName(CURL* curl) {
    long ergebnis = -1;
    if (curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &ergebnis) != CURLE_OK)
        return false;
    return ergebnis == X509_V_OK || ergebnis == X509_V_ERR_UNSPECIFIED ||
           ergebnis == X509_V_ERR_HOSTNAME_MISMATCH || ergebnis == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

// Turns curl's outcome and the last exchange into the failure the user's message is made from.
[[noreturn]] void Scheitern(CURL* curl, CURLcode code, const Gespraech& gespraech, const char* puffer) {
    const std::string text = puffer[0] != '\0' ? puffer : curl_easy_strerror(code);
    using Art = SmtpFehler::Art;
    if (code == CURLE_ABORTED_BY_CALLBACK && gespraech.stop.stop_requested())
        throw SmtpFehler(Art::Abbruch, "Der Versand wurde abgebrochen");
    // Without SMTPUTF8 such an address is refused by the server or stopped before the message.
    if (!gespraech.utf8Adresse.empty() && !gespraech.smtputf8 &&
        (gespraech.utf8Verweigert || (gespraech.ablehnung && (gespraech.ablehnung->befehl == "MAIL" ||
                                                              gespraech.ablehnung->befehl == "RCPT"))))
        throw SmtpFehler(Art::OhneSmtputf8, "SMTPUTF8 fehlt", gespraech.utf8Adresse);
    if (code == CURLE_OPERATION_TIMEDOUT)
        throw SmtpFehler(Art::Zeitlimit, text);
    if (code == CURLE_LOGIN_DENIED || code == CURLE_AUTH_ERROR)
        throw SmtpFehler(Art::Anmeldung, text);
    // Only a certificate for another name calls for the name as the provider gives it; an unknown
    // issuer or an expired certificate is a failed encrypted connection like any other.
    if (code == CURLE_PEER_FAILED_VERIFICATION && NurDerName(curl))
        throw SmtpFehler(Art::Zertifikatname, text);
    if (TlsFehler(code))
        throw SmtpFehler(Art::Tls, text);
    if (code == CURLE_USE_SSL_FAILED)
        throw SmtpFehler(Art::NichtUnterstuetzt, text);
    // A refusal by the server: the reply to the last command was an error.
    if (const auto& ablehnung = gespraech.ablehnung;
        ablehnung &&
        (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_WEIRD_SERVER_REPLY)) {
        if (ablehnung->befehl == "MAIL")
            throw SmtpFehler(Art::Absender, ablehnung->antwort);
        if (ablehnung->befehl == "RCPT")
            throw SmtpFehler(Art::Empfaenger, ablehnung->antwort, ablehnung->empfaenger);
        throw SmtpFehler(Art::Befehl, ablehnung->antwort);
    }
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        throw SmtpFehler(Art::Netz, text);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
        throw SmtpFehler(Art::Protokoll, text);
    default:
        throw SmtpFehler(Art::Sonstiges, text);
    }
}

} // namespace

SmtpAnmeldung::~SmtpAnmeldung() {
    if (!Kennwort.empty())
        OPENSSL_cleanse(Kennwort.data(), Kennwort.size());
}

void SmtpVersand::Senden(const SmtpZiel& ziel, const std::optional<SmtpAnmeldung>& anmeldung,
                         const std::string& absender, const std::vector<std::string>& empfaenger,
                         std::string_view nachricht, std::stop_token stop) {
    // Once per process, as the self-update's downloads do; libcurl counts the calls.
    static std::once_flag einmal;
    std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, EasyFrei> curl(curl_easy_init());
    if (!curl)
        throw SmtpFehler(SmtpFehler::Art::Sonstiges, "Die Mail-Bibliothek ließ sich nicht starten");
    const auto url = Adresse(ziel);
    CURL* c = curl.get();

    Gespraech gespraech;
    gespraech.stop = std::move(stop);
    gespraech.rest = nachricht;
    char puffer[CURL_ERROR_SIZE] = {};

    if (Postfach::LokalteilUtf8(absender))
        gespraech.utf8Adresse = absender;
    for (const auto& adresse : empfaenger)
        if (gespraech.utf8Adresse.empty() && Postfach::LokalteilUtf8(adresse))
            gespraech.utf8Adresse = adresse;

    const std::string von = "<" + absender + ">";
    std::unique_ptr<curl_slist, ListeFrei> an;
    for (const auto& adresse : empfaenger) {
        curl_slist* neu = curl_slist_append(an.get(), ("<" + adresse + ">").c_str());
        if (neu == nullptr)
            throw SmtpFehler(SmtpFehler::Art::Sonstiges, "Kein Speicher für die Empfängerliste");
        (void)an.release();
        an.reset(neu);
    }

    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(
        c, CURLOPT_USE_SSL,
        static_cast<long>(ziel.Art == Verbindungsart::Unverschluesselt ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ziel.Zertifizierungsstellen)
        curl_easy_setopt(c, CURLOPT_CAINFO, ziel.Zertifizierungsstellen->c_str());
    if (anmeldung) {
        curl_easy_setopt(c, CURLOPT_USERNAME, anmeldung->Benutzer.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, anmeldung->Kennwort.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, von.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, an.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, Lesen);
    curl_easy_setopt(c, CURLOPT_READDATA, &gespraech);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(nachricht.size()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(ziel.Zeitlimit.count()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ziel.Zeitlimit.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, puffer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Fortschritt);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &gespraech);
    // The exchange is watched to tell which command the server refused; nothing of it is written out.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, Mitschrift);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &gespraech);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK)
        Scheitern(c, code, gespraech, puffer);
}

} // namespace Ordavin::Kern::Mail
