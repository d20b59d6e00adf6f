/*
 * Checks the send dialog's view model without its view: what it fills in, when it may send, and
 * what each kind of failure leaves behind. On sending, a save step handed to the constructor first
 * yields the prescription, then the mail goes out through a sender made by the environment, the
 * attempt is written to the dispatch history, and a copy may be printed. After a sent mail the
 * dialog closes with true; a failure before that keeps it open with an error text. The
 * prescription has the same id throughout, so cases that count history entries each build their
 * own Sendepraxis.
 */
#include "Ordavin/ViewModels/SendenViewModel.h"

#include "Sendepraxis.h"

#include <CupsTestServer.h>
#include <MongoTestServer.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <SmtpTestServer.h>
#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono;
using Kern::Modell::Behandler;
using Kern::Modell::Empfaenger;
using Kern::Modell::Rezept;
using Kern::Modell::VersandStatus;
using ViewModels::SendenViewModel;

// Waits until the command no longer runs, so the caller can check the outcome straight away; a
// command that has already ended passes at once. A timeout is a non-fatal failure, and the test
// goes on.
void Ausfuehren(ViewModels::Befehl* befehl, int millisekunden = 30000) {
    befehl->execute();
    EXPECT_TRUE(warten([&] { return !befehl->running(); }, millisekunden));
}

TEST(SendenViewModel, LaedtDieEmpfaengerUndFuelltBetreffNachrichtUndAnhangVor) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    praxis.Ablegen("Linden-Apotheke", "rezepte@linden-apotheke.de");
    // Dialog() hands out a view model that has already loaded, so the list can be checked without
    // waiting.
    auto eine = praxis.Dialog(praxis.Arzt());
    EXPECT_EQ(eine->titel(), "Rezept per E-Mail senden");
    EXPECT_EQ(eine->breite(), 760);
    // Only the width is fixed; no height is given.
    EXPECT_EQ(eine->hoehe(), std::nullopt);
    EXPECT_EQ(eine->betreff(), "Rezept für Erika Mustermann");
    // The expected text comes from the same function the program uses, so this checks that
    // prescription and practitioner reach it, not the wording.
    EXPECT_EQ(eine->nachricht(), QString::fromStdString(Kern::Dokumente::Rezeptdateien::Nachricht(
                                     ErikasRezept(), praxis.Arzt())));
    EXPECT_EQ(eine->anhang(), "Rezept für Erika Mustermann.pdf");
    EXPECT_EQ(eine->absender(), "Dr. Anna Berger <praxis@dr-berger.de>");
    EXPECT_FALSE(eine->hatKontoHinweis());
    ASSERT_EQ(eine->empfaenger()->anzahl(), 1);
    EXPECT_TRUE(eine->empfaenger()->at(0)->gewaehlt()) << "ein einzelner Empfänger kommt angekreuzt";
    EXPECT_TRUE(eine->kannSenden());
    EXPECT_FALSE(eine->hatFehler());

    praxis.Ablegen("Adler-Apotheke", "rezepte@adler-apotheke.de");
    // Built anew after the second recipient was stored, because a dialog reads the list when it
    // loads.
    auto zwei = praxis.Dialog(praxis.Arzt());
    ASSERT_EQ(zwei->empfaenger()->anzahl(), 2);
    // The list is sorted by name: Adler was stored last but comes first.
    EXPECT_EQ(zwei->empfaenger()->at(0)->name(), "Adler-Apotheke");
    EXPECT_FALSE(zwei->empfaenger()->at(0)->gewaehlt());
    EXPECT_FALSE(zwei->empfaenger()->at(1)->gewaehlt());
    QSignalSpy kannSenden(zwei.get(), &SendenViewModel::kannSendenChanged);
    EXPECT_FALSE(zwei->kannSenden());
    zwei->empfaenger()->at(1)->setGewaehlt(true);
    // One tick gives exactly one change signal. The spy has to exist before the tick to catch it.
    EXPECT_EQ(kannSenden.count(), 1);
    EXPECT_TRUE(zwei->kannSenden());

    // Without a practitioner the hint shows and nothing can be sent.
    auto ohne = praxis.Dialog(std::nullopt);
    EXPECT_EQ(ohne->kontoHinweis(), "Bitte im Rezept zuerst den Behandler wählen – über sein E-Mail-Konto "
                                    "geht das Rezept hinaus.");
    // There is no practitioner whose account could be edited, so setting one up is not offered
    // either.
    EXPECT_FALSE(ohne->kannKontoEinrichten());
    // Even a ticked recipient does not help: sending needs an account as well.
    ohne->empfaenger()->at(0)->setGewaehlt(true);
    EXPECT_FALSE(ohne->kannSenden());
}

