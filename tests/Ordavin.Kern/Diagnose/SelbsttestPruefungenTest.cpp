/*
 * Runs the checks of the self-test one by one without a database and compares the texts they
 * return. A check is called directly where its text matters, and through Pruefe where it should
 * fail: Pruefe turns the exception into an entry whose Ok is false and whose Meldung starts with
 * the exception's type. The fixture redirects TMPDIR and the test folder first, so files left
 * behind can be listed afterwards. Mail and printing run against local test servers where these
 * are available; the printing rules are also tested with a fake printing path that records its
 * jobs.
 */
#include "../TemporaererOrdner.h"

#include <CupsTestServer.h>
#include <FreierPort.h>
#include <Ordavin.Kern/Diagnose/Selbsttest.h>
#include <Ordavin.Kern/Diagnose/SelbsttestFehler.h>
#include <Ordavin.Kern/Druck/CupsDruckweg.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/Druckweg.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <SmtpTestServer.h>
#include <Velmora.Core/AtomicFile.h>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

using namespace Ordavin::Kern::Diagnose;
using Ordavin::Kern::Test::TemporaererOrdner;
using Ordavin::Kern::Test::Umgebungsvariable;

/// Every check works in a temporary folder of its own and the user's key file lies in a test folder;
/// afterwards nothing of the checks may be left in the temporary folder.
class SelbsttestOhneDatenbank : public testing::Test {
protected:
    // Looks at the top level only, which is enough to prove the folder empty. It returns the names
    // instead of a count so that a failed expectation shows which file was left.
    std::vector<std::string> Uebrig() const {
        std::vector<std::string> namen;
        for (const auto& eintrag : std::filesystem::directory_iterator(tmp_.Pfad()))
            namen.push_back(eintrag.path().filename().string());
        return namen;
    }

    // The order of these four members matters: the variables below read the paths of the folders,
    // so the folders must be built first. Destruction runs the other way, so the environment is
    // put back before the folders go.
    TemporaererOrdner tmp_;
    TemporaererOrdner testordner_;
    Umgebungsvariable tmpdir_{"TMPDIR", tmp_.Pfad().string()};
    Umgebungsvariable ordner_{"ORDAVIN_TESTORDNER", testordner_.Pfad().string()};
};

/// The text with every run of digits as one "#": what stays of a result text whose numbers vary.
std::string Gestalt(const std::string& text) {
    // "Rezept A5: PDF 20481 Bytes" becomes "Rezept A#: PDF # Bytes". The bytes of umlauts and
    // other UTF-8 characters lie outside '0' to '9' and pass unchanged. A digit right after a
    // literal '#' is swallowed too, because only the last character written is looked at.
    std::string gestalt;
    for (const char zeichen : text)
        if (zeichen < '0' || zeichen > '9')
            gestalt += zeichen;
        else if (gestalt.empty() || gestalt.back() != '#')
            gestalt += '#';
    return gestalt;
}

TEST_F(SelbsttestOhneDatenbank, JedePruefungGibtIhrenTextUndLaesstNichtsZurueck) {
    struct Fall {
        const char* name;
        // A plain function pointer fits only checks that take no parameters; a default argument
        // would not help, since it is not part of the function's type. The mail and printing
        // checks therefore have tests of their own.
        std::string (*pruefung)();
        // Written in the form Gestalt returns, so fixed digits must be "#" here as well: a paper
        // size appears as "A#" and a date as "#.#.#". A number printed with a separator would give
        // "#.#" and no longer match a single "#".
        std::string muster;
    };
    const Fall faelle[] = {
        {"PDF", &Selbsttest::PdfPruefen, "Rezept A#: PDF # Bytes, Seitenbild # Bytes"},
        {"Druckvorlage", &Selbsttest::DruckvorlagePruefen,
         "A# quer # × #, Platzhalter „Praxis Selbsttest, #.#.#“, Zwischenablage # Zeichen"},
        {"GDT", &Selbsttest::GdtPruefen, "# gelesen, # mit # Bytes geschrieben"},
        {"RTF", &Selbsttest::RtfPruefen, "Codepage #, GBK, Unicode und Liste gelungen"},
        {"Einstellungen", &Selbsttest::EinstellungenPruefen, "# Bytes hin und zurück"},
        {"Schutz", &Selbsttest::SchutzPruefen, "AES-GCM und DPAPI gelungen"},
    };
    for (const auto& fall : faelle) {
        const auto text = fall.pruefung();
        EXPECT_EQ(Gestalt(text), fall.muster) << fall.name << ": " << text;
    }
    // Looked at once after all six checks, so a failure names the file left behind but not the
    // check that made it.
    EXPECT_TRUE(Uebrig().empty()) << testing::PrintToString(Uebrig());
}

