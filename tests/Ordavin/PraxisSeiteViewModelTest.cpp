/*
 * Drives PraxisSeiteViewModel without a user interface, partly with no database and partly with
 * one on a MongoDB test server. Praxis bundles such a database with the environment and the
 * dialogs a page needs; another workstation is played by writing straight to the database or by a
 * second view model on it. Loads and asynchronous commands go through Laden and Ausfuehren, which
 * wait for the end before anything is checked. The dialogs open nothing: a test puts the answers
 * in beforehand and reads the recorded calls afterwards. A page has to be loaded before it can
 * save, and saves are judged against what it last loaded or saved.
 */
#include "Ordavin/ViewModels/PraxisSeiteViewModel.h"

#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <MongoTestServer.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Modell::Behandler;
using Kern::Modell::Darreichungsform;
using Kern::Modell::PraxisEinstellungen;
using ViewModels::PraxisSeiteViewModel;

// The texts below are compared in full with what the page shows, so a change of wording there has
// to be made here too.
const QString KeineDatenbank =
    QStringLiteral("Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis "
                   "verbunden. Bitte unter Einstellungen einrichten.");
const QString Gespeichert =
    QStringLiteral("Gespeichert. Gilt ab dem nächsten Rezept an allen Arbeitsplätzen.");
const QString LogoGewaehlt = QStringLiteral("Logo gewählt – mit „Speichern“ übernehmen.");
const QString ZuGross =
    QStringLiteral("Das Bild ist größer als 2 MB. Bitte eine kleinere Fassung des Logos wählen.");
const QString KeinBild =
    QStringLiteral("Das ist kein PNG- oder JPEG-Bild. Bitte das Logo als PNG oder JPEG wählen.");
const QString OrdnerOhnePfad = QStringLiteral(
    "Bitte den PDF-Ordner mit vollem Pfad angeben (z. B. /mnt/praxisserver/Rezepte oder /srv/rezepte).");

// Relies on running() being true by the time execute() returns; otherwise the wait would end
// before the work. A command that refuses to run is not running either, so this returns at once
// for it. A timeout is recorded as a failure, but the test goes on.
void Ausfuehren(ViewModels::Befehl* befehl) {
    befehl->execute();
    EXPECT_TRUE(warten([&] { return !befehl->running(); }, 15000));
}

// Waits for the future of the page's own Laden, so that the checks after it see the finished
// state.
void Laden(PraxisSeiteViewModel& vm) {
    auto zukunft = vm.Laden();
    EXPECT_TRUE(warten([&] { return zukunft.isFinished(); }, 15000));
}

// A plain 60 x 20 picture encoded in the given format. A different colour gives a different file,
// which lets a test tell two logos apart. Saving fails, and with it the check, if Qt has no writer
// for the format.
QByteArray Bilddatei(const char* format, QColor farbe = Qt::darkCyan) {
    QImage bild(60, 20, QImage::Format_RGB32);
    bild.fill(farbe);
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(bild.save(&puffer, format));
    return bytes;
}

// Starts with the four bytes that IstPngOderJpeg accepts as PNG, but no picture follows. It passes
// the test of the first bytes and fails only when decoded.
QByteArray Unlesbar() {
    return QByteArray::fromHex("89504E47") + QByteArray("nur der Anfang stimmt");
}

// Brings Qt's bytes into the type the stored logo has. Where char is signed, the byte 0x89 is -119
// there and becomes 137 here, so equal files compare equal.
std::vector<std::uint8_t> Vektor(const QByteArray& b) {
    return {b.begin(), b.end()};
}

/// Files the picture picker hands over.
struct Dateien {
    Kern::Test::TemporaererOrdner ordner;

    // Gives the full path, ready to be put among the picker's answers. The file is closed when
    // this returns, so its content is complete before the page reads it.
    QString schreiben(const char* name, const QByteArray& bytes) {
        const auto pfad = QString::fromStdString((ordner.Pfad() / name).string());
        QFile datei(pfad);
        EXPECT_TRUE(datei.open(QIODevice::WriteOnly));
        datei.write(bytes);
        return pfad;
    }
};

/// A practice database of the test server, reached by one workstation.
struct Praxis {
    // The order of the members matters: db is built from the details of test, and probe from db.
    // They are destroyed the other way round.
    Ordavin::Test::TestDatenbank test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Probeumgebung probe{{}, db};
    Probedialoge dialoge;

    // Returns the record as stored, with the id the tests compare against. The standard flag is
    // the practitioner's own mark, separate from the id kept in the settings.
    Behandler behandler(const std::string& name, bool standard = false) {
        Behandler b;
        b.Name = name;
        b.Standard = standard;
        return db->Behandler().Speichern(b, {});
    }
    // Reads from the database and not from the page, so it shows what a save really wrote.
    PraxisEinstellungen gespeichert() { return db->Einstellungen().Laden({}); }
};

// Copies the list in its shown order, including the entry for no choice.
std::vector<ViewModels::BehandlerWahl> Wahlen(const PraxisSeiteViewModel& vm) {
    std::vector<ViewModels::BehandlerWahl> wahlen;
    for (int i = 0; i < vm.behandler()->anzahl(); ++i)
        wahlen.push_back(vm.behandler()->at(i)->satz());
    return wahlen;
}

