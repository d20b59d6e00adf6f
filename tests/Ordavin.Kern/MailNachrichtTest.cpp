/*
 * Tests how a prescription mail is checked and built, without sending one. Auftrag supplies a
 * valid order that each test bends to its case; MailVersand::Pruefen names what stands in the way
 * of sending, and MailVersand::Nachricht produces the raw message. That message is checked twice:
 * as bytes, with PruefeZeilen, Kopfteil and Feldnamen, and as a receiver sees it, after
 * Ordavin::Test::Zerlegen has parsed it. The second view shows that names, text and attachments
 * come back unchanged, apart from the replacements the tests spell out.
 */
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Mail/MailVersand.h>
#include <Ordavin.Kern/Mail/Postfach.h>
#include <SmtpTestServer.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Modell;
using Ordavin::Kern::Dokumente::Rezeptdateien;
using Ordavin::Kern::Mail::Mailauftrag;
using Ordavin::Kern::Mail::MailVersand;
using Ordavin::Kern::Mail::Postfach;

namespace {

// Leaves the sender name of the account unset, so the From field shows the name of the Behandler
// instead.
Behandler MitKonto() {
    Behandler b;
    b.Name = "Dr. Li";
    SmtpZugang konto;
    konto.Server = "smtp.praxis.example";
    konto.AbsenderAdresse = "praxis@praxis.example";
    b.Smtp = konto;
    return b;
}

Mailauftrag Auftrag() {
    Mailauftrag a;
    a.Behandler = MitKonto();
    a.Empfaenger = {Empfaenger{std::nullopt, "Apotheke am Markt", "rezepte@apotheke.example", std::nullopt,
                               std::nullopt}};
    a.Betreff = "Rezept für Erika Muster";
    // The line "-- " ends in a blank on purpose: transport encodings must not strip it, and the
    // parsed text is compared with it in place.
    a.Nachricht = "Guten Tag,\n\nZeile zwei\n-- \nDr. Li";
    return a;
}

// A text as a mail carries it: line ends as CR LF.
std::string MitCrLf(const std::string& text) {
    std::string ergebnis;
    // Expects bare LF as input; a CR already in the text would be doubled.
    for (const char c : text)
        ergebnis += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return ergebnis;
}

// The header section: everything before the first empty line.
std::string Kopfteil(const std::string& nachricht) {
    // The 2 keeps the CR LF of the last header line, so that every line of the result is closed.
    // Feldnamen relies on that to move from line to line.
    return nachricht.substr(0, nachricht.find("\r\n\r\n") + 2);
}

// Every line ends in CR LF; no CR or LF stands alone; no line is longer than SMTP allows.
void PruefeZeilen(const std::string& text) {
    std::size_t anfang = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // Must come first, as the next check reads the character before this one.
            ASSERT_GT(i, 0u);
            ASSERT_EQ(text[i - 1], '\r') << "LF ohne CR an Stelle " << i;
            // Position i - 1 is the CR, so the difference is the line's length without its CR LF.
            // SMTP allows 1000 bytes with those two, hence 998.
            ASSERT_LE(i - 1 - anfang, 998u);
            anfang = i + 1;
        } else if (text[i] == '\r') {
            // A CR as the very last character has no LF after it, and reading on would pass the
            // end.
            ASSERT_LT(i + 1, text.size());
            ASSERT_EQ(text[i + 1], '\n') << "CR ohne LF an Stelle " << i;
        }
    }
}

// The names of the header fields, in order (continuation lines belong to the field above).
std::vector<std::string> Feldnamen(const std::string& kopf) {
    std::vector<std::string> namen;
    std::size_t anfang = 0;
    while (anfang < kopf.size()) {
        const auto ende = kopf.find("\r\n", anfang);
        const auto zeile = kopf.substr(anfang, ende - anfang);
        // A line that starts with a blank or tab continues the field above and adds no name.
        if (!zeile.empty() && zeile[0] != ' ' && zeile[0] != '\t')
            namen.push_back(zeile.substr(0, zeile.find(':')));
        anfang = ende + 2;
    }
    return namen;
}

} // namespace