TEST(SendenViewModel, OhneDatenbankBleibtDieListeLeerUndDieSchnellanlageStill) {
    Probeumgebung probe;
    Probedialoge dialoge;
    SendenViewModel vm(
        probe.umgebung, ErikasRezept(), std::nullopt,
        [] { return QtFuture::makeReadyFuture(std::optional(ErikasRezept())); }, dialoge,
        [](const std::optional<Behandler>&) { return QtFuture::makeReadyFuture(std::optional<Behandler>()); },
        false);
    auto laden = vm.laden();
    // Without a database loading still has to finish, with an empty list and no error.
    EXPECT_TRUE(warten([&] { return laden.isFinished(); }));
    EXPECT_TRUE(vm.keineEmpfaenger());
    EXPECT_FALSE(vm.hatFehler());
    EXPECT_EQ(vm.erklaerung(),
              "Die E-Mail geht nur verschlüsselt hinaus und steht danach im Versandverlauf.");
    vm.setNeuName("Linden-Apotheke");
    vm.setNeuEmail("rezepte@linden-apotheke.de");
    // There is nowhere to store the recipient, so the command adds nothing and reports nothing;
    // the typed name stays in its field.
    Ausfuehren(vm.empfaengerAnlegenCommand());
    EXPECT_TRUE(vm.keineEmpfaenger());
    EXPECT_FALSE(vm.hatFehler());
    EXPECT_EQ(vm.neuName(), "Linden-Apotheke");
}

TEST(SendenViewModel, ZeichenOhneSchriftWerdenVorDemSendenGenannt) {
    Probeumgebung probe;
    Probedialoge dialoge;
    auto rezept = ErikasRezept();
    Kern::Modell::Position position;
    // A character that no font has, here or anywhere.
    position.Name = "Dang Gui \U0010FFFD";
    // Replaces all positions of the sample, so the warning can name just this one character.
    rezept.Positionen = {position};
    SendenViewModel vm(
        probe.umgebung, rezept, std::nullopt,
        [rezept] { return QtFuture::makeReadyFuture(std::optional(rezept)); }, dialoge,
        [](const std::optional<Behandler>&) { return QtFuture::makeReadyFuture(std::optional<Behandler>()); },
        false);
    // The constructor does not look at the fonts; the check begins with laden().
    EXPECT_TRUE(vm.schriftwarnung().isEmpty());
    vm.laden();
    // Waits for the text itself, as the future returned by laden() is not used here.
    ASSERT_TRUE(warten([&] { return !vm.schriftwarnung().isEmpty(); }));
    // Read by its property name, the way QML does, so the property has to exist under exactly this
    // name.
    EXPECT_EQ(
        vm.property("schriftwarnung").toString(),
        QStringLiteral("Diese Zeichen fehlen in den Schriften dieses Rechners: \U0010FFFD. Sie bleiben im "
                       "Ausdruck und im PDF leer, bis die passenden Schriften installiert sind."));
}

