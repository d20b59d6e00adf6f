/*
 * Tests printing through CUPS against a running test spooler: what a job carries, what is written
 * into an output file, and which German message follows each failure. Tests that pause, reject or
 * delete work on a queue of their own, made by EigeneWarteschlange and changed through Verwalten.
 * Because Drucken blocks, such tests print in a second thread or stop the order from one. They
 * find their job again by a title that contains the process id. A socket that never answers plays
 * the hanging spooler, and the conversions of device names and waiting times are tested without
 * any spooler.
 */
#include "../TemporaererOrdner.h"
#include "LayoutSkript.h"

#include <CupsTestServer.h>
#include <Fremdkonto.h>
#include <Gelegtes.h>
#include <Ordavin.Kern/Druck/CupsDruckweg.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/VirtuelleDrucker.h>
#include <Velmora.Core/Cancellation.h>
#include <arpa/inet.h>
#include <chrono>
#include <cups/cups.h>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Ordavin::Kern::Druck;
using Ordavin::Kern::Modell::Papierformat;
using namespace std::chrono_literals;

namespace {

// What the tests do to the spooler besides printing: queues of their own (so that a paused or
// rejecting queue never meets a parallel test), and the attributes the spooler kept of a job.
using Ordavin::Test::DruckerUri;
using Ordavin::Test::Ipp;
using Ordavin::Test::Jobattribute;
using Ordavin::Test::Jobs;
using Ordavin::Test::Jobzustand;

// Sends one administrative request about one queue and returns the status libcups keeps of it.
// cupsDoRequest frees the request, so only the answer needs an owner. The extra texts go into the
// printer group as URIs, which suits "device-uri" but not an attribute of another type.
ipp_status_t Verwalten(ipp_op_t operation, const std::string& name,
                       std::map<std::string, std::string> texte = {}) {
    ipp_t* anfrage = ippNewRequest(operation);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, DruckerUri(name).c_str());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    for (const auto& [attribut, wert] : texte)
        ippAddString(anfrage, IPP_TAG_PRINTER, IPP_TAG_URI, attribut.c_str(), nullptr, wert.c_str());
    // A queue just created is stopped and refuses jobs unless told otherwise. These two attributes
    // make it ready to print at once, as the tests expect.
    if (operation == IPP_OP_CUPS_ADD_MODIFY_PRINTER) {
        ippAddBoolean(anfrage, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(anfrage, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    }
    Ipp antwort(cupsDoRequest(CUPS_HTTP_DEFAULT, anfrage, "/admin/"));
    return cupsLastError();
}

/// A queue of this test alone that throws its jobs away; removed again at the end.
class EigeneWarteschlange {
public:
    // The process id in the name keeps test programs running side by side off each other's queues;
    // within one program each kind must be used by one queue at a time.
    explicit EigeneWarteschlange(const std::string& art)
        : name_("ordavin-" + art + "-" + std::to_string(::getpid())) {
        const auto status =
            Verwalten(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name_, {{"device-uri", "file:///dev/null"}});
        // Codes up to this one are successes, including those where the spooler ignored or
        // replaced an attribute. The same bound is used wherever these tests judge a request.
        if (status > IPP_STATUS_OK_CONFLICTING)
            throw std::runtime_error("Warteschlange nicht angelegt: " + std::string(cupsLastErrorString()));
    }
    // The status is ignored on purpose: one case below deletes the queue itself, and the second
    // deletion then simply finds nothing.
    ~EigeneWarteschlange() { Verwalten(IPP_OP_CUPS_DELETE_PRINTER, name_); }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// An empty prescription is enough, because these tests look at the job and its messages and not at
// the printed page.
RezeptDokument Rezept() {
    return RezeptDokument(Ordavin::Kern::Modell::Rezept{});
}

// Sets only title and printer; the other fields keep the defaults of Druckauftrag, and a test
// changes those it is about.
Druckauftrag Auftrag(const std::string& drucker, const std::string& titel) {
    Druckauftrag auftrag;
    auftrag.Titel = titel;
    auftrag.Drucker = drucker;
    return auftrag;
}

// The same kind gives the same title throughout a process, so a title can be computed again where
// it is needed. Jobs that must be told apart need different kinds.
std::string Titel(const std::string& art) {
    return "Ordavin Test " + art + " " + std::to_string(::getpid());
}

/// The message of the print failure, or "(kein Fehler)".
std::string Meldung(const std::function<void()>& aufruf) {
    // Only DruckFehler becomes text. An exception of another type passes through and fails the
    // test, so it cannot be mistaken for a message to the user.
    try {
        aufruf();
    } catch (const DruckFehler& fehler) {
        return fehler.what();
    }
    return "(kein Fehler)";
}

} // namespace

TEST(CupsDruckweg, ListetDenStandarddruckerZuerstUndErkenntDieDateiwarteschlangeAlsVirtuell) {
    ORDAVIN_BRAUCHT_CUPS();
    CupsDruckweg weg;
    const auto drucker = weg.Drucker();
    ASSERT_FALSE(drucker.empty());
    // The initializer leaves out Pdf, which keeps its default. The comparison covers the whole
    // entry, so the flag counts as well.
    EXPECT_EQ(drucker.front(),
              (Drucker{Ordavin::Test::DruckerFaecher(), Ordavin::Test::DruckerFaecher(), true, false}));
    const auto datei = std::find_if(drucker.begin(), drucker.end(),
                                    [](const Drucker& d) { return d.Name == Ordavin::Test::DruckerDatei(); });
    ASSERT_NE(datei, drucker.end());
    EXPECT_FALSE(datei->Standard);
    EXPECT_TRUE(datei->Virtuell);
    EXPECT_EQ(datei->Text(), Ordavin::Test::DruckerDatei());
    EXPECT_FALSE(datei->Pdf);
    // Fixes the order of the fields too, on which the short initializers of Drucker in the tests
    // depend.
    EXPECT_EQ(Velmora::Core::ToPrintable(*datei), "Drucker { Name = " + datei->Name +
                                                      ", Anzeige = " + datei->Name +
                                                      ", Standard = False, Virtuell = True, Pdf = False }");
    // The PDF printer, where the spooler could set one up, writes files and is known as such.
    if (const auto pdfName = Ordavin::Test::Umgebungswert("ORDAVIN_TEST_DRUCKER_PDF")) {
        const auto pdf = std::find_if(drucker.begin(), drucker.end(),
                                      [&](const Drucker& d) { return d.Name == *pdfName; });
        ASSERT_NE(pdf, drucker.end());
        EXPECT_TRUE(pdf->Virtuell);
        EXPECT_TRUE(pdf->Pdf);
    }
}

TEST(CupsDruckweg, NenntFaecherFormateUndBeidseitigenDruckDesTreibers) {
    ORDAVIN_BRAUCHT_CUPS();
    CupsDruckweg weg;
    const auto faecher = weg.Faehigkeiten(Ordavin::Test::DruckerFaecher());
    // The first text is the driver's key, which an order carries as its Fach; the second is the
    // label for people. The next test prints with the key "Tray2".
    const std::vector<Druckerfach> erwartet{
        {"Tray1", "Fach 1"}, {"Tray2", "Fach 2"}, {"Manual", "Einzelblatteinzug"}};
    EXPECT_EQ(faecher.Faecher, erwartet);
    // The driver knows A4, A5 and Letter: A6 is missing, the order is always A5, A4, A6.
    EXPECT_EQ(faecher.Formate, (std::vector{Papierformat::A5, Papierformat::A4}));
    EXPECT_EQ(faecher.Formatnamen(), (std::vector<std::string>{"A5", "A4"}));
    EXPECT_TRUE(faecher.Beidseitig);

    // A queue without a driver offers nothing; a missing printer, too.
    EXPECT_EQ(weg.Faehigkeiten(Ordavin::Test::DruckerDatei()), Druckerfaehigkeiten{});
    EXPECT_EQ(weg.Faehigkeiten("ordavin-gibt-es-nicht"), Druckerfaehigkeiten{});
    EXPECT_EQ(weg.Faehigkeiten(""), Druckerfaehigkeiten{});
}

TEST(CupsDruckweg, AuftragKommtMitFachFormatExemplarenUndAusrichtungAn) {
    ORDAVIN_BRAUCHT_CUPS();
    struct Fall {
        std::string art;
        std::optional<std::string> fach;
        Papierformat format;
        bool quer;
        int exemplare;
        // What the spooler should have kept of the job. An empty text stands for an attribute that
        // was not sent.
        std::string inputSlot, media, copies, orientation;
    };
    // An unknown tray and a size the printer lacks leave the printer's own setting (no attribute).
    const std::vector<Fall> faelle{
        {"fach2", " Tray2 ", Papierformat::A5, false, 3, "Tray2", "iso_a5_148x210mm", "3", "portrait"},
        {"quer", "Manual", Papierformat::A4, true, 0, "Manual", "iso_a4_210x297mm", "1", "landscape"},
        {"unbekannt", "Fach9", Papierformat::A6, false, 250, "", "", "99", "portrait"},
    };
    CupsDruckweg weg;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        auto auftrag = Auftrag(Ordavin::Test::DruckerFaecher(), Titel(fall.art));
        // Blanks around the tray's name are dropped: " Tray2 " arrives as "Tray2".
        auftrag.Fach = fall.fach;
        auftrag.Format = fall.format;
        auftrag.Querformat = fall.quer;
        // The number of copies is limited to 1 to 99: an order for 0 prints 1, one for 250 prints
        // 99, and 3 stays 3.
        auftrag.Exemplare = fall.exemplare;
        weg.Drucken(auftrag, Rezept(), {});
        auto job = Jobattribute(Ordavin::Test::DruckerFaecher(), auftrag.Titel);
        ASSERT_FALSE(job.empty());
        // The lookup with [] gives an empty text for an attribute the job does not have, which is
        // how the case "unbekannt" proves that neither tray nor size was sent.
        EXPECT_EQ(job["InputSlot"], fall.inputSlot);
        EXPECT_EQ(job["media"], fall.media);
        EXPECT_EQ(job["copies"], fall.copies);
        EXPECT_EQ(job["orientation-requested"], fall.orientation);
        // The same for all cases. The job asks for one-sided printing even though this printer's
        // driver offers two-sided printing, and collated copies even when there is only one.
        EXPECT_EQ(job["sides"], "one-sided");
        EXPECT_EQ(job["multiple-document-handling"], "separate-documents-collated-copies");
        EXPECT_EQ(job["document-format-supplied"], "application/pdf");
    }
}

TEST(CupsDruckweg, AusgabedateiErhaeltDasPdf) {
    ORDAVIN_BRAUCHT_CUPS();
    const Ordavin::Kern::Test::TemporaererOrdner ordner;
    auto auftrag = Auftrag(Ordavin::Test::DruckerDatei(), Titel("datei"));
    auftrag.Ausgabedatei = (ordner.Pfad() / "rezept.pdf").string();
    CupsDruckweg().Drucken(auftrag, Rezept(), {});
    // Five null characters are the starting value, so a missing or too short file cannot pass for
    // the beginning of a PDF.
    std::ifstream datei(*auftrag.Ausgabedatei, std::ios::binary);
    std::string anfang(5, '\0');
    datei.read(anfang.data(), 5);
    EXPECT_EQ(anfang, "%PDF-");
    // With an output file the PDF goes straight to disk; the spooler must not know a job of this
    // title.
    EXPECT_TRUE(Jobattribute(Ordavin::Test::DruckerDatei(), auftrag.Titel).empty());

    // A folder that is not there: the reason in German, nothing about another system.
    auftrag.Ausgabedatei = (ordner.Pfad() / "fehlt" / "rezept.pdf").string();
    EXPECT_EQ(Meldung([&] { CupsDruckweg().Drucken(auftrag, Rezept(), {}); }),
              "Das PDF ließ sich nicht als „" + *auftrag.Ausgabedatei +
                  "“ speichern (Datei oder Ordner nicht gefunden). Bitte einen anderen Ordner wählen.");
}

TEST(CupsDruckweg, AusgabedateiSchreibtAlsGewoehnlichesKontoNieDurchWasAndereInDenOrdnerLegten) {
    ORDAVIN_BRAUCHT_CUPS();
    using Ordavin::Test::Gelegtes;
    // Creating the second account needs root, so the test is skipped elsewhere.
    const Ordavin::Test::GewoehnlichesKonto konto;
    if (!konto.Da())
        GTEST_SKIP() << "needs root to make a second local account (useradd)";
    const Ordavin::Kern::Test::TemporaererOrdner ordner;
    // Lies beside the shared folders and serves as the place outside that must stay as it was,
    // whatever the planted entries lead to.
    const auto draussen = ordner.Pfad() / "draussen";
    std::filesystem::create_directory(draussen);
    struct Fall {
        std::filesystem::path datei;
        std::optional<Gelegtes> gelegt;
        bool amZiel;
    };
    std::vector<Fall> faelle;
    // Each kind of planted entry is tried twice: once beside the target under its name with ".tmp"
    // added, and once in place of the target itself.
    for (const auto art : Gelegtes::Arten)
        for (const bool amZiel : {false, true}) {
            // This reference is good only until the vector grows again, so it is used within this
            // round alone. The size already includes the new entry, so the folders are called
            // geteilt1, geteilt2 and so on.
            auto& fall = faelle.emplace_back();
            fall.datei = ordner.Pfad() / ("geteilt" + std::to_string(faelle.size())) / "rezept.pdf";
            fall.amZiel = amZiel;
            std::filesystem::create_directory(fall.datei.parent_path());
            fall.gelegt.emplace(
                art, amZiel ? fall.datei : std::filesystem::path(fall.datei.string() + ".tmp"), draussen);
        }
    // Comes after all folders and entries are made, because the ordinary account has to be able to
    // write in them.
    konto.Uebergeben(ordner.Pfad());

    {
        // The inner block bounds the life of this object: the printing happens under the ordinary
        // account, the inspection after it no longer does.
        const Ordavin::Test::GewoehnlichesKonto::Rechte rechte(konto);
        for (const auto& fall : faelle) {
            auto auftrag = Auftrag(Ordavin::Test::DruckerDatei(), Titel("geteilt"));
            auftrag.Ausgabedatei = fall.datei.string();
            EXPECT_NO_THROW(CupsDruckweg().Drucken(auftrag, Rezept(), {})) << fall.datei;
        }
    }
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.datei.string());
        EXPECT_TRUE(fall.gelegt->DraussenUnberuehrt());
        // An entry beside the target has to survive. One that lay on the target may be replaced,
        // so there only the result is checked.
        if (!fall.amZiel) {
            EXPECT_TRUE(fall.gelegt->Liegt());
        }
        // symlink_status does not follow a link. A link still lying at the target would therefore
        // fail here, even if it led to a regular file.
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(fall.datei)));
        std::ifstream datei(fall.datei, std::ios::binary);
        std::string anfang(5, '\0');
        datei.read(anfang.data(), 5);
        EXPECT_EQ(anfang, "%PDF-");
    }
}

