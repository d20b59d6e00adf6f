/*
 * Tests the view models behind the dialogs for practitioners, recipients and text blocks, from
 * typed input to stored record and sent mail. The early tests set fields, call zusammenbauen and
 * compare the record or the error text, without a database. Later ones run the save and
 * test-message commands against a Mongo and an SMTP test server, then read documents and mails
 * back from there. Commands and the practitioner's build end asynchronously, so Gebaut and
 * Ausfuehren wait before a result is read. A dialog reports its outcome through the signal
 * schliessen, whose argument tells saved (true) from cancelled (false).
 */
#include "Ordavin/ViewModels/BehandlerViewModel.h"
#include "Ordavin/ViewModels/EmpfaengerViewModel.h"
#include "Ordavin/ViewModels/TextbausteinViewModel.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <MongoTestServer.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <QSignalSpy>
#include <SmtpTestServer.h>
#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace std::chrono_literals;
using Kern::Modell::Behandler;
using Kern::Modell::Empfaenger;
using Kern::Modell::SmtpSicherheit;
using Kern::Modell::SmtpZugang;
using Kern::Modell::Textbaustein;
using ViewModels::BehandlerViewModel;
using ViewModels::EmpfaengerViewModel;
using ViewModels::TextbausteinViewModel;

// Error texts are compared whole, so a rewording in the view models has to be repeated in this
// file.
const QString NameFehlt = QStringLiteral(
    "Bitte den Namen eintragen, wie er auf dem Rezept stehen soll (z. B. Dr. med. Anna Berger).");
const QString ServerFehlt =
    QStringLiteral("Bitte den Postausgangsserver eintragen (steht in den Unterlagen des "
                   "E-Mail-Anbieters, z. B. smtp.beispielpost.de).");
const QString AdresseFehlt =
    QStringLiteral("Bitte die eigene E-Mail-Adresse als Absender eintragen (z. B. praxis@dr-berger.de).");
// Expected where a new password has to be encrypted but no practice key can be had; building the
// record and sending the test message both end with it.
const QString NichtVerbunden = QStringLiteral("Dieser Arbeitsplatz ist noch nicht mit der Datenbank der "
                                              "Praxis verbunden. Bitte zuerst unter Einstellungen "
                                              "einrichten.");

/// The record the form builds, once the build (perhaps with the practice key) has ended.
std::optional<Behandler> Gebaut(BehandlerViewModel& vm) {
    // A timeout is recorded as a failure but does not leave the helper, because ASSERT_TRUE works
    // only in functions that return void.
    auto zukunft = vm.zusammenbauen();
    EXPECT_TRUE(warten([&] { return zukunft.isFinished(); }, 15000));
    return zukunft.result();
}

/// Runs a command to its end.
void Ausfuehren(ViewModels::Befehl* befehl, int millisekunden = 15000) {
    // Starting and ending are separate: the wait looks at running() alone, so a command that
    // failed or did nothing also counts as ended. The caller has to check the outcome itself.
    befehl->execute();
    EXPECT_TRUE(warten([&] { return !befehl->running(); }, millisekunden));
}

// A stored practitioner with a complete mail account, the starting point for the tests that edit.
// Id, Standard and AltOid differ from their empty values, so a build that dropped them would be
// noticed.
Behandler MitKonto(SmtpSicherheit sicherheit = SmtpSicherheit::StartTls, std::int32_t port = 587) {
    Behandler b;
    b.Id = "65a0c0ffee0000000000abcd";
    b.Name = "Dr. Lena Roth";
    b.Praxiszeilen = "Praxis für TCM";
    b.Standard = true;
    b.AltOid = 17;
    SmtpZugang konto;
    konto.Server = "smtp.alt.de";
    konto.Port = port;
    konto.Sicherheit = sicherheit;
    konto.Benutzer = "roth";
    // Just a marker: the tests that use it check that it is kept or removed, and do not decrypt
    // it.
    konto.KennwortVerschluesselt = "v1:gespeichert";
    konto.AbsenderAdresse = "roth@praxis.de";
    b.Smtp = konto;
    return b;
}

// ---- the port rule --------------------------------------------------------------------------------

TEST(BehandlerViewModel, DerPortFolgtDerVerschluesselungNurAusLeer587Und465) {
    struct Fall {
        // An empty value stands for an emptied port field; the trace shows it as -1.
        std::optional<double> port;
        bool tls;
        std::optional<double> danach;
    };
    // A switch replaces an empty port or the usual port of the other encryption. To TLS, 587 and
    // empty become 465; to STARTTLS, 465 and empty become 587. Ports such as 2525 or 25 were
    // chosen by the user and stay, and 465 stays when TLS is chosen because it already fits.
    const Fall faelle[] = {
        {587, true, 465},           {std::nullopt, true, 465}, {2525, true, 2525}, {465, false, 587},
        {std::nullopt, false, 587}, {2525, false, 2525},       {465, true, 465},   {25, true, 25},
    };
    Probeumgebung probe;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.port.value_or(-1));
        BehandlerViewModel vm(probe.umgebung, std::nullopt, false);
        // The form first gets the opposite encryption, so that the later call is a real change.
        // The port has to follow this call, or the preparing switch could already alter it: with
        // the case {465, true} the form stands at STARTTLS with 465 before TLS is chosen.
        vm.setIstTls(!fall.tls);
        vm.setPort(fall.port);
        // The spies are attached after the preparation, so they count just the signals of the
        // switch under test.
        QSignalSpy port(&vm, &BehandlerViewModel::portChanged);
        QSignalSpy starttls(&vm, &BehandlerViewModel::istStartTlsChanged);
        vm.setIstTls(fall.tls);
        EXPECT_EQ(vm.port(), fall.danach);
        EXPECT_EQ(vm.istStartTls(), !fall.tls);
        // istStartTls is the opposite of istTls and has a signal of its own; a control bound to it
        // would keep its old state if the switch did not send it.
        EXPECT_EQ(starttls.count(), 1);
        // portChanged has to stay silent when the port is left alone: 2525 to 2525 expects no
        // signal, 587 to 465 expects one.
        EXPECT_EQ(port.count(), fall.port == fall.danach ? 0 : 1);
    }
}