TEST(SendenViewModel, SchnellanlagePrueftErstDenNamenDannDieAdresseUndHaengtAngekreuztAn) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    // Two stored recipients, so none is ticked in advance. That the dialog can send at the end is
    // then due to the new one alone.
    praxis.Ablegen("Adler-Apotheke", "rezepte@adler-apotheke.de");
    praxis.Ablegen("Berg-Apotheke", "rezepte@berg-apotheke.de");
    auto vm = praxis.Dialog(praxis.Arzt());
    const struct {
        const char* name;
        const char* email;
        const char* fehler;
    } faelle[] = {
        {"   ", "gut@apotheke.de", "Bitte den Namen des Empfängers eintragen (z. B. die Apotheke)."},
        {"Linden-Apotheke", "  keine-adresse ",
         "„keine-adresse“ ist keine E-Mail-Adresse. Bitte prüfen (z. B. rezepte@linden-apotheke.de)."},
    };
    // The first case has a good address and fails on the name; the second has a good name and
    // fails on the address, which the message quotes without its blanks.
    for (const auto& fall : faelle) {
        vm->setNeuName(fall.name);
        vm->setNeuEmail(fall.email);
        Ausfuehren(vm->empfaengerAnlegenCommand());
        EXPECT_EQ(vm->fehlerText(), fall.fehler);
        // A refused entry stays in the field unchanged, blanks included, so the user can correct
        // it.
        EXPECT_EQ(vm->neuName(), fall.name);
        EXPECT_EQ(vm->empfaenger()->anzahl(), 2);
    }
    // The blanks around name and address are cut off before storing, as the values below show.
    vm->setNeuName(" Apotheke am Markt ");
    vm->setNeuEmail(" markt@apotheke.de ");
    Ausfuehren(vm->empfaengerAnlegenCommand());
    EXPECT_FALSE(vm->hatFehler()) << vm->fehlerText().toStdString();
    ASSERT_EQ(vm->empfaenger()->anzahl(), 3);
    // Appended at the end although the list is sorted by name on loading: in that order the new
    // entry would stand between Adler and Berg, at index 1.
    EXPECT_EQ(vm->empfaenger()->at(2)->name(), "Apotheke am Markt");
    EXPECT_EQ(vm->empfaenger()->at(2)->email(), "markt@apotheke.de");
    EXPECT_TRUE(vm->empfaenger()->at(2)->gewaehlt());
    EXPECT_TRUE(vm->neuName().isEmpty());
    EXPECT_TRUE(vm->neuEmail().isEmpty());
    EXPECT_TRUE(vm->kannSenden());
    // Asks the database directly, since the list in the dialog could show an entry that was never
    // stored.
    const auto gespeichert = praxis.db->Empfaenger().Alle({});
    ASSERT_EQ(gespeichert.size(), 3u);
    EXPECT_TRUE(std::ranges::any_of(gespeichert, [](const Empfaenger& e) {
        return e.Name == "Apotheke am Markt" && e.Email == "markt@apotheke.de" && !e.Hinweis;
    }));
}

TEST(SendenViewModel, KontoEinrichtenNimmtDenNeuenBehandlerUndDieUnberuehrteNachricht) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    praxis.Ablegen("Linden-Apotheke", "rezepte@linden-apotheke.de");
    Behandler ohneKonto = praxis.Arzt();
    ohneKonto.Smtp.reset();
    // The two practitioners differ in this text, so the message shows which one it was built from.
    ohneKonto.Praxiszeilen = "Alte Zeile";
    Behandler mitKonto = praxis.Arzt();
    mitKonto.Praxiszeilen = "Neue Praxiszeile";
    std::vector<std::optional<Behandler>> gefragt;
    // Stands in for the set-up window: it records whom it was asked about and answers with the
    // practitioner who has an account. It captures by reference, so both variables are declared
    // before the dialogs that use it.
    auto schritt = [&](const std::optional<Behandler>& b) {
        gefragt.push_back(b);
        return QtFuture::makeReadyFuture(std::optional(mitKonto));
    };
    auto vm = praxis.Dialog(ohneKonto, true, schritt);
    EXPECT_EQ(vm->kontoHinweis(), "Für Dr. Anna Berger ist noch kein E-Mail-Konto eingetragen. Einmal "
                                  "einrichten, dann gehen Rezepte direkt an die Apotheke.");
    EXPECT_EQ(vm->absender(), std::nullopt);
    EXPECT_FALSE(vm->kannSenden());
    QSignalSpy hinweis(vm.get(), &SendenViewModel::hatKontoHinweisChanged);
    Ausfuehren(vm->kontoEinrichtenCommand());
    ASSERT_EQ(gefragt.size(), 1u);
    // The step receives the dialog's current practitioner unchanged, so the set-up can start from
    // the existing data.
    EXPECT_EQ(gefragt[0], ohneKonto);
    EXPECT_EQ(hinweis.count(), 1);
    EXPECT_FALSE(vm->hatKontoHinweis());
    EXPECT_EQ(vm->absender(), "Dr. Anna Berger <praxis@dr-berger.de>");
    // The message was not touched, so it is built again from the new practitioner. An edited one
    // must not be overwritten, as the next dialog shows.
    EXPECT_EQ(vm->nachricht(),
              QString::fromStdString(Kern::Dokumente::Rezeptdateien::Nachricht(ErikasRezept(), mitKonto)));
    EXPECT_TRUE(vm->kannSenden());

    // An edited message stays as the user wrote it.
    auto bearbeitet = praxis.Dialog(ohneKonto, true, schritt);
    bearbeitet->setNachricht("Eigener Text");
    Ausfuehren(bearbeitet->kontoEinrichtenCommand());
    EXPECT_EQ(bearbeitet->nachricht(), "Eigener Text");

    // A failing set-up says so instead of passing unseen.
    auto scheitert = praxis.Dialog(ohneKonto, true, [](const std::optional<Behandler>&) {
        QPromise<std::optional<Behandler>> p;
        p.start();
        // Gives a future that carries an exception: start, store the exception, finish, in this
        // order. Its text then appears in brackets in the dialog's error.
        p.setException(std::make_exception_ptr(std::runtime_error("Fenster fehlt")));
        p.finish();
        return p.future();
    });
    Ausfuehren(scheitert->kontoEinrichtenCommand());
    EXPECT_EQ(scheitert->fehlerText(), "Das E-Mail-Konto ließ sich nicht einrichten (Fenster fehlt).");
    // The failed set-up changes nothing about the practitioner, so the hint stays and the user can
    // try again.
    EXPECT_TRUE(scheitert->hatKontoHinweis());
}