TEST(CupsDruckweg, FehlenderOderAblehnenderDruckerMeldetSichAufDeutsch) {
    ORDAVIN_BRAUCHT_CUPS();
    const EigeneWarteschlange ablehnend("ablehnend");
    // A rejecting queue refuses the job when it is handed over, unlike a paused one, which takes
    // it and lets it wait. The failure is therefore reported without running into the time limit.
    ASSERT_LE(Verwalten(IPP_OP_CUPS_REJECT_JOBS, ablehnend.Name()), IPP_STATUS_OK_CONFLICTING);
    CupsDruckweg weg;
    const std::vector<std::pair<std::string, std::string>> faelle{
        {"ordavin-gibt-es-nicht",
         "Den Drucker „ordavin-gibt-es-nicht“ gibt es auf diesem Rechner nicht (mehr). "
         "Bitte einen anderen Drucker wählen."},
        {"", "Den Drucker „“ gibt es auf diesem Rechner nicht (mehr). Bitte einen anderen Drucker wählen."},
        {ablehnend.Name(),
         "Der Drucker „" + ablehnend.Name() +
             "“ nimmt gerade keinen Auftrag an. Bitte die Druckerwarteschlange prüfen und noch "
             "einmal drucken."},
    };
    for (const auto& [drucker, meldung] : faelle)
        EXPECT_EQ(Meldung([&] { weg.Drucken(Auftrag(drucker, Titel("fehlt")), Rezept(), {}); }), meldung);
    // A failed order leaves the printer free for the next one.
    EXPECT_EQ(Meldung([&] { weg.Drucken(Auftrag(ablehnend.Name(), Titel("fehlt")), Rezept(), {}); }),
              faelle.back().second);
}