TEST_F(SelbsttestOhneDatenbank, DasProberezeptIstVomAchtenDezemberMitDreiZeilen) {
    const auto rezept = Selbsttest::Proberezept();
    EXPECT_EQ(rezept.Datum, std::chrono::year{2026} / std::chrono::December / 8);
    EXPECT_EQ(rezept.Positionen.size(), 3u);
    ASSERT_TRUE(rezept.Patient);
    // The surname has to contain an umlaut, so that checks working with this prescription also
    // carry text beyond ASCII. The search compares the UTF-8 bytes of the letter.
    EXPECT_NE(rezept.Patient->Nachname.find("ü"), std::string::npos);
    EXPECT_EQ(rezept.BehandlerName, Selbsttest::Probebehandler().Name);
    // A new one each time: a change never reaches the next check.
    auto geaendert = Selbsttest::Proberezept();
    geaendert.Positionen.clear();
    EXPECT_EQ(Selbsttest::Proberezept(), rezept);
}

TEST_F(SelbsttestOhneDatenbank, OhneSmtpWertWirdDieNachrichtNurGebaut) {
    // An unset value and one of blanks alone mean the same: build the message but do not send it.
    // Without this rule the blank value would fail as an address without a colon, as in the next
    // test.
    for (const auto& wert : {std::optional<std::string>(), std::optional<std::string>("  \t ")}) {
        const auto text = Selbsttest::MailPruefen(wert, {});
        EXPECT_EQ(Gestalt(text), "Nachricht # Bytes (ohne Versand: ORDAVIN_SELBSTTEST_SMTP nicht gesetzt)")
            << text;
    }
}

TEST_F(SelbsttestOhneDatenbank, EinSmtpWertOhneDoppelpunktOderMitBuchstabenImPortScheitert) {
    // The values fail at different places: no colon at all, digits followed by a letter, an empty
    // port, and a port of letters only. "25a" matters because a number parser that stops at the
    // first foreign character would accept it as 25.
    for (const char* wert : {"127.0.0.1", "127.0.0.1:25a", "127.0.0.1:", "127.0.0.1:zwei"}) {
        const auto eintrag = Selbsttest::Pruefe("E-Mail", [&] { return Selbsttest::MailPruefen(wert, {}); });
        EXPECT_FALSE(eintrag.Ok) << wert;
        // A malformed setting is told apart from a failed delivery by the type in front:
        // invalid_argument here, SelbsttestFehler in the next test.
        EXPECT_TRUE(eintrag.Meldung.starts_with("invalid_argument: ")) << eintrag.Meldung;
    }
}

TEST_F(SelbsttestOhneDatenbank, EinMailserverDerAblehntGibtDenDeutschenTextDesVersandeintrags) {
    const auto eintrag = Selbsttest::Pruefe("E-Mail", [] {
        // The blanks around host and port are deliberate. They must be tolerated, so that this
        // case fails while sending and not already while reading the value.
        return Selbsttest::MailPruefen(" 127.0.0.1 : " + std::to_string(Ordavin::Test::FreierPort()) + " ",
                                       {});
    });
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_TRUE(eintrag.Meldung.starts_with("SelbsttestFehler: ")) << eintrag.Meldung;
    EXPECT_NE(eintrag.Meldung.find("127.0.0.1"), std::string::npos) << eintrag.Meldung;
}

TEST_F(SelbsttestOhneDatenbank, DieMailGehtUnverschluesseltAnDenServerMitDemAnhangNachRfc2231) {
    // Has to stand before the next line, which dereferences the server's data without asking
    // whether there is any.
    ORDAVIN_BRAUCHT_SMTP();
    const auto server = *Ordavin::Test::SmtpServer();
    // The plus sign in front of the port must be accepted too, so a value such as
    // "localhost:+2525" means port 2525.
    const auto text = Selbsttest::MailPruefen(server.Host + ":+" + std::to_string(server.PlainPort), {});
    EXPECT_EQ(Gestalt(text), "Nachricht # Bytes, per SMTP gesendet") << text;
    const auto roh =
        Ordavin::Test::EmpfangeneMail("filename*=UTF-8''Rezept%20f%C3%BCr%20Max%20M%C3%BCller.pdf");
    ASSERT_TRUE(roh);
    const auto mail = Ordavin::Test::Zerlegen(*roh);
    ASSERT_EQ(mail.Anhaenge.size(), 1u);
    EXPECT_EQ(mail.Anhaenge[0].Dateiname, "Rezept für Max Müller.pdf");
    // The size of the PDF is not fixed; the lower bound only rules out an empty or badly truncated
    // attachment.
    EXPECT_GE(mail.Anhaenge[0].Bytes.size(), 1000u);
}

