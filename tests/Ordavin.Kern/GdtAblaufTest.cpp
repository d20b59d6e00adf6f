/*
 * Tests the path of a GDT call from request file to answer file. GdtAblauf::Lesen turns a file
 * into a start object that holds either an Auftrag or an error text for the user; NeuesRezept and
 * Antwort build on that Auftrag, and AntwortSchreiben puts the result on disk. The helpers at the
 * top build raw request bytes, and the fixture supplies a folder plus matching settings, so a test
 * must write its import file before it calls Lesen. Where a call names no file, the import path
 * from the settings is used. Two tests also look up stored prescriptions through Vorhandenes.
 */
#include "TemporaererOrdner.h"
#include "TestDatenbank.h"

#include <Ordavin.Kern/Ablaeufe/GdtAblauf.h>
#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <Ordavin.Kern/Gdt/GdtLeser.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Ordavin::Kern;
using namespace Ordavin::Kern::Gdt;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Builds one GDT line: three-digit length, four-character field id, content, CR LF. The length
// counts the whole line, itself included, hence the 9 on top of the content: 3 + 4 + 2. Z("8000",
// "6302") gives 4 + 9 = 13, so "01380006302" and the line end. The count is in bytes, which is
// right for the one-byte umlauts used below.
std::string Z(std::string_view kennung, std::string_view inhalt) {
    char laenge[8];
    std::snprintf(laenge, sizeof laenge, "%03zu", inhalt.size() + 9);
    return std::string(laenge) + std::string(kennung) + std::string(inhalt) + "\r\n";
}

// A complete request for one fixed patient; satzart picks the record type and extra appends
// further finished lines from Z. 8315 carries our id and 8316 that of the practice system, which
// the answer must swap. The name holds the single byte 0xFC for ü, and the tests expect it back as
// UTF-8. Dates are day first: 16122026 is 16 December 2026, and 093015 is 09:30:15.
std::string Anfrage(std::string_view satzart, std::string_view extra = "") {
    return Z("8000", satzart) + Z("8315", "ORDAVIN") + Z("8316", "PRAXIS01") + Z("9206", "3") +
           Z("9218", "03.50") + Z("3000", "4711") + Z("3101", "M\xFCller") + Z("3102", "Eva") +
           Z("3103", "01051970") + Z("6200", "16122026") + Z("6201", "093015") + std::string(extra);
}

// Replaces the content of an existing file, so one test can put several requests at the same path
// in turn. Binary mode keeps CR LF and the Latin-1 bytes as given. The folder must already exist.
void Schreiben(const fs::path& pfad, std::string_view inhalt) {
    std::ofstream out(pfad, std::ios::binary);
    out << inhalt;
}

