/*
 * Saves prescriptions through RezeptSicherung and compares the returned result with what really
 * lies in the database, the PDF folder and the GDT answer file. The helpers build one patient, one
 * prescription and the practice settings, so a case changes just the path or state it is about.
 * Storing comes first, then the PDF, then the answer, which can carry the PDF's path. A failed
 * save must therefore leave no PDF folder and no answer file, while a failed PDF or answer leaves
 * the stored prescription in place.
 */
#include "../TemporaererOrdner.h"
#include "../TestDatenbank.h"

#include <FreierPort.h>
#include <Ordavin.Kern/Ablaeufe/RezeptSicherung.h>
#include <Ordavin.Kern/Datenbank/RezeptAblage.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <QString>
#include <QtGlobal>
#include <Velmora.Core/Dezimal.h>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

using namespace Ordavin::Kern;
using Ablaeufe::Ablauffehler;
using Ablaeufe::Ablaufschritt;
using Ablaeufe::Antwortziel;
using Ablaeufe::RezeptSicherung;

namespace {

// Binary mode keeps the bytes as they are, so the tests can search for "\r\n" and the PDF's first
// bytes. A file that cannot be opened reads as an empty string, which then fails the comparison at
// the caller.
std::string Lesen(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), {}};
}

// Neues() takes its patient from here too, so the answer's order and the stored prescription name
// the same person.
Gdt::GdtAuftrag Auftrag() {
    Gdt::GdtAuftrag auftrag;
    auftrag.Patient.Nummer = "4711";
    auftrag.Patient.Vorname = "Erika";
    auftrag.Patient.Nachname = "Mustermann";
    return auftrag;
}

// The one position comes back in the answer as the line "Gan Cao 6 g", joined from name, quantity
// and unit. No Id is set, so saving it stores a new prescription with Stand 1.
Modell::Rezept Neues() {
    Modell::Rezept rezept;
    rezept.Patient = Auftrag().Patient;
    rezept.BehandlerName = "Dr. Anna Berger";
    Modell::Position position;
    position.Name = "Gan Cao";
    position.Menge = Velmora::Core::Dezimal::Parse("6");
    position.Einheit = "g";
    rezept.Positionen = {position};
    return rezept;
}

// Both GDT switches are on, so whether the answer names a PDF depends on the filing alone. An
// empty pdfOrdner means that no PDF is wanted, which is not an error.
Modell::PraxisEinstellungen Praxis(std::optional<std::string> pdfOrdner) {
    Modell::PraxisEinstellungen praxis;
    praxis.PdfOrdner = std::move(pdfOrdner);
    praxis.GdtBefundzeilen = true;
    praxis.GdtPdfVerweis = true;
    return praxis;
}

} // namespace