/// A printing path with fixed printers that records each job and fails it with `fehler` when set.
class Probedruckweg final : public Ordavin::Kern::Druck::IDruckweg {
public:
    // With the defaults the path is reachable and its jobs succeed; a test states only the
    // printers and the trouble it wants.
    Probedruckweg(std::vector<Ordavin::Kern::Druck::Drucker> drucker, std::optional<std::string> fehler = {},
                  bool erreichbar = true)
        : drucker_(std::move(drucker)), fehler_(std::move(fehler)), erreichbar_(erreichbar) {}
    std::vector<Ordavin::Kern::Druck::Drucker> Drucker() override { return drucker_; }
    Ordavin::Kern::Druck::Druckerfaehigkeiten Faehigkeiten(std::string_view) override {
        // The same answer for any printer name: no trays, two paper sizes and no two-sided
        // printing.
        return {
            {}, {Ordavin::Kern::Modell::Papierformat::A5, Ordavin::Kern::Modell::Papierformat::A4}, false};
    }
    void Drucken(const Ordavin::Kern::Druck::Druckauftrag& auftrag,
                 const Ordavin::Kern::Druck::RezeptDokument&, std::stop_token) override {
        // Recorded before the failure is thrown, so a failed job can be seen in the list as well.
        auftraege.push_back(auftrag);
        if (fehler_)
            throw Ordavin::Kern::Druck::DruckFehler(*fehler_);
    }
    bool Erreichbar() override { return erreichbar_; }
    std::vector<Ordavin::Kern::Druck::Druckauftrag> auftraege;

private:
    std::vector<Ordavin::Kern::Druck::Drucker> drucker_;
    std::optional<std::string> fehler_;
    bool erreichbar_;
};

TEST_F(SelbsttestOhneDatenbank, OhnePdfDruckerWirdDerDruckUebersprungen_OhneSpoolerScheitertEr) {
    // The three flags are Standard, Virtuell and Pdf, in this order. The second printer is virtual
    // but not marked as a PDF printer, which must not be enough: a self-test may not send its page
    // to just any queue.
    Probedruckweg weg({{"buero", "Büro", true, false, false}, {"datei", "Datei", false, true, false}});
    EXPECT_EQ(Selbsttest::DruckenPruefen({}, &weg),
              "2 Drucker gefunden; Druck übersprungen, weil kein PDF-Drucker (cups-pdf) eingerichtet ist");
    EXPECT_TRUE(weg.auftraege.empty());
    EXPECT_TRUE(Uebrig().empty());

    // An unreachable spooler also yields an empty printer list. The check has to ask Erreichbar,
    // or it would report zero printers and a skipped print instead of a failure.
    Probedruckweg ohneSpooler({}, std::nullopt, false);
    const auto eintrag =
        Selbsttest::Pruefe("Drucken (CUPS)", [&] { return Selbsttest::DruckenPruefen({}, &ohneSpooler); });
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_EQ(eintrag.Meldung, "SelbsttestFehler: Der Druckdienst CUPS ist nicht erreichbar");
}

TEST_F(SelbsttestOhneDatenbank, DerDruckGehtAlsEchterAuftragAnDenSpoolerUndWirdBisZumEndeVerfolgt) {
    // The default printer comes first in the list, yet the job must go to "pdf": the Pdf flag
    // decides, neither the position nor the default.
    Probedruckweg weg({{"buero", "Büro", true, false, false}, {"pdf", "PDF", false, true, true}});
    EXPECT_EQ(Gestalt(Selbsttest::DruckenPruefen({}, &weg)),
              "# Drucker, # Formate; über CUPS gedruckt (# Bytes)");
    ASSERT_EQ(weg.auftraege.size(), 1u);
    const auto& auftrag = weg.auftraege[0];
    EXPECT_EQ(auftrag.Titel, "Ordavin Selbsttest");
    EXPECT_EQ(auftrag.Drucker, "pdf");
    EXPECT_EQ(auftrag.Exemplare, 1);
    EXPECT_EQ(auftrag.Format, Ordavin::Kern::Modell::Papierformat::A5);
    EXPECT_FALSE(auftrag.Querformat);
    EXPECT_EQ(auftrag.Ausgabedatei, std::nullopt) << "through the spooler, not straight into a file";
    EXPECT_TRUE(auftrag.BisGedruckt);
    EXPECT_TRUE(Uebrig().empty());

    // The text of the DruckFehler has to arrive word for word, with only the type in front changed
    // to SelbsttestFehler.
    Probedruckweg scheitert({{"pdf", "PDF", true, true, true}},
                            "Der Auftrag an „pdf“ ließ sich nicht abschließen.");
    const auto eintrag =
        Selbsttest::Pruefe("Drucken (CUPS)", [&] { return Selbsttest::DruckenPruefen({}, &scheitert); });
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_EQ(eintrag.Meldung, "SelbsttestFehler: Der Auftrag an „pdf“ ließ sich nicht abschließen.");
}