TEST(BehandlerViewModel, BeimOeffnenLaeuftDieRegelEinmalMitDerGespeichertenVerschluesselung) {
    Probeumgebung probe;
    // The port shown may differ from the stored one: TLS with 587 opens with 465, while 2525
    // stays. STARTTLS with 465 opens unchanged, although a switch by hand from TLS to STARTTLS
    // would turn 465 into 587.
    const std::tuple<SmtpSicherheit, std::int32_t, double> faelle[] = {
        {SmtpSicherheit::Tls, 587, 465},
        {SmtpSicherheit::Tls, 2525, 2525},
        {SmtpSicherheit::StartTls, 465, 465},
        {SmtpSicherheit::StartTls, 587, 587},
    };
    for (const auto& [sicherheit, gespeichert, gezeigt] : faelle) {
        BehandlerViewModel vm(probe.umgebung, MitKonto(sicherheit, gespeichert), false);
        EXPECT_EQ(vm.port(), gezeigt) << gespeichert;
        EXPECT_EQ(vm.istTls(), sicherheit == SmtpSicherheit::Tls);
    }
    // A new form has no stored encryption and starts with STARTTLS and its port.
    BehandlerViewModel neu(probe.umgebung, std::nullopt, true);
    EXPECT_EQ(neu.port(), 587);
    EXPECT_FALSE(neu.istTls());
}

TEST(BehandlerViewModel, DerGespeichertePortIstEinsBis65535OhneBruchteil) {
    // An empty port gives 587, values outside the range move to the nearer end (-5 and 0 to 1,
    // 70000 to 65535), and a fraction is cut off, not rounded: 2.9 gives 2.
    const std::pair<std::optional<double>, std::int32_t> faelle[] = {
        {std::nullopt, 587}, {0, 1}, {70000, 65535}, {2.9, 2}, {-5, 1}, {465, 465}};
    for (const auto& [port, gespeichert] : faelle)
        EXPECT_EQ(BehandlerViewModel::Portnummer(port), gespeichert) << port.value_or(-1);

    // An emptied port is stored as 587 also with TLS.
    Probeumgebung probe;
    BehandlerViewModel vm(probe.umgebung, std::nullopt, false);
    vm.setName("Dr. Probe");
    vm.setServer("smtp.probe.de");
    vm.setAbsenderAdresse("probe@probe.de");
    vm.setIstTls(true);
    // Emptied after the choice of TLS, because the switch itself would fill an empty port with 465
    // and the case would not be reached.
    vm.setPort(std::nullopt);
    const auto satz = Gebaut(vm);
    ASSERT_TRUE(satz && satz->Smtp);
    EXPECT_EQ(satz->Smtp->Port, 587);
    EXPECT_EQ(satz->Smtp->Sicherheit, SmtpSicherheit::Tls);
}

// ---- building the record ---------------------------------------------------------------------------

struct Baufall {
    const char* name;
    // The stored record when the form edits one, or nullopt for a new practitioner.
    std::optional<Behandler> behandler;
    // Decides whether a new record becomes the default one; an edited record keeps its own
    // Standard, as the case with MitKonto and false shows.
    bool istErster;
    std::function<void(BehandlerViewModel&)> eingeben;
    // Called once a record exists. An ASSERT that fails in here leaves just this lambda, and the
    // loop goes on with the next case.
    std::function<void(const Behandler&)> pruefen;
};