TEST(PraxisSeiteViewModel, OhneDatenbankZeigtDieSeiteDenHinweisUndSpeichernTutNichts) {
    Probeumgebung probe;
    Probedialoge dialoge;
    PraxisSeiteViewModel vm(probe.umgebung, dialoge);
    EXPECT_EQ(vm.titel(), QStringLiteral("Praxis"));
    EXPECT_EQ(vm.untertitel(), QStringLiteral("Einstellungen für alle Arbeitsplätze der Praxis."));
    EXPECT_TRUE(vm.istGranulat());
    EXPECT_EQ(vm.behandler()->anzahl(), 0);

    // Typed before the load, to show that a load without a database leaves the input alone.
    vm.setPraxisname("Praxis Dr. Berger");
    QSignalSpy meldung(&vm, &PraxisSeiteViewModel::meldungChanged);
    Laden(vm);
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);
    EXPECT_TRUE(vm.hatMeldung());
    // The spy was attached before the load, so this counts exactly one notice for it.
    EXPECT_EQ(meldung.count(), 1);
    EXPECT_EQ(vm.praxisname(), QStringLiteral("Praxis Dr. Berger"));

    // Saving without a database is no error of its own: the hint stays the only message.
    Ausfuehren(vm.speichernCommand());
    EXPECT_FALSE(vm.Fehler());
    EXPECT_FALSE(vm.Erfolg());
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);
}