TEST(CupsDruckweg, FehlerDerDruckvorlageKommtUnveraendertUndHinterlaesstKeinenAuftrag) {
    ORDAVIN_BRAUCHT_CUPS();
    auto layout = Drucklayouts::Vorschlag("Meine Vorlage");
    // The footer asks for a placeholder that a prescription does not have, so the page cannot be
    // built. This must happen before anything is handed to the spooler, which is why no job of the
    // title may exist at the end.
    layout.Fuss =
        DruckTest::Skript({DruckTest::T(DruckTest::LayoutCommandType::Text, "{[Rechnung.Nummer]}")});
    Druckvorlage vorlage;
    vorlage.Layout = layout;
    const auto titel = Titel("vorlage");
    const auto meldung = Meldung([&] {
        CupsDruckweg().Drucken(Auftrag(Ordavin::Test::DruckerDatei(), titel),
                               RezeptDokument(Ordavin::Kern::Modell::Rezept{}, std::nullopt, vorlage), {});
    });
    EXPECT_TRUE(meldung.starts_with("Der Fuß der Druckvorlage „Meine Vorlage“ lässt sich nicht drucken: Die "
                                    "Druckvorlage enthält den Platzhalter „Rechnung Nummer“"))
        << meldung;
    EXPECT_TRUE(Jobattribute(Ordavin::Test::DruckerDatei(), titel).empty());
}

