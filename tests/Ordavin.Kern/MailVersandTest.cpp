/*
 * Sends prescription mails through MailVersand and checks the entry that Senden returns, and where
 * a mail should go out, also what the SMTP test peer received. Each test builds an account with
 * PeerKonto or StummesKonto, turns it into a mail with Auftrag, and hands both to a MailVersand
 * that gets the key belonging to that account. A marker from Merkmal becomes part of the recipient
 * address and is later the search term for the mailbox. Tests that talk to the peer begin with
 * ORDAVIN_BRAUCHT_SMTP; the timeout, abort and missing-account tests use a StummerServer instead.
 * Failures come back as Status and Fehler in the entry, so the tests compare the exact German
 * text.
 */
#include <Ordavin.Kern/Mail/MailVersand.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <SmtpTestServer.h>
#include <StummerServer.h>
#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace Ordavin::Kern::Modell;
using Ordavin::Kern::Mail::Mailauftrag;
using Ordavin::Kern::Mail::MailVersand;
using Ordavin::Kern::Mail::SmtpVorgaben;
using Ordavin::Kern::Mail::Verbindungsart;
using Ordavin::Kern::Sicherheit::Praxisschluessel;
using Ordavin::Test::StummerServer;
using namespace std::chrono_literals;

namespace {

// A marker only this test's mail carries, so parallel tests find their own mail in the shared mailbox.
std::string Merkmal(const std::string& test) {
    // The process id separates test processes running at the same time, and the clock count
    // separates calls within one process. The result goes into the part of a mail address before
    // the @, so `test` should hold only characters allowed there.
    return test + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Key and practitioner belong together: the password inside `behandler` opens only with this
// `schluessel`. Each Konto gets a new key, so a MailVersand built with the key of another Konto
// cannot open the password.
struct Konto {
    std::string schluessel = Praxisschluessel::Neu();
    Behandler behandler;
};

// The practitioner with the account of the test peer; the password stored protected under a new key.
Konto PeerKonto(int port, SmtpSicherheit sicherheit) {
    // Without a peer a default SmtpTestServer stands in, so that tests which only need a
    // StummerServer can still build an account here.
    const auto server = Ordavin::Test::SmtpServer().value_or(Ordavin::Test::SmtpTestServer{});
    Konto k;
    k.behandler.Name = "Dr. Lü";
    SmtpZugang konto;
    konto.Server = server.Host;
    konto.Port = port;
    konto.Sicherheit = sicherheit;
    konto.Benutzer = server.Benutzer;
    // Encrypted under the key of this same Konto, which is why callers pass `konto.schluessel` to
    // MailVersand.
    konto.KennwortVerschluesselt = Praxisschluessel::Verschluesseln(server.Kennwort, k.schluessel);
    konto.AbsenderName = "Praxis Dr. Lü";
    konto.AbsenderAdresse = "praxis@praxis.example";
    k.behandler.Smtp = konto;
    return k;
}

// Builds the mail that all tests start from. Names, subject and file name carry umlauts and ß so
// that each encoding step has something to get wrong, and the message uses bare line feeds that
// have to become CRLF on the way.
Mailauftrag Auftrag(const Behandler& behandler, const std::string& merkmal) {
    Mailauftrag a;
    a.Behandler = behandler;
    // The marker is the whole local part, so it shows up in the To header, in the envelope and in
    // the recipient text of the returned entry.
    a.Empfaenger = {
        Empfaenger{std::nullopt, "Apotheke Süd", merkmal + "@apotheke.example", std::nullopt, std::nullopt}};
    a.Betreff = "Rezept für Jürgen Groß";
    a.Nachricht = "Guten Tag,\n\nanbei das Rezept.\n-- \nDr. Lü";
    // Bytes that a path made for text would damage: a lone line feed, a zero byte, two bytes above
    // 0x7F, and a dot at the start of a line, which has a special meaning in SMTP. The attachment
    // must come back byte for byte.
    a.Pdf = std::vector<std::uint8_t>{'%',  'P', 'D',  'F',  '-',  '1',  '.', '7',
                                      '\n', 0,   0xC3, 0xBC, '\r', '\n', '.'};
    a.PdfName = "Rezept für Jürgen Groß.pdf";
    a.RezeptId = "0123456789abcdef01234567";
    a.Patient = "Jürgen Groß";
    return a;
}

// An account whose server has stopped answering.
Konto StummesKonto(const StummerServer& stumm) {
    // Port 0 is only a placeholder; server and port are replaced by those of the silent server
    // just below, while key, user and password stay usable.
    auto konto = PeerKonto(0, SmtpSicherheit::StartTls);
    konto.behandler.Smtp->Server = "127.0.0.1";
    konto.behandler.Smtp->Port = stumm.Port();
    return konto;
}

// Dereferences the optional server without a check, so it may be called only where the test peer
// is known to be there. The default limit of 10 s leaves room for a normal delivery.
SmtpVorgaben MitTestCa(std::chrono::milliseconds zeitlimit = 10s) {
    return SmtpVorgaben{Ordavin::Test::SmtpServer()->Ca, zeitlimit};
}

} // namespace

// Runs the complete delivery once over STARTTLS and once over direct TLS, since both ways must
// give the same entry and the same mail.
TEST(MailVersandSmtp, DasRezeptKommtMitPdfAn) {
    ORDAVIN_BRAUCHT_SMTP();
    const auto server = *Ordavin::Test::SmtpServer();
    const std::pair<int, SmtpSicherheit> wege[] = {
        {server.StartTlsPort, SmtpSicherheit::StartTls},
        {server.TlsPort, SmtpSicherheit::Tls},
    };
    for (const auto& [port, sicherheit] : wege) {
        SCOPED_TRACE(port);
        const auto konto = PeerKonto(port, sicherheit);
        const auto merkmal = Merkmal("gesendet");
        const auto auftrag = Auftrag(konto.behandler, merkmal);
        // Taken directly before and after sending, so that Zeit in the entry has to lie within the
        // call itself.
        const auto vorher = Velmora::Core::UtcNow();
        const auto eintrag = MailVersand(konto.schluessel, std::nullopt, MitTestCa()).Senden(auftrag);
        const auto nachher = Velmora::Core::UtcNow();

        EXPECT_EQ(eintrag.Status, VersandStatus::Gesendet) << eintrag.Fehler.value_or("");
        EXPECT_EQ(eintrag.Fehler, std::nullopt);
        EXPECT_EQ(eintrag.Id, std::nullopt);
        EXPECT_EQ(eintrag.RezeptId, auftrag.RezeptId);
        EXPECT_EQ(eintrag.Patient, "Jürgen Groß");
        EXPECT_EQ(eintrag.Betreff, auftrag.Betreff);
        EXPECT_EQ(eintrag.Nachricht, auftrag.Nachricht);
        EXPECT_EQ(eintrag.Empfaenger, "Apotheke Süd <" + merkmal + "@apotheke.example>");
        EXPECT_GE(eintrag.Zeit, vorher);
        EXPECT_LE(eintrag.Zeit, nachher);

        const auto roh = Ordavin::Test::EmpfangeneMail(merkmal);
        // An assertion rather than an expectation, because the lines below dereference `roh`.
        ASSERT_TRUE(roh) << "keine Mail mit " << merkmal << " im Postfach";
        // Looks at the raw mail because parsing already decodes the name. The UTF-8 bytes are
        // percent-encoded one by one: ü becomes %C3%BC, ß becomes %C3%9F and a space becomes %20.
        EXPECT_NE(roh->find("filename*=UTF-8''Rezept%20f%C3%BCr%20J%C3%BCrgen%20Gro%C3%9F.pdf"),
                  std::string::npos);
        const auto mail = Ordavin::Test::Zerlegen(*roh);
        EXPECT_EQ(mail.Maengel, std::vector<std::string>{});
        // The sender name contains a dot, which a mail header allows in a display name only inside
        // quotes. "Apotheke Süd" has none and is expected without them.
        EXPECT_EQ(mail.Kopf.at("From"),
                  std::vector<std::string>{"\"Praxis Dr. Lü\" <praxis@praxis.example>"});
        EXPECT_EQ(mail.Kopf.at("To"),
                  std::vector<std::string>{"Apotheke Süd <" + merkmal + "@apotheke.example>"});
        EXPECT_EQ(mail.Kopf.at("Subject"), std::vector<std::string>{"Rezept für Jürgen Groß"});
        // Each \n of the message arrives as \r\n, and the space after the two hyphens survives, as
        // the usual signature separator needs it.
        EXPECT_EQ(mail.Text, "Guten Tag,\r\n\r\nanbei das Rezept.\r\n-- \r\nDr. Lü");
        ASSERT_EQ(mail.Anhaenge.size(), 1u);
        EXPECT_EQ(mail.Anhaenge[0].ContentType, "application/pdf");
        EXPECT_EQ(mail.Anhaenge[0].Dateiname, "Rezept für Jürgen Groß.pdf");
        // The plain file name for readers that do not know the encoded one: ü turns into ue and ß
        // into ss, so the name stays legible.
        EXPECT_EQ(mail.Anhaenge[0].DateinameAscii, "Rezept fuer Juergen Gross.pdf");
        EXPECT_EQ(mail.Anhaenge[0].Bytes, *auftrag.Pdf);
    }
}

TEST(MailVersandSmtp, OhneVerschluesselungUndOhneAnmeldungWieDerSelbsttest) {
    ORDAVIN_BRAUCHT_SMTP();
    const auto server = *Ordavin::Test::SmtpServer();
    // The account still asks for STARTTLS on a port that does not offer it. Only
    // Verbindungsart::Unverschluesselt given to MailVersand makes this work; the case "kein
    // STARTTLS" further down fails with the same port and setting.
    auto konto = PeerKonto(server.PlainPort, SmtpSicherheit::StartTls);
    // User and password are both removed, so there is no login and nothing to decrypt. That is why
    // MailVersand can be built without a key here.
    konto.behandler.Smtp->Benutzer.reset();
    konto.behandler.Smtp->KennwortVerschluesselt.reset();
    const auto merkmal = Merkmal("ohne-tls");
    auto auftrag = Auftrag(konto.behandler, merkmal);
    auftrag.Pdf.reset();
    const auto eintrag = MailVersand(std::nullopt, Verbindungsart::Unverschluesselt).Senden(auftrag);
    EXPECT_EQ(eintrag.Status, VersandStatus::Gesendet) << eintrag.Fehler.value_or("");
    const auto roh = Ordavin::Test::EmpfangeneMail(merkmal);
    ASSERT_TRUE(roh);
    const auto mail = Ordavin::Test::Zerlegen(*roh);
    // With no PDF the mail is a single text part and not a multipart with an empty attachment.
    EXPECT_EQ(mail.ContentType, "text/plain");
    EXPECT_TRUE(mail.Anhaenge.empty());
}

// A domain outside ASCII goes as IDNA on every server; a local part outside ASCII only to a server that
// offers SMTPUTF8 (the peer's plain port), and elsewhere the mail is refused before it goes out.
TEST(MailVersandSmtp, AdressenMitUmlautenGehenAlsIdnaOderMitSmtputf8) {
    ORDAVIN_BRAUCHT_SMTP();
    const auto server = *Ordavin::Test::SmtpServer();
    const auto konto = PeerKonto(server.StartTlsPort, SmtpSicherheit::StartTls);

    // Despite its name this is the marker and stands before the @; the umlaut is in the fixed
    // domain after it.
    const auto domain = Merkmal("idna");
    auto auftrag = Auftrag(konto.behandler, domain);
    auftrag.Empfaenger[0].Email = domain + "@apotheke-müller.example";
    auto eintrag = MailVersand(konto.schluessel, std::nullopt, MitTestCa()).Senden(auftrag);
    EXPECT_EQ(eintrag.Status, VersandStatus::Gesendet) << eintrag.Fehler.value_or("");
    const auto roh = Ordavin::Test::EmpfangeneMail(domain);
    ASSERT_TRUE(roh);
    const auto mail = Ordavin::Test::Zerlegen(*roh);
    EXPECT_EQ(mail.Maengel, std::vector<std::string>{});
    EXPECT_EQ(mail.Kopf.at("To"),
              std::vector<std::string>{"Apotheke Süd <" + domain + "@xn--apotheke-mller-psb.example>"});
    // The envelope needs the ASCII form as well as the header, because the server routes by the
    // envelope. A missing envelope becomes an empty string, so the search fails the test instead
    // of dereferencing nothing.
    EXPECT_NE(Ordavin::Test::Umschlag(domain).value_or("").find(domain + "@xn--apotheke-mller-psb.example"),
              std::string::npos);

    // The peer's STARTTLS port does not offer SMTPUTF8.
    const auto lokal = Merkmal("smtputf8");
    auftrag = Auftrag(konto.behandler, lokal);
    auftrag.Empfaenger[0].Email = "müller-" + lokal + "@apotheke.example";
    eintrag = MailVersand(konto.schluessel, std::nullopt, MitTestCa()).Senden(auftrag);
    EXPECT_EQ(eintrag.Status, VersandStatus::Fehler);
    EXPECT_EQ(eintrag.Fehler,
              "Der Mailserver 127.0.0.1 nimmt keine E-Mail-Adressen mit Umlauten oder anderen "
              "Zeichen außerhalb von ASCII vor dem „@“ an (müller-" +
                  lokal + "@apotheke.example). Bitte eine Adresse ohne solche Zeichen eintragen.");
    // No mail is expected, so the full wait would be lost time; half a second is the limit for a
    // wrongly sent one to turn up.
    EXPECT_EQ(Ordavin::Test::EmpfangeneMail(lokal, 500ms), std::nullopt);

    auto offen = PeerKonto(server.PlainPort, SmtpSicherheit::StartTls);
    offen.behandler.Smtp->Benutzer.reset();
    offen.behandler.Smtp->KennwortVerschluesselt.reset();
    // The marker can be used again because the check above showed that the refused attempt
    // delivered nothing, so whatever is found now comes from this send.
    auftrag = Auftrag(offen.behandler, lokal);
    auftrag.Empfaenger[0].Email = "müller-" + lokal + "@apotheke.example";
    eintrag = MailVersand(std::nullopt, Verbindungsart::Unverschluesselt).Senden(auftrag);
    EXPECT_EQ(eintrag.Status, VersandStatus::Gesendet) << eintrag.Fehler.value_or("");
    const auto umschlag = Ordavin::Test::Umschlag(lokal).value_or("");
    // The keyword has to be in the envelope data next to the unencoded address: the client must
    // announce SMTPUTF8 to the server, not just send the umlaut.
    EXPECT_NE(umschlag.find("\"SMTPUTF8\""), std::string::npos) << umschlag;
    EXPECT_NE(umschlag.find("müller-" + lokal + "@apotheke.example"), std::string::npos) << umschlag;
}

TEST(MailVersandSmtp, FehlschlaegeGebenDenDeutschenText) {
    ORDAVIN_BRAUCHT_SMTP();
    const auto server = *Ordavin::Test::SmtpServer();
    const std::string fremdeCa = std::string(ORDAVIN_TESTDATEN) + "/fremde-ca.pem";
    StummerServer stumm;
    // One row of the failure table. An empty `kennwort` or `server` keeps the value from
    // PeerKonto, and an empty `empfaenger` adds nobody. `ca` without a value passes no CA file, so
    // the test CA is unknown to the connection.
    struct Fall {
        const char* name;
        int port;
        SmtpSicherheit sicherheit;
        std::optional<std::filesystem::path> ca;
        std::string kennwort;
        std::string empfaenger;
        std::string server;
        std::string text;
    };
    const std::string tlsText =
        "Die verschlüsselte Verbindung zu 127.0.0.1 kam nicht zustande. Bitte Port und "
        "Verschlüsselung beim Behandler prüfen (meist 587 mit STARTTLS oder 465 mit TLS).";
    // Only a certificate for another name asks for the name; an unknown issuer or an expired certificate
    // with the right name is a failed encrypted connection.
    const std::string namensText =
        "Dem Zertifikat des Mailservers 127.0.0.1 vertraut dieser Rechner nicht. Bitte den Servernamen beim "
        "Behandler so eintragen, wie ihn der Anbieter nennt.";
    // Each row changes as little as possible from a working account, so that the text can be
    // traced to one cause. For "niemand am Port" the port is 1, or 2 if the silent server happens
    // to hold port 1, so the two never meet.
    const Fall faelle[] = {
        {"Anmeldung abgelehnt", server.StartTlsPort, SmtpSicherheit::StartTls, server.Ca, "falsch", "", "",
         "Der Mailserver hat Benutzername oder Kennwort von Dr. Lü abgelehnt. Bitte das E-Mail-Konto beim "
         "Behandler "
         "prüfen."},
        {"Empfänger abgelehnt", server.TlsPort, SmtpSicherheit::Tls, server.Ca, "", "nie@abgelehnt.invalid",
         "",
         "Der Mailserver hat den Empfänger nie@abgelehnt.invalid nicht angenommen. Bitte die Adresse "
         "prüfen."},
        {"Absender abgelehnt", server.StartTlsPort, SmtpSicherheit::StartTls, server.Ca, "", "", "",
         "Der Mailserver hat den Absender praxis@abgelehnt.invalid nicht angenommen. Bitte die "
         "Absenderadresse beim "
         "Behandler prüfen."},
        {"kein STARTTLS", server.PlainPort, SmtpSicherheit::StartTls, server.Ca, "", "", "",
         "Der Mailserver 127.0.0.1 bietet auf diesem Port keine Verschlüsselung an. Bitte Port und "
         "Verschlüsselung "
         "beim Behandler prüfen."},
        {"fremde CA (STARTTLS)", server.StartTlsPort, SmtpSicherheit::StartTls, fremdeCa, "", "", "",
         tlsText},
        {"fremde CA (TLS)", server.TlsPort, SmtpSicherheit::Tls, fremdeCa, "", "", "", tlsText},
        {"nur die Systemzertifikate", server.TlsPort, SmtpSicherheit::Tls, std::nullopt, "", "", "", tlsText},
        {"abgelaufenes Zertifikat", server.AbgelaufenPort, SmtpSicherheit::Tls, server.Ca, "", "", "",
         tlsText},
        {"Zertifikat für einen anderen Namen", server.FremdnamePort, SmtpSicherheit::Tls, server.Ca, "", "",
         "", namensText},
        {"TLS auf dem Port ohne Verschlüsselung", server.PlainPort, SmtpSicherheit::Tls, server.Ca, "", "",
         "", tlsText},
        {"niemand am Port", stumm.Port() == 1 ? 2 : 1, SmtpSicherheit::StartTls, server.Ca, "", "", "",
         "Der Mailserver 127.0.0.1 ist nicht erreichbar. Bitte die Internetverbindung und den Servernamen "
         "beim "
         "Behandler prüfen."},
        {"Servername mit Pfad", server.StartTlsPort, SmtpSicherheit::StartTls, server.Ca, "", "",
         "127.0.0.1/pfad?x@y",
         "Der Mailserver 127.0.0.1/pfad?x@y ist nicht erreichbar. Bitte die Internetverbindung und den "
         "Servernamen "
         "beim Behandler prüfen."},
    };
    // Port 0 means that the peer does not offer this service. Checked before the loop, so that an
    // incomplete peer is reported as such and not as a wrong error text.
    ASSERT_NE(server.AbgelaufenPort, 0) << "the SMTP test peer offers no port with an expired certificate";
    ASSERT_NE(server.FremdnamePort, 0) << "the SMTP test peer offers no port with another name's certificate";
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto konto = PeerKonto(fall.port, fall.sicherheit);
        // Encrypted again under the account's own key: the wrong password opens locally without
        // trouble, and it is the server that refuses it.
        if (!fall.kennwort.empty())
            konto.behandler.Smtp->KennwortVerschluesselt =
                Praxisschluessel::Verschluesseln(fall.kennwort, konto.schluessel);
        if (!fall.server.empty())
            konto.behandler.Smtp->Server = fall.server;
        // The table has no column for the sender, so this row is found by its name. The text here
        // and the name in the table must stay identical.
        if (std::string_view(fall.name) == "Absender abgelehnt")
            konto.behandler.Smtp->AbsenderAdresse = "praxis@abgelehnt.invalid";
        const auto merkmal = Merkmal("fehler");
        auto auftrag = Auftrag(konto.behandler, merkmal);
        // Added behind the valid recipient instead of replacing it. Together with the mailbox
        // check at the end this shows that one refused address stops the mail for the others too.
        if (!fall.empfaenger.empty())
            auftrag.Empfaenger.push_back(
                Empfaenger{std::nullopt, "Abgelehnt", fall.empfaenger, std::nullopt, std::nullopt});
        const auto eintrag =
            MailVersand(konto.schluessel, std::nullopt, SmtpVorgaben{fall.ca, 10s}).Senden(auftrag);
        EXPECT_EQ(eintrag.Status, VersandStatus::Fehler);
        EXPECT_EQ(eintrag.Fehler, fall.text);
        EXPECT_EQ(eintrag.Betreff, auftrag.Betreff);
        EXPECT_FALSE(Ordavin::Test::EmpfangeneMail(merkmal, 0ms)) << "trotzdem zugestellt";
    }
}

