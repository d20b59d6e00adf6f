/*
 * Tests the dialog model that takes data over from an older program's PostgreSQL database into the
 * practice's MongoDB database. The first tests need no server: they cover the initial fields, the
 * cleaning of input, the summary text and the message shown without database access. The later
 * ones fill a sample source database, enter its access data with Fuellen, start a command and wait
 * with Fertig until the work has ended. Between them they force failures, then check the message
 * and that a new start brings only what is still missing.
 */
#include "Ordavin/ViewModels/UebernahmeViewModel.h"

#include "MongoRelais.h"
#include "Probeumgebung.h"
#include "TestAltdatenbank.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <Ordavin.Kern/Altdaten/AltKonfiguration.h>
#include <Ordavin.Kern/Diagnose/Altdatenprobe.h>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Ordavin::Kern::Altdaten::AltKonfiguration;
using Ordavin::Kern::Altdaten::UebernahmeErgebnis;
using Ordavin::Tests::Probeumgebung;
using Ordavin::ViewModels::UebernahmeViewModel;

// Creates the dialog with a given old configuration, or with none. The reader is replaced before
// the model is constructed, because the fields are expected to be filled right afterwards. The
// lambda keeps its own copy of the configuration, as it outlives this call.
std::unique_ptr<UebernahmeViewModel> Dialog(Probeumgebung& probe,
                                            std::optional<AltKonfiguration> konfiguration) {
    probe.umgebung->AltKonfigurationLesen = [konfiguration] { return konfiguration; };
    return std::make_unique<UebernahmeViewModel>(probe.umgebung);
}

TEST(UebernahmeViewModel, FelderAusDemStandardOderAusSorvenicsEinstellungen) {
    Probeumgebung probe;
    // Without an old configuration the defaults stand. The empty password does not block a start.
    const auto ohne = Dialog(probe, std::nullopt);
    EXPECT_EQ(ohne->titel(), "Daten aus Sorvenic übernehmen");
    EXPECT_EQ(ohne->breite(), 720);
    EXPECT_EQ(ohne->server(), "localhost");
    EXPECT_EQ(ohne->port(), 5432.0);
    EXPECT_EQ(ohne->datenbankname(), "patientgdt5");
    EXPECT_EQ(ohne->benutzer(), "kavirongdt5");
    EXPECT_EQ(ohne->kennwort(), "");
    EXPECT_FALSE(ohne->hatVorschlagHinweis());
    EXPECT_TRUE(ohne->kannStarten());
    EXPECT_TRUE(ohne->darfSchliessen());

    // The fields are taken over one by one: only the server is set here, so the port keeps its
    // default of 5432. The hint about the suggestion appears.
    AltKonfiguration nurServer;
    nurServer.Server = "praxisserver";
    const auto mit = Dialog(probe, nurServer);
    EXPECT_EQ(mit->server(), "praxisserver");
    EXPECT_EQ(mit->port(), 5432.0);
    EXPECT_EQ(mit->vorschlagHinweis(), QString::fromUtf8(UebernahmeViewModel::Vorschlag));

    // The reverse case: the port is taken over and the server stays at localhost. A port alone
    // does not bring up the hint.
    AltKonfiguration nurPort;
    nurPort.Port = 5433;
    const auto port = Dialog(probe, nurPort);
    EXPECT_EQ(port->server(), "localhost");
    EXPECT_EQ(port->port(), 5433.0);
    EXPECT_FALSE(port->hatVorschlagHinweis());
}

TEST(UebernahmeViewModel, PortGleichOhneNachkommaUndLeerenMeldetEinmal) {
    Probeumgebung probe;
    const auto dialog = Dialog(probe, std::nullopt);
    QSignalSpy port(dialog.get(), &UebernahmeViewModel::portChanged);
    // The default is already 5432, so neither the integer nor the floating-point form of it counts
    // as a change.
    dialog->setPortWert(5432);
    dialog->setPortWert(5432.0);
    EXPECT_EQ(port.count(), 0);
    // An invalid QVariant stands for a cleared field. The second clearing changes nothing, so
    // there is one signal in total.
    dialog->setPortWert(QVariant());
    dialog->setPortWert(QVariant());
    EXPECT_EQ(port.count(), 1);
    EXPECT_FALSE(dialog->portWert().isValid());
    // While the field is empty, the access data falls back to the default port.
    EXPECT_EQ(dialog->Zugang().Port, 5432);
    // The fraction is cut off, not rounded: 6543.9 gives 6543.
    dialog->setPortWert(6543.9);
    dialog->setServer(" db ");
    dialog->setBenutzer(" ich ");
    dialog->setDatenbankname(" alt ");
    dialog->setKennwort(" geheim ");
    const auto zugang = dialog->Zugang();
    EXPECT_EQ(zugang.Port, 6543);
    EXPECT_EQ(zugang.Server, "db");
    EXPECT_EQ(zugang.Benutzer, "ich");
    EXPECT_EQ(zugang.Datenbank, "alt");
    // Server, user and database name lose their outer blanks, but the password keeps them, since
    // blanks may belong to it.
    EXPECT_EQ(zugang.Kennwort, " geheim ");
}