// Returns the raw bytes so that line ends and encoding can be compared. A file that cannot be
// opened gives an empty string, which makes the searches for answer lines fail instead of
// throwing.
std::string Lesen(const fs::path& pfad) {
    std::ifstream in(pfad, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A call that names its own request file, in contrast to Aufruf::Leer(), which leaves the choice
// to the import path in the settings.
Befehlszeile::Aufruf MitDatei(const fs::path& pfad) {
    Befehlszeile::Aufruf a;
    a.Startart = Befehlszeile::Startart::Dokument;
    a.GdtDatei = pfad.string();
    return a;
}

class GdtAblaufTest : public ::testing::Test {
protected:
    Ordavin::Kern::Test::TemporaererOrdner ordner_;
    fs::path Pfad(const char* name) const { return ordner_.Pfad() / name; }
    // Settings whose paths lie inside the test folder. The answer goes to the subfolder "antwort",
    // which no test creates: AntwortSchreiben has to do so itself.
    Einstellungen::GdtEinstellungen Gdt(bool loeschen = false) const {
        Einstellungen::GdtEinstellungen g;
        g.Importdatei = Pfad("PVS2TCM.gdt").string();
        g.Exportdatei = Pfad("antwort/TCM2PVS.gdt").string();
        g.ImportdateiLoeschen = loeschen;
        return g;
    }
};

} // namespace

TEST_F(GdtAblaufTest, FehlendeOderUnbekannteDatei) {
    Einstellungen::GdtEinstellungen ohne;
    auto start = GdtAblauf::Lesen(Befehlszeile::Aufruf::Leer(), ohne);
    EXPECT_FALSE(start.Ok());
    EXPECT_EQ(start.Datei, std::nullopt);
    // Compares addresses, so the start must point at the shared standard document kind and not at
    // a copy. It is set even though reading failed.
    EXPECT_EQ(start.Art, &Dokumente::DokumentArten::Standard());
    EXPECT_EQ(start.Fehler,
              "Ordavin weiß nicht, wo das Praxissystem die GDT-Datei ablegt. Bitte in Ordavin unter "
              "Einstellungen die Importdatei eintragen oder im Praxissystem die Datei beim Aufruf "
              "mitgeben.");

    const auto fehlt = Pfad("fehlt.gdt");
    start = GdtAblauf::Lesen(MitDatei(fehlt), Gdt());
    EXPECT_EQ(start.Datei, fehlt.string());
    EXPECT_EQ(start.Fehler,
              "Die GDT-Datei „" + fehlt.string() +
                  "“ gibt es nicht. Bitte das Rezept im Praxissystem noch einmal aufrufen. Liegt die "
                  "Datei woanders, den Pfad in Ordavin unter Einstellungen anpassen.");
}

TEST_F(GdtAblaufTest, LiestDieAnfrageUndLoeschtSieNurAufWunsch) {
    const auto datei = Pfad("PVS2TCM.gdt");
    Schreiben(datei, Anfrage("6302", Z("8402", "tcmrez")));
    auto start = GdtAblauf::Lesen(Befehlszeile::Aufruf::Leer(), Gdt(false));
    ASSERT_TRUE(start.Ok()) << start.Fehler.value_or("");
    EXPECT_EQ(start.Auftrag->Patient.Nachname, "Müller");
    EXPECT_EQ(start.Auftrag->Zeichensatz, GdtZeichensatz::Iso885915);
    EXPECT_EQ(start.Art, &Dokumente::DokumentArten::Standard());
    EXPECT_TRUE(fs::exists(datei)) << "kept unless the settings say otherwise";

    // The first read kept the file, so the same request can be read again; this time the settings
    // ask for deletion after success.
    start = GdtAblauf::Lesen(Befehlszeile::Aufruf::Leer(), Gdt(true));
    EXPECT_TRUE(start.Ok());
    EXPECT_FALSE(fs::exists(datei));

    // An invalid request stays in place even when reading deletes.
    Schreiben(datei, Z("8000", "6310") + Z("3101", "X"));
    start = GdtAblauf::Lesen(Befehlszeile::Aufruf::Leer(), Gdt(true));
    EXPECT_FALSE(start.Ok());
    EXPECT_NE(start.Fehler->find("Satzart 6310"), std::string::npos);
    EXPECT_TRUE(fs::exists(datei));
}

TEST_F(GdtAblaufTest, DateinamenDieKeinUtf8SindWerdenGeoeffnetUndMitErsatzzeichenGezeigt) {
    // A Latin-1 name ("Müller" with the byte 0xFC) is opened by its bytes.
    const auto datei = ordner_.Pfad() / "M\xFCller.gdt";
    Schreiben(datei, Anfrage("6302"));
    auto start = GdtAblauf::Lesen(MitDatei(datei), Gdt());
    ASSERT_TRUE(start.Ok()) << start.Fehler.value_or("");
    // The path keeps its original bytes, since a converted name would no longer match the file on
    // disk. Only text meant for display gets replacement characters.
    EXPECT_EQ(start.Datei, datei.string());
    EXPECT_EQ(start.Auftrag->Patient.Nachname, "Müller");

    const auto fehlt = ordner_.Pfad() / "Gr\xFC\xDF.gdt";
    start = GdtAblauf::Lesen(MitDatei(fehlt), Gdt());
    ASSERT_TRUE(start.Fehler);
    // Each of the two invalid bytes, 0xFC and 0xDF, becomes its own U+FFFD, so the shown name
    // keeps its length in characters.
    const auto gezeigt = ordner_.Pfad().string() + "/Gr\uFFFD\uFFFD.gdt";
    EXPECT_TRUE(start.Fehler->starts_with("Die GDT-Datei „" + gezeigt + "“ gibt es nicht.")) << *start.Fehler;
}

TEST_F(GdtAblaufTest, GesperrteDateiWirdNachEinerWeileGelesen) {
    const auto datei = Pfad("PVS2TCM.gdt");
    Schreiben(datei, Anfrage("6302"));
    // The practice system holds the file for a moment, then lets go.
    const int fd = ::open(datei.c_str(), O_RDONLY);
    // flock belongs to the open file description, so this lock also holds against a second open
    // within the same process. That lets one test play both programs.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The descriptor is captured by value and closed by the thread. The jthread joins when the
    // test body ends, so the release has finished before the fixture goes away.
    std::jthread freigabe([fd] {
        std::this_thread::sleep_for(150ms);
        ::flock(fd, LOCK_UN);
        ::close(fd);
    });
    const auto start = GdtAblauf::Lesen(MitDatei(datei), Gdt());
    EXPECT_TRUE(start.Ok()) << start.Fehler.value_or("");
}

TEST_F(GdtAblaufTest, DauerhaftGesperrteDateiScheitertNachDenVersuchen) {
    const auto datei = Pfad("PVS2TCM.gdt");
    Schreiben(datei, Anfrage("6302"));
    const int fd = ::open(datei.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The lock is held for the entire call and released only by the close after it, so no retry
    // can succeed and Lesen must give up with a message.
    const auto start = GdtAblauf::Lesen(MitDatei(datei), Gdt());
    ::close(fd);
    EXPECT_EQ(start.Fehler,
              "Die GDT-Datei „" + datei.string() +
                  "“ ließ sich nicht lesen (Datei ist von einem anderen Programm gesperrt). Bitte das "
                  "Rezept im Praxissystem noch einmal aufrufen.");
}

TEST_F(GdtAblaufTest, NurEineGewoehnlicheDateiBisEinMebibyteIstEineAnfrage) {
    const auto nichtGelesen = [](const fs::path& datei, std::string_view grund) {
        return "Die GDT-Datei „" + datei.string() + "“ ließ sich nicht lesen (" + std::string(grund) +
               "). Bitte das Rezept im Praxissystem noch einmal aufrufen.";
    };

    // A pipe in the request's place: without a writer, opening it to read would wait for ever.
    const auto rohr = Pfad("rohr.gdt");
    ASSERT_EQ(::mkfifo(rohr.c_str(), 0600), 0);
    // Runs in a second thread so that a blocked open can be noticed. Deletion is switched on to
    // show that a refused file stays in place.
    auto lauf = std::async(std::launch::async, [&] { return GdtAblauf::Lesen(MitDatei(rohr), Gdt(true)); });
    if (lauf.wait_for(60s) != std::future_status::ready) {
        // Opening the write end releases a reader stuck in open. Without it the wait below, and
        // the destructor of the future, would block the whole test run. O_NONBLOCK keeps this open
        // from waiting in turn if no reader is there.
        const int schreiber = ::open(rohr.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "reading a pipe waited for a writer";
        lauf.wait();
        ::close(schreiber);
    }
    EXPECT_EQ(lauf.get().Fehler, nichtGelesen(rohr, "keine gewöhnliche Datei"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(rohr)));

    // Far larger than any request: refused after the first mebibyte, and the file stays.
    const auto gross = Pfad("gross.gdt");
    // Starts with a valid request and exceeds 1 MiB by exactly that request's length, so size
    // alone is the reason for refusal.
    Schreiben(gross, Anfrage("6302") + std::string(1024 * 1024, ' '));
    EXPECT_EQ(GdtAblauf::Lesen(MitDatei(gross), Gdt(true)).Fehler, nichtGelesen(gross, "größer als 1 MiB"));
    EXPECT_TRUE(fs::exists(gross));

    // A link to a request is read as the request.
    const auto datei = Pfad("PVS2TCM.gdt");
    Schreiben(datei, Anfrage("6302"));
    const auto verweis = Pfad("verweis.gdt");
    fs::create_symlink(datei, verweis);
    const auto start = GdtAblauf::Lesen(MitDatei(verweis), Gdt());
    ASSERT_TRUE(start.Ok()) << start.Fehler.value_or("");
    EXPECT_EQ(start.Auftrag->Patient.Nachname, "Müller");
}

TEST_F(GdtAblaufTest, NeuesRezeptUndAntwort) {
    Schreiben(Pfad("PVS2TCM.gdt"), Anfrage("6302"));
    const auto start = GdtAblauf::Lesen(Befehlszeile::Aufruf::Leer(), Gdt());
    ASSERT_TRUE(start.Ok());

    Modell::PraxisEinstellungen praxis;
    praxis.StandardDarreichungsform = Modell::Darreichungsform::Rohdroge;
    Modell::Behandler behandler;
    behandler.Id = "b1";
    behandler.Name = "Dr. Li";
    // The 750 ms must neither appear in the prescription nor round the time up: 09:30:15 is
    // expected, not 09:30:16.
    const auto jetzt = local_days(2026y / December / 16d) + 9h + 30min + 15s + 750ms;
    auto rezept = GdtAblauf::NeuesRezept(*start.Auftrag, *start.Art, praxis, behandler, jetzt);
    EXPECT_EQ(rezept.Art, "rezept");
    EXPECT_EQ(rezept.Patient, start.Auftrag->Patient);
    EXPECT_EQ(rezept.Datum, 2026y / December / 16d);
    EXPECT_EQ(rezept.Uhrzeit, Velmora::Core::TimeOfDay(9, 30, 15));
    EXPECT_EQ(rezept.Darreichungsform, Modell::Darreichungsform::Rohdroge);
    EXPECT_EQ(rezept.BehandlerName, "Dr. Li");
    // With default practice settings the dosage form falls back to Granulat, and a missing
    // practitioner is accepted.
    EXPECT_EQ(GdtAblauf::NeuesRezept(*start.Auftrag, *start.Art, {}, std::nullopt, jetzt).Darreichungsform,
              Modell::Darreichungsform::Granulat);

    // Ids change places; the answer is written in the set the request came in.
    praxis.GdtBefundzeilen = true;
    praxis.GdtPdfVerweis = true;
    Modell::Position p;
    p.Name = "Dang Gui";
    p.Menge = Velmora::Core::Dezimal(10);
    p.Einheit = "g";
    rezept.Positionen = {p};
    // The request went from PRAXIS01 to ORDAVIN, so the answer goes from ORDAVIN to PRAXIS01. Both
    // ids come from the request, not from the settings.
    auto antwort = GdtAblauf::Antwort(rezept, start.Auftrag, Gdt(), praxis, "/praxis/pdf/a.pdf");
    EXPECT_EQ(antwort.EmpfaengerId, "PRAXIS01");
    EXPECT_EQ(antwort.AbsenderId, "ORDAVIN");
    EXPECT_EQ(antwort.Kennfeld, "ALLG00");
    EXPECT_EQ(antwort.Befundzeilen,
              (std::vector<std::string>{"Rp. (Rohdroge):", "Dang Gui 10 g", "Summe je Tagesdosis: 10 g"}));
    EXPECT_EQ(antwort.PdfDatei, "/praxis/pdf/a.pdf");
    // An empty result means success; otherwise AntwortSchreiben returns the note to show to the
    // user.
    EXPECT_EQ(GdtAblauf::AntwortSchreiben(antwort, Gdt(), start.Auftrag), std::nullopt);
    const auto geschrieben = Lesen(Pfad("antwort/TCM2PVS.gdt"));
    EXPECT_NE(geschrieben.find("3101M\xFCller\r\n"), std::string::npos) << "ISO 8859-15, as the request";
    EXPECT_NE(geschrieben.find("9206"
                               "3\r\n"),
              std::string::npos);
    EXPECT_NE(geschrieben.find("6220Dang Gui 10 g\r\n"), std::string::npos);
    EXPECT_NE(geschrieben.find("6305/praxis/pdf/a.pdf\r\n"), std::string::npos);
    EXPECT_NE(geschrieben.find("8315PRAXIS01\r\n"), std::string::npos);

    // Without the practice switches: no result lines, no PDF reference; without a request the own id.
    antwort = GdtAblauf::Antwort(rezept, std::nullopt, Gdt(), {}, "/praxis/pdf/a.pdf");
    EXPECT_TRUE(antwort.Befundzeilen.empty());
    EXPECT_EQ(antwort.PdfDatei, std::nullopt);
    EXPECT_EQ(antwort.AbsenderId, "KAVIRON");
    EXPECT_EQ(antwort.EmpfaengerId, std::nullopt);
}

TEST_F(GdtAblaufTest, AntwortOhneExportdateiOderOrdner) {
    const GdtAntwort antwort;
    auto gdt = Gdt();
    // Blanks alone count as no export file.
    gdt.Exportdatei = "  ";
    EXPECT_EQ(GdtAblauf::AntwortSchreiben(antwort, gdt, std::nullopt),
              "Das Rezept ist gespeichert. Die Rückmeldung an das Praxissystem fehlt, weil unter "
              "Einstellungen keine "
              "Exportdatei eingetragen ist.");
    // A file in place of the folder: the answer cannot be written.
    Schreiben(Pfad("datei"), "x");
    gdt.Exportdatei = (Pfad("datei") / "TCM2PVS.gdt").string();
    const auto notiz = GdtAblauf::AntwortSchreiben(antwort, gdt, std::nullopt);
    ASSERT_TRUE(notiz);
    // Only the start and end of the note are fixed; the reason in the brackets is left open.
    EXPECT_TRUE(
        notiz->starts_with("Das Rezept ist gespeichert, aber die Rückmeldung an das Praxissystem ließ sich "
                           "nicht schreiben ("));
    EXPECT_TRUE(notiz->ends_with("). Bitte den Ordner der Exportdatei unter Einstellungen prüfen."));
}

TEST_F(GdtAblaufTest, GanzerAufrufGegenDieDatenbank) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank db;
    ASSERT_EQ(db->PruefenUndEinrichten({}), std::nullopt);

    // 6302: a new prescription for the patient, saved, answered.
    Schreiben(Pfad("PVS2TCM.gdt"), Anfrage("6302"));
    const auto neu = GdtAblauf::Lesen(Befehlszeile::Aufruf::Leer(), Gdt(true));
    ASSERT_TRUE(neu.Ok());
    const auto jetzt = local_days(2026y / December / 16d) + 9h + 30min + 15s;
    // The stored prescription is kept because its Id is what the later lookup has to return.
    const auto gespeichert = db->Rezepte().Speichern(
        GdtAblauf::NeuesRezept(*neu.Auftrag, *neu.Art, {}, std::nullopt, jetzt), "Empfang", {});
    EXPECT_EQ(GdtAblauf::AntwortSchreiben(
                  GdtAblauf::Antwort(gespeichert, neu.Auftrag, Gdt(), {}, std::nullopt), Gdt(), neu.Auftrag),
              std::nullopt);
    const auto antwort = Lesen(Pfad("antwort/TCM2PVS.gdt"));
    EXPECT_TRUE(antwort.starts_with(Z("8000", "6310")));
    // Date and time must follow each other directly, in the request's format, as the practice
    // system can send them back in a 6311 request.
    EXPECT_NE(antwort.find(Z("6200", "16122026") + Z("6201", "093015")), std::string::npos);

    // 6311 for the same patient, date and time finds it; for another time it finds nothing.
    Schreiben(Pfad("PVS2TCM.gdt"), Anfrage("6311"));
    const auto zeigen = GdtAblauf::Lesen(Befehlszeile::Aufruf::Leer(), Gdt(true));
    ASSERT_TRUE(zeigen.Ok());
    EXPECT_EQ(zeigen.Auftrag->Satzart, GdtSatzart::UntersuchungZeigen);
    const auto gefunden = GdtAblauf::Vorhandenes(*db, *zeigen.Auftrag, {});
    ASSERT_TRUE(gefunden);
    EXPECT_EQ(gefunden->Id, gespeichert.Id);

    auto anderer = *zeigen.Auftrag;
    // Only the time differs from the stored 093015, which shows that patient and date alone do not
    // make a match.
    anderer.UhrzeitRoh = "101500";
    EXPECT_EQ(GdtAblauf::Vorhandenes(*db, anderer, {}), std::nullopt);
    anderer.Datum = std::nullopt;
    EXPECT_EQ(GdtAblauf::Vorhandenes(*db, anderer, {}), std::nullopt);
}

TEST(GdtAblauf, VorhandenesOhneDatumFragtDieDatenbankNicht) {
    // Nothing listens here: asking would take the full selection time-out and fail.
    Datenbank::Verbindungsangaben nirgends;
    nirgends.Server = "127.0.0.1";
    nirgends.Port = 1;
    const Datenbank::Datenbank db(nirgends);
    // Datum stays empty while the patient has a name, so the empty result must come from a check
    // made before any query.
    GdtAuftrag auftrag;
    auftrag.Patient.Nachname = "Muster";
    EXPECT_EQ(GdtAblauf::Vorhandenes(db, auftrag, {}), std::nullopt);
}