/// The text `pdftotext` reads from PDF bytes.
std::string PdfText(const std::vector<std::uint8_t>& bytes) {
    // Removed when the function returns, by which time the tool has read it.
    QTemporaryFile datei;
    EXPECT_TRUE(datei.open());
    datei.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // The tool opens the file by its name, so the bytes must leave the buffer first, or it could
    // read a file that is cut short.
    datei.flush();
    QProcess p;
    // The hyphen as output name makes the tool write to its standard output. If it is missing or
    // fails, the result is empty and the caller's search finds nothing.
    p.start("pdftotext", {datei.fileName(), "-"});
    p.waitForFinished(10000);
    return p.readAllStandardOutput().toStdString();
}

TEST(SendenViewModel, SendetDasPdfAnDieAngekreuztenUndSchreibtDenVerlauf) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    const auto an = EigeneAdresse();
    praxis.Ablegen("Adler-Apotheke", "nicht-gewaehlt@adler-apotheke.de");
    praxis.Ablegen("Linden-Apotheke", an);
    auto vm = praxis.Dialog(praxis.Arzt());
    ASSERT_EQ(vm->empfaenger()->anzahl(), 2);
    // The first recipient stays unticked and has to be absent from the received mail.
    vm->empfaenger()->at(1)->setGewaehlt(true);
    // A subject pasted with a line break adds no header.
    vm->setBetreff("Rezept\r\nBcc: x@example.org");
    QSignalSpy geschlossen(vm.get(), &ViewModels::DialogViewModel::schliessen);
    Ausfuehren(vm->sendenCommand());
    EXPECT_FALSE(vm->hatFehler()) << vm->fehlerText().toStdString();
    EXPECT_FALSE(vm->arbeitet());
    // The save step runs exactly once for one send.
    EXPECT_EQ(praxis.vorbereitungen, 1);
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_TRUE(geschlossen.at(0).at(0).toBool());

    const auto roh = Ordavin::Test::EmpfangeneMail(an);
    ASSERT_TRUE(roh);
    const auto mail = Ordavin::Test::Zerlegen(*roh);
    // Checked twice: in the parsed headers and, on the next line, in the raw text, where a header
    // line would begin after a line break.
    EXPECT_EQ(mail.Kopf.count("Bcc"), 0u) << *roh;
    EXPECT_EQ(roh->find("\r\nBcc:"), std::string::npos) << *roh;
    ASSERT_EQ(mail.Kopf.count("To"), 1u);
    EXPECT_NE(mail.Kopf.at("To").at(0).find(an), std::string::npos);
    EXPECT_EQ(mail.Kopf.at("To").at(0).find("nicht-gewaehlt"), std::string::npos);
    ASSERT_EQ(mail.Kopf.count("Subject"), 1u);
    // The line break in the subject must not split it into two headers either.
    EXPECT_EQ(mail.Kopf.at("Subject").size(), 1u);
    ASSERT_EQ(mail.Anhaenge.size(), 1u);
    EXPECT_EQ(mail.Anhaenge[0].Dateiname, "Rezept für Erika Mustermann.pdf");
    // Makes sure there are at least five bytes before the signature of a PDF is read from the
    // front.
    ASSERT_GT(mail.Anhaenge[0].Bytes.size(), 5u);
    EXPECT_EQ(std::string(mail.Anhaenge[0].Bytes.begin(), mail.Anhaenge[0].Bytes.begin() + 5), "%PDF-");
    EXPECT_NE(PdfText(mail.Anhaenge[0].Bytes).find("Erika Mustermann"), std::string::npos);

    // Both recipients belong to one attempt, but the history has a single entry, and it holds the
    // address that was ticked.
    const auto verlauf = praxis.db->Versand().FuerRezept(*ErikasRezept().Id, {});
    ASSERT_EQ(verlauf.size(), 1u);
    EXPECT_EQ(verlauf[0].Status, VersandStatus::Gesendet);
    EXPECT_EQ(verlauf[0].Patient, "Erika Mustermann");
    EXPECT_NE(verlauf[0].Empfaenger.find(an), std::string::npos);
    // A send without trouble asks and tells the user nothing.
    EXPECT_TRUE(praxis.dialoge.aufrufe.empty());
}