TEST(UebernahmeViewModel, ZusammenfassungMitEinzahlMehrzahlUndZusaetzen) {
    // Covers singular and plural, the note on favourites to be checked, the count of entries
    // already present and a hint appended at the end.
    UebernahmeErgebnis e;
    e.Rezepte = 1;
    e.Behandler = 2;
    e.Favoriten = 12;
    e.FavoritenZuPruefen = 3;
    e.SchonDa = 4;
    e.Hinweise = {"Ein Hinweis."};
    EXPECT_EQ(UebernahmeViewModel::Zusammenfassung(e),
              (QStringList{
                  "Übernommen:",
                  "• 1 Rezept (als Text, nur zum Ansehen und Drucken; „Als neues Rezept übernehmen“ macht "
                  "daraus ein neues)",
                  "• 2 Behandler", "• 12 Favoriten, davon 3 zum Prüfen markiert (Stammdaten › Favoriten)",
                  "4 Einträge waren schon von einer früheren Übernahme da und sind nicht doppelt gekommen.",
                  "Ein Hinweis."}));
    // Counts of zero give no line. The order is fixed by the summary: the e-mails come before the
    // note, although they are set after it here.
    UebernahmeErgebnis nichts;
    nichts.Favoriten = 1;
    nichts.Notizen = 1;
    nichts.Versand = 2;
    EXPECT_EQ(UebernahmeViewModel::Zusammenfassung(nichts),
              (QStringList{"Übernommen:", "• 1 Favorit", "• 2 E-Mails im Verlauf", "• 1 Notiz"}));
    EXPECT_EQ(UebernahmeViewModel::Zusammenfassung({}), QStringList{"Es gab nichts Neues zu übernehmen."});
}

TEST(UebernahmeViewModel, OhneDatenbankzugangSofortDieMeldung) {
    Probeumgebung probe;
    const auto dialog = Dialog(probe, std::nullopt);
    // Calls the method directly instead of the command, because it returns something that can be
    // waited for.
    dialog->Uebernehmen().waitForFinished();
    EXPECT_EQ(dialog->fehler(), QString::fromUtf8(UebernahmeViewModel::KeineDatenbank));
    EXPECT_FALSE(dialog->arbeitet());
    EXPECT_FALSE(dialog->schritt());
    EXPECT_EQ(dialog->prozent(), 0);
    QSignalSpy schliessen(dialog.get(), &UebernahmeViewModel::schliessen);
    dialog->zumachenCommand()->execute();
    ASSERT_EQ(schliessen.count(), 1);
    // The argument of the signal tells whether a takeover was completed: false here, true at the
    // end of the long test below.
    EXPECT_FALSE(schliessen.at(0).at(0).toBool());
}

void Fuellen(UebernahmeViewModel& dialog, const Ordavin::Test::TestAltdatenbank& alt) {
    const auto zugang = alt.Zugang();
    dialog.setServer(QString::fromStdString(zugang.Server));
    dialog.setPortWert(zugang.Port);
    dialog.setDatenbankname(QString::fromStdString(zugang.Datenbank));
    dialog.setBenutzer(QString::fromStdString(zugang.Benutzer));
    // The password of the source may be absent; the field then stays empty.
    dialog.setKennwort(QString::fromStdString(zugang.Kennwort.value_or("")));
}

// Waits until the dialog no longer works and returns false if the limit passes first. It says
// nothing about success: after an abort it is true while dialog.fertig() is false.
bool Fertig(UebernahmeViewModel& dialog) {
    return Ordavin::Tests::warten([&] { return !dialog.arbeitet(); }, 20000);
}