TEST(PraxisSeiteViewModel,
     EinZugangDessenDatenbankSichNichtOeffnenLaesstZeigtDenLadefehlerUndDenSpeicherfehler) {
    // A host name with a blank and an exclamation mark cannot be opened anywhere, so this case
    // needs no server.
    Probeumgebung probe(MitZugang(Zugang("kein host!", 27017)));
    Probedialoge dialoge;
    PraxisSeiteViewModel vm(probe.umgebung, dialoge);
    Laden(vm);
    // Meldung() is an optional that the next checks dereference, so an empty one has to stop the
    // test here.
    ASSERT_TRUE(vm.Meldung());
    EXPECT_TRUE(
        vm.Meldung()->startsWith(QStringLiteral("Die Einstellungen der Praxis ließen sich nicht laden (")))
        << vm.meldung().toStdString();
    // The part in brackets is the reason for the failure and varies, so only the fixed text around
    // it is compared.
    EXPECT_TRUE(vm.Meldung()->endsWith(
        QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.")));

    // A page that could not read the stored settings does not save: once the database is back, its
    // empty fields would replace the practice's settings. It offers to load again instead.
    EXPECT_FALSE(vm.geladen());
    EXPECT_FALSE(vm.speichernCommand()->canExecute());
    EXPECT_TRUE(vm.erneutLadenCommand()->canExecute());
    // Typing is still possible, but the save does nothing, and the input must survive it.
    vm.setTelefon("0761 123456");
    Ausfuehren(vm.speichernCommand());
    EXPECT_FALSE(vm.Fehler());
    EXPECT_FALSE(vm.Erfolg());
    EXPECT_EQ(vm.telefon(), QStringLiteral("0761 123456"));
}

TEST(PraxisSeiteViewModel, SpeichernSchreibtNurDasGeaenderteUndUeberschreibtKeineAenderungAnderswo) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    // Starts from what the database gives and changes single fields, so that everything else keeps
    // its stored value in the comparison later.
    auto einstellungen = praxis.gespeichert();
    einstellungen.PdfOrdner = "/srv/rezepte";
    einstellungen.GdtBefundzeilen = true;
    einstellungen.Praxis->Name = "Praxis am Markt";
    einstellungen.Praxis->Telefon = "0761 1";
    praxis.db->Einstellungen().Speichern(einstellungen, {});
    PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
    Laden(vm);
    ASSERT_TRUE(vm.geladen());
    ASSERT_TRUE(vm.speichernCommand()->canExecute());

    // Another workstation changes the folder and the street meanwhile; this one the phone number.
    praxis.db->Einstellungen().Aendern(
        [](PraxisEinstellungen& e) {
            // Written past the page, which still holds the old folder and street. A save of the
            // whole page would put those back.
            e.PdfOrdner = "/mnt/praxisserver/Rezepte";
            e.Praxis->Strasse = "Marktplatz 3";
        },
        {});
    vm.setTelefon("0761 2");
    Ausfuehren(vm.speichernCommand());
    EXPECT_EQ(vm.Erfolg(), Gespeichert) << vm.fehler().toStdString();
    // The starting values plus the changes of both workstations, compared as a whole, so a field
    // written by mistake shows up as well.
    auto erwartet = einstellungen;
    erwartet.PdfOrdner = "/mnt/praxisserver/Rezepte";
    erwartet.Praxis->Strasse = "Marktplatz 3";
    erwartet.Praxis->Telefon = "0761 2";
    // With no practitioners the page has the entry for no choice selected, and saving stores that
    // as no id.
    erwartet.StandardBehandlerId = std::nullopt;
    EXPECT_EQ(praxis.gespeichert(), erwartet);

    // The same field changed there and here: nothing is written, the page says why and keeps the input.
    praxis.db->Einstellungen().Aendern([](PraxisEinstellungen& e) { e.Praxis->Telefon = "0761 3"; }, {});
    // Three values now differ: the page last saved "0761 2", the database holds "0761 3" and the
    // input is "0761 4". Had either side kept "0761 2", the other's change could simply stand.
    vm.setTelefon("0761 4");
    Ausfuehren(vm.speichernCommand());
    EXPECT_EQ(vm.Fehler(), QStringLiteral("Die Einstellungen der Praxis wurden inzwischen an einem anderen "
                                          "Arbeitsplatz geändert. Bitte die Seite neu laden und die Änderung "
                                          "dann noch einmal machen."));
    EXPECT_FALSE(vm.Erfolg());
    EXPECT_EQ(vm.telefon(), QStringLiteral("0761 4"));
    // The other workstation's number stays, although this page tried to write its own.
    EXPECT_EQ(praxis.gespeichert().Praxis->Telefon, "0761 3");
}

TEST(PraxisSeiteViewModel, EinZweitesSpeichernNimmtKeineAenderungEinesAnderenArbeitsplatzesZurueck) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    auto einstellungen = praxis.gespeichert();
    einstellungen.PdfOrdner = "/srv/rezepte";
    einstellungen.Praxis->Name = "Praxis am Markt";
    einstellungen.Praxis->Telefon = "0761 1";
    praxis.db->Einstellungen().Speichern(einstellungen, {});
    PraxisSeiteViewModel a(praxis.probe.umgebung, praxis.dialoge);
    // Both pages load the same state, so from the first save of either one the other is out of
    // date.
    PraxisSeiteViewModel b(praxis.probe.umgebung, praxis.dialoge);
    Laden(a);
    Laden(b);
    ASSERT_TRUE(a.geladen());
    ASSERT_TRUE(b.geladen());

    b.setPdfOrdner("/mnt/praxisserver/Rezepte");
    Ausfuehren(b.speichernCommand());
    ASSERT_EQ(b.Erfolg(), Gespeichert) << b.fehler().toStdString();

    // A keeps B's folder on its first save and shows it afterwards; the phone shows what was typed.
    a.setTelefon("  0761 2 ");
    // A still knows the old folder, but only its phone number has changed, so only that is
    // written.
    Ausfuehren(a.speichernCommand());
    ASSERT_EQ(a.Erfolg(), Gespeichert) << a.fehler().toStdString();
    EXPECT_EQ(a.pdfOrdner(), QStringLiteral("/mnt/praxisserver/Rezepte"));
    // The field keeps the blanks as typed, while the stored number is trimmed. What is shown and
    // what is stored therefore differ after this save.
    EXPECT_EQ(a.telefon(), QStringLiteral("  0761 2 "));
    EXPECT_EQ(praxis.gespeichert().PdfOrdner, "/mnt/praxisserver/Rezepte");

    // B, reloaded, changes the phone after A's save; A's second save, of the fax, takes neither the
    // folder nor the phone back, and meets no conflict over the phone it typed before.
    Laden(b);
    // B was reloaded first because its own copy still had "0761 1". With A's "0761 2" stored by
    // then, a change from the old copy would have been a conflict.
    b.setTelefon("0761 3");
    Ausfuehren(b.speichernCommand());
    ASSERT_EQ(b.Erfolg(), Gespeichert) << b.fehler().toStdString();
    // Only the fax is new. A's phone field still reads "  0761 2 "; if that counted as a fresh
    // change, it would collide with B's "0761 3".
    a.setFax("0761 9");
    Ausfuehren(a.speichernCommand());
    EXPECT_EQ(a.Erfolg(), Gespeichert) << a.fehler().toStdString();
    auto erwartet = einstellungen;
    erwartet.StandardBehandlerId = std::nullopt;
    erwartet.PdfOrdner = "/mnt/praxisserver/Rezepte";
    erwartet.Praxis->Telefon = "0761 3";
    erwartet.Praxis->Fax = "0761 9";
    EXPECT_EQ(praxis.gespeichert(), erwartet);
    // After the save the page shows B's number in place of the one typed earlier, since A did not
    // touch the phone again.
    EXPECT_EQ(a.telefon(), QStringLiteral("0761 3"));
    EXPECT_EQ(a.fax(), QStringLiteral("0761 9"));

    // A third save with nothing changed writes nothing back either.
    Ausfuehren(a.speichernCommand());
    EXPECT_EQ(a.Erfolg(), Gespeichert) << a.fehler().toStdString();
    EXPECT_EQ(praxis.gespeichert(), erwartet);
}