TEST(CupsDruckweg, AngehalteneWarteschlangeLaeuftInsZeitlimitUndBleibtBisZurUebernahmeBelegt) {
    ORDAVIN_BRAUCHT_CUPS();
    const EigeneWarteschlange pause("pause");
    ASSERT_LE(Verwalten(IPP_OP_PAUSE_PRINTER, pause.Name()), IPP_STATUS_OK_CONFLICTING);
    CupsDruckweg weg(1500ms);
    const auto titel = Titel("pause");

    // The first order blocks until its limit of 1.5 seconds, so it runs in a thread of its own
    // while this one tries the same printer again.
    auto erster = std::async(std::launch::async, [&] {
        return Meldung([&] { weg.Drucken(Auftrag(pause.Name(), titel), Rezept(), {}); });
    });
    // Gives the first order time to occupy the printer. The pause must stay well below the limit,
    // or the second order would no longer meet a waiting one.
    std::this_thread::sleep_for(300ms);
    // A second order for the same printer, its name in other letters, fails at once.
    std::string gross = pause.Name();
    // CUPS treats queue names without regard to case, so the capitals name the same printer, which
    // must count as busy. The message repeats the name as the caller wrote it.
    std::transform(gross.begin(), gross.end(), gross.begin(), ::toupper);
    const auto beginn = std::chrono::steady_clock::now();
    const std::string belegt =
        "Der Drucker „" + gross +
        "“ hat den letzten Auftrag noch nicht angenommen. Bitte erst in der Druckerwarteschlange "
        "nachsehen, ob er auf eine Eingabe wie eine PIN wartet – danach noch einmal drucken.";
    EXPECT_EQ(Meldung([&] { weg.Drucken(Auftrag(gross, Titel("zweiter")), Rezept(), {}); }), belegt);
    // Far less than the limit of 1.5 seconds, which shows that the second order was turned away
    // and did not wait itself.
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, 500ms);

    // The limit of 1.5 seconds is 0.025 minutes, which the message rounds to "0".
    EXPECT_EQ(erster.get(),
              "Der Drucker „" + pause.Name() +
                  "“ hat das Rezept nach 0 Minuten noch nicht angenommen. Meist ist die "
                  "Druckerwarteschlange angehalten oder der Auftrag wartet auf eine Eingabe wie eine PIN. "
                  "Bitte in der Druckerwarteschlange nachsehen: Druckt der Auftrag danach noch, nicht "
                  "erneut drucken.");
    // The job waits on; so the printer stays busy.
    EXPECT_EQ(Jobzustand(pause.Name(), titel, "pending"), "pending");
    // Reaching the limit must not free the printer: the first job can still come out, and another
    // one would print the prescription twice.
    EXPECT_EQ(Meldung([&] { weg.Drucken(Auftrag(gross, Titel("dritter")), Rezept(), {}); }), belegt);

    // Once the queue runs again and takes the job, the printer is free without any further call.
    ASSERT_LE(Verwalten(IPP_OP_RESUME_PRINTER, pause.Name()), IPP_STATUS_OK_CONFLICTING);
    EXPECT_EQ(Jobzustand(pause.Name(), titel, "completed"), "completed");
    std::string danach;
    // The release may be noticed a little after the spooler reports the job as completed, so the
    // order is tried up to 30 times, 100 ms apart.
    for (int i = 0; i < 30; ++i) {
        danach = Meldung([&] { weg.Drucken(Auftrag(pause.Name(), Titel("danach")), Rezept(), {}); });
        // Rebuilds the busy message with the name in its usual letters: from the closing quotation
        // mark on, it equals the text above. Any other outcome ends the loop, and the expectation
        // below accepts success alone.
        if (danach != "Der Drucker „" + pause.Name() + belegt.substr(belegt.find("“")))
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(danach, "(kein Fehler)");
}