TEST_F(SelbsttestOhneDatenbank, EinUnerreichbarerSpoolerIstEinFehlerUndKeinFehlenderPdfDrucker) {
    const auto server = "127.0.0.1:" + std::to_string(Ordavin::Test::FreierPort());
    // Points libcups to a port of this machine where no spooler is expected, so that the real
    // printing path meets a failed connection.
    cupsSetServer(server.c_str());
    Ordavin::Kern::Druck::CupsDruckweg weg;
    const auto eintrag =
        Selbsttest::Pruefe("Drucken (CUPS)", [&] { return Selbsttest::DruckenPruefen({}, &weg); });
    // Back to the default server before the expectations. Pruefe catches the failure of the check,
    // so this line is reached when the print fails.
    cupsSetServer(nullptr);
    EXPECT_FALSE(eintrag.Ok);
    EXPECT_EQ(eintrag.Meldung, "SelbsttestFehler: Der Druckdienst CUPS ist nicht erreichbar");
}

namespace {

// Pauses or resumes a queue; the operation needs nothing but the printer's URI and a user name.
// cupsDoRequest frees the request itself, so only its answer is deleted here, and the verdict
// comes from cupsLastError afterwards. IPP numbers its successful codes from zero, so the
// comparison also accepts successes that carry a remark.
bool DruckerSchalten(const std::string& drucker, ipp_op_t operation) {
    ipp_t* anfrage = ippNewRequest(operation);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 Ordavin::Test::DruckerUri(drucker).c_str());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, anfrage, "/admin/"));
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

} // namespace

TEST_F(SelbsttestOhneDatenbank, DerCupsPdfDruckerDesSpoolersDrucktDenAuftragZuEnde_EinAngehaltenerNicht) {
    ORDAVIN_BRAUCHT_CUPS();
    const auto pdf = Ordavin::Test::Umgebungswert("ORDAVIN_TEST_DRUCKER_PDF");
    if (!pdf)
        GTEST_SKIP() << "the test spooler has no PDF queue (ORDAVIN_TEST_DRUCKER_PDF is not set)";
    cupsSetServer(nullptr);
    // Without a second argument the check uses its own printing path, so this is a real job in the
    // real queue.
    const auto text = Selbsttest::DruckenPruefen({});
    EXPECT_EQ(Gestalt(text), "# Drucker, # Formate; über CUPS gedruckt (# Bytes)") << text;
    // The self-test of another test process may print under the same title into the same queue at the
    // same time; the newest job of that title is then its job, which completes too.
    EXPECT_EQ(Ordavin::Test::Jobzustand(*pdf, "Ordavin Selbsttest", "completed"), "completed");
    EXPECT_TRUE(Uebrig().empty());

    // A paused queue takes the job but never prints it: the check fails and leaves no job behind.
    // Other test processes may print their own self-test into the queue meanwhile: this run's job is the
    // one of that title, newer than all before it, that ends canceled.
    int vorher = 0;
    // The spooler numbers its jobs upwards, so a job of this run has a higher id than the highest
    // one seen here. With an empty queue the mark stays 0 and any job counts as new.
    for (auto& job : Ordavin::Test::Jobs(*pdf))
        vorher = std::max(vorher, std::stoi(job["job-id"]));
    // The queue is shared with other test processes and stays paused until it is resumed below.
    // The result and the job's state are therefore only collected in between; expectations about
    // them wait until after the resume, so a failed one cannot leave the queue paused.
    ASSERT_TRUE(DruckerSchalten(*pdf, IPP_OP_PAUSE_PRINTER));
    // Two seconds as the limit keep the test short, since the paused queue never finishes the job.
    Ordavin::Kern::Druck::CupsDruckweg kurz(std::chrono::seconds(2));
    const auto eintrag =
        Selbsttest::Pruefe("Drucken (CUPS)", [&] { return Selbsttest::DruckenPruefen({}, &kurz); });
    std::string zustand;
    // The spooler may show the cancellation a little later than the check returns. 150 rounds of
    // 100 ms allow about 15 seconds for it.
    for (int i = 0; i < 150 && zustand != "canceled"; ++i) {
        for (auto& job : Ordavin::Test::Jobs(*pdf))
            if (std::stoi(job["job-id"]) > vorher && job["job-name"] == "Ordavin Selbsttest" &&
                job["job-state"] == "canceled")
                zustand = "canceled";
        if (zustand != "canceled")
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(DruckerSchalten(*pdf, IPP_OP_RESUME_PRINTER));
    EXPECT_FALSE(eintrag.Ok);
    // Only the beginning is compared; after "nach " comes the waiting time.
    EXPECT_TRUE(
        eintrag.Meldung.starts_with("SelbsttestFehler: Der Drucker „" + *pdf + "“ hat das Rezept nach "))
        << eintrag.Meldung;
    EXPECT_EQ(zustand, "canceled");
}

} // namespace