TEST(PraxisSeiteViewModel, LeerUndBildtest) {
    // No text, an empty one and one of blanks, tabs and line breaks all come back as no value;
    // other text comes back without its outer blanks.
    const struct {
        std::optional<QString> text;
        std::optional<QString> erwartet;
    } faelle[] = {{std::nullopt, std::nullopt},
                  {QString(), std::nullopt},
                  {QStringLiteral(" \t\n "), std::nullopt},
                  {QStringLiteral("  Praxis Berger "), QStringLiteral("Praxis Berger")},
                  {QStringLiteral("Ort"), QStringLiteral("Ort")}};
    for (const auto& fall : faelle)
        EXPECT_EQ(PraxisSeiteViewModel::Leer(fall.text), fall.erwartet)
            << fall.text.value_or("<keiner>").toStdString();
    // PNG is recognised by its first four bytes and JPEG by its first three. One byte fewer is
    // refused, as is a right first byte followed by wrong ones, and having no bytes at all.
    EXPECT_TRUE(PraxisSeiteViewModel::IstPngOderJpeg(QByteArray::fromHex("89504E47")));
    EXPECT_FALSE(PraxisSeiteViewModel::IstPngOderJpeg(QByteArray::fromHex("89504E")));
    EXPECT_TRUE(PraxisSeiteViewModel::IstPngOderJpeg(QByteArray::fromHex("FFD8FF")));
    EXPECT_FALSE(PraxisSeiteViewModel::IstPngOderJpeg(QByteArray::fromHex("FFD8")));
    EXPECT_FALSE(PraxisSeiteViewModel::IstPngOderJpeg(QByteArray::fromHex("89000000")));
    EXPECT_FALSE(PraxisSeiteViewModel::IstPngOderJpeg(std::nullopt));
}

TEST(PraxisSeiteViewModel, DieDarreichungsformKreuztGenauEineFormAn) {
    Probeumgebung probe;
    Probedialoge dialoge;
    PraxisSeiteViewModel vm(probe.umgebung, dialoge);
    QSignalSpy form(&vm, &PraxisSeiteViewModel::darreichungsformChanged);
    // Switching a form off is ignored, since one form must always be chosen. Granulat stays and no
    // signal is sent.
    vm.setIstGranulat(false);
    vm.setIstTropfen(false);
    EXPECT_TRUE(vm.istGranulat());
    EXPECT_EQ(form.count(), 0);
    vm.setIstTropfen(true);
    EXPECT_EQ(vm.darreichungsform(), Darreichungsform::Tropfen);
    EXPECT_FALSE(vm.istGranulat());
    // Choosing the form that is already chosen sends no second signal, so the count stays at 1.
    vm.setIstTropfen(true);
    EXPECT_EQ(form.count(), 1);
    vm.setIstRohdroge(true);
    EXPECT_TRUE(vm.istRohdroge());
    EXPECT_FALSE(vm.istTropfen());
}