TEST(SendenViewModel, LeererBetreffSendetDenVorgegebenen) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    const auto an = EigeneAdresse();
    praxis.Ablegen("Linden-Apotheke", an);
    auto vm = praxis.Dialog(praxis.Arzt());
    // The field holds nothing but blanks, so the mail goes out with the subject the dialog had
    // filled in.
    vm->setBetreff("   ");
    Ausfuehren(vm->sendenCommand());
    EXPECT_FALSE(vm->hatFehler()) << vm->fehlerText().toStdString();
    const auto roh = Ordavin::Test::EmpfangeneMail(an);
    ASSERT_TRUE(roh);
    // Compares the whole list of values, so a second subject header would fail as well.
    EXPECT_EQ(Ordavin::Test::Zerlegen(*roh).Kopf.at("Subject"),
              std::vector<std::string>{"Rezept für Erika Mustermann"});
}

TEST(SendenViewModel, JederAbgelehnteVersuchStehtAlsFehlerImVerlauf) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    const struct {
        const char* name;
        bool mitSpeichern;
        bool falschesKennwort;
        const char* vorsatz;
    } faelle[] = {
        {"abgelehnter Empfänger", false, false, "Das Rezept wurde nicht gesendet. "},
        {"abgelehnte Anmeldung", true, true, "Das Rezept ist gespeichert, aber nicht gesendet. "},
    };
    // The first case has an address the server rejects, the second a wrong password with a good
    // address. They also differ in the save step, which decides whether the error says the
    // prescription is stored.
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Sendepraxis praxis;
        praxis.Ablegen("Linden-Apotheke",
                       fall.falschesKennwort ? EigeneAdresse() : EigeneAdresse("abgelehnt.invalid"));
        auto vm = praxis.Dialog(praxis.Arzt(fall.falschesKennwort ? "falsch" : ""), fall.mitSpeichern);
        QSignalSpy geschlossen(vm.get(), &ViewModels::DialogViewModel::schliessen);
        // The second round shows that a failed dialog can send again and that each attempt adds an
        // entry: one after the first, two after the second.
        for (int versuch = 1; versuch <= 2; ++versuch) {
            Ausfuehren(vm->sendenCommand());
            EXPECT_TRUE(vm->fehlerText().startsWith(fall.vorsatz)) << vm->fehlerText().toStdString();
            EXPECT_FALSE(vm->arbeitet());
            EXPECT_EQ(geschlossen.count(), 0);
            const auto verlauf = praxis.db->Versand().FuerRezept(*ErikasRezept().Id, {});
            ASSERT_EQ(verlauf.size(), static_cast<std::size_t>(versuch));
            for (const auto& eintrag : verlauf) {
                EXPECT_EQ(eintrag.Status, VersandStatus::Fehler);
                ASSERT_TRUE(eintrag.Fehler);
                // The dialog shows the stored error behind its own prefix, so the history and the
                // screen give the same reason.
                EXPECT_EQ(vm->fehlerText(), fall.vorsatz + QString::fromStdString(*eintrag.Fehler));
            }
        }
        // The save step ran once for each of the two attempts, also in the case whose text does
        // not mention saving.
        EXPECT_EQ(praxis.vorbereitungen, 2);
    }
}