TEST(CupsDruckweg, AbbruchBeendetDasWartenUndNimmtDenAuftragZurueck) {
    ORDAVIN_BRAUCHT_CUPS();
    const EigeneWarteschlange pause("abbruch");
    ASSERT_LE(Verwalten(IPP_OP_PAUSE_PRINTER, pause.Name()), IPP_STATUS_OK_CONFLICTING);
    CupsDruckweg weg;
    const auto titel = Titel("abbruch");
    std::stop_source abbruch;
    // The stop comes while the job waits in the paused queue.
    std::jthread spaeter([&] {
        // The state returned is not looked at. The stop is requested even if the job never shows
        // up, so the order in the main thread cannot wait on because of it.
        Jobzustand(pause.Name(), titel, "pending");
        abbruch.request_stop();
    });
    EXPECT_THROW(weg.Drucken(Auftrag(pause.Name(), titel), Rezept(), abbruch.get_token()),
                 Velmora::Core::OperationCanceled);
    // The printer is free at once; the job left behind is withdrawn, so it never prints later.
    // The queue is this test's own and holds this one job; the spooler may already answer for a
    // cancelled job without its name, so the job is the queue's only one rather than found by title.
    std::string zustand;
    // Waits up to about 15 seconds, since the spooler may show the withdrawal only after Drucken
    // has thrown. Any number of jobs other than one counts as not yet there.
    for (int i = 0; i < 150 && zustand != "canceled"; ++i) {
        auto jobs = Jobs(pause.Name());
        zustand = jobs.size() == 1 ? jobs.front()["job-state"] : std::string();
        if (zustand != "canceled")
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(zustand, "canceled");
    // The token is already stopped, so this order must end in the same exception and not in a
    // message about the queue.
    EXPECT_THROW(weg.Drucken(Auftrag(pause.Name(), Titel("abbruch2")), Rezept(), abbruch.get_token()),
                 Velmora::Core::OperationCanceled);
}

/// Throws a job away without a trace, as `cancel -x` does.
ipp_status_t Verwerfen(int job) {
    ipp_t* anfrage = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(job)).c_str());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // This attribute makes the difference from an ordinary cancellation: the spooler also drops
    // its record of the job, so its final state can no longer be asked for.
    ippAddBoolean(anfrage, IPP_TAG_OPERATION, "purge-job", 1);
    Ipp antwort(cupsDoRequest(CUPS_HTTP_DEFAULT, anfrage, "/jobs/"));
    return cupsLastError();
}