TEST(PraxisSeiteViewModel, LogoWaehlenNimmtPngUndJpegBisZweiMebibyteUndBehaeltSonstDasAlte) {
    Probeumgebung probe;
    Probedialoge dialoge;
    Dateien dateien;
    PraxisSeiteViewModel vm(probe.umgebung, dialoge);
    const auto png = Bilddatei("PNG");
    // Red, so its bytes differ from those of the first logo and a wrongly kept or replaced one
    // shows.
    auto genau = Bilddatei("PNG", Qt::red);
    // Filled with zeros up to exactly 0x200000 = 2097152 bytes, the largest size allowed. The
    // picture ends before the filling and still decodes.
    genau.append(QByteArray(0x200000 - genau.size(), '\0'));
    const auto jpeg = Bilddatei("JPEG");

    dialoge.pfade = {dateien.schreiben("logo.png", png)};
    Ausfuehren(vm.logoWaehlenCommand());
    ASSERT_EQ(dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(dialoge.aufrufe[0].art, QStringLiteral("BildWaehlen"));
    EXPECT_EQ(dialoge.aufrufe[0].titel, QStringLiteral("Logo der Praxis wählen"));
    EXPECT_TRUE(vm.hatLogo());
    EXPECT_EQ(vm.logo()->size(), QSize(60, 20));
    // The page keeps the bytes of the file as they are and does not encode the picture again.
    EXPECT_EQ(vm.Logobytes(), png);
    EXPECT_EQ(vm.Erfolg(), LogoGewaehlt);
    EXPECT_FALSE(vm.Fehler());

    // Each refusal keeps the logo so far; the success text stays from before.
    const struct {
        const char* name;
        QByteArray inhalt;
        QString fehler;
    } abgewiesen[] = {
        {"zu-gross.png", genau + QByteArray(1, '\0'), ZuGross},
        {"notiz.txt", QByteArray("Kein Bild"), KeinBild},
        {"kaputt.png", Unlesbar(), KeinBild},
    };
    // Each case fails at a different point: the first is a readable picture but one byte over the
    // limit, at 2097153; the second has the wrong first bytes; the third has the right ones but
    // cannot be decoded. The last two give the same message.
    for (const auto& fall : abgewiesen) {
        dialoge.pfade = {dateien.schreiben(fall.name, fall.inhalt)};
        Ausfuehren(vm.logoWaehlenCommand());
        EXPECT_EQ(vm.Fehler(), fall.fehler) << fall.name;
        EXPECT_EQ(vm.Logobytes(), png) << fall.name;
        EXPECT_TRUE(vm.hatLogo()) << fall.name;
    }
    // This path was never written, so reading the file is what fails. The reason in the message
    // varies, and only its beginning is compared.
    dialoge.pfade = {QString::fromStdString((dateien.ordner.Pfad() / "fehlt.png").string())};
    Ausfuehren(vm.logoWaehlenCommand());
    ASSERT_TRUE(vm.Fehler());
    EXPECT_TRUE(vm.Fehler()->startsWith(QStringLiteral("Das Bild ließ sich nicht lesen (")))
        << vm.fehler().toStdString();
    EXPECT_EQ(vm.Logobytes(), png);

    // A cancelled picker clears the error and changes nothing else.
    dialoge.pfade = {std::nullopt};
    Ausfuehren(vm.logoWaehlenCommand());
    EXPECT_FALSE(vm.Fehler());
    EXPECT_EQ(vm.Logobytes(), png);

    // The limit itself is still accepted, and a JPEG is taken just like a PNG. Both replace the
    // logo that survived the refusals.
    for (const auto& [name, inhalt] : {std::pair{"genau.png", genau}, std::pair{"logo.jpg", jpeg}}) {
        dialoge.pfade = {dateien.schreiben(name, inhalt)};
        Ausfuehren(vm.logoWaehlenCommand());
        EXPECT_FALSE(vm.Fehler()) << name << ": " << vm.fehler().toStdString();
        EXPECT_EQ(vm.Logobytes(), inhalt) << name;
        EXPECT_TRUE(vm.hatLogo()) << name;
    }

    // Attached only now, so the earlier choices do not count.
    QSignalSpy logo(&vm, &PraxisSeiteViewModel::logoChanged);
    // Removing takes effect within the call, so there is nothing to wait for.
    vm.logoEntfernenCommand()->execute();
    EXPECT_FALSE(vm.hatLogo());
    EXPECT_FALSE(vm.Logobytes());
    EXPECT_EQ(logo.count(), 1);
}

TEST(PraxisSeiteViewModel, DerOrdnerwaehlerBeginntImEingetragenenOrdnerUndAbbrechenAendertNichts) {
    Probeumgebung probe;
    Probedialoge dialoge;
    PraxisSeiteViewModel vm(probe.umgebung, dialoge);
    // The answers are used in order: first a cancel, then a folder. The third call below finds
    // none left and leaves the folder as it is, just like a cancel.
    dialoge.pfade = {std::nullopt, QStringLiteral("/srv/rezepte")};
    vm.setPdfOrdner("   ");
    Ausfuehren(vm.ordnerWaehlenCommand());
    EXPECT_EQ(vm.pdfOrdner(), QStringLiteral("   "));
    Ausfuehren(vm.ordnerWaehlenCommand());
    EXPECT_EQ(vm.pdfOrdner(), QStringLiteral("/srv/rezepte"));
    vm.setPdfOrdner(" /mnt/praxis ");
    Ausfuehren(vm.ordnerWaehlenCommand());
    EXPECT_EQ(vm.pdfOrdner(), QStringLiteral(" /mnt/praxis "));
    ASSERT_EQ(dialoge.aufrufe.size(), 3u);
    EXPECT_EQ(dialoge.aufrufe[0].titel, QStringLiteral("Ordner für die PDFs der Rezepte"));
    EXPECT_EQ(dialoge.aufrufe[0].text, QStringLiteral("<keiner>"));
    // The first call was cancelled, so the field still held only blanks when the picker opened a
    // second time. Blanks count as no starting folder.
    EXPECT_EQ(dialoge.aufrufe[1].text, QStringLiteral("<keiner>"));
    // The folder is handed to the picker as typed, outer blanks included.
    EXPECT_EQ(dialoge.aufrufe[2].text, QStringLiteral(" /mnt/praxis "));
}

// ---- with the practice database -----------------------------------------------------------------------

TEST(PraxisSeiteViewModel, GespeichertesLaedtEinZweiterArbeitsplatzGenauso) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    Dateien dateien;
    praxis.behandler("Dr. Anna Berger");
    const auto roth = praxis.behandler("Dr. Lena Roth");
    PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
    Laden(vm);
    EXPECT_FALSE(vm.hatMeldung()) << vm.meldung().toStdString();
    // The two practitioners and the entry for no choice, which comes first.
    ASSERT_EQ(vm.behandler()->anzahl(), 3);

    // Position 2 is the second practitioner, as position 0 is the entry for no choice.
    vm.setStandardBehandler(vm.behandler()->at(2));
    vm.setIstTropfen(true);
    vm.setBefundzeilen(true);
    vm.setPdfOrdner("  /mnt/praxisserver/Rezepte ");
    vm.setPdfVerweis(true);
    // The first text has outer blanks and the seventh, the fax, is nothing but blanks. They show
    // what saving does to each: the first is trimmed, the fax is stored as no value.
    const QString texte[] = {
        " Praxis Dr. Berger ", "Akupunktur", "Lindenstraße 12",     "79098",       "Freiburg",
        "0761 123456",         "   ",        "praxis@dr-berger.de", "dr-berger.de"};
    vm.setPraxisname(texte[0]);
    vm.setNamenszusatz(texte[1]);
    vm.setStrasse(texte[2]);
    vm.setPlz(texte[3]);
    vm.setOrt(texte[4]);
    vm.setTelefon(texte[5]);
    vm.setFax(texte[6]);
    vm.setEmail(texte[7]);
    vm.setWeb(texte[8]);
    const auto png = Bilddatei("PNG");
    praxis.dialoge.pfade = {dateien.schreiben("logo.png", png)};
    Ausfuehren(vm.logoWaehlenCommand());
    Ausfuehren(vm.speichernCommand());
    EXPECT_EQ(vm.Erfolg(), Gespeichert);
    EXPECT_FALSE(vm.Fehler()) << vm.fehler().toStdString();
    // The page still shows what was typed.
    EXPECT_EQ(vm.praxisname(), texte[0]);
    EXPECT_EQ(vm.fax(), texte[6]);
    EXPECT_EQ(vm.pdfOrdner(), QStringLiteral("  /mnt/praxisserver/Rezepte "));

    const auto gespeichert = praxis.gespeichert();
    // The page's own settings are already in the stored form, trimmed and without empty texts,
    // although its fields still show the input.
    EXPECT_EQ(gespeichert, vm.Einstellungen());
    EXPECT_EQ(gespeichert.StandardBehandlerId, roth.Id);
    EXPECT_EQ(gespeichert.StandardDarreichungsform, Darreichungsform::Tropfen);
    EXPECT_TRUE(gespeichert.GdtBefundzeilen);
    EXPECT_TRUE(gespeichert.GdtPdfVerweis);
    EXPECT_EQ(gespeichert.PdfOrdner, "/mnt/praxisserver/Rezepte");
    ASSERT_TRUE(gespeichert.Praxis);
    EXPECT_EQ(gespeichert.Praxis->Name, "Praxis Dr. Berger");
    EXPECT_EQ(gespeichert.Praxis->Ort, "Freiburg");
    EXPECT_EQ(gespeichert.Praxis->Fax, std::nullopt);
    // The logo has to arrive byte for byte, as other workstations decode it from here.
    EXPECT_EQ(gespeichert.Praxis->Logo, Vektor(png));
    // Looks at the raw document, because a missing fax and a fax stored as null could look alike
    // once read into the settings. The name of the field must not occur at all.
    const auto dokument = praxis.db->Einstellungen().Sammlung().Finden(Kern::Datenbank::BsonDokument(),
                                                                       Kern::Datenbank::BsonDokument(), {});
    ASSERT_EQ(dokument.size(), 1u);
    EXPECT_EQ(dokument[0].AlsJson().find("\"Fax\""), std::string::npos) << dokument[0].AlsJson();

    // A second workstation on the same database.
    Probeumgebung zweite{{}, std::make_shared<Kern::Datenbank::Datenbank>(praxis.test.Angaben())};
    // Has its own environment and its own database object, so whatever it shows can only have come
    // through the server.
    PraxisSeiteViewModel andere(zweite.umgebung, praxis.dialoge);
    Laden(andere);
    ASSERT_NE(andere.standardBehandler(), nullptr);
    EXPECT_EQ(andere.standardBehandler()->satz(), (ViewModels::BehandlerWahl{roth.Id, "Dr. Lena Roth"}));
    EXPECT_TRUE(andere.istTropfen());
    EXPECT_TRUE(andere.befundzeilen());
    EXPECT_TRUE(andere.pdfVerweis());
    EXPECT_EQ(andere.pdfOrdner(), QStringLiteral("/mnt/praxisserver/Rezepte"));
    EXPECT_EQ(andere.praxisname(), QStringLiteral("Praxis Dr. Berger"));
    EXPECT_EQ(andere.namenszusatz(), texte[1]);
    EXPECT_EQ(andere.strasse(), texte[2]);
    EXPECT_EQ(andere.plz(), texte[3]);
    EXPECT_EQ(andere.ort(), texte[4]);
    EXPECT_EQ(andere.telefon(), texte[5]);
    // A value that is not stored appears as an empty field and not as the blanks typed on the
    // first workstation.
    EXPECT_EQ(andere.fax(), QString());
    EXPECT_EQ(andere.email(), texte[7]);
    EXPECT_EQ(andere.web(), texte[8]);
    EXPECT_EQ(andere.Logobytes(), png);
    EXPECT_TRUE(andere.hatLogo());

    // Removing the logo and saving removes it for everyone.
    andere.logoEntfernenCommand()->execute();
    Ausfuehren(andere.speichernCommand());
    EXPECT_EQ(praxis.gespeichert().Praxis->Logo, std::nullopt);
    // The first page still holds the logo until it loads again. That load also clears the success
    // text of its earlier save.
    Laden(vm);
    EXPECT_FALSE(vm.hatLogo());
    EXPECT_FALSE(vm.Erfolg());
}