// The save is one call without any window: each case checks what it stored, filed and answered, and what
// it reports for the editor's boxes.
TEST(RezeptSicherung, SpeichertLegtAbUndAntwortetAuchWennEinSchrittScheitert) {
    ORDAVIN_BRAUCHT_MONGO();
    // The flags are independent: one case spoils one step, and the checks below derive from the
    // flags what the other steps must still have done.
    struct Fall {
        const char* name;
        bool mitOrdner;
        bool ordnerUnbrauchbar;
        bool antwortUnbrauchbar;
        bool antwortErwartet;
    };
    for (const auto& fall : std::vector<Fall>{
             {"alles", true, false, false, true},
             {"ohne PDF-Ordner", false, false, false, true},
             {"PDF-Ordner unter einer Datei", true, true, false, true},
             {"Exportdatei unter einer Datei", true, false, true, true},
             {"ohne erwartete Antwort", true, false, false, false},
         }) {
        SCOPED_TRACE(fall.name);
        // Database and folder are created inside the loop, so a file or record from one case
        // cannot satisfy the checks of the next.
        Ordavin::Test::TestDatenbank test;
        const auto db = std::make_shared<Datenbank::Datenbank>(test.Angaben());
        Ordavin::Kern::Test::TemporaererOrdner ordner;
        // A regular file used as a parent folder: no directory or file can be created below it,
        // whatever rights the user has.
        const auto datei = ordner.Pfad() / "datei";
        { std::ofstream(datei) << "x"; }
        // With ordnerUnbrauchbar the folder is "datei/pdf", below the regular file; otherwise it
        // is "pdf" next to it and does not exist yet. The answer file is moved in the same way.
        const auto pdfOrdner = fall.ordnerUnbrauchbar ? datei / "pdf" : ordner.Pfad() / "pdf";
        const auto antwortdatei = (fall.antwortUnbrauchbar ? datei : ordner.Pfad()) / "TCM2PVS.gdt";
        Einstellungen::GdtEinstellungen gdt;
        gdt.Exportdatei = antwortdatei.string();
        // Stays empty in the last case, which stands for a prescription that no practice system
        // waits for.
        std::optional<Antwortziel> ziel;
        if (fall.antwortErwartet)
            ziel = Antwortziel{Auftrag(), gdt};
        Modell::Behandler behandler;
        behandler.Name = "Dr. Anna Berger";

        const RezeptSicherung sicherung(
            db, Neues(), behandler, Praxis(fall.mitOrdner ? std::optional(pdfOrdner.string()) : std::nullopt),
            "Behandlung 2", ziel);
        const auto ergebnis = sicherung.Sichern();

        // ASSERT and not EXPECT, because the lines below dereference Gespeichert.
        ASSERT_TRUE(ergebnis.Gespeichert);
        EXPECT_FALSE(ergebnis.Speicherfehler);
        // Counts just the errors of the storing step. A failed PDF or answer may be in the list
        // without breaking this check.
        EXPECT_EQ(std::ranges::count(ergebnis.Fehler(), Ablaufschritt::Speichern, &Ablauffehler::Schritt), 0);
        EXPECT_EQ(ergebnis.Gespeichert->Stand, 1);
        EXPECT_EQ(ergebnis.Gespeichert->Arbeitsplatz, "Behandlung 2");
        // Read back from the database, so the check does not rest on the returned copy. Stand is
        // still 1: filing and answering did not save a second version.
        const auto geladen = db->Rezepte().Laden(*ergebnis.Gespeichert->Id, {});
        ASSERT_TRUE(geladen);
        EXPECT_EQ(geladen->Stand, 1);
        EXPECT_EQ(geladen->Positionen, ergebnis.Gespeichert->Positionen);

        // For "PDF-Ordner unter einer Datei" this is true && !true, so false: a folder was asked
        // for, but nothing could be filed.
        const bool abgelegt = fall.mitOrdner && !fall.ordnerUnbrauchbar;
        EXPECT_EQ(ergebnis.Pdf.has_value(), abgelegt);
        if (abgelegt) {
            EXPECT_EQ(*ergebnis.Pdf,
                      (pdfOrdner / Dokumente::Rezeptdateien::Ablagename(*ergebnis.Gespeichert)).string());
            EXPECT_TRUE(Lesen(*ergebnis.Pdf).starts_with("%PDF-"));
        }
        // Without a folder there is neither a PDF nor an error; the error belongs to the unusable
        // folder alone.
        EXPECT_EQ(ergebnis.Pdffehler.has_value(), fall.ordnerUnbrauchbar);
        if (ergebnis.Pdffehler) {
            EXPECT_TRUE(
                ergebnis.Pdffehler->starts_with("Das Rezept ist gespeichert. Das PDF ließ sich nicht"))
                << *ergebnis.Pdffehler;
        }

        // The PDF has no say here: with the unusable PDF folder the answer must still be written.
        EXPECT_EQ(ergebnis.Beantwortet, fall.antwortErwartet && !fall.antwortUnbrauchbar);
        EXPECT_EQ(ergebnis.Antworthinweis.has_value(), fall.antwortUnbrauchbar);
        if (ergebnis.Antworthinweis) {
            // The hint has to open with the good news, so that nobody enters the prescription
            // again because the answer failed.
            EXPECT_TRUE(ergebnis.Antworthinweis->starts_with("Das Rezept ist gespeichert"))
                << *ergebnis.Antworthinweis;
        }
        if (ergebnis.Beantwortet) {
            const auto antwort = Lesen(antwortdatei);
            EXPECT_NE(antwort.find("80006310\r\n"), std::string::npos) << antwort;
            EXPECT_NE(antwort.find("Gan Cao 6 g\r\n"), std::string::npos) << antwort;
            // The PDF's path only when one was filed.
            EXPECT_EQ(antwort.find("6305") != std::string::npos, abgelegt) << antwort;
        } else if (!fall.antwortUnbrauchbar) {
            // Reached by the case without an Antwortziel: no target, no file.
            EXPECT_FALSE(std::filesystem::exists(antwortdatei));
        }
    }
}

namespace {

// At namespace scope because Qt takes the message handler as a plain function pointer, which
// cannot carry a captured list.
std::vector<QString> protokoll;

// Keeps the text and drops type and context, so the test does not depend on the level at which the
// message is logged.
void Mitschreiben(QtMsgType, const QMessageLogContext&, const QString& text) {
    protokoll.push_back(text);
}

} // namespace