// The limit is 300 ms and the bound 5 s, which leaves slow machines plenty of room but still
// catches a send that ignores the limit. No test peer is needed.
TEST(MailVersandSmtp, EinStummerServerStoesstAnDasZeitlimit) {
    StummerServer stumm;
    const auto konto = StummesKonto(stumm);
    const auto auftrag = Auftrag(konto.behandler, Merkmal("stumm"));
    const auto anfang = std::chrono::steady_clock::now();
    const auto eintrag =
        MailVersand(konto.schluessel, std::nullopt, SmtpVorgaben{std::nullopt, 300ms}).Senden(auftrag);
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, 5s);
    EXPECT_EQ(eintrag.Status, VersandStatus::Fehler);
    EXPECT_EQ(eintrag.Fehler, "Der Mailserver 127.0.0.1 hat nicht rechtzeitig geantwortet. Bitte die "
                              "Internetverbindung prüfen und noch einmal senden.");
}

// The stop comes after about 200 ms while the time limit is 30 s, so finishing within 5 s can only
// be due to the stop. The text must name the abort and not blame a slow server.
TEST(MailVersandSmtp, AbbruchDurchDenAufruferIstKeinZeitlimit) {
    StummerServer stumm;
    const auto konto = StummesKonto(stumm);
    const auto auftrag = Auftrag(konto.behandler, Merkmal("abbruch"));
    std::stop_source abbruch;
    // Declared after `abbruch`, which it uses by reference: the jthread is destroyed first and
    // joins, so the stop source outlives it.
    std::jthread abbrecher([&] {
        std::this_thread::sleep_for(200ms);
        abbruch.request_stop();
    });
    const auto anfang = std::chrono::steady_clock::now();
    const auto eintrag = MailVersand(konto.schluessel, std::nullopt, SmtpVorgaben{std::nullopt, 30s})
                             .Senden(auftrag, abbruch.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - anfang, 5s);
    EXPECT_EQ(eintrag.Fehler,
              "Die E-Mail ließ sich nicht senden (Der Versand wurde abgebrochen). Bitte später noch "
              "einmal senden.");
}