TEST(PraxisSeiteViewModel, DerStandardbehandlerFolgtDerGespeichertenIdOderDerMarkeDesBehandlers) {
    ORDAVIN_BRAUCHT_MONGO();
    // The stored id comes first. The practitioner's mark only counts when no id is stored, so an
    // id that matches nobody selects the entry for no choice even though a practitioner is marked.
    const struct {
        const char* fall;
        std::vector<std::pair<std::string, bool>> behandler;
        std::optional<std::string> gespeicherteId;
        std::optional<std::string> gewaehlt;
    } faelle[] = {
        {"keine Behandler", {}, std::nullopt, std::nullopt},
        {"markierter Behandler",
         {{"Dr. Anna Berger", false}, {"Dr. Lena Roth", true}},
         std::nullopt,
         "Dr. Lena Roth"},
        {"veraltete Id", {{"Dr. Anna Berger", true}}, "65a0c0ffee0000000000dead", std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.fall);
        // A new database for each case, so the practitioners of one do not appear in the next.
        Praxis praxis;
        std::optional<std::string> erwarteteId;
        for (const auto& [name, standard] : fall.behandler) {
            const auto b = praxis.behandler(name, standard);
            // An empty gewaehlt equals no name, so erwarteteId then stays empty as well.
            if (fall.gewaehlt == name)
                erwarteteId = b.Id;
        }
        if (fall.gespeicherteId) {
            PraxisEinstellungen e;
            e.StandardBehandlerId = fall.gespeicherteId;
            praxis.db->Einstellungen().Speichern(e, {});
        }
        PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
        Laden(vm);
        // One more than the practitioners, for the entry at the top that stands for no choice.
        ASSERT_EQ(vm.behandler()->anzahl(), static_cast<int>(fall.behandler.size()) + 1);
        EXPECT_EQ(Wahlen(vm)[0], (ViewModels::BehandlerWahl{std::nullopt, "keine Vorgabe"}));
        ASSERT_NE(vm.standardBehandler(), nullptr);
        EXPECT_EQ(vm.standardBehandler()->name().toStdString(), fall.gewaehlt.value_or("keine Vorgabe"));
        Ausfuehren(vm.speichernCommand());
        EXPECT_EQ(vm.Erfolg(), Gespeichert) << vm.fehler().toStdString();
        // Saving writes down what the page shows: the marked practitioner's id is now stored, and
        // the id that matched nobody is gone.
        EXPECT_EQ(praxis.gespeichert().StandardBehandlerId, erwarteteId);
    }
}