TEST(UebernahmeViewModel, PruefenZeigtDenBestandUndJedenFehler) {
    ORDAVIN_BRAUCHT_POSTGRES();
    const Ordavin::Test::TestAltdatenbank alt;
    // Creates the sample data whose counts appear in the stock text further down.
    Ordavin::Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    Probeumgebung probe;
    const auto dialog = Dialog(probe, std::nullopt);
    Fuellen(*dialog, alt);
    // Keeps the right password, so that the same dialog can be used again after the failed
    // attempt.
    const auto kennwort = dialog->kennwort();
    dialog->setKennwort(QStringLiteral("falsch"));
    dialog->pruefenCommand()->execute();
    // Holds directly after the command returns: the check runs on in the background, and the
    // dialog must not be closed meanwhile.
    EXPECT_TRUE(dialog->arbeitet());
    EXPECT_FALSE(dialog->darfSchliessen());
    ASSERT_TRUE(Fertig(*dialog));
    EXPECT_TRUE(dialog->hatFehler());
    EXPECT_FALSE(dialog->hatBestand());

    dialog->setKennwort(kennwort);
    dialog->pruefenCommand()->execute();
    ASSERT_TRUE(Fertig(*dialog));
    // A successful check also removes the error left by the previous one.
    EXPECT_FALSE(dialog->hatFehler()) << dialog->fehlerText().toStdString();
    EXPECT_EQ(dialog->bestand(),
              "Gefunden: 3 Rezepte, 2 Behandler, 2 Empfänger, 2 Textbausteine, 2 Favoriten, "
              "2 E-Mails im Verlauf, 4 Notizen.");

    // A count the server refuses is the client's own error, not the reader's; the check still shows it.
    alt.Sql(R"sql(REVOKE SELECT ON "Arzt" FROM CURRENT_USER)sql");
    dialog->pruefenCommand()->execute();
    ASSERT_TRUE(Fertig(*dialog));
    // The stock found by the earlier check has to disappear, or old counts would stand beside the
    // new error.
    EXPECT_FALSE(dialog->hatBestand());
    // Only the frame of the sentence is compared; the cause in the brackets is left open.
    EXPECT_TRUE(dialog->fehlerText().startsWith("Die Datenbank von Sorvenic ließ sich nicht prüfen (") &&
                dialog->fehlerText().endsWith(")."))
        << dialog->fehlerText().toStdString();
}

TEST(UebernahmeViewModel, EineAbgebrocheneVerbindungZurPraxisdatenbankNenntDieUrsacheAufDeutsch) {
    ORDAVIN_BRAUCHT_POSTGRES();
    ORDAVIN_BRAUCHT_MONGO();
    using Ordavin::Test::MongoRelais;
    const Ordavin::Test::TestAltdatenbank alt;
    Ordavin::Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    Ordavin::Test::TestDatenbank db;
    // Stands between the program and the real server. It is declared before the probe and the
    // dialog, so it is destroyed after both and stays available as long as they exist.
    MongoRelais relais(db.Angaben().Server, db.Angaben().Port);
    Probeumgebung probe(Ordavin::Tests::MitZugang(Ordavin::Tests::TestZugang(db.AngabenUeber(relais))));
    // Set only once the environment exists and before the takeover starts: the connection is cut
    // after an insert has been sent, so the program gets no answer to it.
    relais.Eingreifen("insert", MongoRelais::Eingriff::NachDerAnfrageTrennen);

    const auto dialog = Dialog(probe, std::nullopt);
    Fuellen(*dialog, alt);
    dialog->uebernehmenCommand()->execute();
    ASSERT_TRUE(Fertig(*dialog));
    // The database client's own words are English; the user reads the program's one sentence for it.
    EXPECT_EQ(dialog->fehlerText().toStdString(),
              "Die Übernahme brach ab (Die Verbindung zur Datenbank ist abgebrochen. Bitte noch einmal "
              "versuchen.). Schon Übernommenes bleibt; ein neuer Versuch holt nur den Rest.");
}

