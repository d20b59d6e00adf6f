/*
 * Builds a mail with an optional PDF, sends it and words failures in German for the user. Senden
 * leads: it prepares a log entry that counts as failed, checks the order with Pruefen, opens the
 * stored password, builds the message with Nachricht and hands it to SmtpVersand; only then does
 * the entry become sent. Exceptions from building and sending are caught and worded, mostly by
 * Meldung, so the caller reads the outcome from the entry. Header and server get their addresses
 * through the same Lesen. The object holds only settings, which Senden does not change.
 */
#include "MailVersand.h"

#include "Kopfzeile.h"
#include "Postfach.h"
#include "SmtpFehler.h"

#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <Velmora.Core/Base64.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Core/Time.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <ios>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <system_error>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <utility>

namespace Ordavin::Kern::Mail {
namespace {

// Names and addresses are typed by users or come from other programs: ill-formed UTF-8 never throws.
bool Leer(std::string_view text) {
    return Velmora::Core::Text::Trim(Velmora::Core::Text::ToValidUtf8(text)).empty();
}

bool Leer(const std::optional<std::string>& text) {
    return !text || Leer(std::string_view(*text));
}

// Compares in lower case, so "STARTTLS" in an error text is found too. Meldung uses this to
// recognise a server that offers no encryption.
bool EnthaeltStarttls(std::string_view text) {
    return Velmora::Core::Text::AsciiLower(text).find("starttls") != std::string::npos;
}

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Zeilen(std::string_view bytes) {
    // Encoded in one piece and split afterwards, so padding can occur only at the very end. A full
    // line carries 57 bytes; empty input gives no line at all.
    const std::string kodiert = Velmora::Core::Base64::Encode(bytes);
    std::string zeilen;
    for (std::size_t i = 0; i < kodiert.size(); i += 76)
        zeilen += kodiert.substr(i, 76) + "\r\n";
    return zeilen;
}

// Text lines end in CR LF in a message, whatever the text used.
std::string MitCrLf(std::string_view text) {
    std::string ergebnis;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR takes a directly following LF with it, so "\r\n" stays one break, while a lone CR
        // or a lone LF becomes a full one.
        if (text[i] == '\r') {
            ergebnis += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            ergebnis += "\r\n";
        } else {
            ergebnis += text[i];
        }
    }
    return ergebnis;
}

// Random bytes as lower-case hex, two digits a byte: 16 bytes make 32 characters. More than 32
// bytes are refused, as is a failing generator, so no caller gets a predictable value.
std::string Zufall(std::size_t bytes) {
    std::array<unsigned char, 32> roh{};
    if (bytes > roh.size() || RAND_bytes(roh.data(), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("Zufallszahlen fehlen");
    static constexpr char Ziffern[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        text += Ziffern[roh[i] >> 4];
        text += Ziffern[roh[i] & 0x0F];
    }
    return text;
}

// The date as RFC 5322 writes it, in local time with the offset, English names whatever the locale.
std::string Datum() {
    static constexpr const char* Tage[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Monate[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t jetzt = std::time(nullptr);
    std::tm t{};
    localtime_r(&jetzt, &t);
    // The offset arrives in seconds east of UTC and is printed as hours and minutes. 7200 becomes
    // 120 minutes and "+0200"; -12600 becomes -210 and "-0330". The sign is split off first,
    // because otherwise both the hours and the minutes would carry a minus.
    const long versatz = t.tm_gmtoff / 60;
    const long betrag = versatz < 0 ? -versatz : versatz;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", Tage[t.tm_wday], t.tm_mday,
                  Monate[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, versatz < 0 ? '-' : '+',
                  betrag / 60, betrag % 60);
    return text;
}

// The part after the last "@" serves the Message-ID if it consists only of letters, digits,
// hyphens and dots. Otherwise a name under "invalid" steps in, a top-level domain reserved so that
// it never belongs to a real host.
std::string IdDomain(std::string_view adresse) {
    const auto at = adresse.rfind('@');
    const auto domain = at == std::string_view::npos ? std::string_view() : adresse.substr(at + 1);
    const bool schlicht =
        !domain.empty() &&
        domain.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") == std::string_view::npos;
    return schlicht ? std::string(domain) : "ordavin.invalid";
}

// The address with its domain in ASCII, when mail can reach it: SMTP takes at most 64 bytes before the
// "@" and 254 in all (RFC 5321), and a longer one would also not fit a header line.
std::optional<std::string> Zustellbar(const std::optional<Postfach>& postfach) {
    auto adresse = postfach ? Postfach::AsciiDomain(postfach->Adresse) : std::nullopt;
    // The limits apply to the ASCII form, which can be longer than the typed one. The position of
    // the "@" equals the number of bytes before it; without any "@" rfind returns npos, which is
    // above 64 and so fails as well.
    if (!adresse || adresse->size() > 254 || adresse->rfind('@') > 64)
        return std::nullopt;
    return adresse;
}

// The mailbox with its domain in ASCII, for the header and for the server alike.
Postfach Lesen(std::string_view text, std::string_view wofuer) {
    auto postfach = Postfach::Lesen(Velmora::Core::Text::Trim(Velmora::Core::Text::ToValidUtf8(text)));
    auto adresse = Zustellbar(postfach);
    // Zustellbar yields an address only for a mailbox that could be read, so past this check
    // postfach holds a value. Inside Senden the exception's text reaches the user through Meldung.
    if (!adresse)
        throw std::invalid_argument("Die " + std::string(wofuer) + " „" + std::string(text) +
                                    "“ ist keine gültige E-Mail-Adresse");
    postfach->Adresse = std::move(*adresse);
    return *postfach;
}

// Ends the header block with its blank line, so no header may follow it. In a mail without
// attachment it completes the main header, otherwise that of the first part. Base64 keeps long
// lines and non-ASCII text within what mail servers accept.
std::string Textteil(std::string_view nachricht) {
    return "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64Zeilen(MitCrLf(nachricht));
}

// The attachment's header lines stay within this width where the name allows, and never come near
// the 998 characters a mail server takes at most.
constexpr std::size_t Parameterbreite = 78;
// A word of the plain name longer than this is shortened: the exact name travels in the extended form.
constexpr std::size_t LangesWort = 900;

// k="A" for readers without RFC 2231, folded before the name's own blanks, which unfolding keeps.
// `spalte` is where the parameter starts on its line.
std::string SchlichterParameter(std::string_view schluessel, std::string_view ascii, std::size_t spalte) {
    std::string text = std::string(schluessel) + "=\"";
    // Counts the columns already used on the current line, beginning with whatever the caller has
    // written before the parameter.
    std::size_t laenge = spalte + text.size();
    bool erstes = true;
    while (true) {
        const auto blank = ascii.find(' ');
        auto wort = ascii.substr(0, blank);
        // Only the written word is shortened. The step to the next word below uses the blank's
        // position in the full name, so the cut-off end is skipped, not carried over.
        wort = wort.substr(0, LangesWort);
        if (!erstes) {
            // The 1 is the blank before the word, the 2 the closing quote and the semicolon the
            // caller appends. The break goes before the blank, so the next line starts with one,
            // as a continuation must. An empty word gets no break, since it could leave a line of
            // blanks alone.
            if (!wort.empty() && laenge + 1 + wort.size() + 2 > Parameterbreite) {
                text += "\r\n";
                laenge = 0;
            }
            text += ' ';
            ++laenge;
        }
        text += wort;
        laenge += wort.size();
        erstes = false;
        if (blank == std::string_view::npos)
            break;
        ascii.remove_prefix(blank + 1);
    }
    return text + "\"";
}

// k*=UTF-8''X with the exact name on a line of its own; a name too long for one line goes into RFC 2231
// continuations k*0*=UTF-8''X0; k*1*=X1; …, one a line, never splitting a character. `name` is UTF-8.
std::string ErweiterterParameter(std::string_view schluessel, std::string_view name) {
    const std::string k(schluessel);
    const std::string ganz = "\t" + k + "*=UTF-8''" + MailVersand::Prozentkodiert(name);
    // The short form fits most easily and needs no numbering. Neither form ends in a semicolon or
    // a line break; Unveraendert adds the CR LF.
    if (ganz.size() <= Parameterbreite)
        return ganz;
    std::string text;
    std::string zeile = "\t" + k + "*0*=UTF-8''";
    std::size_t nummer = 0;
    while (!name.empty()) {
        const auto lead = static_cast<unsigned char>(name.front());
        // The lead byte tells how many bytes the character has: 0xC3 means two, so "ä" is encoded
        // as one unit, "%C3%A4", and stays on one line.
        const std::size_t laenge = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const auto kodiert = MailVersand::Prozentkodiert(name.substr(0, laenge));
        name.remove_prefix(std::min(laenge, name.size()));
        // Room for the semicolon that ends every line but the last.
        if (zeile.size() + kodiert.size() + 1 > Parameterbreite) {
            // The full line is closed and the next one opened under the next number. Only section
            // 0 names the character set; the later ones carry just the number and the star.
            text += zeile + ";\r\n";
            zeile = "\t" + k + "*" + std::to_string(++nummer) + "*=";
        }
        zeile += kodiert;
    }
    return text + zeile;
}

// Overwrites the password's bytes when the send is over.
struct Geheim {
    std::string text;
    ~Geheim() {
        if (!text.empty())
            OPENSSL_cleanse(text.data(), text.size());
    }
};

} // namespace

MailVersand::MailVersand(std::optional<std::string> praxisschluessel, std::optional<Verbindungsart> festeArt,
                         SmtpVorgaben vorgaben)
    : praxisschluessel_(std::move(praxisschluessel)), festeArt_(festeArt), vorgaben_(std::move(vorgaben)) {}

// Trims and repairs the text as Lesen does, then asks for what Zustellbar asks and also for a dot
// somewhere in the address. An address such as "name@localhost" therefore does not pass here.
bool MailVersand::AdresseGueltig(std::string_view text) {
    if (Leer(text) || text.find('@') == std::string_view::npos)
        return false;
    const auto postfach = Postfach::Lesen(Velmora::Core::Text::Trim(Velmora::Core::Text::ToValidUtf8(text)));
    return postfach && postfach->Adresse.find('.') != std::string::npos && Zustellbar(postfach);
}

// Returns the first problem found, or nothing when sending may start. The order sets which message
// the user sees: account, then missing recipients, then the first bad address. The sender's
// address is only checked for being present; a malformed one surfaces later, when Nachricht reads
// it.
std::optional<std::string> MailVersand::Pruefen(const Mailauftrag& auftrag) {
    const auto& konto = auftrag.Behandler.Smtp;
    if (!konto || konto->Server.empty() || konto->AbsenderAdresse.empty())
        return "Für " + auftrag.Behandler.Name +
               " ist noch kein E-Mail-Konto eingetragen. Bitte beim Behandler das E-Mail-Konto einrichten.";
    if (auftrag.Empfaenger.empty())
        return "Bitte mindestens einen Empfänger wählen.";
    for (const auto& empfaenger : auftrag.Empfaenger)
        if (!AdresseGueltig(empfaenger.Email))
            return "Die E-Mail-Adresse von " + empfaenger.Name + " („" + empfaenger.Email +
                   "“) stimmt nicht. Bitte beim Empfänger korrigieren.";
    return std::nullopt;
}

// Makes the plain ASCII name for readers that ignore the extended parameter: "Müller" becomes
// "Mueller", "é" becomes "e", and "€" disappears. The result can be empty, for instance for a name
// in Cyrillic letters.
std::string MailVersand::Umschreiben(std::string_view name) {
    std::string text = Velmora::Core::Text::ToValidUtf8(name);
    static constexpr std::pair<std::string_view, std::string_view> Umlaute[] = {
        {"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"Ä", "Ae"}, {"Ö", "Oe"}, {"Ü", "Ue"}, {"ß", "ss"},
    };
    // Must come before the decomposition, which would split "ü" into "u" and a mark and so lose
    // the "e".
    for (const auto& [umlaut, ersatz] : Umlaute)
        text = Velmora::Core::Text::ReplaceAll(std::move(text), umlaut, ersatz);
    if (!Velmora::Core::Text::IsAscii(text)) {
        // Accented letters become the base letter and a combining mark, and the mark is dropped below.
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        // If normalisation fails, the text stays as it is and the loop below drops the accented
        // letters whole.
        if (U_SUCCESS(status)) {
            const auto zerlegt = nfd->normalize(icu::UnicodeString::fromUTF8(text), status);
            if (U_SUCCESS(status)) {
                text.clear();
                zerlegt.toUTF8String(text);
            }
        }
    }
    // Keeps printable ASCII only. Quote and backslash go too, so SchlichterParameter can put the
    // name between quotes without escaping. Bytes above 0x7F fail one of the two bounds whether
    // char is signed or not.
    std::string ergebnis;
    for (const char c : text)
        if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\')
            ergebnis += c;
    return ergebnis;
}

// Joins the parts exactly as given and adds the final CR LF. It does no folding, so `parameter`
// has to arrive already folded and free of raw user text.
std::string MailVersand::Unveraendert(std::string_view art, std::string_view wert,
                                      std::string_view parameter) {
    return std::string(art) + ": " + std::string(wert) + "; " + std::string(parameter) + "\r\n";
}

// Builds the complete message: common headers, then either the text alone or a multipart body with
// text and PDF. Throws std::invalid_argument when the sender or a recipient has no usable address,
// which Senden turns into a failed entry.
std::string MailVersand::Nachricht(const Mailauftrag& auftrag) {
    const auto& behandler = auftrag.Behandler;
    const auto konto = behandler.Smtp.value_or(Modell::SmtpZugang{});
    Postfach absender = Lesen(konto.AbsenderAdresse, "Absenderadresse");
    // Without a sender name of its own, the account sends under the practitioner's name.
    absender.Name = !Leer(konto.AbsenderName) ? *konto.AbsenderName : behandler.Name;
    std::vector<Postfach> empfaenger;
    for (const auto& e : auftrag.Empfaenger) {
        Postfach postfach = Lesen(e.Email, "Empfängeradresse");
        postfach.Name = e.Name;
        empfaenger.push_back(std::move(postfach));
    }

    std::string nachricht = "Date: " + Datum() + "\r\n";
    nachricht += Kopfzeile::Postfaecher("From", {absender});
    nachricht += Kopfzeile::Postfaecher("To", empfaenger);
    nachricht += Kopfzeile::Text("Subject", auftrag.Betreff);
    nachricht += "Message-ID: <" + Zufall(16) + "@" + IdDomain(absender.Adresse) + ">\r\n";
    nachricht += "MIME-Version: 1.0\r\n";
    if (!auftrag.Pdf)
        return nachricht + Textteil(auftrag.Nachricht);

    // The part bodies are Base64, whose alphabet has no hyphen, so no body line can be mistaken
    // for a delimiter.
    const std::string grenze = "=-" + Zufall(12);
    nachricht += "Content-Type: multipart/mixed; boundary=\"" + grenze + "\"\r\n\r\n";
    nachricht += "--" + grenze + "\r\n" + Textteil(auftrag.Nachricht);
    // The file name twice: plain ASCII for every reader, and exact UTF-8 in the extended form.
    const std::string ascii = Umschreiben(auftrag.PdfName);
    const std::string utf8 = Velmora::Core::Text::ToValidUtf8(auftrag.PdfName);
    const auto kopf = [&](std::string_view art, std::string_view wert, std::string_view schluessel) {
        // The column where the parameter starts, counting ": " and "; ". For "Content-Type" and
        // "application/pdf" that is 12 + 2 + 15 + 2 = 31.
        const auto spalte = art.size() + 2 + wert.size() + 2;
        return Unveraendert(art, wert,
                            SchlichterParameter(schluessel, ascii, spalte) + ";\r\n" +
                                ErweiterterParameter(schluessel, utf8));
    };
    nachricht += "--" + grenze + "\r\n";
    nachricht += kopf("Content-Type", "application/pdf", "name");
    nachricht += kopf("Content-Disposition", "attachment", "filename");
    nachricht += "Content-Transfer-Encoding: base64\r\n\r\n";
    nachricht += Base64Zeilen(
        std::string_view(reinterpret_cast<const char*>(auftrag.Pdf->data()), auftrag.Pdf->size()));
    // The two trailing hyphens mark the end of the last part.
    nachricht += "--" + grenze + "--\r\n";
    return nachricht;
}

// Chooses the text by exception type: an SmtpFehler by its kind, a std::system_error as an
// unreachable server, anything else as the general message with the exception's own words.
std::string MailVersand::Meldung(const std::exception& fehler, const Modell::Behandler& behandler) {
    const std::string server = behandler.Smtp ? behandler.Smtp->Server : std::string();
    const std::string allgemein = "Die E-Mail ließ sich nicht senden (" + std::string(fehler.what()) +
                                  "). Bitte später noch einmal senden.";
    const std::string keineVerschluesselung =
        "Der Mailserver " + server +
        " bietet auf diesem Port keine Verschlüsselung an. Bitte Port und "
        "Verschlüsselung beim Behandler prüfen.";
    const std::string nichtErreichbar =
        "Der Mailserver " + server +
        " ist nicht erreichbar. Bitte die Internetverbindung und den Servernamen "
        "beim Behandler prüfen.";
    const auto* smtp = dynamic_cast<const SmtpFehler*>(&fehler);
    if (smtp == nullptr) {
        if (dynamic_cast<const std::system_error*>(&fehler) != nullptr)
            return nichtErreichbar;
        return allgemein;
    }
    using Art = SmtpFehler::Art;
    switch (smtp->Fehlerart()) {
    case Art::Anmeldung:
        return "Der Mailserver hat Benutzername oder Kennwort von " + behandler.Name +
               " abgelehnt. Bitte das E-Mail-Konto beim Behandler prüfen.";
    case Art::Tls:
        return "Die verschlüsselte Verbindung zu " + server +
               " kam nicht zustande. Bitte Port und Verschlüsselung beim Behandler prüfen (meist 587 mit "
               "STARTTLS "
               "oder 465 mit TLS).";
    case Art::Zertifikatname:
        return "Dem Zertifikat des Mailservers " + server +
               " vertraut dieser Rechner nicht. Bitte den Servernamen beim Behandler so eintragen, wie ihn "
               "der Anbieter nennt.";
    case Art::Protokoll:
    case Art::NichtUnterstuetzt:
        // These two kinds cover several causes, so the error's wording decides. Whoever rewords an
        // error about STARTTLS has to keep that word in it, or the user gets the general message.
        return EnthaeltStarttls(smtp->what()) ? keineVerschluesselung : allgemein;
    case Art::Netz:
        return nichtErreichbar;
    case Art::Absender:
        return "Der Mailserver hat den Absender " +
               (behandler.Smtp ? behandler.Smtp->AbsenderAdresse : std::string()) +
               " nicht angenommen. Bitte die Absenderadresse beim Behandler prüfen.";
    case Art::Empfaenger:
        return "Der Mailserver hat den Empfänger " + smtp->Postfach() +
               " nicht angenommen. Bitte die Adresse prüfen.";
    case Art::OhneSmtputf8:
        return "Der Mailserver " + server +
               " nimmt keine E-Mail-Adressen mit Umlauten oder anderen Zeichen " +
               "außerhalb von ASCII vor dem „@“ an (" + smtp->Postfach() +
               "). Bitte eine Adresse ohne solche Zeichen eintragen.";
    case Art::Befehl:
        return "Der Mailserver hat die Nachricht nicht angenommen (" + std::string(smtp->what()) +
               "). Bitte später noch einmal senden.";
    // Timeouts land here as well when passed in directly; Senden words them itself and does not
    // hand them over.
    default:
        return allgemein;
    }
}

// Fills the log entry from the order before anything is sent. Recipients are listed as entered, as
// "Name <address>" joined by commas, not in the ASCII form the server gets.
Modell::Versandeintrag MailVersand::Eintrag(const Mailauftrag& auftrag) {
    Modell::Versandeintrag eintrag;
    eintrag.RezeptId = auftrag.RezeptId;
    eintrag.Patient = auftrag.Patient;
    eintrag.Betreff = auftrag.Betreff;
    eintrag.Nachricht = auftrag.Nachricht;
    eintrag.Zeit = Velmora::Core::UtcNow();
    for (const auto& e : auftrag.Empfaenger) {
        if (!eintrag.Empfaenger.empty())
            eintrag.Empfaenger += ", ";
        eintrag.Empfaenger += e.Name + " <" + e.Email + ">";
    }
    // Failure is the starting state, so an attempt that stops early cannot be logged as sent.
    eintrag.Status = Modell::VersandStatus::Fehler;
    return eintrag;
}

Modell::Versandeintrag MailVersand::Senden(const Mailauftrag& auftrag, std::stop_token stop) const {
    Modell::Versandeintrag eintrag = Eintrag(auftrag);
    // Copies the entry while its status is still Fehler and adds only the reason, so every failing
    // path returns the same shape.
    const auto gescheitert = [&](std::string text) {
        auto kopie = eintrag;
        kopie.Fehler = std::move(text);
        return kopie;
    };

    if (auto meldung = Pruefen(auftrag))
        return gescheitert(std::move(*meldung));
    const auto& behandler = auftrag.Behandler;
    // Pruefen reports an order without an account, so Smtp holds a value from here on.
    const auto& konto = *behandler.Smtp;

    Geheim kennwort;
    if (konto.KennwortVerschluesselt && !konto.KennwortVerschluesselt->empty()) {
        // Two cases get separate advice: this workstation has no practice key at all, or it has
        // one that does not open this password.
        if (!praxisschluessel_)
            return gescheitert(
                "Das Kennwort des E-Mail-Kontos von " + behandler.Name +
                " lässt sich an diesem Arbeitsplatz nicht öffnen: Ihm fehlt der Praxisschlüssel. Bitte "
                "an einem Arbeitsplatz, der schon sendet, den Einrichtungscode holen (Verwaltung › "
                "Einstellungen › Weitere Arbeitsplätze) und ihn hier unter Verwaltung › Einstellungen "
                "einfügen.");
        // The password is swapped from one string to the next, not copied, and ends in kennwort,
        // which wipes it when Senden returns, by whichever path.
        Geheim offen;
        if (auto text = Sicherheit::Praxisschluessel::Entschluesseln(*konto.KennwortVerschluesselt,
                                                                     *praxisschluessel_))
            offen.text.swap(*text);
        else
            return gescheitert(
                "Das Kennwort des E-Mail-Kontos von " + behandler.Name +
                " lässt sich an diesem Arbeitsplatz nicht öffnen. Unter Verwaltung › Einstellungen "
                "steht, ob diesem Arbeitsplatz der Praxisschlüssel der Praxis fehlt; sonst das "
                "Kennwort beim Behandler noch einmal eingeben (Stammdaten › Behandler).");
        kennwort.text.swap(offen.text);
    }

    try {
        const std::string nachricht = Nachricht(auftrag);
        SmtpZiel ziel;
        ziel.Server = konto.Server;
        ziel.Port = konto.Port;
        // A connection type fixed at construction overrides the account's setting. Otherwise it is
        // Tls when the account says so and StartTls for every other value.
        ziel.Art = festeArt_ ? *festeArt_
                             : (konto.Sicherheit == Modell::SmtpSicherheit::Tls ? Verbindungsart::Tls
                                                                                : Verbindungsart::StartTls);
        ziel.Zertifizierungsstellen = vorgaben_.Zertifizierungsstellen;
        ziel.Zeitlimit = vorgaben_.Zeitlimit;
        // Without a user name there is no login, even if a password is stored.
        std::optional<SmtpAnmeldung> anmeldung;
        if (konto.Benutzer && !konto.Benutzer->empty())
            anmeldung.emplace(SmtpAnmeldung{*konto.Benutzer, kennwort.text});
        // Read through the same function as the To header, so the server gets the addresses that
        // the message shows, with their domains in ASCII.
        std::vector<std::string> an;
        for (const auto& e : auftrag.Empfaenger)
            an.push_back(Lesen(e.Email, "Empfängeradresse").Adresse);
        SmtpVersand::Senden(ziel, anmeldung, Lesen(konto.AbsenderAdresse, "Absenderadresse").Adresse, an,
                            nachricht, std::move(stop));
        // Reached only when SmtpVersand returned without throwing.
        eintrag.Status = Modell::VersandStatus::Gesendet;
        eintrag.Fehler.reset();
        return eintrag;
    } catch (const SmtpFehler& fehler) {
        // Handled before Meldung, which has no case of its own for a timeout.
        if (fehler.Fehlerart() == SmtpFehler::Art::Zeitlimit)
            return gescheitert(
                "Der Mailserver " + konto.Server +
                " hat nicht rechtzeitig geantwortet. Bitte die Internetverbindung prüfen und noch "
                "einmal senden.");
        return gescheitert(Meldung(fehler, behandler));
    } catch (const std::exception& fehler) {
        // Also catches what happens before the connection, such as an address Lesen rejects or
        // missing random numbers.
        return gescheitert(Meldung(fehler, behandler));
    }
}

// Keeps letters, digits and "-._~" and writes every other byte as "%" and two upper-case hex
// digits: "ä b" becomes "%C3%A4%20b". Bytes are treated independently, so ErweiterterParameter can
// encode a name piece by piece and get the same result as for the whole.
std::string MailVersand::Prozentkodiert(std::string_view text) {
    static constexpr char Ziffern[] = "0123456789ABCDEF";
    std::string kodiert;
    for (const char c : text) {
        // As an unsigned value the byte shifts to an index from 0 to 15; a negative char would
        // point outside the digit table.
        const auto b = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            kodiert += c;
        } else {
            kodiert += '%';
            kodiert += Ziffern[b >> 4];
            kodiert += Ziffern[b & 0x0F];
        }
    }
    return kodiert;
}

} // namespace Ordavin::Kern::Mail