TEST(MailVersandSmtp, OhneKontoOderKennwortWirdNichtVerbunden) {
    StummerServer stumm;
    const auto konto = StummesKonto(stumm);
    const auto auftrag = Auftrag(konto.behandler, Merkmal("kein-konto"));
    // With this long limit, a send that did connect to the silent server could be stuck for up to
    // 30 s.
    const SmtpVorgaben lange{std::nullopt, 30s};

    // An empty sender address alone counts as no account, although server, port and password are
    // still filled in.
    auto ohneAbsender = auftrag;
    ohneAbsender.Behandler.Smtp->AbsenderAdresse.clear();
    EXPECT_EQ(MailVersand(konto.schluessel, std::nullopt, lange).Senden(ohneAbsender).Fehler,
              "Für Dr. Lü ist noch kein E-Mail-Konto eingetragen. Bitte beim Behandler das E-Mail-Konto "
              "einrichten.");

    const auto ohneSchluessel = MailVersand(std::nullopt, std::nullopt, lange).Senden(auftrag);
    EXPECT_EQ(ohneSchluessel.Status, VersandStatus::Fehler);
    EXPECT_EQ(
        ohneSchluessel.Fehler,
        "Das Kennwort des E-Mail-Kontos von Dr. Lü lässt sich an diesem Arbeitsplatz nicht öffnen: Ihm fehlt "
        "der Praxisschlüssel. Bitte an einem Arbeitsplatz, der schon sendet, den Einrichtungscode holen "
        "(Verwaltung › Einstellungen › Weitere Arbeitsplätze) und ihn hier unter Verwaltung › Einstellungen "
        "einfügen.");
    // A valid key, but not the one that protected the password. This gives a different text from
    // having no key at all, because the user has to do something else.
    EXPECT_EQ(
        MailVersand(Praxisschluessel::Neu(), std::nullopt, lange).Senden(auftrag).Fehler,
        "Das Kennwort des E-Mail-Kontos von Dr. Lü lässt sich an diesem Arbeitsplatz nicht öffnen. Unter "
        "Verwaltung › Einstellungen steht, ob diesem Arbeitsplatz der Praxisschlüssel der Praxis fehlt; "
        "sonst "
        "das Kennwort beim Behandler noch einmal eingeben (Stammdaten › Behandler).");
    // Has to come last, as it covers all three sends above: each one must give up before it opens
    // a connection.
    EXPECT_FALSE(stumm.Angerufen());
}

TEST(MailVersandSmtp, DasKennwortZeigtSichNirgends) {
    ORDAVIN_BRAUCHT_SMTP();
    const auto server = *Ordavin::Test::SmtpServer();
    auto konto = PeerKonto(server.StartTlsPort, SmtpSicherheit::StartTls);
    auto auftrag = Auftrag(konto.behandler, Merkmal("kennwort"));
    // Printing the whole order, as a log might, must not reveal even the protected form of the
    // password.
    EXPECT_EQ(Velmora::Core::ToPrintable(auftrag).find(*konto.behandler.Smtp->KennwortVerschluesselt),
              std::string::npos);
    // A refusal after the login names neither the password nor its protected form.
    auftrag.Empfaenger.front().Email = "nie@abgelehnt.invalid";
    const auto eintrag = MailVersand(konto.schluessel, std::nullopt, MitTestCa()).Senden(auftrag);
    ASSERT_TRUE(eintrag.Fehler);
    EXPECT_EQ(eintrag.Fehler->find(server.Kennwort), std::string::npos);
    EXPECT_EQ(Velmora::Core::ToPrintable(eintrag).find(server.Kennwort), std::string::npos);
}