TEST(UebernahmeViewModel, UebernahmeMitFortschrittAbbruchUndZweitemStart) {
    ORDAVIN_BRAUCHT_POSTGRES();
    ORDAVIN_BRAUCHT_MONGO();
    const Ordavin::Test::TestAltdatenbank alt;
    Ordavin::Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    // A status beyond 32 bits makes the reader of the send history fail after the prescriptions.
    alt.Sql(R"sql(ALTER TABLE "Emailverlauf" ALTER COLUMN "Status" TYPE int8;
        UPDATE "Emailverlauf" SET "Status" = 9999999999 WHERE "OID" = 2)sql");
    Ordavin::Test::TestDatenbank db;
    Probeumgebung probe(Ordavin::Tests::MitZugang(Ordavin::Tests::TestZugang(db.Angaben())));

    const auto dialog = Dialog(probe, std::nullopt);
    Fuellen(*dialog, alt);
    dialog->uebernehmenCommand()->execute();
    ASSERT_TRUE(Fertig(*dialog));
    // The first start has to fail at the altered status, after part of the data has already been
    // written.
    EXPECT_TRUE(dialog->fehlerText().startsWith("Die Übernahme brach ab ("))
        << dialog->fehlerText().toStdString();
    EXPECT_TRUE(
        dialog->fehlerText().endsWith("). Schon Übernommenes bleibt; ein neuer Versuch holt nur den Rest."));
    EXPECT_FALSE(dialog->fertig());
    // After an abort the dialog can be started again, unlike after a completed takeover.
    EXPECT_TRUE(dialog->kannStarten());
    EXPECT_TRUE(dialog->ergebnis().isEmpty());

    alt.Sql(R"sql(UPDATE "Emailverlauf" SET "Status" = 2 WHERE "OID" = 2)sql");
    // Connected after the failed start, so the list holds the progress of the second start alone.
    std::vector<int> prozente;
    QObject::connect(dialog.get(), &UebernahmeViewModel::prozentChanged,
                     [&] { prozente.push_back(dialog->prozent()); });
    dialog->uebernehmenCommand()->execute();
    ASSERT_TRUE(Fertig(*dialog));
    EXPECT_FALSE(dialog->hatFehler()) << dialog->fehlerText().toStdString();
    EXPECT_TRUE(dialog->fertig());
    EXPECT_FALSE(dialog->kannStarten());
    EXPECT_EQ(dialog->schritt(), "Fertig");
    // The second start begins again at 0 instead of going on from where the first one stopped, and
    // the values only rise.
    EXPECT_EQ(prozente, (std::vector<int>{0, 2, 6, 8, 10, 72, 80, 92, 100}));
    // The prescriptions came with the first start; the rest now.
    EXPECT_EQ(dialog->ergebnis(),
              (QStringList{
                  "Übernommen:", "• 2 Favoriten, davon 2 zum Prüfen markiert (Stammdaten › Favoriten)",
                  "• 2 E-Mails im Verlauf",
                  "9 Einträge waren schon von einer früheren Übernahme da und sind nicht doppelt gekommen.",
                  "Die Bibliothek war noch nicht geladen: Favoriten sind zum Prüfen markiert, Notizen nicht "
                  "übernommen. Später noch einmal übernehmen – Schon-Übernommenes kommt nicht doppelt."}));
    // After a completed takeover the command does nothing, so no work begins.
    dialog->uebernehmenCommand()->execute();
    EXPECT_FALSE(dialog->arbeitet());
    QSignalSpy schliessen(dialog.get(), &UebernahmeViewModel::schliessen);
    dialog->zumachenCommand()->execute();
    ASSERT_EQ(schliessen.count(), 1);
    EXPECT_TRUE(schliessen.at(0).at(0).toBool());

    // A new dialog knows nothing of the earlier run; what is already there has to be recognised
    // from the practice database.
    const auto zweiter = Dialog(probe, std::nullopt);
    Fuellen(*zweiter, alt);
    zweiter->uebernehmenCommand()->execute();
    ASSERT_TRUE(Fertig(*zweiter));
    // Fatal, because the next lines read the first two entries.
    ASSERT_GE(zweiter->ergebnis().size(), 2);
    EXPECT_EQ(zweiter->ergebnis()[0], "Es gab nichts Neues zu übernehmen.");
    // The 9 entries from the first start plus the 2 favourites and 2 e-mails from the second make
    // 13.
    EXPECT_EQ(zweiter->ergebnis()[1],
              "13 Einträge waren schon von einer früheren Übernahme da und sind nicht doppelt gekommen.");
}

} // namespace