TEST(SendenViewModel, OhneSchluesselOderOhneAntwortDesServersStehtDerVersuchImVerlauf) {
    ORDAVIN_BRAUCHT_MONGO();
    // Lives outside the loop, because its port must stay open while the second case sends.
    StummerServer stumm;
    const struct {
        const char* name;
        bool ohneSchluessel;
        const char* text;
    } faelle[] = {
        {"Kennwort lässt sich nicht öffnen", true, "lässt sich an diesem Arbeitsplatz nicht öffnen"},
        {"Server antwortet nicht", false, "hat nicht rechtzeitig geantwortet"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Sendepraxis praxis;
        Behandler arzt = praxis.Arzt();
        if (fall.ohneSchluessel) {
            // Einstellungen() is read into a local copy, so the change takes effect only when it
            // is handed back. Without the protected key the stored mail password cannot be opened.
            auto einstellungen = praxis.probe.umgebung->Einstellungen();
            einstellungen.PraxisschluesselGeschuetzt.reset();
            praxis.probe.umgebung->EinstellungenUebernehmen(einstellungen);
        } else {
            arzt.Smtp->Server = "127.0.0.1";
            arzt.Smtp->Port = stumm.Port();
            // Replaces the environment's sender by one that gives up after 800 milliseconds, so
            // the test need not sit through a longer limit. It has to be in place before the send,
            // which makes its sender through this function.
            praxis.probe.umgebung->VersandErstellen = [](std::optional<std::string> k) {
                return Kern::Mail::MailVersand(std::move(k), std::nullopt,
                                               Kern::Mail::SmtpVorgaben{std::nullopt, 800ms});
            };
        }
        praxis.Ablegen("Linden-Apotheke", "rezepte@linden-apotheke.de");
        auto vm = praxis.Dialog(arzt, false);
        Ausfuehren(vm->sendenCommand());
        EXPECT_TRUE(vm->fehlerText().startsWith("Das Rezept wurde nicht gesendet. "));
        EXPECT_TRUE(vm->fehlerText().contains(fall.text)) << vm->fehlerText().toStdString();
        EXPECT_FALSE(vm->arbeitet());
        const auto verlauf = praxis.db->Versand().FuerRezept(*ErikasRezept().Id, {});
        // Both failures count as an attempt and are written down, although no mail was handed
        // over.
        ASSERT_EQ(verlauf.size(), 1u);
        EXPECT_EQ(verlauf[0].Status, VersandStatus::Fehler);
        EXPECT_EQ(vm->fehlerText(),
                  "Das Rezept wurde nicht gesendet. " + QString::fromStdString(*verlauf[0].Fehler));
    }
}

TEST(SendenViewModel, EinVerlaufDerNichtGeschriebenWerdenKannWirdGemeldet) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    for (const bool abgelehnt : {false, true}) {
        SCOPED_TRACE(abgelehnt ? "abgelehnt" : "gesendet");
        Sendepraxis praxis;
        // A second entry for this prescription breaks a unique index: the history write fails.
        praxis.db->Versand().Sammlung().IndizesAnlegen(
            Kern::Datenbank::BsonDokument::AusJson(
                R"([{"key": {"rezeptId": 1}, "name": "nur_einer", "unique": true}])"),
            {});
        Kern::Modell::Versandeintrag frueher;
        // This entry takes the one place the index allows for this prescription. The entry of the
        // send below has the same id, so the database refuses it as a duplicate.
        frueher.RezeptId = ErikasRezept().Id;
        frueher.Status = VersandStatus::Gesendet;
        praxis.db->Versand().Hinzufuegen(frueher, {});
        praxis.Ablegen("Linden-Apotheke", abgelehnt ? EigeneAdresse("abgelehnt.invalid") : EigeneAdresse());
        // Made after the index and the earlier entry, so the very first send already meets the
        // failing history.
        auto vm = praxis.Dialog(praxis.Arzt());
        QSignalSpy geschlossen(vm.get(), &ViewModels::DialogViewModel::schliessen);
        Ausfuehren(vm->sendenCommand());
        EXPECT_FALSE(vm->arbeitet());
        // Here two things go wrong at once, the send and the history entry, and one error text in
        // the open dialog has to name both.
        if (abgelehnt) {
            EXPECT_EQ(geschlossen.count(), 0);
            EXPECT_TRUE(vm->fehlerText().startsWith("Das Rezept ist gespeichert, aber nicht gesendet. "));
            EXPECT_TRUE(vm->fehlerText().contains(" Der Versuch steht nicht im Versandverlauf ("))
                << vm->fehlerText().toStdString();
            EXPECT_TRUE(vm->fehlerText().endsWith(")."));
            EXPECT_TRUE(praxis.dialoge.aufrufe.empty());
        } else {
            // The mail is already out, so this is no failed send: the dialog closes with true, and
            // a message box tells of the missing entry instead of the error text.
            EXPECT_FALSE(vm->hatFehler()) << vm->fehlerText().toStdString();
            ASSERT_EQ(praxis.dialoge.aufrufe.size(), 1u);
            EXPECT_EQ(praxis.dialoge.aufrufe[0].titel, "Gesendet, aber nicht im Versandverlauf");
            EXPECT_TRUE(praxis.dialoge.aufrufe[0].text.startsWith(
                "Die E-Mail ist gesendet, steht aber nicht im Versandverlauf ("))
                << praxis.dialoge.aufrufe[0].text.toStdString();
            ASSERT_EQ(geschlossen.count(), 1);
            EXPECT_TRUE(geschlossen.at(0).at(0).toBool());
        }
        // Only the earlier entry is there, which proves that the write really failed in both
        // cases.
        EXPECT_EQ(praxis.db->Versand().FuerRezept(*ErikasRezept().Id, {}).size(), 1u);
    }
}