/// Holds a job until it is released, as `lp -i JOB -H hold` does.
ipp_status_t Zurueckhalten(int job) {
    ipp_t* anfrage = ippNewRequest(IPP_OP_HOLD_JOB);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(job)).c_str());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
    Ipp antwort(cupsDoRequest(CUPS_HTTP_DEFAULT, anfrage, "/jobs/"));
    return cupsLastError();
}

TEST(CupsDruckweg, AuftragDerUngedrucktAusDerWarteschlangeVerschwindetIstEinFehler) {
    ORDAVIN_BRAUCHT_CUPS();
    struct Fall {
        std::string art;
        // Makes the waiting job go away in the way the case describes. A failed ASSERT inside
        // leaves only this function; the test itself goes on and then compares the message.
        std::function<void(const std::string& drucker, int job)> verschwinden;
        std::string meldung; // after the printer's name
    };
    const std::vector<Fall> faelle{
        {"druckerweg",
         [](const std::string& drucker, int) {
             ASSERT_LE(Verwalten(IPP_OP_CUPS_DELETE_PRINTER, drucker), IPP_STATUS_OK_CONFLICTING);
         },
         "“ gibt es nicht mehr; sein Auftrag ist verschwunden und das Rezept wurde nicht gedruckt. Bitte "
         "einen anderen Drucker wählen und noch einmal drucken."},
        {"verworfen",
         [](const std::string&, int job) { ASSERT_LE(Verwerfen(job), IPP_STATUS_OK_CONFLICTING); },
         "“ wurde aus der Druckerwarteschlange gelöscht – das Rezept wurde nicht gedruckt. Bitte die "
         "Druckerwarteschlange prüfen und noch einmal drucken."},
        // Held in a queue that runs, then purged: it was never printed.
        {"gehalten",
         [](const std::string& drucker, int job) {
             // The hold has to come before the queue is resumed, or the job would print at once.
             // The purge waits until the spooler reports the job as held.
             ASSERT_LE(Zurueckhalten(job), IPP_STATUS_OK_CONFLICTING);
             ASSERT_LE(Verwalten(IPP_OP_RESUME_PRINTER, drucker), IPP_STATUS_OK_CONFLICTING);
             ASSERT_EQ(Jobzustand(drucker, Titel("gehalten"), "pending-held"), "pending-held");
             ASSERT_LE(Verwerfen(job), IPP_STATUS_OK_CONFLICTING);
         },
         "“ wurde aus der Druckerwarteschlange gelöscht – das Rezept wurde nicht gedruckt. Bitte die "
         "Druckerwarteschlange prüfen und noch einmal drucken."},
        {"abgebrochen",
         [](const std::string& drucker, int job) {
             // Cancels without "purge-job", so the spooler still knows the job as canceled. The
             // message can then say that it was cancelled, while the purged cases say that it was
             // deleted.
             ipp_t* anfrage = ippNewRequest(IPP_OP_CANCEL_JOB);
             ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                          DruckerUri(drucker).c_str());
             ippAddInteger(anfrage, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
             ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                          cupsUser());
             Ipp antwort(cupsDoRequest(CUPS_HTTP_DEFAULT, anfrage, "/jobs/"));
             ASSERT_LE(cupsLastError(), IPP_STATUS_OK_CONFLICTING);
         },
         "“ wurde in der Druckerwarteschlange abgebrochen – das Rezept wurde nicht gedruckt. Bitte die "
         "Druckerwarteschlange prüfen und noch einmal drucken."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.art);
        // A paused queue keeps the job waiting until it is thrown away.
        const EigeneWarteschlange pause("weg-" + fall.art);
        ASSERT_LE(Verwalten(IPP_OP_PAUSE_PRINTER, pause.Name()), IPP_STATUS_OK_CONFLICTING);
        // Longer than the 10 seconds allowed below, so the expected message has to come from the
        // vanished job and not from the time limit.
        CupsDruckweg weg(20s);
        const auto titel = Titel(fall.art);
        // If an ASSERT below ends the round early, the destructor of this future still waits for
        // the order, so the thread never outlives the path and queue it uses.
        auto druck = std::async(std::launch::async, [&] {
            return Meldung([&] { weg.Drucken(Auftrag(pause.Name(), titel), Rezept(), {}); });
        });
        // The job must have reached the queue before its id can be read and before it is made to
        // vanish.
        ASSERT_EQ(Jobzustand(pause.Name(), titel, "pending"), "pending");
        const int job = std::stoi(Jobattribute(pause.Name(), titel)["job-id"]);
        fall.verschwinden(pause.Name(), job);
        // A deleted printer is reported as missing itself, the other cases speak of the order;
        // only the part after the printer's name is kept in the case.
        const auto prefix = fall.art == "druckerweg" ? "Den Drucker „" : "Der Auftrag an „";
        ASSERT_EQ(druck.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(druck.get(), prefix + pause.Name() + fall.meldung);
    }
}