TEST(MailVersand, AdresseGueltig) {
    // Accepted forms are a bare address, one in angle brackets with or without a name, and one
    // with a trailing remark in parentheses. Surrounding blanks do no harm, but a line break
    // inside, a second address or an unpaired bracket does. The two localhost rows differ before
    // the "@": the accepted one has a dot there, the refused one has none.
    const std::pair<std::string, bool> faelle[] = {
        {"rezepte@apotheke.example", true},
        {"  rezepte@apotheke.example  ", true},
        {"Apotheke am Markt <rezepte@apotheke.example>", true},
        {"\"Apotheke, am Markt\" <rezepte@apotheke.example>", true},
        {"<rezepte@apotheke.example>", true},
        {"vor.name@localhost", true},
        {"müller@apotheke.example", true},
        {"\"a b\"@apotheke.example", true},
        {"rezepte@localhost", false},
        {"", false},
        {"   ", false},
        {"apotheke.example", false},
        {"a@b.example, c@d.example", false},
        {"a@@b.example", false},
        {"a..b@apotheke.example", false},
        {"a@apotheke.example>", false},
        {"Apotheke <a@apotheke.example", false},
        {"a@apotheke.example\r\nBcc: x@evil.example", false},
        {"a b@apotheke.example", false},
        {"a@apotheke.example (Notdienst)", true},
        // A domain outside ASCII must make a valid international domain name.
        {"rezepte@apotheke-müller.example", true},
        {"rezepte@-müller-.example", false},
        {"rezepte@müller\u200D.example", false},
        // What SMTP can carry: 64 bytes before the "@", 254 in all.
        {std::string(64, 'a') + "@apotheke.example", true},
        {std::string(65, 'a') + "@apotheke.example", false},
        {"a@" + std::string(250, 'b') + ".example", false},
    };
    // The last rows of the table sit at the limits: 64 bytes before the "@" pass and 65 do not,
    // and the final address has 2 + 250 + 8 = 260 characters, more than the 254 allowed.
    for (const auto& [text, gueltig] : faelle)
        EXPECT_EQ(MailVersand::AdresseGueltig(text), gueltig) << text;
    EXPECT_EQ(Postfach::Lesen("Dr. Muster <m@praxis.example>"), (Postfach{"Dr. Muster", "m@praxis.example"}));
}