TEST(SendenViewModel, EinFehlschlagOhneDruckfehlerSagtWasGeschah) {
    ORDAVIN_BRAUCHT_MONGO();
    Sendepraxis praxis;
    praxis.Ablegen("Linden-Apotheke", "rezepte@linden-apotheke.de");
    // No mail sender can be made after the save: the prescription is stored, but not sent.
    praxis.probe.umgebung->VersandErstellen = [](std::optional<std::string>) -> Kern::Mail::MailVersand {
        // The sender is made after the save step has succeeded, so the error has to say that the
        // prescription is stored. The exception's text stands in brackets.
        throw std::runtime_error("Schlüsselbund gesperrt");
    };
    auto vm = praxis.Dialog(praxis.Arzt());
    QSignalSpy geschlossen(vm.get(), &ViewModels::DialogViewModel::schliessen);
    Ausfuehren(vm->sendenCommand());
    EXPECT_EQ(vm->fehlerText(),
              "Das Rezept ist gespeichert, aber nicht gesendet (Schlüsselbund gesperrt). Bitte "
              "prüfen, ob die Datenbank der Praxis erreichbar ist, und noch einmal senden.");
    EXPECT_FALSE(vm->arbeitet());
    // The dialog stays open, so the user can send again as the text suggests.
    EXPECT_EQ(geschlossen.count(), 0);

    // A preparation step that fails gave no prescription: it was not saved.
    SendenViewModel ohneRezept(
        praxis.probe.umgebung, ErikasRezept(), praxis.Arzt(),
        [] {
            // A future that fails in place of a prescription: the send ends before any mail sender
            // is made.
            QPromise<std::optional<Rezept>> p;
            p.start();
            p.setException(std::make_exception_ptr(std::runtime_error("Verbindung weg")));
            p.finish();
            return p.future();
        },
        praxis.dialoge,
        [](const std::optional<Behandler>&) { return QtFuture::makeReadyFuture(std::optional<Behandler>()); },
        true);
    auto laden = ohneRezept.laden();
    // This view model is built by hand, so the recipients must be loaded first; the single one
    // then comes ticked and sending is possible.
    ASSERT_TRUE(warten([&] { return laden.isFinished(); }));
    Ausfuehren(ohneRezept.sendenCommand());
    // The dialog is one with a save step, yet the text must not claim that anything was stored,
    // because that step is what failed.
    EXPECT_EQ(ohneRezept.fehlerText(),
              "Das Rezept wurde nicht gesendet (Verbindung weg). Bitte prüfen, ob die "
              "Datenbank der Praxis erreichbar ist, und noch einmal senden.");
    EXPECT_FALSE(ohneRezept.arbeitet());
    // No send was attempted, so the history stays empty, unlike after a rejected mail.
    EXPECT_TRUE(praxis.db->Versand().FuerRezept(*ErikasRezept().Id, {}).empty());
}