/// A spooler that takes connections and never answers; libcups would wait minutes for it.
class StummerSpooler {
public:
    // Port 0 lets the system choose a free one, which getsockname then reads back. No accept is
    // called: the system completes connections up to the backlog by itself, so a client gets
    // through and then waits for an answer that does not come.
    StummerSpooler() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t laenge = sizeof adresse;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 ||
            ::listen(fd_, 64) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0)
            throw std::runtime_error("kein stummer Spooler");
        port_ = ntohs(adresse.sin_port);
    }
    ~StummerSpooler() { ::close(fd_); }
    std::string Adresse() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

TEST(CupsDruckweg, DruckerlisteUndFaehigkeitenGebenBeiEinemStummenSpoolerNachIhrerFristAuf) {
    const StummerSpooler stumm;
    // Kept so that the end of the test can restore it; later tests in this process need their own
    // spooler again.
    const auto vorher = Ordavin::Test::Umgebungswert("CUPS_SERVER");
    ::setenv("CUPS_SERVER", stumm.Adresse().c_str(), 1);
    // The first value limits a print, the second a query for printers or their abilities. Only the
    // second counts here and appears in the messages as "1,5 Sekunden".
    CupsDruckweg weg(150s, 1500ms);
    const auto beginn = std::chrono::steady_clock::now();
    EXPECT_EQ(
        Meldung([&] { weg.Drucker(); }),
        "Das Drucksystem CUPS hat die Drucker nicht innerhalb von 1,5 Sekunden genannt. Bitte prüfen, ob "
        "der Druckdienst des Systems läuft.");
    EXPECT_EQ(Meldung([&] { weg.Faehigkeiten("Empfang"); }),
              "Das Drucksystem CUPS hat Fächer und Formate von „Empfang“ nicht innerhalb von 1,5 Sekunden "
              "genannt. Der Drucker druckt mit seinen eigenen Einstellungen.");
    // Two queries of 1.5 seconds take about 3; the wide bound leaves room for a slow machine but
    // not for a wait of minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - beginn, 10s);
    if (vorher)
        ::setenv("CUPS_SERVER", vorher->c_str(), 1);
    else
        ::unsetenv("CUPS_SERVER");
    // A whole number of seconds is written without decimals.
    EXPECT_EQ(CupsDruckweg::Sekunden(5s), "5");
}