TEST(BehandlerViewModel, BautDenSatzNachDenRegelnDesFormulars) {
    // The cases type only the fields they are about. The others keep what the constructor took
    // from the record, or stay at the defaults of a new form.
    const Baufall faelle[] = {
        {"neu mit Namen allein, erster der Praxis", std::nullopt, true,
         [](auto& vm) { vm.setName("  Dr. Anna Berger "); },
         [](const Behandler& b) {
             // A new record has no id until it is saved; the storing test checks the one it gets
             // then.
             EXPECT_EQ(b.Id, std::nullopt);
             EXPECT_EQ(b.Name, "Dr. Anna Berger");
             EXPECT_TRUE(b.Standard);
             // Port and encryption have defaults even in an untouched form, so they must not count
             // as a wish for an account.
             EXPECT_EQ(b.Smtp, std::nullopt);
             EXPECT_EQ(b.Praxiszeilen, std::nullopt);
             EXPECT_EQ(b.Ort, std::nullopt);
             EXPECT_EQ(b.MailSignatur, std::nullopt);
         }},
        {"neu, nicht der erste", std::nullopt, false, [](auto& vm) { vm.setName("Dr. Zwei"); },
         [](const Behandler& b) { EXPECT_FALSE(b.Standard); }},
        {"bearbeitet behält Id, Standard und AltOid", MitKonto(), false,
         [](auto& vm) { vm.setName("Dr. Lena Roth-Maier"); },
         [](const Behandler& b) {
             // The form has no input for these three in this test, so they can only come from the
             // record it was opened with.
             EXPECT_EQ(b.Id, "65a0c0ffee0000000000abcd");
             EXPECT_TRUE(b.Standard);
             EXPECT_EQ(b.AltOid, 17);
             EXPECT_EQ(b.Name, "Dr. Lena Roth-Maier");
         }},
        {"leeres Kennwort behält das gespeicherte, auch mit neuem Server und Benutzer", MitKonto(), false,
         [](auto& vm) {
             vm.setServer(" smtp.neu.de ");
             vm.setBenutzer("neu");
         },
         [](const Behandler& b) {
             ASSERT_TRUE(b.Smtp);
             EXPECT_EQ(b.Smtp->Server, "smtp.neu.de");
             EXPECT_EQ(b.Smtp->Benutzer, "neu");
             // An empty password field means unchanged, not deleted. The stored value is taken
             // over as it is, without needing the practice key, which is why this case works
             // without a database.
             EXPECT_EQ(b.Smtp->KennwortVerschluesselt, "v1:gespeichert");
         }},
        {"Server, Adresse und Benutzer geleert: kein Konto mehr", MitKonto(), false,
         [](auto& vm) {
             // Blank texts count as empty here. With server, address and user gone the whole
             // account is dropped, including its stored password and port, and the sender name
             // typed below does not hold it.
             vm.setServer(" ");
             vm.setAbsenderAdresse("");
             vm.setBenutzer("\t");
             vm.setAbsenderName("Praxis Roth");
         },
         [](const Behandler& b) { EXPECT_EQ(b.Smtp, std::nullopt); }},
        {"ein Absendername allein macht kein Konto", std::nullopt, false,
         [](auto& vm) {
             vm.setName("Dr. Name");
             vm.setAbsenderName("Praxis Name");
         },
         [](const Behandler& b) { EXPECT_EQ(b.Smtp, std::nullopt); }},
        {"leere Zusatztexte fehlen, Name, Server und Adresse ohne Leerraum", std::nullopt, false,
         [](auto& vm) {
             vm.setName(" Dr. Leer ");
             vm.setPraxiszeilen("  \n ");
             vm.setOrt(" ");
             // Trimming works on the ends of the whole text, so the break between the two lines of
             // the signature stays.
             vm.setMailSignatur(" Gruß\nDr. Leer \n");
             vm.setServer("  smtp.leer.de\t");
             vm.setAbsenderAdresse(" leer@praxis.de ");
             vm.setBenutzer("   ");
             vm.setAbsenderName("  ");
             vm.setPort(2525.7);
         },
         [](const Behandler& b) {
             EXPECT_EQ(b.Name, "Dr. Leer");
             EXPECT_EQ(b.Praxiszeilen, std::nullopt);
             EXPECT_EQ(b.Ort, std::nullopt);
             EXPECT_EQ(b.MailSignatur, "Gruß\nDr. Leer");
             ASSERT_TRUE(b.Smtp);
             EXPECT_EQ(b.Smtp->Server, "smtp.leer.de");
             EXPECT_EQ(b.Smtp->AbsenderAdresse, "leer@praxis.de");
             // Blank optional texts become nullopt, not empty strings, so later code has one way
             // to recognise a missing value.
             EXPECT_EQ(b.Smtp->Benutzer, std::nullopt);
             EXPECT_EQ(b.Smtp->AbsenderName, std::nullopt);
             EXPECT_EQ(b.Smtp->KennwortVerschluesselt, std::nullopt);
             EXPECT_EQ(b.Smtp->Port, 2525);
             EXPECT_EQ(b.Smtp->Sicherheit, SmtpSicherheit::StartTls);
         }},
    };
    Probeumgebung probe;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        BehandlerViewModel vm(probe.umgebung, fall.behandler, fall.istErster);
        fall.eingeben(vm);
        const auto satz = Gebaut(vm);
        // The error text is printed before the next check, which ends the whole test and with it
        // the remaining cases if no record was built.
        EXPECT_FALSE(vm.hatFehler()) << vm.fehlerText().toStdString();
        ASSERT_TRUE(satz);
        fall.pruefen(*satz);
    }
}