TEST(PraxisSeiteViewModel, EineGespeicherteDarreichungsformNullZeigtGranulat) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
    // The values 1 to 3 are the three forms. 0 is none of them, and the page must then fall back
    // to Granulat instead of showing no form chosen.
    const struct {
        int gespeichert;
        Darreichungsform gezeigt;
    } faelle[] = {{0, Darreichungsform::Granulat},
                  {1, Darreichungsform::Rohdroge},
                  {2, Darreichungsform::Granulat},
                  {3, Darreichungsform::Tropfen}};
    for (const auto& fall : faelle) {
        PraxisEinstellungen e;
        e.StandardDarreichungsform = static_cast<Darreichungsform>(fall.gespeichert);
        praxis.db->Einstellungen().Speichern(e, {});
        // Sets a form other than Granulat first. Otherwise the cases that expect Granulat would
        // pass even if the load left the form alone.
        vm.setIstRohdroge(true);
        Laden(vm);
        EXPECT_EQ(vm.darreichungsform(), fall.gezeigt) << fall.gespeichert;
        // Adds up the three flags to make sure that exactly one is on.
        EXPECT_EQ(int(vm.istRohdroge()) + int(vm.istGranulat()) + int(vm.istTropfen()), 1)
            << fall.gespeichert;
    }
}

TEST(PraxisSeiteViewModel, DerPdfOrdnerBrauchtEinenVollenPfad) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
    Laden(vm);
    // After trimming, only a path that starts with a slash is taken. A tilde is not expanded, and
    // drive letters and backslashes are refused. The empty input is valid and removes the stored
    // folder.
    const struct {
        const char* eingabe;
        bool nimmt;
        std::optional<std::string> gespeichert;
    } faelle[] = {
        {"/srv/rezepte", true, "/srv/rezepte"},
        {"  /mnt/praxisserver/Rezepte  ", true, "/mnt/praxisserver/Rezepte"},
        {"Rezepte", false, std::nullopt},
        {"~/Rezepte", false, std::nullopt},
        {"./Rezepte", false, std::nullopt},
        {"D:\\Rezepte", false, std::nullopt},
        {"D:Rezepte", false, std::nullopt},
        {"\\\\server\\Rezepte", false, std::nullopt},
        {"\\Rezepte", false, std::nullopt},
        {"", true, std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.eingabe);
        // Each case starts with a known folder, so a refused input can be told from one that was
        // saved as no folder.
        PraxisEinstellungen vorher;
        vorher.PdfOrdner = "/vorher";
        praxis.db->Einstellungen().Speichern(vorher, {});
        // Read again: a folder stored behind the page's back is another workstation's change, which a
        // save does not undo.
        Laden(vm);
        vm.setPdfOrdner(QString::fromUtf8(fall.eingabe));
        vm.setPdfVerweis(true);
        Ausfuehren(vm.speichernCommand());
        if (fall.nimmt) {
            EXPECT_FALSE(vm.Fehler()) << vm.fehler().toStdString();
            EXPECT_EQ(vm.Erfolg(), Gespeichert);
            EXPECT_EQ(praxis.gespeichert().PdfOrdner, fall.gespeichert);
        } else {
            // A refused folder stops the whole save, so there is no success text and the old
            // folder remains.
            EXPECT_EQ(vm.Fehler(), OrdnerOhnePfad);
            EXPECT_FALSE(vm.Erfolg());
            EXPECT_EQ(praxis.gespeichert().PdfOrdner, "/vorher") << "nichts gespeichert";
        }
        // Taken or refused, the field keeps exactly what was typed, outer blanks included.
        EXPECT_EQ(vm.pdfOrdner(), QString::fromUtf8(fall.eingabe));
    }

    // A blank folder stores no reference, and the option shows off afterwards.
    vm.setPdfOrdner("   ");
    vm.setPdfVerweis(true);
    // A folder of blanks counts as none, even before saving.
    EXPECT_FALSE(vm.hatPdfOrdner());
    Ausfuehren(vm.speichernCommand());
    const auto gespeichert = praxis.gespeichert();
    EXPECT_EQ(gespeichert.PdfOrdner, std::nullopt);
    // The reference to the PDF was switched on just before, but it has no meaning without a
    // folder, so the save drops it.
    EXPECT_FALSE(gespeichert.GdtPdfVerweis);
    EXPECT_FALSE(vm.pdfVerweis());
    EXPECT_EQ(vm.pdfOrdner(), QStringLiteral("   "));
}