TEST(VirtuelleDrucker, ErkenntQueuesDieNichtAufPapierDrucken) {
    const std::vector<std::pair<std::optional<std::string_view>, bool>> faelle{
        {"file:///tmp/rezept.pdf", true},
        {"  FILE:/dev/null ", true},
        {"cups-pdf:/", true},
        {"/dev/null", true},
        {"ipp://drucker/ipp/print", false},
        {"socket://10.0.0.5:9100", false},
        {"usb://Maker/Model", false},
        {std::nullopt, false},
        {"", false},
    };
    // The kind of device decides, read without regard to case or blanks in front, and a bare path
    // such as /dev/null counts as a file. A queue whose device is unknown or empty is taken for a
    // real printer.
    for (const auto& [geraet, virtuell] : faelle)
        EXPECT_EQ(VirtuelleDrucker::Ist(geraet), virtuell) << geraet.value_or("(keins)");
}

TEST(CupsDruckweg, SchreibtDieWartezeitInMinutenMitDezimalkomma) {
    // Rounded to one decimal, with a trailing ",0" left out: 150 s are "2,5" and 60 s are "1". 3 s
    // are 0.05 minutes and round up to "0,1", while 1500 ms are 0.025 and give "0".
    const std::vector<std::pair<std::chrono::milliseconds, std::string>> faelle{
        {150s, "2,5"}, {60s, "1"}, {90s, "1,5"}, {1500ms, "0"}, {3s, "0,1"}, {600s, "10"}};
    for (const auto& [dauer, text] : faelle)
        EXPECT_EQ(CupsDruckweg::Minuten(dauer), text);
}