TEST(BehandlerViewModel, EinUnvollstaendigesFormularSagtWasFehltUndBehaeltDieEingaben) {
    struct Fall {
        const char* name;
        std::function<void(BehandlerViewModel&)> eingeben;
        QString fehler;
    };
    // The form reports one missing thing at a time. A user alone lacks both server and address,
    // and the server is named; the address is looked at once a server is there.
    const Fall faelle[] = {
        {"kein Name", [](auto& vm) { vm.setName(" \t"); }, NameFehlt},
        {"Konto ohne Server",
         [](auto& vm) {
             vm.setName("Dr. A");
             vm.setBenutzer("a");
         },
         ServerFehlt},
        {"Adresse ohne Punkt in der Domäne",
         [](auto& vm) {
             vm.setName("Dr. A");
             vm.setServer("smtp.a.de");
             vm.setAbsenderAdresse("a@localhost");
         },
         AdresseFehlt},
        {"Adresse ohne At-Zeichen",
         [](auto& vm) {
             vm.setName("Dr. A");
             vm.setServer("smtp.a.de");
             vm.setAbsenderAdresse("praxis.a.de");
         },
         AdresseFehlt},
        {"ein Kennwort allein will ein Konto",
         [](auto& vm) {
             vm.setName("Dr. A");
             // A password with visible characters counts as a wish for an account, so the missing
             // server is reported and the practice key is not asked for yet.
             vm.setKennwort(" x ");
         },
         ServerFehlt},
        // Blanks make no account, but they are a password that needs the practice key.
        {"ein Kennwort aus Leerzeichen allein",
         [](auto& vm) {
             vm.setName("Dr. A");
             vm.setKennwort("   ");
         },
         NichtVerbunden},
        // Blanks are a password: without database access the practice key cannot be had.
        {"neues Kennwort ohne Datenbank",
         [](auto& vm) {
             vm.setName("Dr. A");
             vm.setServer("smtp.a.de");
             vm.setAbsenderAdresse("a@a.de");
             vm.setKennwort("  ");
         },
         NichtVerbunden},
    };
    Probeumgebung probe;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        BehandlerViewModel vm(probe.umgebung, std::nullopt, false);
        fall.eingeben(vm);
        // Taken from the form after typing, because the field keeps the raw input: in the first
        // case that is a blank and a tab, which must still be there after the refused build.
        const auto vorher = vm.name();
        EXPECT_EQ(Gebaut(vm), std::nullopt);
        EXPECT_EQ(vm.fehlerText(), fall.fehler);
        EXPECT_EQ(vm.name(), vorher);
    }
}

TEST(BehandlerViewModel, TitelHinweisUndSchliessen) {
    Probeumgebung probe;
    BehandlerViewModel neu(probe.umgebung, std::nullopt, true);
    EXPECT_EQ(neu.titel(), "Behandler anlegen");
    EXPECT_EQ(neu.breite(), 780);
    EXPECT_EQ(neu.kennwortHinweis(), "Steht nur verschlüsselt in der Datenbank.");
    auto ohneKennwort = MitKonto();
    // With an account but no stored password there is nothing to keep, so the hint has to be that
    // of a new form.
    ohneKennwort.Smtp->KennwortVerschluesselt.reset();
    EXPECT_EQ(BehandlerViewModel(probe.umgebung, ohneKennwort, false).kennwortHinweis(),
              "Steht nur verschlüsselt in der Datenbank.");
    BehandlerViewModel alt(probe.umgebung, MitKonto(), false);
    EXPECT_EQ(alt.titel(), "Behandler bearbeiten");
    EXPECT_EQ(
        alt.kennwortHinweis(),
        "Leer lassen, um das bisherige Kennwort zu behalten. Es steht nur verschlüsselt in der Datenbank.");
    // The stored password is not put into the field, since an empty field is what tells the build
    // to keep it.
    EXPECT_EQ(alt.kennwort(), "");
    EXPECT_EQ(alt.server(), "smtp.alt.de");

    // Without database access a save does nothing and shows nothing; cancel closes with false.
    QSignalSpy geschlossen(&neu, &ViewModels::DialogViewModel::schliessen);
    neu.setName("Dr. Ohne");
    Ausfuehren(neu.speichernCommand());
    EXPECT_FALSE(neu.hatFehler());
    EXPECT_EQ(geschlossen.count(), 0);
    neu.abbrechenCommand()->execute();
    // Stops the test if no signal came, because at(0) below needs an entry.
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_FALSE(geschlossen.at(0).at(0).toBool());
}

// ---- recipients and text blocks ----------------------------------------------------------------------