TEST(SendenViewModel, DruecktNachDemSendenEinExemplarAufDemGemerktenDrucker) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    ORDAVIN_BRAUCHT_CUPS();
    // CUPS reads user options from the home directory, so HOME points to a fresh folder and
    // personal printer defaults cannot change the job. The folder is declared first and thus
    // outlives the variable that names it.
    Kern::Test::TemporaererOrdner heim;
    Kern::Test::Umgebungsvariable home{"HOME", heim.Pfad().string()};
    const auto faecher = Ordavin::Test::DruckerFaecher();
    for (const bool druckerDa : {true, false}) {
        SCOPED_TRACE(druckerDa ? "Drucker da" : "Drucker fehlt");
        Sendepraxis praxis;
        auto einstellungen = praxis.probe.umgebung->Einstellungen();
        // The process id makes it very unlikely that a printer of this name exists on the machine.
        einstellungen.Drucker = druckerDa ? faecher : "gibt-es-nicht-" + std::to_string(::getpid());
        einstellungen.Druckfach = "Tray2";
        praxis.probe.umgebung->EinstellungenUebernehmen(einstellungen);
        praxis.Ablegen("Linden-Apotheke", EigeneAdresse());
        // Goes into the job's title, so the spooler can be asked for exactly this job. Process id
        // 4711 gives "Gesendet4711a" for the first case and "Gesendet4711b" for the second.
        const auto nachname = "Gesendet" + std::to_string(::getpid()) + (druckerDa ? "a" : "b");
        auto vm = praxis.Dialog(praxis.Arzt(), true, {}, ErikasRezept(nachname));
        EXPECT_TRUE(vm->kannAuchDrucken());
        EXPECT_EQ(vm->auchDruckenText(),
                  QString::fromStdString("Zusätzlich drucken auf „" + *einstellungen.Drucker + "“"));
        vm->setAuchDrucken(true);
        QSignalSpy geschlossen(vm.get(), &ViewModels::DialogViewModel::schliessen);
        // Sending and printing follow each other in one command, hence twice the usual limit.
        Ausfuehren(vm->sendenCommand(), 60000);
        // A failed print is no failed send: the error text stays empty, and the dialog closes with
        // true in both cases.
        EXPECT_FALSE(vm->hatFehler()) << vm->fehlerText().toStdString();
        ASSERT_EQ(geschlossen.count(), 1);
        EXPECT_TRUE(geschlossen.at(0).at(0).toBool());
        const auto verlauf = praxis.db->Versand().FuerRezept(*ErikasRezept().Id, {});
        // The missing printer adds no entry and does not change the status, as the history is
        // about the mail.
        ASSERT_EQ(verlauf.size(), 1u);
        EXPECT_EQ(verlauf[0].Status, VersandStatus::Gesendet);
        if (druckerDa) {
            EXPECT_TRUE(praxis.dialoge.aufrufe.empty());
            auto job = Ordavin::Test::Jobattribute(faecher, "Rezept für Erika " + nachname);
            // Stops when the job was not found, because the square brackets below would insert
            // empty values for missing attributes.
            ASSERT_FALSE(job.empty());
            EXPECT_EQ(job["copies"], "1");
            // The remembered paper tray has to arrive in the job as its input slot.
            EXPECT_EQ(job["InputSlot"], "Tray2");
        } else {
            ASSERT_EQ(praxis.dialoge.aufrufe.size(), 1u);
            // The title and text say that the mail did go out, so that nobody sends it again
            // because of the printer.
            EXPECT_EQ(praxis.dialoge.aufrufe[0].titel, "Gesendet, aber nicht gedruckt");
            EXPECT_TRUE(praxis.dialoge.aufrufe[0].text.startsWith(
                "Das Rezept ist gespeichert und gesendet, aber nicht gedruckt. "))
                << praxis.dialoge.aufrufe[0].text.toStdString();
        }
    }
}

TEST(SendenViewModel, AbbrechenSchliesstNurWennNichtsLaeuft) {
    Probeumgebung probe;
    Probedialoge dialoge;
    // The save step would hang on this promise, but cancelling must never reach it.
    auto halt = std::make_shared<QPromise<std::optional<Rezept>>>();
    halt->start();
    SendenViewModel vm(
        probe.umgebung, ErikasRezept(), std::nullopt, [halt] { return halt->future(); }, dialoge,
        [](const std::optional<Behandler>&) { return QtFuture::makeReadyFuture(std::optional<Behandler>()); },
        true);
    QSignalSpy geschlossen(&vm, &ViewModels::DialogViewModel::schliessen);
    EXPECT_EQ(vm.erklaerung(), "Senden speichert das Rezept und meldet es an das Praxissystem. Es geht nur "
                               "verschlüsselt hinaus.");
    // The environment has no remembered printer, so no printed copy is offered.
    EXPECT_FALSE(vm.kannAuchDrucken());
    // Cancelling acts at once, so the signal can be counted without waiting. That a running send
    // blocks it is checked with the view, where Escape is pressed during a send.
    vm.abbrechenCommand()->execute();
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_FALSE(geschlossen.at(0).at(0).toBool());
    // Ends the promise in good order; no send was started, so nothing waits for its result.
    halt->finish();
}

} // namespace