TEST(MailVersand, DomainsAusserhalbVonAsciiGehenAlsIdna) {
    EXPECT_EQ(Postfach::AsciiDomain("rezepte@apotheke-müller.example"),
              "rezepte@xn--apotheke-mller-psb.example");
    // A domain that is already ASCII keeps its spelling, capitals included, and the part before
    // the "@" is never rewritten here.
    EXPECT_EQ(Postfach::AsciiDomain("müller@Apotheke.Example"), "müller@Apotheke.Example");
    EXPECT_EQ(Postfach::AsciiDomain("a@[192.0.2.1]"), "a@[192.0.2.1]");
    // A label must not begin or end with a hyphen, so there is no ASCII form and the result is
    // empty.
    EXPECT_EQ(Postfach::AsciiDomain("a@-müller-.example"), std::nullopt);
    EXPECT_TRUE(Postfach::LokalteilUtf8("müller@apotheke.example"));
    // Only the part before the "@" counts; the umlaut in the domain can go out as IDNA and does
    // not need UTF-8 support.
    EXPECT_FALSE(Postfach::LokalteilUtf8("mueller@apotheke-müller.example"));

    auto a = Auftrag();
    // This entry brings a display name of its own, but the To field must show the recipient's Name
    // and take just the address from here.
    a.Empfaenger[0].Email = "Apotheke Müller <rezepte@apotheke-müller.example>";
    a.Behandler.Smtp->AbsenderAdresse = "praxis@praxis-lü.example";
    const auto nachricht = MailVersand::Nachricht(a);
    PruefeZeilen(nachricht);
    const auto kopf = Kopfteil(nachricht);
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and slip
    // through the comparison.
    EXPECT_TRUE(std::all_of(kopf.begin(), kopf.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << kopf;
    const auto mail = Ordavin::Test::Zerlegen(nachricht);
    EXPECT_EQ(mail.Maengel, std::vector<std::string>{});
    EXPECT_EQ(mail.Kopf.at("To"),
              std::vector<std::string>{"Apotheke am Markt <rezepte@xn--apotheke-mller-psb.example>"});
    // The name of the Behandler is quoted because a dot is special in a display name; the
    // pharmacy's name above needs no quotes.
    EXPECT_EQ(mail.Kopf.at("From"), std::vector<std::string>{"\"Dr. Li\" <praxis@xn--praxis-l-e6a.example>"});
}

// Long names of patients reach the attachment's name: no header line passes what servers take, and
// both names come back whole.
TEST(MailVersand, LangeDateinamenWerdenGefaltet) {
    std::string woerter;
    // 120 words with numbers of one to three digits make 850 characters with many blanks to fold
    // at.
    for (int i = 0; i < 120; ++i)
        woerter += "Name" + std::to_string(i) + " ";
    std::string cjk;
    // Each of these characters takes three bytes and so nine characters once percent-encoded. 110
    // of them make 990, and with the encoded beginning of the name the value passes 998 on a
    // single line.
    for (int i = 0; i < 110; ++i)
        cjk += "王";
    // The third name is the hard case: a word of 2000 letters offers no blank, so the plain name
    // can't be folded. The fourth is much shorter, yet its encoded form is split as well.
    const std::string namen[] = {
        "Rezept für " + woerter + "vom 17.12.2026.pdf",
        "Rezept für " + cjk + " vom 17.12.2026.pdf",
        "Rezept für " + std::string(2000, 'x') + ".pdf",
        "Rezept für Jürgen \"Jo\" Groß vom 17.12.2026 09:30:00 mit einem längeren Namen.pdf",
    };
    std::vector<std::string> nachrichten;
    for (const auto& name : namen) {
        auto a = Auftrag();
        a.Pdf = std::vector<std::uint8_t>{'%', 'P', 'D', 'F'};
        a.PdfName = name;
        nachrichten.push_back(MailVersand::Nachricht(a));
        SCOPED_TRACE(name);
        PruefeZeilen(nachrichten.back());
        // A value too long for one line is split into numbered pieces; "*0*" marks the first one,
        // which also names the character set.
        EXPECT_NE(nachrichten.back().find("\tfilename*0*=UTF-8''Rezept%20f%C3%BCr"), std::string::npos);
    }
    const auto mails = Ordavin::Test::Zerlegen(nachrichten);
    for (std::size_t i = 0; i < mails.size(); ++i) {
        SCOPED_TRACE(namen[i]);
        // Stops here if the attachment is missing, since the next lines read element 0.
        ASSERT_EQ(mails[i].Anhaenge.size(), 1u);
        EXPECT_EQ(mails[i].Anhaenge[0].Dateiname, namen[i]);
        // The plain name is shortened only where a single word would not fit a line.
        if (i != 2)
            EXPECT_EQ(mails[i].Anhaenge[0].DateinameAscii, MailVersand::Umschreiben(namen[i]));
        else
            EXPECT_EQ(mails[i].Anhaenge[0].DateinameAscii, "Rezept fuer " + std::string(900, 'x'));
    }
}

TEST(MailVersand, PruefenNenntDasErsteHindernis) {
    auto a = Auftrag();
    EXPECT_EQ(MailVersand::Pruefen(a), std::nullopt);

    auto ohneAbsender = a;
    // An account without a sender address is treated like no account at all.
    ohneAbsender.Behandler.Smtp->AbsenderAdresse.clear();
    const std::string keinKonto = "Für Dr. Li ist noch kein E-Mail-Konto eingetragen. Bitte beim Behandler "
                                  "das E-Mail-Konto einrichten.";
    EXPECT_EQ(MailVersand::Pruefen(ohneAbsender), keinKonto);
    auto ohneKonto = a;
    ohneKonto.Behandler.Smtp.reset();
    // Both the account and the recipients are missing, and the message about the account shows
    // that it is checked first.
    ohneKonto.Empfaenger.clear();
    EXPECT_EQ(MailVersand::Pruefen(ohneKonto), keinKonto);

    auto ohneEmpfaenger = a;
    ohneEmpfaenger.Empfaenger.clear();
    EXPECT_EQ(MailVersand::Pruefen(ohneEmpfaenger), "Bitte mindestens einen Empfänger wählen.");

    auto falsch = a;
    falsch.Empfaenger.push_back(
        Empfaenger{std::nullopt, "Apotheke Süd", "sued@apotheke", std::nullopt, std::nullopt});
    falsch.Empfaenger.push_back(
        Empfaenger{std::nullopt, "Apotheke Nord", "kaputt", std::nullopt, std::nullopt});
    // Both added addresses are wrong, but only the first is reported, with its name and the text
    // as entered. The valid recipient in front of them is passed over.
    EXPECT_EQ(MailVersand::Pruefen(falsch), "Die E-Mail-Adresse von Apotheke Süd („sued@apotheke“) stimmt "
                                            "nicht. Bitte beim Empfänger korrigieren.");
}

TEST(MailVersand, UmschreibenGibtReinesAscii) {
    // Umlauts become two letters and ß becomes "ss", while other accents are dropped. Quotes,
    // backslashes, line breaks and characters without an ASCII form disappear, so the result can
    // stand inside a quoted header value. A name made of Chinese characters may therefore shrink
    // to its extension.
    const std::pair<const char*, const char*> faelle[] = {
        {"Rezept für Jürgen Größe-Öhler.pdf", "Rezept fuer Juergen Groesse-Oehler.pdf"},
        {"Ärztin Ümit", "Aerztin Uemit"},
        {"Café Noël Ñandú", "Cafe Noel Nandu"},
        {"a\"b\\c", "abc"},
        {"王小明.pdf", ".pdf"},
        {"Zeile\r\nBcc", "ZeileBcc"},
    };
    for (const auto& [name, ascii] : faelle)
        EXPECT_EQ(MailVersand::Umschreiben(name), ascii) << name;
}

TEST(MailVersand, NachrichtMitPdfTraegtDenDateinamenZweimal) {
    auto a = Auftrag();
    // Holds bytes that a careless text transfer would alter: NUL, 0xFF, a CR LF, a dot at the
    // start of a line and a lone LF.
    a.Pdf = std::vector<std::uint8_t>{'%', 'P', 'D', 'F', 0, 0xFF, '\r', '\n', '.', '\n'};
    a.PdfName = "Rezept für Jürgen \"Jo\" Groß.pdf";
    const auto nachricht = MailVersand::Nachricht(a);
    PruefeZeilen(nachricht);
    // The name goes out in two forms: plain ASCII for programs that know no other, and
    // percent-encoded UTF-8, where "ü" is %C3%BC and a quote is %22. The plain form loses the
    // quotes, the encoded one keeps them.
    EXPECT_NE(nachricht.find("Content-Type: application/pdf; name=\"Rezept fuer Juergen Jo Gross.pdf\";\r\n"
                             "\tname*=UTF-8''Rezept%20f%C3%BCr%20J%C3%BCrgen%20%22Jo%22%20Gro%C3%9F.pdf\r\n"),
              std::string::npos)
        << nachricht;
    EXPECT_NE(
        nachricht.find("Content-Disposition: attachment; filename=\"Rezept fuer Juergen Jo Gross.pdf\";\r\n"
                       "\tfilename*=UTF-8''Rezept%20f%C3%BCr%20J%C3%BCrgen%20%22Jo%22%20Gro%C3%9F.pdf\r\n"),
        std::string::npos);

    const auto mail = Ordavin::Test::Zerlegen(nachricht);
    EXPECT_EQ(mail.Maengel, std::vector<std::string>{});
    EXPECT_EQ(mail.ContentType, "multipart/mixed");
    EXPECT_EQ(mail.Kopf.at("From"), std::vector<std::string>{"\"Dr. Li\" <praxis@praxis.example>"});
    EXPECT_EQ(mail.Kopf.at("To"), std::vector<std::string>{"Apotheke am Markt <rezepte@apotheke.example>"});
    EXPECT_EQ(mail.Kopf.at("Subject"), std::vector<std::string>{"Rezept für Erika Muster"});
    EXPECT_EQ(mail.Kopf.at("MIME-Version"), std::vector<std::string>{"1.0"});
    // Date and Message-ID have no fixed value to compare with, so the test only asks that each
    // occurs once.
    EXPECT_EQ(mail.Kopf.count("Date"), 1u);
    EXPECT_EQ(mail.Kopf.count("Message-ID"), 1u);
    EXPECT_EQ(mail.Text, "Guten Tag,\r\n\r\nZeile zwei\r\n-- \r\nDr. Li");
    ASSERT_EQ(mail.Anhaenge.size(), 1u);
    EXPECT_EQ(mail.Anhaenge[0].ContentType, "application/pdf");
    EXPECT_EQ(mail.Anhaenge[0].Dateiname, "Rezept für Jürgen \"Jo\" Groß.pdf");
    EXPECT_EQ(mail.Anhaenge[0].DateinameAscii, "Rezept fuer Juergen Jo Gross.pdf");
    // The attachment must come back byte for byte, line ends included.
    EXPECT_EQ(mail.Anhaenge[0].Bytes, *a.Pdf);
}

TEST(MailVersand, NachrichtOhnePdfIstEinTextteil) {
    auto a = Auftrag();
    // A sender name set in the account takes the place of the name of the Behandler in the From
    // field.
    a.Behandler.Smtp->AbsenderName = "Praxis Dr. Lü";
    a.Empfaenger.push_back(Empfaenger{std::nullopt, "Zweite", "Zweite Apotheke <zwei@apotheke.example>",
                                      std::nullopt, std::nullopt});
    const auto nachricht = MailVersand::Nachricht(a);
    PruefeZeilen(nachricht);
    // Searches the raw bytes, since a mail with no attachment must be a single text part and not a
    // container with one entry.
    EXPECT_EQ(nachricht.find("multipart"), std::string::npos);
    const auto mail = Ordavin::Test::Zerlegen(nachricht);
    EXPECT_EQ(mail.Maengel, std::vector<std::string>{});
    EXPECT_EQ(mail.ContentType, "text/plain");
    EXPECT_EQ(mail.Text, MitCrLf(a.Nachricht));
    EXPECT_TRUE(mail.Anhaenge.empty());
    EXPECT_EQ(mail.Kopf.at("From"), std::vector<std::string>{"\"Praxis Dr. Lü\" <praxis@praxis.example>"});
    // Several recipients share one To field, separated by commas. The second shows its Name, not
    // the display name that came with its address.
    EXPECT_EQ(mail.Kopf.at("To"),
              std::vector<std::string>{
                  "Apotheke am Markt <rezepte@apotheke.example>, Zweite <zwei@apotheke.example>"});
}

// Names from GDT data reach the subject, the file name and the display names. None may add a header
// or end the header section, whatever it holds.
TEST(MailVersand, FeindlicheNamenBleibenInIhremKopffeld) {
    // Without a single blank, the long subject has no natural place to fold and must be broken up
    // by encoding.
    const std::string lang(300, 'x');
    // CR, LF and NUL each become one blank, so CR LF leaves two and a double line end four. Text
    // that already looks like an encoded word must be shown literally, not decoded by the
    // receiver. The broken byte 0xC3 becomes U+FFFD, and the "(" after it survives. The explicit
    // length 9 keeps the NUL inside its name.
    const std::pair<std::string, std::string> namen[] = {
        // name, how the subject shows it
        {"Muster\r\nBcc: opfer@evil.example", "Muster  Bcc: opfer@evil.example"},
        {"Muster\nBcc: opfer@evil.example", "Muster Bcc: opfer@evil.example"},
        {"Muster\rBcc: opfer@evil.example", "Muster Bcc: opfer@evil.example"},
        {"Muster\r\n\r\nFalscher Text", "Muster    Falscher Text"},
        {"Jürgen\r\nX-Kopf: ä", "Jürgen  X-Kopf: ä"},
        {std::string("Null\0Byte", 9), "Null Byte"},
        {"=?UTF-8?B?QmNjOiB4?=", "=?UTF-8?B?QmNjOiB4?="},
        {"\"Zitat\" \\ <x@evil.example>, y@evil.example", "\"Zitat\" \\ <x@evil.example>, y@evil.example"},
        {"王小明 Ärger 😀", "王小明 Ärger 😀"},
        {lang + "ü" + lang, lang + "ü" + lang},
        {"Ungültig \xC3\x28 UTF-8", "Ungültig \xEF\xBF\xBD( UTF-8"},
        {"  Leer  ", "  Leer  "},
    };
    std::vector<Mailauftrag> auftraege;
    std::vector<std::string> nachrichten;
    for (const auto& [name, betreff] : namen) {
        SCOPED_TRACE(name);
        // As the send dialog fills them from the patient's name (the subject as the user may edit it).
        auto a = Auftrag();
        a.Betreff = "Rezept für " + name;
        // The file name passes through Rezeptdateien::Sauber first, unlike the subject, which
        // reaches Nachricht as it is.
        a.PdfName = Rezeptdateien::Sauber(a.Betreff) + ".pdf";
        a.Pdf = std::vector<std::uint8_t>{'%', 'P', 'D', 'F'};
        a.Empfaenger[0].Name = name;
        a.Behandler.Smtp->AbsenderName = name;
        auftraege.push_back(a);
        nachrichten.push_back(MailVersand::Nachricht(a));
        PruefeZeilen(nachrichten.back());
        // The exact list in order is the real proof: a name that broke out of its field would add
        // an entry or cut the list short.
        EXPECT_EQ(Feldnamen(Kopfteil(nachrichten.back())),
                  (std::vector<std::string>{"Date", "From", "To", "Subject", "Message-ID", "MIME-Version",
                                            "Content-Type"}));
    }
    // The messages are parsed in one call, so mails, auftraege and namen must stay in the same
    // order for the shared index.
    const auto mails = Ordavin::Test::Zerlegen(nachrichten);
    for (std::size_t i = 0; i < mails.size(); ++i) {
        SCOPED_TRACE(namen[i].first);
        const auto& mail = mails[i];
        const auto& a = auftraege[i];
        EXPECT_EQ(mail.Maengel, std::vector<std::string>{});
        EXPECT_EQ(mail.Kopf.count("Bcc"), 0u);
        EXPECT_EQ(mail.Kopf.count("X-Kopf"), 0u);
        EXPECT_EQ(mail.Kopf.at("Subject"), std::vector<std::string>{"Rezept für " + namen[i].second});
        ASSERT_EQ(mail.Kopf.at("To").size(), 1u);
        // How the display name is written is left open; what counts is that the real address still
        // closes the field.
        EXPECT_TRUE(mail.Kopf.at("To")[0].ends_with("<rezepte@apotheke.example>")) << mail.Kopf.at("To")[0];
        ASSERT_EQ(mail.Kopf.at("From").size(), 1u);
        EXPECT_TRUE(mail.Kopf.at("From")[0].ends_with("<praxis@praxis.example>")) << mail.Kopf.at("From")[0];
        EXPECT_EQ(mail.Text, MitCrLf(a.Nachricht));
        ASSERT_EQ(mail.Anhaenge.size(), 1u);
        // Compared after ToValidUtf8, because invalid bytes in a name can't travel as UTF-8 and
        // come back as replacement characters.
        EXPECT_EQ(mail.Anhaenge[0].Dateiname, Velmora::Core::Text::ToValidUtf8(a.PdfName));
        EXPECT_EQ(mail.Anhaenge[0].Bytes, *a.Pdf);
    }
}

TEST(MailVersand, EineUngueltigeAbsenderadresseKommtNichtInDenKopf) {
    auto a = Auftrag();
    // Display names are made harmless and sent, but an address can't be altered without changing
    // where mail goes, so Nachricht refuses it with an exception and returns no message.
    a.Behandler.Smtp->AbsenderAdresse = "praxis@praxis.example\r\nBcc: opfer@evil.example";
    EXPECT_THROW(MailVersand::Nachricht(a), std::invalid_argument);
}