TEST(PraxisSeiteViewModel, EinGespeichertesLogoDasHierNichtAufgehtUeberstehtEinSpeichern) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    Dateien dateien;
    PraxisEinstellungen e;
    e.Praxis->Name = "Praxis Dr. Berger";
    // Stored directly, since the page's own picker would refuse such a file.
    e.Praxis->Logo = Vektor(Unlesbar());
    praxis.db->Einstellungen().Speichern(e, {});
    PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
    Laden(vm);
    EXPECT_FALSE(vm.hatLogo());
    // The bytes are kept although no picture can be shown. If the page dropped them, the next save
    // could delete a logo that another workstation is able to show.
    EXPECT_EQ(vm.Logobytes(), Unlesbar());

    vm.setTelefon("0761 123456");
    Ausfuehren(vm.speichernCommand());
    EXPECT_EQ(vm.Erfolg(), Gespeichert);
    const auto gespeichert = praxis.gespeichert();
    EXPECT_EQ(gespeichert.Praxis->Telefon, "0761 123456");
    EXPECT_EQ(gespeichert.Praxis->Logo, Vektor(Unlesbar()));

    // A chosen file that does not decode is refused; the stored bytes stay.
    praxis.dialoge.pfade = {dateien.schreiben("kaputt.png", Unlesbar() + "x")};
    Ausfuehren(vm.logoWaehlenCommand());
    EXPECT_EQ(vm.Fehler(), KeinBild);
    // The refused file had one more byte than the stored one, so this tells the two apart.
    EXPECT_EQ(vm.Logobytes(), Unlesbar());
}

TEST(PraxisSeiteViewModel, EinLadenLaesstDenFehlerStehenUndLoeschtDenErfolg) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    Dateien dateien;
    PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
    Laden(vm);
    // Saving with nothing changed still reports success, which gives this test the text it needs.
    Ausfuehren(vm.speichernCommand());
    EXPECT_EQ(vm.Erfolg(), Gespeichert);
    praxis.dialoge.pfade = {dateien.schreiben("notiz.txt", "Kein Bild")};
    // The refused file sets the error and leaves the success text from before, so both are present
    // when the page loads again.
    Ausfuehren(vm.logoWaehlenCommand());
    ASSERT_EQ(vm.Fehler(), KeinBild);
    Laden(vm);
    // The error belongs to the user's last choice of a file and not to the load, so it stays,
    // while the success text goes.
    EXPECT_EQ(vm.Fehler(), KeinBild);
    EXPECT_FALSE(vm.Erfolg());
    EXPECT_FALSE(vm.hatMeldung());
}

TEST(PraxisSeiteViewModel, NurEineAbgeschlosseneUebernahmeLaedtDieSeiteNeu) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    PraxisSeiteViewModel vm(praxis.probe.umgebung, praxis.dialoge);
    Laden(vm);
    // Only the entry for no choice, as the database has no practitioners yet.
    ASSERT_EQ(vm.behandler()->anzahl(), 1);
    // The unsaved name and the practitioner stored behind the page's back are the two signs of a
    // reload: it would discard the one and list the other.
    vm.setPraxisname("ungespeichert");
    praxis.behandler("Dr. Anna Berger");

    // The results of the two windows in order: first one that was left without finishing, then one
    // that was completed.
    praxis.dialoge.fensterErgebnisse = {false, true};
    Ausfuehren(vm.uebernehmenCommand());
    EXPECT_EQ(vm.behandler()->anzahl(), 1);
    EXPECT_EQ(vm.praxisname(), QStringLiteral("ungespeichert"));
    Ausfuehren(vm.uebernehmenCommand());
    EXPECT_EQ(vm.behandler()->anzahl(), 2);
    // The reload replaces the unsaved input with the stored name, and none is stored.
    EXPECT_EQ(vm.praxisname(), QString());
    // Both runs opened the window, so the first one skipped only the reload.
    EXPECT_EQ(praxis.dialoge.fenster,
              (std::vector<QString>{QStringLiteral("Ordavin::ViewModels::UebernahmeViewModel"),
                                    QStringLiteral("Ordavin::ViewModels::UebernahmeViewModel")}));
    EXPECT_FALSE(vm.Fehler());
}

} // namespace