// A character without a font does not stop the filing. The PDF is made and the log, not the
// result, names the character.
TEST(RezeptSicherung, ZeichenOhneSchriftNenntDasProtokollFuerDasAbgelegtePdf) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    const auto db = std::make_shared<Datenbank::Datenbank>(test.Angaben());
    Ordavin::Kern::Test::TemporaererOrdner ordner;
    auto rezept = Neues();
    rezept.Positionen.front().Name = "Gan Cao \U0010FFFD";
    const RezeptSicherung sicherung(db, rezept, std::nullopt, Praxis((ordner.Pfad() / "pdf").string()), "B2",
                                    std::nullopt);
    protokoll.clear();
    // The handler is swapped for the one call and put back before the first ASSERT, which would
    // leave the function on failure and keep the recording handler installed for later tests.
    const auto vorher = qInstallMessageHandler(Mitschreiben);
    const auto ergebnis = sicherung.Sichern();
    qInstallMessageHandler(vorher);
    ASSERT_TRUE(ergebnis.Pdf);
    EXPECT_FALSE(ergebnis.Pdffehler) << "the save adds no box for it";
    // Both parts must stand in the same message; two separate messages with one part each would
    // not do.
    const auto gefunden = std::find_if(protokoll.begin(), protokoll.end(), [](const QString& zeile) {
        return zeile.contains(QStringLiteral("Ersatzzeichen")) &&
               zeile.contains(QStringLiteral("\U0010FFFD"));
    });
    EXPECT_NE(gefunden, protokoll.end());
}

TEST(RezeptSicherung, EinAnderswoGeaendertesRezeptWirdNichtGespeichertAbgelegtOderBeantwortet) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    const auto db = std::make_shared<Datenbank::Datenbank>(test.Angaben());
    Ordavin::Kern::Test::TemporaererOrdner ordner;
    Einstellungen::GdtEinstellungen gdt;
    gdt.Exportdatei = (ordner.Pfad() / "TCM2PVS.gdt").string();
    const auto pdfOrdner = ordner.Pfad() / "pdf";

    // The returned copy carries the Id and the state of the first save. Both edits below start
    // from it, as two workplaces would that opened the same prescription.
    const auto erstes = db->Rezepte().Speichern(Neues(), std::string("Empfang"), {});
    auto anderswo = erstes;
    anderswo.Einnahmehinweis = "Kalt";
    // From here on the database holds a newer state than the copy in veraltet.
    db->Rezepte().Speichern(anderswo, std::string("Empfang"), {});

    auto veraltet = erstes;
    veraltet.Einnahmehinweis = "Warm";
    const RezeptSicherung sicherung(db, veraltet, std::nullopt, Praxis(pdfOrdner.string()), "Behandlung 2",
                                    Antwortziel{Auftrag(), gdt});
    const auto ergebnis = sicherung.Sichern();
    EXPECT_FALSE(ergebnis.Gespeichert);
    // The whole list is compared, so this also shows that no PDF or answer error was added after
    // the conflict.
    const std::vector<Ablauffehler> konflikt{
        {Ablaufschritt::Speichern, Datenbank::GleichzeitigGeaendertFehler().what(), true}};
    EXPECT_EQ(ergebnis.Fehler(), konflikt);
    EXPECT_EQ(ergebnis.Speicherfehler, std::string(Datenbank::GleichzeitigGeaendertFehler().what()));
    EXPECT_FALSE(ergebnis.Pdf);
    EXPECT_FALSE(ergebnis.Beantwortet);
    // The test never creates this folder, so its existence would mean that the filing had begun.
    EXPECT_FALSE(std::filesystem::exists(pdfOrdner));
    EXPECT_FALSE(std::filesystem::exists(ordner.Pfad() / "TCM2PVS.gdt"));
    // The other workplace's "Kalt" survives; the outdated "Warm" did not overwrite it.
    EXPECT_EQ(db->Rezepte().Laden(*erstes.Id, {})->Einnahmehinweis, "Kalt");
}