TEST(EmpfaengerViewModel, PrueftNameUndAdresseUndSpeichertOhneLeerraum) {
    struct Fall {
        QString name;
        QString email;
        QString hinweis;
        // Holds no value when the input is valid; then a record has to come back.
        std::optional<QString> fehler;
    };
    // The message quotes the address without its outer blanks, so "  apotheke.de " appears as
    // „apotheke.de“, and an empty address leaves the quotes empty. As for practitioners, a domain
    // without a dot is refused.
    const Fall faelle[] = {
        {" ", "a@b.de", "", QStringLiteral("Bitte den Namen eintragen (z. B. Linden-Apotheke).")},
        {"Apotheke", "  apotheke.de ", "",
         QStringLiteral(
             "„apotheke.de“ ist keine E-Mail-Adresse. Bitte prüfen (z. B. rezepte@linden-apotheke.de).")},
        {"Apotheke", " rezepte@localhost ", "",
         QStringLiteral("„rezepte@localhost“ ist keine E-Mail-Adresse. Bitte prüfen (z. B. "
                        "rezepte@linden-apotheke.de).")},
        {"Apotheke", "", "",
         QStringLiteral("„“ ist keine E-Mail-Adresse. Bitte prüfen (z. B. rezepte@linden-apotheke.de).")},
        {" Linden-Apotheke ", "  rezepte@linden.de ", "  ", std::nullopt},
        {"Linden", "rezepte@linden.de", " liefert Granulat ", std::nullopt},
    };
    Probeumgebung probe;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.email.toStdString());
        EmpfaengerViewModel vm(probe.umgebung, std::nullopt);
        vm.setName(fall.name);
        vm.setEmail(fall.email);
        vm.setHinweis(fall.hinweis);
        const auto satz = vm.zusammenbauen();
        EXPECT_EQ(vm.fehler(), fall.fehler);
        EXPECT_EQ(satz.has_value(), !fall.fehler);
        // Trimming goes into the record and the message, never back into the field: the user sees
        // the address as typed, also after an error.
        EXPECT_EQ(vm.email(), fall.email);
        if (!satz)
            continue;
        EXPECT_EQ(satz->Name, fall.name.trimmed().toStdString());
        EXPECT_EQ(satz->Email, "rezepte@linden.de");
        // The expected note comes from the practitioner form's own helper, so both dialogs have to
        // treat a blank note alike.
        EXPECT_EQ(satz->Hinweis, BehandlerViewModel::Leer(fall.hinweis));
        EXPECT_EQ(satz->Id, std::nullopt);
    }
    EXPECT_EQ(EmpfaengerViewModel(probe.umgebung, std::nullopt).titel(), "Empfänger anlegen");
    EmpfaengerViewModel alt(probe.umgebung, Empfaenger{"abc", "Alt", "alt@a.de", "Hinweis", 4});
    EXPECT_EQ(alt.titel(), "Empfänger bearbeiten");
    EXPECT_EQ(alt.breite(), 560);
    // Emptying the note removes it from the record, while the id and the trailing 4, which this
    // test does not touch, have to survive the edit.
    alt.setHinweis("");
    EXPECT_EQ(alt.zusammenbauen(), (Empfaenger{"abc", "Alt", "alt@a.de", std::nullopt, 4}));
}

TEST(TextbausteinViewModel, BehaeltZeilenumbruecheInnenUndLaesstEineLeereGruppeWeg) {
    Probeumgebung probe;
    TextbausteinViewModel vm(probe.umgebung, std::nullopt);
    EXPECT_EQ(vm.titel(), "Textbaustein anlegen");
    EXPECT_EQ(vm.breite(), 620);
    vm.setText(" \n\t ");
    EXPECT_EQ(vm.zusammenbauen(), std::nullopt);
    EXPECT_EQ(vm.fehlerText(), "Bitte den Text eintragen, wie er in den Einnahmehinweis kommen soll.");
    // The leading break and blank and the trailing blanks go, but the empty line between the two
    // instructions stays, since it belongs to the text as it is to be printed.
    vm.setText("\n 2 x täglich\n\n1 Beutel lösen  \n");
    vm.setGruppe("  ");
    EXPECT_EQ(vm.zusammenbauen(),
              (Textbaustein{std::nullopt, "2 x täglich\n\n1 Beutel lösen", std::nullopt, std::nullopt}));
    // The same view model failed before, so this shows that a successful build also clears the
    // earlier error.
    EXPECT_FALSE(vm.hatFehler());

    TextbausteinViewModel alt(probe.umgebung, Textbaustein{"id7", "Alt", "Gruppe", 9});
    EXPECT_EQ(alt.titel(), "Textbaustein bearbeiten");
    alt.setGruppe(" Granulat ");
    EXPECT_EQ(alt.zusammenbauen(), (Textbaustein{"id7", "Alt", "Granulat", 9}));

    // Without database access a save does nothing and shows nothing.
    QSignalSpy geschlossen(&alt, &ViewModels::DialogViewModel::schliessen);
    Ausfuehren(alt.speichernCommand());
    EXPECT_FALSE(alt.hatFehler());
    EXPECT_EQ(geschlossen.count(), 0);
    alt.abbrechenCommand()->execute();
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_FALSE(geschlossen.at(0).at(0).toBool());
}

// ---- storing in the practice database -----------------------------------------------------------------

/// A work environment with a database of the test server of its own.
struct Praxis {
    // The order of the members matters: db is made from the access data of test, and probe takes
    // db. They are destroyed in reverse, so the environment and the connection go before the test
    // database.
    Ordavin::Test::TestDatenbank test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    // The environment shares the database object, which lets a test read back what a view model
    // has stored.
    Probeumgebung probe{{}, db};
};

TEST(Stammdialoge, SpeichernLegtDieSaetzeAnUndErsetztSieBeimBearbeiten) {
    // Has to stand before Praxis, whose construction already needs the test server.
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    // Blanks at both ends are part of the password. Names and addresses are trimmed, but this text
    // has to come back unchanged from the decryption below.
    const QString kennwort = QStringLiteral("  Geheim wort ");
    BehandlerViewModel vm(praxis.probe.umgebung, std::nullopt, true);
    QSignalSpy geschlossen(&vm, &ViewModels::DialogViewModel::schliessen);
    vm.setName("Dr. Anna Berger");
    vm.setServer("smtp.beispielpost.de");
    vm.setAbsenderAdresse("praxis@dr-berger.de");
    vm.setBenutzer("berger");
    vm.setKennwort(kennwort);
    Ausfuehren(vm.speichernCommand());
    EXPECT_FALSE(vm.hatFehler()) << vm.fehlerText().toStdString();
    ASSERT_EQ(geschlossen.count(), 1);
    EXPECT_TRUE(geschlossen.at(0).at(0).toBool());
    ASSERT_TRUE(vm.Ergebnis() && vm.Ergebnis()->Id);
    // An ObjectId of MongoDB has 12 bytes, written as 24 hexadecimal digits.
    EXPECT_EQ(vm.Ergebnis()->Id->size(), 24u);
    EXPECT_TRUE(vm.Ergebnis()->Standard);

    const auto alle = praxis.db->Behandler().Alle({});
    ASSERT_EQ(alle.size(), 1u);
    EXPECT_EQ(alle[0], *vm.Ergebnis());
    // The first password to be encrypted creates the practice key. It has to remain at this
    // workplace, or the stored password could not be read again.
    const auto schluessel = praxis.probe.umgebung->Praxisschluessel();
    ASSERT_TRUE(schluessel) << "der erste Schlüssel der Praxis bleibt auf dem Arbeitsplatz";
    // Reads the raw documents of the collection instead of mapped records, so that a plain text
    // stored in some extra field would be found too.
    const auto dokumente = praxis.db->Behandler().Sammlung().Finden(Kern::Datenbank::BsonDokument(),
                                                                    Kern::Datenbank::BsonDokument(), {});
    ASSERT_EQ(dokumente.size(), 1u);
    const auto json = dokumente[0].AlsJson();
    const auto verschluesselt = alle[0].Smtp->KennwortVerschluesselt.value_or("");
    EXPECT_TRUE(verschluesselt.starts_with("v1:")) << verschluesselt;
    EXPECT_NE(json.find(verschluesselt), std::string::npos) << json;
    EXPECT_EQ(Kern::Sicherheit::Praxisschluessel::Entschluesseln(verschluesselt, *schluessel),
              kennwort.toStdString());
    // Searches for a piece without blanks, so a trimmed copy of the password would be found as
    // well.
    EXPECT_EQ(json.find("Geheim"), std::string::npos) << json;

    // Editing replaces the document of the id; an empty password keeps the stored one.
    BehandlerViewModel bearbeitet(praxis.probe.umgebung, *vm.Ergebnis(), false);
    bearbeitet.setOrt(" Freiburg ");
    Ausfuehren(bearbeitet.speichernCommand());
    const auto danach = praxis.db->Behandler().Alle({});
    ASSERT_EQ(danach.size(), 1u);
    EXPECT_EQ(danach[0].Id, vm.Ergebnis()->Id);
    EXPECT_EQ(danach[0].Ort, "Freiburg");
    // The same ciphertext as before, so the password was carried over and not encrypted anew.
    EXPECT_EQ(danach[0].Smtp->KennwortVerschluesselt, verschluesselt);
    // The form was opened with istErster false, yet the record stays the default one because
    // editing keeps the stored value.
    EXPECT_TRUE(danach[0].Standard);

    EmpfaengerViewModel empfaenger(praxis.probe.umgebung, std::nullopt);
    QSignalSpy empfaengerZu(&empfaenger, &ViewModels::DialogViewModel::schliessen);
    empfaenger.setName(" Linden-Apotheke ");
    empfaenger.setEmail(" rezepte@linden-apotheke.de ");
    Ausfuehren(empfaenger.speichernCommand());
    ASSERT_EQ(empfaengerZu.count(), 1);
    EXPECT_TRUE(empfaengerZu.at(0).at(0).toBool());
    auto gespeichert = praxis.db->Empfaenger().Alle({});
    ASSERT_EQ(gespeichert.size(), 1u);
    EXPECT_EQ(gespeichert[0].Name, "Linden-Apotheke");
    EXPECT_EQ(gespeichert[0].Hinweis, std::nullopt);
    // The copy now differs from the stored document in a field the form does not set here. Finding
    // 12 afterwards shows that the save writes the whole record and not just the edited note.
    auto geaendert = gespeichert[0];
    geaendert.AltOid = 12;
    EmpfaengerViewModel empfaengerNeu(praxis.probe.umgebung, geaendert);
    empfaengerNeu.setHinweis("liefert Granulat");
    Ausfuehren(empfaengerNeu.speichernCommand());
    gespeichert = praxis.db->Empfaenger().Alle({});
    ASSERT_EQ(gespeichert.size(), 1u);
    EXPECT_EQ(gespeichert[0].Id, geaendert.Id);
    EXPECT_EQ(gespeichert[0].AltOid, 12);
    EXPECT_EQ(gespeichert[0].Hinweis, "liefert Granulat");

    TextbausteinViewModel baustein(praxis.probe.umgebung, std::nullopt);
    QSignalSpy bausteinZu(&baustein, &ViewModels::DialogViewModel::schliessen);
    baustein.setText("2 x täglich\n1 Beutel");
    baustein.setGruppe("Granulat");
    Ausfuehren(baustein.speichernCommand());
    ASSERT_EQ(bausteinZu.count(), 1);
    const auto bausteine = praxis.db->Textbausteine().Alle({});
    ASSERT_EQ(bausteine.size(), 1u);
    EXPECT_EQ(bausteine[0].Text, "2 x täglich\n1 Beutel");
    EXPECT_EQ(bausteine[0].Gruppe, "Granulat");
}