// The relay lets the insert reach the server and breaks the connection before its answer comes.
TEST(RezeptSicherung, OhneBestaetigungLegtSieNichtsAbAntwortetNichtUndSpeichertBeimNaechstenMalEinmal) {
    // The second save meets an Id that is already stored. MongoDB reports a second insert under
    // the same Id as duplicate key, code 11000, and the test needs a server that does so.
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(DuplicateKey11000);
    using Ordavin::Test::MongoRelais;
    Ordavin::Test::TestDatenbank test;
    MongoRelais relais(test.Angaben().Server, test.Angaben().Port);
    // The save goes through the relay, while test keeps its direct connection and can look into
    // the database even when the relay has cut the line.
    const auto db = std::make_shared<Datenbank::Datenbank>(test.AngabenUeber(relais));
    Ordavin::Kern::Test::TemporaererOrdner ordner;
    const auto antwortdatei = ordner.Pfad() / "TCM2PVS.gdt";
    Einstellungen::GdtEinstellungen gdt;
    gdt.Exportdatei = antwortdatei.string();
    const auto pdfOrdner = ordner.Pfad() / "pdf";
    // Made once, outside the lambda: the shared Id is what lets the second attempt be recognised
    // as the same prescription. A new one per attempt would store two.
    const auto id = Datenbank::RezeptAblage::NeueId();
    const auto sichern = [&] {
        return RezeptSicherung(db, Neues(), std::nullopt, Praxis(pdfOrdner.string()), "Behandlung 2",
                               Antwortziel{Auftrag(), gdt}, id)
            .Sichern();
    };

    relais.Eingreifen("insert", MongoRelais::Eingriff::NachDerAnfrageTrennen);
    const auto offen = sichern();
    EXPECT_FALSE(offen.Gespeichert);
    // Not stored and uncertain are different results: here Gespeichert is empty although the
    // record is in the database.
    EXPECT_TRUE(offen.Ungewiss);
    const std::vector<Ablauffehler> ohneAntwort{
        {Ablaufschritt::Speichern, Datenbank::UngewissGespeichertFehler().what(), false}};
    EXPECT_EQ(offen.Fehler(), ohneAntwort) << "the box must not say that nothing was stored";
    EXPECT_EQ(offen.Speicherfehler, std::string(Datenbank::UngewissGespeichertFehler().what()));
    EXPECT_FALSE(offen.Pdf);
    EXPECT_FALSE(offen.Beantwortet);
    EXPECT_FALSE(std::filesystem::exists(pdfOrdner));
    EXPECT_FALSE(std::filesystem::exists(antwortdatei));
    ASSERT_TRUE(test->Rezepte().Laden(id, {})) << "the insert arrived";

    // The intervention has to be lifted before the second attempt.
    relais.Freigeben();
    const auto gespeichert = sichern();
    ASSERT_TRUE(gespeichert.Gespeichert) << gespeichert.Speicherfehler.value_or("");
    EXPECT_FALSE(gespeichert.Ungewiss);
    EXPECT_EQ(gespeichert.Gespeichert->Id, id);
    // Stand 1 and a single record for the patient: the repeat neither raised the version nor added
    // a prescription.
    EXPECT_EQ(gespeichert.Gespeichert->Stand, 1);
    EXPECT_EQ(test->Rezepte().FuerPatient(Auftrag().Patient.Schluessel(), 10, {}).size(), 1u);
    ASSERT_TRUE(gespeichert.Pdf);
    EXPECT_TRUE(Lesen(*gespeichert.Pdf).starts_with("%PDF-"));
    EXPECT_TRUE(gespeichert.Beantwortet);
    EXPECT_NE(Lesen(antwortdatei).find("80006310\r\n"), std::string::npos);
}

// Needs no MongoDB, because a missing server is the case itself.
TEST(RezeptSicherung, OhneErreichbareDatenbankSagtSieAufDeutschDassNichtsGespeichertWurde) {
    Datenbank::Verbindungsangaben angaben;
    angaben.Server = "127.0.0.1";
    // A free port on the own machine has no listener, so the connection fails without touching a
    // real server.
    angaben.Port = Ordavin::Test::FreierPort();
    const auto db = std::make_shared<Datenbank::Datenbank>(angaben);
    Ordavin::Kern::Test::TemporaererOrdner ordner;
    const auto antwortdatei = ordner.Pfad() / "TCM2PVS.gdt";
    Einstellungen::GdtEinstellungen gdt;
    gdt.Exportdatei = antwortdatei.string();

    const auto ergebnis = RezeptSicherung(db, Neues(), std::nullopt, Praxis(std::nullopt), "Behandlung 2",
                                          Antwortziel{Auftrag(), gdt}, Datenbank::RezeptAblage::NeueId())
                              .Sichern();
    EXPECT_FALSE(ergebnis.Gespeichert);
    EXPECT_FALSE(ergebnis.Ungewiss) << "no server was found: nothing went out";
    // Compared in full: the cause stands in brackets inside the sentence for the user, so new
    // wording of either part has to be changed here as well.
    EXPECT_EQ(
        ergebnis.Speicherfehler,
        "Das Rezept ließ sich nicht speichern (Die Datenbank ist nicht erreichbar. Läuft der Datenbankdienst "
        "auf dem Praxisrechner, und ist der Rechner im Netz erreichbar?). Bitte prüfen, ob die Datenbank der "
        "Praxis erreichbar ist, und noch einmal speichern.");
    EXPECT_FALSE(std::filesystem::exists(antwortdatei));
}