TEST(Stammdialoge, EineUnerreichbareDatenbankSagtWasNichtGespeichertWurde) {
    // Unlike an environment without a database, where a save does nothing, this one has a database
    // that cannot be reached: the save starts, fails and has to say so.
    Probeumgebung probe({}, GeschlosseneDatenbank());
    BehandlerViewModel behandler(probe.umgebung, std::nullopt, true);
    behandler.setName("Dr. Anna Berger");
    // Failing to reach a server can take longer than the usual 15 seconds, so these saves get 40.
    Ausfuehren(behandler.speichernCommand(), 40000);
    EXPECT_TRUE(behandler.fehlerText().startsWith("Der Behandler ließ sich nicht speichern ("))
        << behandler.fehlerText().toStdString();
    EXPECT_TRUE(
        behandler.fehlerText().endsWith("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
    // The fixed start has 41 characters and the fixed end 60, together 101. More than 110
    // therefore leaves at least 10 for the reason between the brackets, which must not be empty.
    EXPECT_GT(behandler.fehlerText().size(), 110);
    EXPECT_FALSE(behandler.arbeitet());
    EXPECT_EQ(behandler.name(), "Dr. Anna Berger");
    // A failed save leaves no result, so a caller cannot take the unsaved record for a stored one;
    // the input stays for another try.
    EXPECT_EQ(behandler.Ergebnis(), std::nullopt);

    EmpfaengerViewModel empfaenger(probe.umgebung, std::nullopt);
    empfaenger.setName("Linden-Apotheke");
    empfaenger.setEmail("rezepte@linden-apotheke.de");
    Ausfuehren(empfaenger.speichernCommand(), 40000);
    EXPECT_TRUE(empfaenger.fehlerText().startsWith("Der Empfänger ließ sich nicht speichern ("));
    EXPECT_TRUE(empfaenger.fehlerText().endsWith(")."));

    TextbausteinViewModel baustein(probe.umgebung, std::nullopt);
    baustein.setText("2 x täglich");
    Ausfuehren(baustein.speichernCommand(), 40000);
    EXPECT_TRUE(baustein.fehlerText().startsWith("Der Textbaustein ließ sich nicht speichern ("));
    EXPECT_TRUE(baustein.fehlerText().endsWith(")."));
    EXPECT_EQ(baustein.text(), "2 x täglich");
}

// ---- the test message --------------------------------------------------------------------------------

/// A sender address no other test uses, to find the mail in the peer's mailbox.
std::string EigeneAdresse() {
    // The process id keeps test processes running at the same time apart, the counter keeps calls
    // within one process apart: process 4711 gets praxis-4711-1, then praxis-4711-2.
    static std::atomic<int> zaehler{0};
    return "praxis-" + std::to_string(::getpid()) + "-" + std::to_string(++zaehler) + "@praxis-test.de";
}

/// Mail senders that trust the peer's test CA.
void PeerVertrauen(Arbeitsumgebung& umgebung, std::chrono::milliseconds zeitlimit = 10s) {
    // Without an SMTP test server the certificate stays empty. The test with the silent server can
    // then still use this function for its time limit.
    const auto ca =
        Ordavin::Test::SmtpServer() ? std::optional(Ordavin::Test::SmtpServer()->Ca) : std::nullopt;
    // Replaces the factory of the environment, so it has to run before a message is sent. Both
    // values are captured by copy because the factory outlives this call.
    umgebung.VersandErstellen = [ca, zeitlimit](std::optional<std::string> schluessel) {
        return Kern::Mail::MailVersand(std::move(schluessel), std::nullopt,
                                       Kern::Mail::SmtpVorgaben{ca, zeitlimit});
    };
}

TEST(BehandlerTestnachricht, KommtUeberStartTlsUndTlsBeimAbsenderAn) {
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_MONGO();
    const auto server = *Ordavin::Test::SmtpServer();
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "STARTTLS");
        // Both rounds get a database of their own, so the checks for empty collections do not
        // depend on the other round.
        Praxis praxis;
        PeerVertrauen(*praxis.probe.umgebung);
        const auto adresse = EigeneAdresse();
        BehandlerViewModel vm(praxis.probe.umgebung, std::nullopt, true);
        QSignalSpy geschlossen(&vm, &ViewModels::DialogViewModel::schliessen);
        vm.setName("Dr. Anna Berger");
        vm.setServer(QString::fromStdString(server.Host));
        vm.setIstTls(tls);
        // Set after the encryption, because that switch may overwrite an empty or usual port.
        vm.setPort(tls ? server.TlsPort : server.StartTlsPort);
        vm.setBenutzer(QString::fromStdString(server.Benutzer));
        vm.setKennwort(QString::fromStdString(server.Kennwort));
        // The test message goes to the sender's own address, so this value is also the key for
        // finding it in the mailbox.
        vm.setAbsenderAdresse(QString::fromStdString(adresse));
        Ausfuehren(vm.testnachrichtCommand());
        EXPECT_FALSE(vm.hatFehler()) << vm.fehlerText().toStdString();
        EXPECT_EQ(vm.erfolgText(), QString::fromStdString("Die Testnachricht ist an " + adresse +
                                                          " gegangen. Bitte im Postfach nachsehen."));
        EXPECT_FALSE(vm.arbeitet());
        const auto roh = Ordavin::Test::EmpfangeneMail(adresse);
        ASSERT_TRUE(roh);
        const auto mail = Ordavin::Test::Zerlegen(*roh);
        ASSERT_EQ(mail.Kopf.count("To"), 1u);
        EXPECT_NE(mail.Kopf.at("To").at(0).find(adresse), std::string::npos);
        EXPECT_EQ(mail.Kopf.at("Subject"), std::vector<std::string>{"Testnachricht von Ordavin"});
        EXPECT_EQ(mail.ContentType, "text/plain");
        EXPECT_TRUE(mail.Anhaenge.empty());
        EXPECT_NE(
            mail.Text.find("Diese Nachricht kam über das E-Mail-Konto von Dr. Anna Berger. Auf demselben "
                           "Weg gehen die Rezepte an die Apotheke."),
            std::string::npos)
            << mail.Text;
        // Nothing is stored: neither the practitioner nor the send; the practice key is.
        EXPECT_EQ(geschlossen.count(), 0);
        EXPECT_TRUE(praxis.db->Behandler().Alle({}).empty());
        EXPECT_TRUE(praxis.db->Versand().Neueste(10, {}).empty());
        // Building the record for the message encrypts the typed password, and that creates the
        // practice key although the practitioner is not saved.
        EXPECT_EQ(praxis.probe.umgebung->PraxisschluesselStand({}),
                  Kern::Sicherheit::PraxisschluesselStand::Passt);

        // A second test clears the success first; a refused login shows the mail sender's words.
        vm.setKennwort("falsch");
        Ausfuehren(vm.testnachrichtCommand());
        EXPECT_FALSE(vm.hatErfolg());
        EXPECT_EQ(vm.fehlerText(),
                  "Der Mailserver hat Benutzername oder Kennwort von Dr. Anna Berger abgelehnt. "
                  "Bitte das E-Mail-Konto beim Behandler prüfen.");
    }
}

TEST(BehandlerTestnachricht, OhneKontoOderOhneDatenbankSagtSieWasFehlt) {
    Probeumgebung probe;
    BehandlerViewModel ohneKonto(probe.umgebung, std::nullopt, false);
    // A name alone gives a valid record without an account, so here the command itself has to
    // notice that there is nothing to send with.
    ohneKonto.setName("Dr. A");
    Ausfuehren(ohneKonto.testnachrichtCommand());
    EXPECT_EQ(ohneKonto.fehlerText(), "Bitte zuerst das E-Mail-Konto eintragen.");

    BehandlerViewModel neuesKennwort(probe.umgebung, std::nullopt, false);
    neuesKennwort.setName("Dr. A");
    neuesKennwort.setServer("smtp.a.de");
    neuesKennwort.setAbsenderAdresse("a@a.de");
    // The account is complete, but the new password has to be encrypted first; the missing key is
    // therefore reported and not a mail error.
    neuesKennwort.setKennwort("geheim");
    Ausfuehren(neuesKennwort.testnachrichtCommand());
    EXPECT_EQ(neuesKennwort.fehlerText(), NichtVerbunden);
    EXPECT_FALSE(neuesKennwort.arbeitet());
}

TEST(BehandlerTestnachricht, WaehrendSieHaengtLaesstSichDerDialogNichtSchliessen) {
    StummerServer stumm;
    Probeumgebung probe;
    // Long enough that the command still hangs at the check after 300 ms, and short enough to end
    // well within the 10 seconds waited for further down.
    PeerVertrauen(*probe.umgebung, 1500ms);
    BehandlerViewModel vm(probe.umgebung, std::nullopt, false);
    QSignalSpy geschlossen(&vm, &ViewModels::DialogViewModel::schliessen);
    QSignalSpy darf(&vm, &ViewModels::DialogViewModel::darfSchliessenChanged);
    vm.setName("Dr. Stumm");
    vm.setServer("127.0.0.1");
    vm.setPort(stumm.Port());
    // No password is typed, so the record can be built without a practice key and the command gets
    // as far as the server.
    vm.setAbsenderAdresse("stumm@praxis-test.de");
    // Started directly, because Ausfuehren would return only after the end and the state in
    // between could not be checked.
    vm.testnachrichtCommand()->execute();
    // Checked before events are processed again: execute() itself has to set the busy state, or a
    // quick second click could get through.
    EXPECT_TRUE(vm.arbeitet());
    EXPECT_FALSE(vm.darfSchliessen());
    EXPECT_EQ(darf.count(), 1);
    // The condition never holds, so this just lets events run for 300 ms; the result is not
    // needed.
    warten([] { return false; }, 300);
    EXPECT_TRUE(vm.arbeitet());
    // On an idle dialog cancel sends schliessen at once, so a count of 0 shows that it is blocked
    // while the message is on its way.
    vm.abbrechenCommand()->execute();
    vm.speichernCommand()->execute();
    vm.testnachrichtCommand()->execute();
    EXPECT_EQ(geschlossen.count(), 0);
    ASSERT_TRUE(warten([&] { return !vm.arbeitet(); }, 10000));
    EXPECT_TRUE(vm.darfSchliessen());
    EXPECT_EQ(vm.fehlerText(), "Der Mailserver 127.0.0.1 hat nicht rechtzeitig geantwortet. Bitte die "
                               "Internetverbindung prüfen und noch einmal senden.");
    // The blocked cancel is not made up for later: the dialog is still open after the command has
    // ended.
    EXPECT_EQ(geschlossen.count(), 0);
}

} // namespace
