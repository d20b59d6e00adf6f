/*
 * Tests the view model behind the setup and settings page through its setters, commands and
 * futures, against real settings files and, where needed, a MongoDB server. A Seite bundles one
 * workstation: environment, recording dialogs and the view model; a Praxisdatenbank is the
 * database that several Seiten can share as one practice. A test queues the dialog answers, types
 * into the page, starts a command and lets the event loop run until it is done. It then compares
 * messages, signals, the settings file and the stored documents. Tests on the database begin with
 * a macro that skips them when the login lives outside "admin".
 */
#include "Ordavin/ViewModels/EinrichtungViewModel.h"

#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <Ordavin.Kern/Einstellungen/ArbeitsplatzJson.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <utility>
#include <zip.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Datenbank::BsonDokument;
using Kern::Datenbank::MongoDatenbank;
using Kern::Einstellungen::ArbeitsplatzEinstellungen;
using Kern::Einstellungen::ArbeitsplatzSpeicher;
using Kern::Einstellungen::DatenbankZugang;
using Kern::Einstellungen::Einrichtungscode;
using Kern::Gdt::GdtZeichensatz;
using Kern::Sicherheit::PraxisschluesselStand;
using Kern::Sicherung::Datensicherung;
using Kern::Sicherung::Sicherungsstand;
using ViewModels::EinrichtungViewModel;
namespace fs = std::filesystem;

// The tests compare these texts for equality with what the page shows, so a change of wording in
// the view model has to be made here as well.
const QString OhneKennwort = QStringLiteral("Das Kennwort steht geschützt nur auf diesem Rechner.");
const QString OhneBenutzer = QStringLiteral("Ohne Benutzer meldet sich Ordavin nicht an der Datenbank an.");
const QString MitKennwort = QStringLiteral("Ein Kennwort ist gespeichert. Nur ausfüllen, um es zu ändern.");
const QString Verbunden = QStringLiteral("Verbunden. Die Datenbank ist bereit.");
const QString KeineVerbindung =
    QStringLiteral("Der Stand der Sicherung ist gerade nicht zu lesen (keine Verbindung zur Datenbank).");
const QString GdtHinweis = QStringLiteral("Die GDT-Dateien sind von Sorvenic übernommen – dann bleibt die "
                                          "Einstellung im Praxissystem, wie sie ist.");
// The mask of a hidden code has a fixed 32 characters, so its length tells nothing about the code:
// a text of 60 characters and one of 4 look the same.
const QString Bullets = QString(32, QChar(0x2022));

// fromStdString reads the bytes as UTF-8, so umlauts in paths and error messages compare correctly
// with the QString literals.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Texts read as texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* aus) {
    *aus << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Read in binary, so that a "\r\n" at the end of a file is compared as it was written. A file that
// cannot be opened gives an empty string.
std::string Lesen(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

// Creates the parent folders first, because ofstream does not. An existing file gets new content
// but keeps its permissions, which the test of the saved code builds on.
void Schreiben(const fs::path& datei, std::string_view inhalt) {
    fs::create_directories(datei.parent_path());
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before a test goes on to read it.
    std::ofstream(datei, std::ios::binary) << inhalt;
}

// Returns just the nine permission bits: a regular file with mode 0100600 gives 0600, so file type
// and special bits do not disturb the comparison.
unsigned Rechte(const fs::path& pfad) {
    // Zeroed, so a path that cannot be examined yields 0 and fails the comparison with 0600 or
    // 0700.
    struct stat st {};
    ::stat(pfad.c_str(), &st);
    return st.st_mode & 0777;
}

// Runs a command of the page and waits until it is done.
void Ausfuehren(ViewModels::Befehl* befehl) {
    // execute may return while the work is still under way; a command that has already ended makes
    // the wait below finish at once.
    befehl->execute();
    // A failed ASSERT leaves just this helper. The calling test is marked as failed but continues
    // with its next line.
    ASSERT_TRUE(warten([befehl] { return !befehl->running(); }, 20000));
}

// Waits for a run of the page, giving its continuations the event loop.
void Abwarten(QFuture<void> lauf) {
    // Waiting with the event loop comes first: blocking in waitForFinished straight away would
    // keep the continuations that need this thread from running.
    ASSERT_TRUE(warten([&] { return lauf.isFinished(); }, 20000));
    // The future is already finished here. The call is made because it rethrows an exception
    // stored in the future, so a failed run does not pass unnoticed.
    lauf.waitForFinished();
}

/// A practice database of its own on the test server, dropped at the end.
struct Praxisdatenbank {
    // Must stay declared before db, which is initialised from it.
    Kern::Datenbank::Verbindungsangaben angaben = Ordavin::Test::TestAngaben();
    Kern::Datenbank::Datenbank db{angaben};
    // Runs for skipped tests too, since the object exists before the macro decides to skip.
    // Dropping can then throw for lack of a server, and an exception leaving a destructor would
    // end the whole test program.
    ~Praxisdatenbank() {
        try {
            MongoDatenbank(db.Verbindung(), angaben.Datenbankname).Verwerfen({});
        } catch (...) {
        }
    }
    // Builds a new object over the same connection and database name at each call, so what one
    // writes the next one finds.
    MongoDatenbank Mongo() const { return MongoDatenbank(db.Verbindung(), angaben.Datenbankname); }
    // The access in the form the settings keep it, for a workstation that is already set up.
    // Eintragen gives the same access as typed input instead.
    DatenbankZugang Zugang() const { return TestZugang(angaben); }
    /// Types this database's access into the page's fields.
    void Eintragen(EinrichtungViewModel& vm) const {
        // The page has no field for the authentication database, so that part of the access is not
        // carried over; tests that type the access in therefore need "admin". A missing user or
        // password becomes an empty field.
        vm.setServer(Q(angaben.Server));
        vm.setPort(angaben.Port);
        vm.setBenutzer(Q(angaben.Benutzer.value_or("")));
        vm.setKennwort(Q(angaben.Kennwort.value_or("")));
        vm.setDatenbankname(Q(angaben.Datenbankname));
    }
};

/// One workstation: its own folder and settings file, a recording dialog service, and the page.
struct Seite {
    // The order of these members matters: the view model works with the environment and the
    // dialogs, so it is declared last and destroyed first.
    Probeumgebung probe;
    Probedialoge dialoge;
    // Held by pointer so that a test can close the page by itself while the environment and the
    // dialogs live on.
    std::unique_ptr<EinrichtungViewModel> vm;

    // Without arguments this is a workstation that has no database access yet, opened as the
    // settings page. ersterStart opens the first setup instead, which shows fewer sections and
    // loads no key or backup state.
    explicit Seite(ArbeitsplatzEinstellungen einstellungen = {}, bool ersterStart = false)
        : probe(std::move(einstellungen)) {
        vm = std::make_unique<EinrichtungViewModel>(probe.umgebung, dialoge, ersterStart);
    }
    // Reads the file anew at each call and not the copy the environment holds in memory. Comparing
    // the two shows whether a save reached both.
    ArbeitsplatzEinstellungen Gespeichert() const { return ArbeitsplatzSpeicher::Laden(probe.datei); }
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and let the test run on. The do-while turns it into a single
// statement.
#define ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(angaben)                                                             \
    do {                                                                                                     \
        ORDAVIN_BRAUCHT_MONGO();                                                                             \
        if ((angaben).Anmeldedatenbank != "admin")                                                           \
            GTEST_SKIP() << "the workstation settings keep no authentication database";                      \
    } while (false)

// Runs the same checks in both modes, because without an access they differ in title and subtitle
// alone.
TEST(EinrichtungViewModel, EinArbeitsplatzOhneZugangZeigtDieVorgabenUndKeineWeiterenAbschnitte) {
    for (const bool ersterStart : {false, true}) {
        SCOPED_TRACE(ersterStart);
        Seite seite({}, ersterStart);
        auto& vm = *seite.vm;
        EXPECT_EQ(vm.server(), QString());
        // The port is a QVariant holding a double, since the same field must also take fractions
        // and an empty value, as the save tests show.
        EXPECT_EQ(vm.port(), QVariant(27017.0));
        EXPECT_EQ(vm.benutzer(), QString()) << "no stored user is no login";
        EXPECT_EQ(vm.datenbankname(), QStringLiteral("ordavin"));
        EXPECT_EQ(vm.kennwort(), QString());
        // With no user the hint speaks about logging in without one. The hint about the password
        // appears as soon as a user is entered.
        EXPECT_EQ(vm.kennwortHinweis(), OhneBenutzer);
        EXPECT_FALSE(vm.istVerbunden());
        EXPECT_FALSE(vm.zeigtWeitere());
        EXPECT_FALSE(vm.hatPruefung());
        EXPECT_FALSE(vm.hatFehler());
        EXPECT_FALSE(vm.hatGdtHinweis());
        EXPECT_EQ(vm.zeichensatz().Name, QStringLiteral("IBM CP437 (Vorgabe, wie bisher)"));
        EXPECT_EQ(vm.arbeitsplatzVorschlag(), Q(Kern::Plattform::Rechnername()));
        EXPECT_EQ(vm.titel(),
                  ersterStart ? QStringLiteral("Ordavin einrichten") : QStringLiteral("Einstellungen"));
        EXPECT_EQ(vm.untertitel(),
                  ersterStart
                      ? QStringLiteral("Einmal je Arbeitsplatz: Wo liegt die Datenbank der Praxis, und wo "
                                       "tauscht das Praxissystem die GDT-Dateien aus?")
                      : QStringLiteral("Datenbank der Praxis, GDT-Schnittstelle, weitere Arbeitsplätze und "
                                       "Datensicherung."));
        // Without an access, activating loads nothing and the page stays as it was.
        Abwarten(vm.Aktivieren());
        // nullopt means that the key state was not read. That differs from NochKeiner, which is an
        // answer from the database that the practice has no key.
        EXPECT_EQ(vm.Schluesselstand(), std::nullopt);
        EXPECT_FALSE(vm.sicherungGeladen());
    }
}

// Fills the page from stored settings and checks both modes. The fields are the same; the further
// sections appear when an access is stored and the page is not the first setup.
TEST(EinrichtungViewModel, EinGespeicherterZugangFuelltDasFormularUndZeigtInEinstellungenMehr) {
    auto zugang = Zugang("db.praxis.lan", 27019);
    zugang.Benutzer = "praxis";
    // In the test environment a protected value is "probe:" followed by the plain text, which lets
    // the tests state the stored form directly.
    zugang.KennwortGeschuetzt = "probe:geheim";
    zugang.Datenbankname = "tcm";
    auto einstellungen = MitZugang(zugang);
    // The values differ from the presets of an empty workstation, for instance port 27019 for
    // 27017, "tcm" for "ordavin" and ISO 8859-15 for CP437, so a field that was not loaded would
    // show.
    einstellungen.Arbeitsplatzname = "Empfang";
    einstellungen.Gdt.Zeichensatz = GdtZeichensatz::Iso885915;
    einstellungen.Gdt.GdtId = "TCM1";
    einstellungen.Gdt.ImportdateiLoeschen = false;
    for (const bool ersterStart : {false, true}) {
        Seite seite(einstellungen, ersterStart);
        auto& vm = *seite.vm;
        EXPECT_EQ(vm.server(), QStringLiteral("db.praxis.lan"));
        EXPECT_EQ(vm.port(), QVariant(27019.0));
        EXPECT_EQ(vm.benutzer(), QStringLiteral("praxis"));
        EXPECT_EQ(vm.kennwort(), QString()) << "nie aus dem Speicher";
        EXPECT_EQ(vm.datenbankname(), QStringLiteral("tcm"));
        // The page tells that a password is stored through this flag and the hint, while the field
        // itself stays empty.
        EXPECT_TRUE(vm.kennwortGespeichert());
        EXPECT_EQ(vm.kennwortHinweis(), MitKennwort);
        EXPECT_TRUE(vm.istVerbunden());
        EXPECT_EQ(vm.zeigtWeitere(), !ersterStart);
        EXPECT_EQ(vm.zeichensatz().Name, QStringLiteral("ISO 8859-15 (GDT 3.5)"));
        EXPECT_EQ(vm.gdtId(), QStringLiteral("TCM1"));
        EXPECT_FALSE(vm.importdateiLoeschen());
        EXPECT_EQ(vm.arbeitsplatzname(), QStringLiteral("Empfang"));
    }
}

// Fixes the list of character sets with numbers and order, then shows what happens to a stored
// value that is not in the list.
TEST(EinrichtungViewModel, DieZeichensaetzeUndEinGespeichertesUtf8) {
    QStringList namen;
    for (const auto& eintrag : EinrichtungViewModel::Zeichensaetze())
        namen << QString::number(eintrag.wert()) + " " + eintrag.Name;
    EXPECT_EQ(namen, (QStringList{"1 7 Bit (DIN 66003)", "2 IBM CP437 (Vorgabe, wie bisher)", "3 ISO 8859-1",
                                  "4 ISO 8859-15 (GDT 3.5)"}));

    auto einstellungen = MitZugang(Zugang("db", 27017));
    // UTF-8 is a valid value of the setting but no entry of the list, so the page falls back to
    // CP437 when it loads.
    einstellungen.Gdt.Zeichensatz = GdtZeichensatz::Utf8;
    Seite seite(einstellungen);
    EXPECT_EQ(seite.vm->zeichensatz().Wert, GdtZeichensatz::Cp437);
    // Only one of the four can be chosen.
    ViewModels::ZeichensatzEintrag fremd{GdtZeichensatz::Utf8, QStringLiteral("UTF-8")};
    // The setter ignores an entry that is not one of the offered ones and leaves the choice as it
    // was.
    seite.vm->setZeichensatz(fremd);
    EXPECT_EQ(seite.vm->zeichensatz().Wert, GdtZeichensatz::Cp437);
    // Saving writes what the page shows, so the stored UTF-8 becomes CP437 although nobody picked
    // a character set.
    seite.vm->Speichern();
    EXPECT_EQ(seite.Gespeichert().Gdt.Zeichensatz, GdtZeichensatz::Cp437);
}

// Each case lays a configuration file into the shared or the local application data, builds the
// page and looks at what it proposes. After that the supplier in the environment is replaced to
// show that the page takes the proposal from there.
TEST(EinrichtungViewModel, DieGdtDateienVonSorvenicWerdenVorgeschlagen) {
    struct Fall {
        const char* name;
        std::optional<std::string> gemeinsam;
        std::optional<std::string> lokal;
        // An import file the workstation has already stored. If there is one, the page takes over
        // nothing, not even an export file or a character set.
        std::optional<std::string> gespeicherterImport;
        QString import;
        // The trailing underscore is needed because export is a reserved word in C++.
        QString export_;
        GdtZeichensatz zeichensatz;
        bool hinweis;
    };
    // Folder and file name are joined with the separator that fits: "C:\GDT" gets a backslash,
    // "C:\GDT\" gets no second one, "/srv/gdt" gets a slash. The encoding may be a word or a
    // number; an unknown word leaves the stored choice. Without a file name even a known encoding
    // is not taken over.
    const std::vector<Fall> faelle = {
        {"beide Dateien und IBM", R"({"ImportPath": "C:\\GDT", "ImportFileName": "PVS2TCM.gdt",
             "ExportPath": "C:\\GDT\\", "ExportFileName": "TCM2PVS.gdt", "Encoding": "Ibm"})",
         std::nullopt, std::nullopt, "C:\\GDT\\PVS2TCM.gdt", "C:\\GDT\\TCM2PVS.gdt", GdtZeichensatz::Cp437,
         true},
        {"nur die Exportdatei, in den eigenen Daten", std::nullopt,
         R"({"ExportPath": "/srv/gdt", "ExportFileName": "TCM2PVS.gdt", "Encoding": 1})", std::nullopt, "",
         "/srv/gdt/TCM2PVS.gdt", GdtZeichensatz::SiebenBit, true},
        {"ein unbekannter Zeichensatz lässt die Wahl", R"({"ImportPath": "C:\\GDT", "ImportFileName": "a.gdt",
             "Encoding": "Utf8"})",
         std::nullopt, std::nullopt, "C:\\GDT\\a.gdt", "", GdtZeichensatz::SiebenBit, true},
        {"ohne Dateien kein Vorschlag", R"({"Server": "alt", "Encoding": "Iso8859"})", std::nullopt,
         std::nullopt, "", "", GdtZeichensatz::SiebenBit, false},
        {"eine eigene Importdatei geht vor", R"({"ExportPath": "C:\\GDT", "ExportFileName": "b.gdt"})",
         std::nullopt, "/srv/eigen.gdt", "/srv/eigen.gdt", "", GdtZeichensatz::SiebenBit, false},
        {"keine Datei von Sorvenic", std::nullopt, std::nullopt, std::nullopt, "", "",
         GdtZeichensatz::SiebenBit, false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ArbeitsplatzEinstellungen einstellungen;
        // Starts from a set other than the preset, so the first case shows that CP437 came from
        // the configuration file, and the cases without a proposal show that the choice was left
        // alone.
        einstellungen.Gdt.Zeichensatz = GdtZeichensatz::SiebenBit;
        einstellungen.Gdt.Importdatei = fall.gespeicherterImport;
        Probeumgebung probe(einstellungen);
        using Kern::Plattform::BekannteOrdner;
        using Kern::Plattform::BekannterOrdner;
        // The files have to be there before the page is built, because the proposal is already in
        // the fields right after construction.
        if (fall.gemeinsam)
            Schreiben(BekannteOrdner::Pfad(BekannterOrdner::GemeinsameAnwendungsdaten) / "Sorvenic" /
                          "Sorvenic.config",
                      *fall.gemeinsam);
        if (fall.lokal)
            Schreiben(BekannteOrdner::Pfad(BekannterOrdner::LokaleAnwendungsdaten) / "Sorvenic" /
                          "Sorvenic.config",
                      *fall.lokal);
        Probedialoge dialoge;
        // Built directly and not through a Seite, which would create the page before the
        // configuration files exist.
        EinrichtungViewModel vm(probe.umgebung, dialoge, true);
        EXPECT_EQ(vm.importdatei(), fall.import);
        EXPECT_EQ(vm.exportdatei(), fall.export_);
        EXPECT_EQ(vm.zeichensatz().Wert, fall.zeichensatz);
        EXPECT_EQ(vm.hatGdtHinweis(), fall.hinweis);
        EXPECT_EQ(vm.gdtHinweis(), fall.hinweis ? GdtHinweis : QString());
    }

    // The work environment's supplier is asked, and an empty one means there is nothing to take over.
    Probeumgebung probe;
    // Counts how often the page asks, to show that building one page reads the old configuration a
    // single time.
    int gefragt = 0;
    probe.umgebung->AltKonfigurationLesen = [&] {
        ++gefragt;
        Kern::Altdaten::AltKonfiguration alt;
        alt.Importdatei = "X:\\alt.gdt";
        return std::optional(alt);
    };
    Probedialoge dialoge;
    // A temporary page is enough, since the proposal is complete after construction. It is gone at
    // the end of the statement, so the next page starts afresh.
    EXPECT_EQ(EinrichtungViewModel(probe.umgebung, dialoge, false).importdatei(),
              QStringLiteral("X:\\alt.gdt"));
    EXPECT_EQ(gefragt, 1);
    probe.umgebung->AltKonfigurationLesen = nullptr;
    EXPECT_EQ(EinrichtungViewModel(probe.umgebung, dialoge, false).importdatei(), QString());
}

// Each case types something into a page that loaded basis and then compares the file with basis
// plus the expected change, so a field that is altered by mistake shows up too.
TEST(EinrichtungViewModel, SpeichernSchreibtDieEinstellungenWieDasFormularSieHaelt) {
    auto zugang = Zugang("alt.lan", 27017);
    zugang.Benutzer = "alt";
    zugang.KennwortGeschuetzt = "probe:alt";
    auto basis = MitZugang(zugang);
    // No case types a printer, a tray or a practice key. They have to come out of the save exactly
    // as they went in.
    basis.Drucker = "Rezeptdrucker";
    basis.Druckfach = "Fach 2";
    basis.PraxisschluesselGeschuetzt = "probe:schluessel";

    struct Fall {
        const char* name;
        std::function<void(EinrichtungViewModel&)> eingeben;
        // Applies the expected difference to a copy of basis; an empty function means that the
        // file keeps its content.
        std::function<void(ArbeitsplatzEinstellungen&)> erwartet;
    };
    // Blanks around a server name are cut, but a password is kept as typed, so three blanks are
    // stored as "probe:" and three blanks. A port of 27018.7 is cut to 27018, not rounded. An
    // empty port, as an invalid variant or as an empty text, ends at 27017.
    const std::vector<Fall> faelle = {
        {"nichts geändert", [](auto&) {}, [](auto&) {}},
        {"leeres Kennwortfeld behält das gespeicherte", [](auto& vm) { vm.setServer(" neu.lan "); },
         [](auto& e) { e.Datenbank->Server = "neu.lan"; }},
        {"ein Kennwort nur aus Leerzeichen wird geschützt gespeichert",
         [](auto& vm) { vm.setKennwort("   "); },
         [](auto& e) { e.Datenbank->KennwortGeschuetzt = "probe:   "; }},
        {"leerer Benutzer, Datenbankname, GDT-Kennung und Arbeitsplatzname",
         [](auto& vm) {
             // Blank fields end in two ways: user and workstation name are stored as absent, while
             // database name and GDT id come out with the values that basis has. The stored
             // password stays even though the user is gone.
             vm.setBenutzer(" ");
             vm.setDatenbankname("  ");
             vm.setGdtId(" ");
             vm.setArbeitsplatzname("  ");
         },
         [](auto& e) {
             e.Datenbank->Benutzer = std::nullopt;
             e.Arbeitsplatzname = std::nullopt;
         }},
        {"Port mit Nachkommastellen", [](auto& vm) { vm.setPort(27018.7); },
         [](auto& e) { e.Datenbank->Port = 27018; }},
        {"leerer Port", [](auto& vm) { vm.setPort(QVariant()); }, [](auto&) {}},
        {"leerer Port als Text", [](auto& vm) { vm.setPort(QString()); }, [](auto&) {}},
        {"GDT aus dem Formular",
         [](auto& vm) {
             // Paths, GDT id and workstation name lose the blanks around them. The empty export
             // path counts as no export file, which is why the expectation does not mention it.
             vm.setImportdatei(" /srv/gdt/PVS2TCM.gdt ");
             vm.setExportdatei("");
             // The index counts from zero: position 2 is the third entry, ISO 8859-1, whose own
             // number in the list is 3.
             vm.setZeichensatz(EinrichtungViewModel::Zeichensaetze().at(2));
             vm.setImportdateiLoeschen(false);
             vm.setGdtId(" TCM ");
             vm.setArbeitsplatzname(" Empfang ");
         },
         [](auto& e) {
             e.Gdt.Importdatei = "/srv/gdt/PVS2TCM.gdt";
             e.Gdt.Zeichensatz = GdtZeichensatz::Iso88591;
             e.Gdt.ImportdateiLoeschen = false;
             e.Gdt.GdtId = "TCM";
             e.Arbeitsplatzname = "Empfang";
         }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The first setup, so that no reload of the key state reaches for these made-up servers.
        Seite seite(basis, true);
        fall.eingeben(*seite.vm);
        // Connected before the save, so that it can count the signal that the save sends.
        QSignalSpy gespeichert(seite.vm.get(), &EinrichtungViewModel::gespeichert);
        // No check has failed on this page, so there is nothing to ask and the save is complete
        // when execute returns. That is why the results can be examined without waiting.
        seite.vm->speichernCommand()->execute();
        EXPECT_FALSE(seite.vm->hatFehler()) << seite.vm->fehler().toStdString();
        EXPECT_EQ(gespeichert.count(), 1);
        auto erwartet = basis;
        fall.erwartet(erwartet);
        EXPECT_EQ(Kern::Einstellungen::ArbeitsplatzJson::Schreiben(seite.Gespeichert()),
                  Kern::Einstellungen::ArbeitsplatzJson::Schreiben(erwartet));
        EXPECT_EQ(seite.Gespeichert().Datenbank->KennwortGeschuetzt, erwartet.Datenbank->KennwortGeschuetzt);
        EXPECT_EQ(seite.Gespeichert().PraxisschluesselGeschuetzt, erwartet.PraxisschluesselGeschuetzt);
        // File and environment must hold the same settings after a save, because other parts work
        // with the environment's copy.
        EXPECT_EQ(seite.probe.umgebung->Einstellungen(), seite.Gespeichert());
        // The typed password leaves the field once it is stored; from then on the flag alone tells
        // that there is one.
        EXPECT_EQ(seite.vm->kennwort(), QString());
        EXPECT_TRUE(seite.vm->kennwortGespeichert());
    }
}

// Three states meet here: start is what the page loaded, anderer is what lies in the file by the
// time of the save, and the result is anderer with just the fields that were typed. A page that
// wrote back its whole loaded state would lose the other process's key, printer and import file.
TEST(EinrichtungViewModel, SpeichernSchreibtNurWasDieSeiteAendertUeberDieDateiWieSieJetztIst) {
    auto zugang = Zugang("db.praxis.lan", 27017);
    zugang.Benutzer = "praxis";
    zugang.KennwortGeschuetzt = "probe:alt";
    auto start = MitZugang(zugang);
    start.Arbeitsplatzname = "Empfang";
    // What another process of this workstation wrote while the page stood open.
    auto anderer = start;
    anderer.PraxisschluesselGeschuetzt = "probe:schluessel";
    anderer.Drucker = "Rezeptdrucker";
    anderer.Gdt.Importdatei = "/srv/gdt/PVS2TCM.gdt";
    anderer.Arbeitsplatzname = "Labor";

    struct Fall {
        const char* name;
        std::function<void(EinrichtungViewModel&)> eingeben;
        std::function<void(ArbeitsplatzEinstellungen&)> erwartet;
    };
    // In the second case both sides changed the workstation name: the other process wrote "Labor",
    // the page "Anmeldung", and the page wins. In the third the page changes the server alone, so
    // "Labor" stays.
    const std::vector<Fall> faelle = {
        {"nichts geändert", [](auto&) {}, [](auto&) {}},
        {"ein Feld der Seite gewinnt, auch gegen den anderen",
         [](auto& vm) {
             vm.setArbeitsplatzname(QStringLiteral("Anmeldung"));
             vm.setGdtId(QStringLiteral("TCM"));
         },
         [](auto& e) {
             e.Arbeitsplatzname = "Anmeldung";
             e.Gdt.GdtId = "TCM";
         }},
        {"ein anderer Server behält das gespeicherte Kennwort", [](auto& vm) { vm.setServer("neu.lan"); },
         [](auto& e) { e.Datenbank->Server = "neu.lan"; }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The first setup, so that no reload of the key state reaches for these made-up servers.
        Seite seite(start, true);
        // The page was built from start in memory, so start is put into the file first as the
        // common ground for both sides.
        ArbeitsplatzSpeicher::Speichern(start, seite.probe.datei);
        // Goes through a second environment on the same file. The page's own environment still
        // holds start when the save begins.
        ZweiterProzess(seite.probe.datei)->EinstellungenAendern([&](auto& e) { e = anderer; });
        fall.eingeben(*seite.vm);
        seite.vm->speichernCommand()->execute();
        ASSERT_FALSE(seite.vm->hatFehler()) << seite.vm->fehler().toStdString();
        // The expectation starts from the other process's state, not from the one the page was
        // opened with.
        auto erwartet = anderer;
        fall.erwartet(erwartet);
        EXPECT_EQ(seite.Gespeichert(), erwartet);
        EXPECT_EQ(seite.probe.umgebung->Einstellungen(), erwartet);
        // The form shows the file as saved and starts from it: a second save changes nothing.
        EXPECT_EQ(seite.vm->importdatei(), QStringLiteral("/srv/gdt/PVS2TCM.gdt"));
        EXPECT_EQ(seite.vm->arbeitsplatzname(), Q(*erwartet.Arbeitsplatzname));
        // The file changes once more behind the page. The next save, with nothing typed, must
        // leave this printer alone, so the page compares with the state of its last save and does
        // not write back its copy.
        ZweiterProzess(seite.probe.datei)->EinstellungenAendern([](auto& e) { e.Drucker = "Labordrucker"; });
        seite.vm->speichernCommand()->execute();
        erwartet.Drucker = "Labordrucker";
        EXPECT_EQ(seite.Gespeichert(), erwartet);
    }
}

// In the first setup the signal alone reports success and no text is set. The further sections
// stay hidden although the workstation now has an access.
TEST(EinrichtungViewModel, ImErstenStartMeldetSpeichernEinmalUndOhneErfolgstext) {
    Seite seite({}, true);
    QSignalSpy gespeichert(seite.vm.get(), &EinrichtungViewModel::gespeichert);
    // Despite its name this spy counts istVerbundenChanged, which fires once as the page goes from
    // no access to a stored one.
    QSignalSpy zeigtWeitere(seite.vm.get(), &EinrichtungViewModel::istVerbundenChanged);
    seite.vm->setServer(QStringLiteral("127.0.0.1"));
    seite.vm->speichernCommand()->execute();
    EXPECT_EQ(gespeichert.count(), 1);
    EXPECT_FALSE(seite.vm->hatErfolg());
    EXPECT_TRUE(seite.vm->istVerbunden());
    EXPECT_EQ(zeigtWeitere.count(), 1);
    EXPECT_FALSE(seite.vm->zeigtWeitere()) << "der erste Start zeigt nur diesen Arbeitsplatz";
    const auto gespeicherteEinstellungen = seite.Gespeichert();
    ASSERT_TRUE(gespeicherteEinstellungen.Datenbank);
    EXPECT_EQ(gespeicherteEinstellungen.Datenbank->Server, "127.0.0.1");
    // An empty user and an empty password field are stored as absent values, not as empty texts; a
    // later read therefore finds no login to try.
    EXPECT_EQ(gespeicherteEinstellungen.Datenbank->Benutzer, std::nullopt);
    EXPECT_EQ(gespeicherteEinstellungen.Datenbank->KennwortGeschuetzt, std::nullopt);
    // Nothing was typed for the GDT id, so this is the preset written by the save.
    EXPECT_EQ(gespeicherteEinstellungen.Gdt.GdtId, "KAVIRON");

    QSignalSpy abgebrochen(seite.vm.get(), &EinrichtungViewModel::abgebrochen);
    seite.vm->abbrechenCommand()->execute();
    EXPECT_EQ(abgebrochen.count(), 1);
}

// The rule is the same for check and save: a user needs a password, typed or stored, while no user
// at all is fine. The test walks from no user through a user without a password to a user with
// one.
TEST(EinrichtungViewModel, EinBenutzerOhneKennwortWirdWederGeprueftNochGespeichert) {
    const QString fehlt = QStringLiteral("Zum Benutzer „ordavin“ fehlt das Kennwort. Bitte das Kennwort "
                                         "eintragen oder das Feld „Benutzer“ leeren – dann meldet sich "
                                         "Ordavin ohne Benutzer an.");
    // The settings as the developer's run writes them: a server, no user. Saved unchanged, they stay so.
    Seite seite(MitZugang(Zugang("127.0.0.1", 27017)));
    auto& vm = *seite.vm;
    EXPECT_EQ(vm.benutzer(), QString());
    vm.speichernCommand()->execute();
    EXPECT_FALSE(vm.hatFehler()) << vm.fehler().toStdString();
    EXPECT_EQ(seite.Gespeichert().Datenbank->Benutzer, std::nullopt);

    // A user typed without a password: the check and the save say the same and store nothing.
    vm.setBenutzer(QStringLiteral("ordavin"));
    EXPECT_EQ(vm.kennwortHinweis(), OhneKennwort);
    // Angaben does more than return a value: if something is missing it gives nullopt and writes
    // the reason into the result of the check.
    EXPECT_EQ(vm.Angaben(), std::nullopt);
    EXPECT_EQ(vm.pruefergebnis(), fehlt);
    EXPECT_FALSE(vm.pruefungOk());
    vm.speichernCommand()->execute();
    // The save reports the same text as an error of the page, not as a result of the check, and
    // the file keeps its old content.
    EXPECT_EQ(vm.fehler(), fehlt);
    EXPECT_EQ(seite.Gespeichert().Datenbank->Benutzer, std::nullopt);

    // With a password both go through.
    vm.setKennwort(QStringLiteral("geheim"));
    EXPECT_NE(vm.Angaben(), std::nullopt);
    vm.speichernCommand()->execute();
    EXPECT_FALSE(vm.hatFehler());
    EXPECT_EQ(seite.Gespeichert().Datenbank->Benutzer, "ordavin");
    // Stored in the protected form; the typed text itself does not go into the settings.
    EXPECT_EQ(seite.Gespeichert().Datenbank->KennwortGeschuetzt, "probe:geheim");
    // A stored password counts for the same user later.
    vm.DatenbankFelderLaden();
    // After the reload the password field is empty again, so nullopt, meaning no objection, rests
    // on the stored password.
    EXPECT_EQ(vm.Zugangsfehler(), std::nullopt);
}

// Both answers to the question are tried. With yes the settings are written and the success text
// still mentions the failed check; with no there is neither a file nor a success text.
TEST(EinrichtungViewModel, NachEinerGescheitertenPruefungFragtSpeichernVorDemAblegen) {
    for (const bool trotzdem : {false, true}) {
        SCOPED_TRACE(trotzdem);
        Seite seite;
        auto& vm = *seite.vm;
        seite.dialoge.antwortJa = trotzdem;
        // A name with a blank in it is not a valid host name, so the check fails without a server
        // or a network.
        vm.setServer(QStringLiteral("kein host!"));
        Ausfuehren(vm.pruefenCommand());
        ASSERT_FALSE(vm.pruefungOk());
        vm.speichernCommand()->execute();
        // This save has a question to ask, so it is not finished when execute returns. The wait
        // ends when the dialog service has recorded the question.
        ASSERT_TRUE(warten([&] { return !seite.dialoge.aufrufe.empty(); }));
        EXPECT_EQ(seite.dialoge.aufrufe.back().art, QStringLiteral("Fragen"));
        // The condition stays false on purpose: the wait just lets the event loop run for a while.
        // The answer is worked through in that time, and in the case of no it gives a wrong write
        // the chance to show.
        warten([] { return false; }, 50);
        EXPECT_EQ(fs::exists(seite.probe.datei), trotzdem);
        if (trotzdem)
            EXPECT_EQ(vm.erfolg(), QStringLiteral("Die Einstellungen sind gespeichert. Die Verbindung zur "
                                                  "Datenbank ging bei der Prüfung nicht – bitte die Angaben "
                                                  "prüfen."));
        else
            EXPECT_FALSE(vm.hatErfolg());
    }
    // Changed after the check: saved without a question.
    Seite seite;
    seite.vm->setServer(QStringLiteral("kein host!"));
    Ausfuehren(seite.vm->pruefenCommand());
    // Typing another server drops the failed result, so the save has nothing left to warn about.
    seite.vm->setServer(QStringLiteral("db.lan"));
    seite.vm->speichernCommand()->execute();
    EXPECT_TRUE(seite.dialoge.aufrufe.empty());
    EXPECT_EQ(seite.vm->erfolg(), QStringLiteral("Die Einstellungen sind gespeichert."));
}

// Starts each case from a failed check, changes one field and looks whether the result is still
// shown.
TEST(EinrichtungViewModel, EineAenderungDerGeprueftenAngabenNimmtDieMarkeDerPruefungWeg) {
    const QString keinHost = QStringLiteral("kein host!");
    const struct {
        const char* feld;
        std::function<void(EinrichtungViewModel&)> aendern;
        // True if the change leaves the checked data the same: either the field plays no part in
        // the connection, or the value is equal once the blanks around it are cut.
        bool bleibt;
    } faelle[] = {
        {"Server", [](auto& vm) { vm.setServer(QStringLiteral("db.lan")); }, false},
        {"Port", [](auto& vm) { vm.setPort(27018); }, false},
        {"Benutzer", [](auto& vm) { vm.setBenutzer(QStringLiteral("praxis")); }, false},
        {"Kennwort", [](auto& vm) { vm.setKennwort(QStringLiteral("neu")); }, false},
        {"Datenbankname", [](auto& vm) { vm.setDatenbankname(QStringLiteral("praxis2")); }, false},
        // The same data: blanks around the server are no other server.
        {"Server mit Leerzeichen", [](auto& vm) { vm.setServer(QStringLiteral(" kein host! ")); }, true},
        {"Arbeitsplatzname", [](auto& vm) { vm.setArbeitsplatzname(QStringLiteral("Empfang")); }, true},
        {"GDT-Id", [](auto& vm) { vm.setGdtId(QStringLiteral("TCM1")); }, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.feld);
        Seite seite;
        auto& vm = *seite.vm;
        vm.setServer(keinHost);
        Ausfuehren(vm.pruefenCommand());
        ASSERT_TRUE(vm.hatPruefung());
        ASSERT_FALSE(vm.pruefungOk());
        fall.aendern(vm);
        EXPECT_EQ(vm.hatPruefung(), fall.bleibt) << vm.pruefergebnis().toStdString();
        // Whether the result stays or goes, the check must not turn into a passed one.
        EXPECT_FALSE(vm.pruefungOk());
    }
    // A blank server's note goes as soon as a server is typed.
    Seite seite;
    Ausfuehren(seite.vm->pruefenCommand());
    ASSERT_EQ(seite.vm->pruefergebnis(), QStringLiteral("Bitte zuerst den Rechner der Datenbank eintragen."));
    seite.vm->setServer(QStringLiteral("db.lan"));
    EXPECT_FALSE(seite.vm->hatPruefung());
}

// Follows a passed check through a change, a change back and a save, which needs a server that
// accepts the login.
TEST(EinrichtungViewModel, DieGrueneMarkeGehtMitEinerAenderungUndKommtMitDemAltenWertNichtWieder) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    Seite seite;
    auto& vm = *seite.vm;
    praxis.Eintragen(vm);
    Ausfuehren(vm.pruefenCommand());
    ASSERT_TRUE(vm.pruefungOk()) << vm.pruefergebnis().toStdString();
    vm.setKennwort(QStringLiteral("falsch"));
    EXPECT_FALSE(vm.pruefungOk());
    EXPECT_FALSE(vm.hatPruefung());
    vm.setKennwort(Q(praxis.angaben.Kennwort.value_or("")));
    // The password is the right one again, yet the mark stays away: the result was dropped at the
    // first change and comes back through a new check alone.
    EXPECT_FALSE(vm.pruefungOk());
    EXPECT_FALSE(vm.hatPruefung());
    // Saving keeps the mark of the data it saved: the typed password is now the stored one.
    Ausfuehren(vm.pruefenCommand());
    ASSERT_TRUE(vm.pruefungOk());
    // The save empties the password field. This is no change to the checked data, since the same
    // password is now read from the store, so the mark has to survive it.
    vm.speichernCommand()->execute();
    ASSERT_EQ(vm.kennwort(), QString());
    EXPECT_TRUE(vm.pruefungOk());
    EXPECT_EQ(vm.pruefergebnis(), Verbunden);
}

TEST(EinrichtungViewModel, SpeichernFragtNurNachEinerPruefungGenauDieserAngaben) {
    // Failed, changed and changed back: the failed check was about the data before the change.
    Seite seite;
    auto& vm = *seite.vm;
    vm.setServer(QStringLiteral("kein host!"));
    Ausfuehren(vm.pruefenCommand());
    ASSERT_FALSE(vm.pruefungOk());
    vm.setServer(QStringLiteral("db.lan"));
    vm.setServer(QStringLiteral("kein host!"));
    // The field holds the name that failed before, but the result is gone since the first change,
    // so the save asks nothing and reports plain success.
    vm.speichernCommand()->execute();
    EXPECT_TRUE(seite.dialoge.aufrufe.empty());
    EXPECT_EQ(vm.erfolg(), QStringLiteral("Die Einstellungen sind gespeichert."));

    // Changed while the check ran: its answer shows nowhere and asks nothing.
    Ordavin::Test::StummerServer stumm;
    Seite waehrend;
    auto& vm2 = *waehrend.vm;
    vm2.setServer(QStringLiteral("127.0.0.1"));
    vm2.setPort(stumm.Port());
    // Started with execute and not with Ausfuehren, because the change below has to happen while
    // the check is running.
    vm2.pruefenCommand()->execute();
    ASSERT_TRUE(vm2.prueft());
    // The change does not stop the running check: prueft stays true until the command has ended,
    // and then the answer is thrown away.
    vm2.setDatenbankname(QStringLiteral("praxis2"));
    EXPECT_TRUE(vm2.prueft());
    ASSERT_TRUE(warten([&] { return !vm2.pruefenCommand()->running(); }, 30000));
    EXPECT_FALSE(vm2.prueft());
    EXPECT_FALSE(vm2.hatPruefung()) << vm2.pruefergebnis().toStdString();
    EXPECT_FALSE(vm2.pruefungOk());
    // Puts back the preset name, so the data equal those the check ran with. The discarded answer
    // must still not lead to a question.
    vm2.setDatenbankname(QStringLiteral("ordavin"));
    vm2.speichernCommand()->execute();
    EXPECT_TRUE(waehrend.dialoge.aufrufe.empty());
    EXPECT_TRUE(fs::exists(waehrend.probe.datei));
}

// Two ways a save can fail: a blank server is turned down before anything is written, and a
// blocked file fails while writing. In both cases the signal must not be sent.
TEST(EinrichtungViewModel, OhneServerOderBeiEinemSchreibfehlerWirdNichtsGespeichert) {
    Seite ohneServer;
    QSignalSpy gespeichert(ohneServer.vm.get(), &EinrichtungViewModel::gespeichert);
    ohneServer.vm->setServer(QStringLiteral("   "));
    ohneServer.vm->speichernCommand()->execute();
    EXPECT_EQ(ohneServer.vm->fehler(),
              QStringLiteral("Bitte den Rechner eintragen, auf dem die Datenbank der Praxis "
                             "läuft (Name oder IP-Adresse)."));
    EXPECT_EQ(gespeichert.count(), 0);
    EXPECT_FALSE(fs::exists(ohneServer.probe.datei));

    // A folder where the settings file should be: the file cannot be written.
    Seite blockiert;
    fs::create_directories(blockiert.probe.datei / "x");
    QSignalSpy nichtGespeichert(blockiert.vm.get(), &EinrichtungViewModel::gespeichert);
    blockiert.vm->setServer(QStringLiteral("db.lan"));
    // Typed so that the test can see it stay in the field. A save that emptied the field before
    // writing would lose what the user entered.
    blockiert.vm->setKennwort(QStringLiteral("geheim"));
    blockiert.vm->speichernCommand()->execute();
    EXPECT_EQ(blockiert.vm->fehler(),
              QStringLiteral("Die Einstellungen ließen sich nicht speichern (Pfad ist ein Ordner)."));
    EXPECT_EQ(nichtGespeichert.count(), 0);
    EXPECT_EQ(blockiert.vm->kennwort(), QStringLiteral("geheim")) << "nichts vom Speichern geschieht";
    EXPECT_FALSE(blockiert.vm->istVerbunden());
    EXPECT_FALSE(blockiert.vm->hatErfolg());
    // The settings in memory must not run ahead of the file: after the failed write the
    // environment still counts as not set up.
    EXPECT_FALSE(blockiert.probe.umgebung->Einstellungen().IstEingerichtet());
    EXPECT_TRUE(blockiert.vm->speichernCommand()->canExecute());

    // Once the way is free, the same page saves.
    fs::remove_all(blockiert.probe.datei);
    // Nothing is typed again here: the page still holds the server and the password from the
    // failed attempt, and that is enough.
    blockiert.vm->speichernCommand()->execute();
    EXPECT_FALSE(blockiert.vm->hatFehler());
    EXPECT_EQ(nichtGespeichert.count(), 1);
}

// Reads back what the page would connect with, without a connection being made, and covers typed,
// stored and missing values.
TEST(EinrichtungViewModel, DieVerbindungsangabenKommenAusDemFormular) {
    auto zugang = Zugang("db", 27017);
    zugang.KennwortGeschuetzt = "probe:gespeichert";
    Seite seite(MitZugang(zugang));
    auto& vm = *seite.vm;
    vm.setServer(QStringLiteral(" db.lan "));
    vm.setPort(27018.7);
    vm.setBenutzer(QStringLiteral(" praxis "));
    vm.setDatenbankname(QString());
    // Server and user lose the blanks around them, the port 27018.7 becomes 27018 and the empty
    // database name becomes "ordavin". The password field is untouched, so the stored one is
    // opened: "probe:gespeichert" gives "gespeichert".
    auto angaben = vm.Angaben();
    ASSERT_TRUE(angaben);
    EXPECT_EQ(angaben->Server, "db.lan");
    EXPECT_EQ(angaben->Port, 27018);
    EXPECT_EQ(angaben->Benutzer, "praxis");
    EXPECT_EQ(angaben->Kennwort, "gespeichert");
    EXPECT_EQ(angaben->Datenbankname, "ordavin");
    // No field of the page sets this value; tests with a real login skip when their server uses
    // another one.
    EXPECT_EQ(angaben->Anmeldedatenbank, "admin");

    vm.setKennwort(QStringLiteral(" neu "));
    vm.setBenutzer(QStringLiteral(" "));
    vm.setPort(QVariant());
    angaben = vm.Angaben();
    EXPECT_EQ(angaben->Kennwort, " neu ") << "wie getippt";
    EXPECT_EQ(angaben->Benutzer, std::nullopt);
    // The emptied field gives 27017 and not the 27018.7 typed before it.
    EXPECT_EQ(angaben->Port, 27017);

    // A stored password that does not open here counts as none.
    auto fremd = zugang;
    fremd.KennwortGeschuetzt = "dpapi:anderer-rechner";
    Seite andere(MitZugang(fremd));
    // The value could be read without a check for nullopt because no user is stored here: a user
    // with an unreadable password would be turned down.
    EXPECT_EQ(andere.vm->Angaben()->Kennwort, std::nullopt);

    vm.setServer(QStringLiteral("  "));
    EXPECT_EQ(vm.Angaben(), std::nullopt);
    EXPECT_FALSE(vm.pruefungOk());
    EXPECT_EQ(vm.pruefergebnis(), QStringLiteral("Bitte zuerst den Rechner der Datenbank eintragen."));
}

// Both inputs are settled before a connection is tried. The second case also shows that the
// message names the server without the blanks around it.
TEST(EinrichtungViewModel, DiePruefungOhneGueltigenRechnerVersuchtNichtsUndSpeichertNichts) {
    struct Fall {
        QString server;
        QString ergebnis;
    };
    const std::vector<Fall> faelle = {
        {QStringLiteral(" "), QStringLiteral("Bitte zuerst den Rechner der Datenbank eintragen.")},
        {QStringLiteral(" kein host "),
         QStringLiteral("„kein host“ ist kein gültiger Rechnername. Bitte den Namen oder die IP-Adresse des "
                        "Datenbankrechners eintragen.")},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.server.toStdString());
        Seite seite;
        seite.vm->setServer(fall.server);
        Ausfuehren(seite.vm->pruefenCommand());
        EXPECT_FALSE(seite.vm->prueft());
        EXPECT_FALSE(seite.vm->pruefungOk());
        EXPECT_EQ(seite.vm->pruefergebnis(), fall.ergebnis);
        EXPECT_TRUE(seite.vm->hatPruefung());
        // A check writes no settings file, whatever its result.
        EXPECT_FALSE(fs::exists(seite.probe.datei));
    }
}

// Checks first with the right access and then with a wrong password. The first run also prepares
// the database, which is why the test looks into it afterwards.
TEST(EinrichtungViewModel, DiePruefungRichtetDieDatenbankEinOderNenntDenGrund) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    Seite seite;
    auto& vm = *seite.vm;
    praxis.Eintragen(vm);
    QSignalSpy prueft(&vm, &EinrichtungViewModel::prueftChanged);
    QStringList ergebnisse;
    // Collects each text the page shows, so the notice during the check is seen as well as the
    // result at the end.
    QObject::connect(&vm, &EinrichtungViewModel::pruefergebnisChanged,
                     [&] { ergebnisse << vm.pruefergebnis(); });
    Ausfuehren(vm.pruefenCommand());
    EXPECT_EQ(ergebnisse, (QStringList{QStringLiteral("Verbindung wird geprüft …"), Verbunden}))
        << ergebnisse.join('|').toStdString();
    EXPECT_TRUE(vm.pruefungOk());
    EXPECT_FALSE(vm.prueft());
    // Two changes: prueft goes to true at the start and back to false at the end.
    EXPECT_EQ(prueft.count(), 2);
    // Prepared: the schema document and the indexes are there.
    EXPECT_TRUE(praxis.db.Sammlung("einstellungen")
                    .FindenEins(BsonDokument::AusJson(R"({"_id": "schema"})"), {}, {}));
    // Asks the server for the indexes of "rezepte" and looks for one by its name in the answer, as
    // proof that the check created them.
    const auto indizes = praxis.db.Verbindung().Befehl(
        praxis.angaben.Datenbankname, BsonDokument::AusJson(R"({"listIndexes": "rezepte"})"), {});
    EXPECT_NE(indizes.AlsJson().find("patient_datum"), std::string::npos);
    EXPECT_FALSE(fs::exists(seite.probe.datei)) << "eine Prüfung speichert nichts";

    vm.setKennwort(QStringLiteral("falsch"));
    Ausfuehren(vm.pruefenCommand());
    EXPECT_FALSE(vm.pruefungOk());
    EXPECT_EQ(vm.pruefergebnis(),
              QStringLiteral("Benutzer oder Kennwort der Datenbank stimmen nicht. Bitte prüfen "
                             "(Groß- und Kleinschreibung)."));
    EXPECT_FALSE(vm.prueft());
    EXPECT_FALSE(fs::exists(seite.probe.datei));
}

TEST(EinrichtungViewModel, DiePruefungOhneServerNenntRechnerUndPort) {
    Seite seite;
    // A port that was free a moment ago, so no server is expected to answer there. The message
    // must repeat the number.
    const int port = FreierPort();
    seite.vm->setServer(QStringLiteral("127.0.0.1"));
    seite.vm->setPort(port);
    Ausfuehren(seite.vm->pruefenCommand());
    EXPECT_FALSE(seite.vm->pruefungOk());
    EXPECT_EQ(seite.vm->pruefergebnis(),
              QStringLiteral(
                  "Keine Verbindung zu 127.0.0.1:%1. Läuft der Datenbankdienst auf dem Praxisrechner, und "
                  "ist der Rechner im Netz erreichbar?")
                  .arg(port));
    EXPECT_FALSE(seite.vm->prueft());
}

TEST(EinrichtungViewModel, DateiwahlFuerDieGdtDateien) {
    Seite seite;
    auto& vm = *seite.vm;
    // The dialog service hands out these answers in order, one for each file dialog; nullopt
    // stands for a cancelled dialog.
    seite.dialoge.pfade = {QStringLiteral("/srv/gdt/ein.gdt"), std::nullopt,
                           QStringLiteral("/srv/gdt/aus.gdt")};
    Ausfuehren(vm.importWaehlenCommand());
    EXPECT_EQ(vm.importdatei(), QStringLiteral("/srv/gdt/ein.gdt"));
    Ausfuehren(vm.importWaehlenCommand());
    EXPECT_EQ(vm.importdatei(), QStringLiteral("/srv/gdt/ein.gdt")) << "abgebrochen ändert nichts";
    Ausfuehren(vm.exportWaehlenCommand());
    EXPECT_EQ(vm.exportdatei(), QStringLiteral("/srv/gdt/aus.gdt"));
    ASSERT_EQ(seite.dialoge.aufrufe.size(), 3u);
    EXPECT_EQ(seite.dialoge.aufrufe[0].titel, QStringLiteral("GDT-Datei vom Praxissystem"));
    // With an empty field the dialog proposes a fixed file name. The second call, recorded as
    // entry 1, proposes the path that was already chosen.
    EXPECT_EQ(seite.dialoge.aufrufe[0].text, QStringLiteral("PVS2TCM.gdt"));
    EXPECT_EQ(seite.dialoge.aufrufe[1].text, QStringLiteral("/srv/gdt/ein.gdt"));
    EXPECT_EQ(seite.dialoge.aufrufe[2].titel, QStringLiteral("GDT-Datei an das Praxissystem"));
    EXPECT_EQ(seite.dialoge.aufrufe[2].text, QStringLiteral("TCM2PVS.gdt"));
}

// Tests the code's own view model by itself: showing and hiding, copying, saving, and what happens
// when there is no code.
TEST(EinrichtungViewModel, DerCodeAmBildschirm) {
    ViewModels::EinrichtungscodeViewModel code;
    EXPECT_EQ(code.anzeige(), QString());
    EXPECT_FALSE(code.hatCode());
    EXPECT_EQ(code.zeigenText(), QStringLiteral("Anzeigen"));
    // Nine characters of prefix, 46 in the middle and five at the end make 60, which is longer
    // than the mask of 32.
    const QString text =
        QStringLiteral("ORDAVIN1-") + QString(46, QLatin1Char('A')) + QStringLiteral("-1a2b");
    ASSERT_EQ(text.size(), 60);
    code.setMeldung(QStringLiteral("alt"));
    // Setting a code clears an old message and hides the code, even if the one before it was
    // visible.
    code.Setzen(text);
    EXPECT_EQ(code.anzeige(), Bullets);
    EXPECT_FALSE(code.hatMeldung());
    code.umschaltenCommand()->execute();
    EXPECT_EQ(code.anzeige(), text);
    EXPECT_EQ(code.zeigenText(), QStringLiteral("Verbergen"));
    code.Setzen(QStringLiteral("kurz"));
    EXPECT_EQ(code.anzeige(), Bullets) << "ein neuer Code ist verborgen, wie lang er auch ist";

    // Copying and saving take the real text, also while it is hidden.
    Probedialoge dialoge;
    Abwarten(code.Kopieren(dialoge));
    ASSERT_EQ(dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(dialoge.aufrufe[0].text, QStringLiteral("kurz"));
    EXPECT_EQ(code.meldung(),
              QStringLiteral("Kopiert. Am neuen Arbeitsplatz unter „Einrichtungscode einfügen“ einfügen."));
    dialoge.kopierenGelingt = false;
    Abwarten(code.Kopieren(dialoge));
    EXPECT_EQ(code.meldung(), QStringLiteral("Kopieren ging nicht. Bitte „Als Datei speichern“ nehmen."));

    const Kern::Test::TemporaererOrdner ordner;
    const auto datei = ordner.Pfad() / "Ordavin-Einrichtungscode.txt";
    Schreiben(datei, "alter Inhalt, lesbar für alle");
    // The file exists beforehand and can be read by others, so the test shows that saving tightens
    // an existing file to 0600 and not just a new one.
    fs::permissions(datei, fs::perms(0644));
    dialoge.pfade = {Q(datei.string()), std::nullopt};
    Abwarten(code.Speichern(dialoge));
    // The file holds the code itself with a Windows line end, not the mask that is on the screen
    // at this moment.
    EXPECT_EQ(Lesen(datei), "kurz\r\n");
    EXPECT_EQ(Rechte(datei), 0600u);
    EXPECT_EQ(code.meldung(),
              QStringLiteral("Gespeichert: ") + Q(datei.string()) +
                  QStringLiteral(". Die Datei ist so geheim wie ein Kennwort – nach dem Einrichten "
                                 "löschen."));
    EXPECT_EQ(dialoge.aufrufe.back().titel, QStringLiteral("Einrichtungscode speichern"));
    EXPECT_EQ(dialoge.aufrufe.back().text, QStringLiteral("Ordavin-Einrichtungscode.txt [txt|Textdatei]"));
    Abwarten(code.Speichern(dialoge));
    EXPECT_EQ(code.meldung().left(12), QStringLiteral("Gespeichert:")) << "abgebrochen ändert nichts";

    // The folder "fehlt" does not exist. Saving does not create it but reports the error.
    dialoge.pfade = {Q((ordner.Pfad() / "fehlt" / "code.txt").string())};
    Abwarten(code.Speichern(dialoge));
    EXPECT_EQ(code.meldung(), QStringLiteral("Speichern ging nicht (Datei oder Ordner nicht gefunden)."));

    // Without a code neither does anything.
    ViewModels::EinrichtungscodeViewModel leer;
    Probedialoge still;
    Abwarten(leer.Kopieren(still));
    Abwarten(leer.Speichern(still));
    // Not even a file dialog may open, which is why the record of calls is empty.
    EXPECT_TRUE(still.aufrufe.empty());
}

// Takes one code through three stages: damaged, wrapped over lines, and saved. The page must take
// over the whole code or nothing of it.
TEST(EinrichtungViewModel, EinEingefuegterCodeFuelltDasFormularOderLaesstEsUnveraendert) {
    // A server the client refuses: the check fails at once.
    Einrichtungscode code;
    code.Server = "kein host";
    code.Port = 27018;
    code.Datenbankname = "praxis";
    code.Benutzer = "ordavin";
    code.Kennwort = "geheim";
    // 44 characters of Base64 with one padding sign, the length that 32 bytes have.
    code.Praxisschluessel = std::string(43, 'A') + "=";
    const auto text = code.AlsText();

    Seite seite;
    auto& vm = *seite.vm;
    vm.setServer(QStringLiteral("vorher"));
    // A wrong check character.
    auto falsch = text;
    // Picks a character that surely differs from the present one: "0" becomes "1" and anything
    // else becomes "0".
    falsch.back() = falsch.back() == '0' ? '1' : '0';
    vm.setCodeEingabe(Q(falsch));
    Ausfuehren(vm.codeUebernehmenCommand());
    EXPECT_FALSE(vm.codeOk());
    std::string erwartet;
    // The expected text comes from the reader itself, so the test checks that the page passes the
    // reason on unchanged, whatever its wording is.
    try {
        Einrichtungscode::Lesen(falsch);
    } catch (const std::exception& e) {
        erwartet = e.what();
    }
    EXPECT_EQ(vm.codeMeldung(), Q(erwartet));
    EXPECT_EQ(vm.server(), QStringLiteral("vorher"));
    EXPECT_EQ(vm.port(), QVariant(27017.0));
    EXPECT_EQ(vm.kennwort(), QString());
    EXPECT_EQ(vm.UebernommenerSchluessel(), std::nullopt);
    EXPECT_FALSE(vm.hatPruefung());

    // Wrapped in a mail: white space inside is ignored. The check fails, the key stays.
    vm.setCodeEingabe(Q(text.substr(0, 20) + "\n  " + text.substr(20)));
    // The command takes the code over and then checks the connection with it, so waiting for the
    // command covers the result of the check too.
    Ausfuehren(vm.codeUebernehmenCommand());
    EXPECT_TRUE(vm.codeOk());
    EXPECT_EQ(vm.codeMeldung(),
              QStringLiteral("Übernommen. Die Verbindung wird geprüft; danach unten „Speichern“."));
    EXPECT_EQ(vm.codeEingabe(), QString());
    EXPECT_EQ(vm.server(), QStringLiteral("kein host"));
    EXPECT_EQ(vm.port(), QVariant(27018.0));
    EXPECT_EQ(vm.benutzer(), QStringLiteral("ordavin"));
    EXPECT_EQ(vm.kennwort(), QStringLiteral("geheim"));
    EXPECT_EQ(vm.datenbankname(), QStringLiteral("praxis"));
    EXPECT_FALSE(vm.pruefungOk());
    EXPECT_TRUE(vm.pruefergebnis().startsWith(QStringLiteral("„kein host“ ist kein gültiger Rechnername.")));
    // No field shows the practice key, so the page keeps it aside until the save. The failed check
    // does not discard it.
    EXPECT_EQ(vm.UebernommenerSchluessel(), code.Praxisschluessel);
    EXPECT_FALSE(fs::exists(seite.probe.datei)) << "erst Speichern schreibt";

    // Replaces the server that cannot be reached by name. This also drops the failed check, so the
    // save asks nothing, and the key taken from the code survives the change.
    vm.setServer(QStringLiteral("127.0.0.1"));
    vm.speichernCommand()->execute();
    const auto gespeichert = seite.Gespeichert();
    EXPECT_EQ(gespeichert.PraxisschluesselGeschuetzt, "probe:" + *code.Praxisschluessel);
    EXPECT_EQ(gespeichert.Datenbank->KennwortGeschuetzt, "probe:geheim");
    EXPECT_EQ(gespeichert.Datenbank->Datenbankname, "praxis");
    // Once the key is in the settings the page lets go of its copy, so a later save cannot bring
    // back an outdated key.
    EXPECT_EQ(vm.UebernommenerSchluessel(), std::nullopt) << "nach dem Speichern vergessen";
}

TEST(EinrichtungViewModel, EinCodeAusEinerDatei) {
    Einrichtungscode code;
    code.Server = "kein host";
    code.Port = 27017;
    // This code has no user, password or practice key; these parts are optional.
    const auto text = code.AlsText();
    const Kern::Test::TemporaererOrdner ordner;
    const auto mitMarke = ordner.Pfad() / "code.txt";
    // A UTF-8 byte order mark in front and a line end behind, as text editors write them. The
    // reader has to skip both.
    Schreiben(mitMarke, "\xEF\xBB\xBF" + text + "\r\n");

    Seite seite;
    auto& vm = *seite.vm;
    // One answer for each of the three runs: cancelled, a file that does not exist, and the file
    // with the code.
    seite.dialoge.pfade = {std::nullopt, Q((ordner.Pfad() / "fehlt.txt").string()), Q(mitMarke.string())};
    Ausfuehren(vm.codeAusDateiCommand());
    EXPECT_FALSE(vm.hatCodeMeldung()) << "abgebrochen";
    Ausfuehren(vm.codeAusDateiCommand());
    EXPECT_FALSE(vm.codeOk());
    EXPECT_EQ(vm.codeMeldung(),
              QStringLiteral("Die Datei ließ sich nicht lesen (Datei oder Ordner nicht gefunden)."));
    Ausfuehren(vm.codeAusDateiCommand());
    EXPECT_TRUE(vm.codeOk());
    EXPECT_EQ(vm.server(), QStringLiteral("kein host"));
    // The first dialog of the three; even the cancelled run recorded its title and file filter.
    EXPECT_EQ(seite.dialoge.aufrufe.front().titel, QStringLiteral("Einrichtungscode öffnen"));
    EXPECT_EQ(seite.dialoge.aufrufe.front().text, QStringLiteral("Einrichtungscode (Textdatei) [txt]"));
}

// Plays the whole way from one workstation to the next: A has the access and makes the code, B
// starts empty and gets access and practice key from that code alone.
TEST(EinrichtungViewModel, EinCodeVonArbeitsplatzAVerbindetArbeitsplatzBMitDerselbenPraxis) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    Seite a(MitZugang(praxis.Zugang()));
    EXPECT_TRUE(a.vm->zeigtWeitere());
    Abwarten(a.vm->Aktivieren());
    // The practice as a whole has no key yet. This is no problem to report, because showing the
    // code will create one.
    EXPECT_EQ(a.vm->Schluesselstand(), PraxisschluesselStand::NochKeiner);
    EXPECT_FALSE(a.vm->schluesselProblem());

    Ausfuehren(a.vm->codeZeigenCommand());
    ASSERT_TRUE(a.vm->code()->hatCode()) << a.vm->code()->meldung().toStdString();
    // A code set through Setzen starts hidden; one made by this command is shown at once, since
    // the user has just asked for it.
    EXPECT_TRUE(a.vm->code()->sichtbar()) << "frisch erstellt im Klartext";
    EXPECT_EQ(a.vm->code()->anzeige(), a.vm->code()->text());
    EXPECT_FALSE(a.vm->hatCodeHinweis());
    EXPECT_EQ(a.vm->Schluesselstand(), PraxisschluesselStand::Passt) << "der Schlüssel ist angelegt";
    const auto schluesselA = a.probe.umgebung->Praxisschluessel();
    ASSERT_TRUE(schluesselA);
    EXPECT_EQ(Einrichtungscode::Lesen(a.vm->code()->text().toStdString()).Praxisschluessel, schluesselA);

    Seite b;
    b.vm->setCodeEingabe(a.vm->code()->text());
    // Includes the check, this time against the real server, so B is known to connect before it
    // saves.
    Ausfuehren(b.vm->codeUebernehmenCommand());
    EXPECT_TRUE(b.vm->codeOk());
    EXPECT_TRUE(b.vm->pruefungOk()) << b.vm->pruefergebnis().toStdString();
    EXPECT_EQ(b.vm->pruefergebnis(), Verbunden);
    b.vm->speichernCommand()->execute();
    ASSERT_FALSE(b.vm->hatFehler());
    // Compares the whole access including the protected password, which works because both
    // environments protect it in the same way.
    EXPECT_EQ(b.probe.umgebung->Einstellungen().Datenbank, a.probe.umgebung->Einstellungen().Datenbank);
    EXPECT_EQ(b.probe.umgebung->Praxisschluessel(), schluesselA);
    EXPECT_TRUE(b.vm->zeigtWeitere());
    // The save started the key state's reload; it reads the same as an activation.
    EXPECT_TRUE(warten([&] { return b.vm->Schluesselstand().has_value(); }));
    EXPECT_EQ(b.vm->Schluesselstand(), PraxisschluesselStand::Passt);
    Abwarten(b.vm->Aktivieren());
    EXPECT_EQ(b.vm->Schluesselstand(), PraxisschluesselStand::Passt);
}

// The page stays open while another process creates the practice key. Activating the page again
// must show the key, and saving must not remove it.
TEST(EinrichtungViewModel, EineOffeneSeiteBehaeltUndZeigtDenSchluesselDenEinAndererProzessAnlegte) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    const auto start = MitZugang(praxis.Zugang());
    Seite seite(start);
    // Writes the access into the file, because the second process learns it from there and not
    // from the page's memory.
    ArbeitsplatzSpeicher::Speichern(start, seite.probe.datei);
    auto& vm = *seite.vm;
    Abwarten(vm.Aktivieren());
    EXPECT_EQ(vm.Schluesselstand(), PraxisschluesselStand::NochKeiner);

    // The editor of a GDT call stores a practitioner's mail password: that makes the practice key.
    const auto editor = ZweiterProzess(seite.probe.datei);
    const auto schluessel = editor->PraxisschluesselSicherstellen({});
    ASSERT_EQ(seite.Gespeichert().PraxisschluesselGeschuetzt, "probe:" + schluessel);

    // Shown again, the page reads the key state from the file as it is now.
    Abwarten(vm.Aktivieren());
    EXPECT_EQ(vm.Schluesselstand(), PraxisschluesselStand::Passt);
    EXPECT_FALSE(vm.schluesselProblem());

    // Saved with nothing changed, the key stays, and this window sends with it.
    vm.speichernCommand()->execute();
    ASSERT_FALSE(vm.hatFehler()) << vm.fehler().toStdString();
    // The page was built before the key existed, so a save of its loaded state would have erased
    // the key.
    EXPECT_EQ(seite.Gespeichert().PraxisschluesselGeschuetzt, "probe:" + schluessel);
    EXPECT_EQ(seite.probe.umgebung->Praxisschluessel(), schluessel);
    // Gives back the key that is there. A new one would shut out the other workstations of the
    // practice.
    EXPECT_EQ(seite.probe.umgebung->PraxisschluesselSicherstellen({}), schluessel);
    Abwarten(vm.Aktivieren());
    EXPECT_EQ(vm.Schluesselstand(), PraxisschluesselStand::Passt);
}

// The first workstation creates the practice's key, the second one holds a different one. The test
// follows the report, the code without a key, the declined question and the replacement.
TEST(EinrichtungViewModel, EinAndererSchluesselWirdGemeldetUndNeuAnlegenErsetztIhn) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    Seite erster(MitZugang(praxis.Zugang()));
    // Records the practice's key in the shared database, so the key of the second workstation has
    // something to differ from.
    erster.probe.umgebung->PraxisschluesselSicherstellen({});
    auto anders = MitZugang(praxis.Zugang());
    // 42 letters, an "A" and the padding sign make 44 characters. The last letter before the
    // padding carries two unused bits, which are zero in "A" but not in "B", so strict readers
    // accept the text.
    anders.PraxisschluesselGeschuetzt = "probe:" + std::string(42, 'B') + "A=";
    Seite seite(anders);
    auto& vm = *seite.vm;
    QSignalSpy titel(&vm, &EinrichtungViewModel::schluesselstandChanged);
    Abwarten(vm.Aktivieren());
    EXPECT_EQ(vm.Schluesselstand(), PraxisschluesselStand::Anderer);
    // The property for the page gives the state as a number, and Anderer is 3 there; a change in
    // the order of the enumeration would break this.
    EXPECT_EQ(vm.schluesselstand(), QVariant(3));
    EXPECT_TRUE(vm.schluesselProblem());
    EXPECT_EQ(vm.schluesselTitel(),
              QStringLiteral("Dieser Arbeitsplatz hat einen anderen Praxisschlüssel als die "
                             "Praxis"));
    EXPECT_GE(titel.count(), 1);
    EXPECT_TRUE(vm.sicherungGeladen()) << "danach der Stand der Sicherung";

    Ausfuehren(vm.codeZeigenCommand());
    ASSERT_TRUE(vm.code()->hatCode());
    // The code is still made, so a new workstation can reach the database, but a key that does not
    // fit the practice is not passed on.
    EXPECT_EQ(Einrichtungscode::Lesen(vm.code()->text().toStdString()).Praxisschluessel, std::nullopt);
    EXPECT_EQ(vm.codeHinweis(),
              QStringLiteral(
                  "Der Code enthält keinen Praxisschlüssel, weil der dieses Arbeitsplatzes nicht zur Praxis "
                  "passt. Ein neuer Arbeitsplatz kann damit Rezepte schreiben, aber keine Mails senden – den "
                  "Code dafür an einem Arbeitsplatz holen, der schon sendet."));

    // Declined, nothing changes.
    Ausfuehren(vm.schluesselNeuAnlegenCommand());
    EXPECT_TRUE(vm.code()->hatCode());
    EXPECT_EQ(vm.Schluesselstand(), PraxisschluesselStand::Anderer);
    // One dialog in total, so showing the code asked nothing.
    ASSERT_EQ(seite.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(seite.dialoge.aufrufe[0].titel, QStringLiteral("Neuen Praxisschlüssel anlegen?"));
    EXPECT_EQ(
        seite.dialoge.aufrufe[0].text,
        QStringLiteral(
            "Nur, wenn kein Arbeitsplatz der Praxis den Praxisschlüssel mehr hat. Sonst bitte dort den "
            "Einrichtungscode holen.\n\nEin neuer Schlüssel gilt für die ganze Praxis:\n• Die "
            "Mailkennwörter aller Behandler (Stammdaten › Behandler) bitte neu eintragen.\n• Die "
            "übrigen Arbeitsplätze brauchen danach den neuen Einrichtungscode. [Neu anlegen|Abbrechen]"));

    seite.dialoge.antwortJa = true;
    Ausfuehren(vm.schluesselNeuAnlegenCommand());
    EXPECT_EQ(vm.Schluesselstand(), PraxisschluesselStand::Passt);
    EXPECT_FALSE(vm.schluesselProblem());
    // The old code disappears along with its hint, because it was made before the new key and does
    // not contain it.
    EXPECT_FALSE(vm.code()->hatCode());
    EXPECT_FALSE(vm.hatCodeHinweis());
    EXPECT_EQ(vm.code()->meldung(),
              QStringLiteral("Ein neuer Praxisschlüssel gilt jetzt. Bitte Mailkennwörter neu "
                             "eintragen und den übrigen Arbeitsplätzen den neuen "
                             "Einrichtungscode geben."));
    // Seen from the first workstation: its key was the practice's key before and now counts as a
    // different one.
    EXPECT_EQ(erster.probe.umgebung->PraxisschluesselStand({}), PraxisschluesselStand::Anderer)
        << "der Schlüssel der Praxis ist ersetzt";
}

// Two ways in which the code cannot be complete. Without the key there is still a code with a
// hint; without a readable database password there is no code at all.
TEST(EinrichtungViewModel, OhneSchluesselOderOhneOeffenbaresKennwortZeigtDerCodeWasFehlt) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    Seite erster(MitZugang(praxis.Zugang()));
    erster.probe.umgebung->PraxisschluesselSicherstellen({});

    Seite ohneSchluessel(MitZugang(praxis.Zugang()));
    Ausfuehren(ohneSchluessel.vm->codeZeigenCommand());
    // Fehlt and not NochKeiner: the practice has a key, just not on this workstation, so none is
    // created.
    EXPECT_EQ(ohneSchluessel.vm->Schluesselstand(), PraxisschluesselStand::Fehlt);
    EXPECT_TRUE(ohneSchluessel.vm->code()->hatCode());
    EXPECT_EQ(ohneSchluessel.vm->codeHinweis(),
              QStringLiteral(
                  "Der Code enthält den Praxisschlüssel nicht, weil er diesem Arbeitsplatz fehlt. Ein neuer "
                  "Arbeitsplatz kann damit Rezepte schreiben, aber keine Mails senden – den Code dafür an "
                  "einem Arbeitsplatz holen, der schon sendet."));
    EXPECT_EQ(ohneSchluessel.vm->schluesselTitel(),
              QStringLiteral("Diesem Arbeitsplatz fehlt der Praxisschlüssel"));

    auto fremd = praxis.Zugang();
    fremd.KennwortGeschuetzt = "dpapi:anderer-rechner";
    Seite ohneKennwort(MitZugang(fremd));
    // Puts an older code on the page, so the test shows that the failed command removes it and
    // does not leave it standing as if it were current.
    ohneKennwort.vm->code()->Setzen(QStringLiteral("alt"));
    Ausfuehren(ohneKennwort.vm->codeZeigenCommand());
    EXPECT_FALSE(ohneKennwort.vm->code()->hatCode());
    EXPECT_FALSE(ohneKennwort.vm->code()->sichtbar());
    EXPECT_FALSE(ohneKennwort.vm->hatCodeHinweis());
    EXPECT_EQ(ohneKennwort.vm->code()->meldung(),
              QStringLiteral(
                  "Der Code lässt sich an diesem Arbeitsplatz nicht erstellen: Das Datenbank-Kennwort ist "
                  "hier nicht zu öffnen. Bitte an einem anderen Arbeitsplatz holen oder das Kennwort oben "
                  "neu eintragen."));
}

// Writes a state of the nightly backup into the database, activates a new page and compares text
// and flags. The dates come out in German form, and seconds are cut, so 02:30:07 reads 02:30.
TEST(EinrichtungViewModel, DerStandDerLetztenNaechtlichenSicherung) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    struct Fall {
        const char* name;
        std::optional<Sicherungsstand> stand;
        QString text;
    };
    Sicherungsstand gut;
    gut.Datum = "2025-03-05";
    gut.Uhrzeit = "02:30:00";
    gut.Ok = true;
    gut.Datei = "ordavin-2025-03-05-023000.zip";
    gut.Rechner = "server";
    gut.Dokumente = 1234;
    // Ok is not set here and counts as false, which makes this state a failed backup with a
    // reason.
    Sicherungsstand schlecht;
    schlecht.Datum = "2025-03-06";
    schlecht.Uhrzeit = "02:30:07";
    schlecht.Rechner = "server";
    schlecht.Meldung = "Kein Platz mehr.";
    const std::vector<Fall> faelle = {
        {"keine", std::nullopt,
         QStringLiteral(
             "Es gibt noch keine nächtliche Sicherung. Am Rechner der Datenbank richtet „Diesen Rechner zur "
             "Datenbank machen“ sie ein; bis dahin bitte von Hand sichern.")},
        {"gelungen", gut,
         QStringLiteral("Letzte nächtliche Sicherung: 05.03.2025 um 02:30 Uhr auf „server“, 1234 Einträge.")},
        {"fehlgeschlagen", schlecht,
         QStringLiteral(
             "Die letzte nächtliche Sicherung (06.03.2025 um 02:30 Uhr auf „server“) ist fehlgeschlagen: "
             "Kein Platz mehr.")},
    };
    // The cases share one database and depend on their order: the one without a state must run
    // before the first is written, and the next one replaces it.
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        if (fall.stand)
            Datensicherung::StandSchreiben(praxis.Mongo(), *fall.stand, {});
        Seite seite(MitZugang(praxis.Zugang()));
        auto& vm = *seite.vm;
        QSignalSpy fehlt(&vm, &EinrichtungViewModel::sicherungFehltChanged);
        Abwarten(vm.Aktivieren());
        EXPECT_TRUE(vm.sicherungGeladen());
        EXPECT_EQ(vm.LetzteSicherung(), fall.stand);
        EXPECT_EQ(vm.sicherungText(), fall.text);
        // Once the state is loaded, exactly one of missing, good and failed is true. nullopt means
        // that no nightly backup was recorded.
        EXPECT_EQ(vm.sicherungFehlt(), !fall.stand);
        EXPECT_EQ(vm.sicherungOk(), fall.stand && fall.stand->Ok);
        EXPECT_EQ(vm.sicherungFehlgeschlagen(), fall.stand && !fall.stand->Ok);
        EXPECT_GE(fehlt.count(), 1);
    }

    // In the first setup nothing of this is loaded.
    Seite ersterStart(MitZugang(praxis.Zugang()), true);
    Abwarten(ersterStart.vm->Aktivieren());
    EXPECT_FALSE(ersterStart.vm->sicherungGeladen());
    EXPECT_EQ(ersterStart.vm->Schluesselstand(), std::nullopt);
}

// A date and a time that both exist are put into German form. If either does not, such as 30
// February or 25 o'clock, both are shown as they came with a blank between them. Two empty texts
// therefore give a single blank.
TEST(EinrichtungViewModel, DieZeitEinerSicherungAufDeutsch) {
    const std::vector<std::pair<std::pair<std::string, std::string>, QString>> faelle = {
        {{"2025-03-05", "02:30:00"}, QStringLiteral("05.03.2025 um 02:30 Uhr")},
        {{"2025-12-31", "23:59:59"}, QStringLiteral("31.12.2025 um 23:59 Uhr")},
        {{"2025-03-05", "02:30"}, QStringLiteral("05.03.2025 um 02:30 Uhr")},
        {{"gestern", "früh"}, QStringLiteral("gestern früh")},
        {{"2025-02-30", "02:30:00"}, QStringLiteral("2025-02-30 02:30:00")},
        {{"2025-03-05", "25:00:00"}, QStringLiteral("2025-03-05 25:00:00")},
        {{"", ""}, QStringLiteral(" ")},
    };
    for (const auto& [eingabe, anzeige] : faelle) {
        SCOPED_TRACE(eingabe.first + " " + eingabe.second);
        EXPECT_EQ(EinrichtungViewModel::Anzeige(eingabe.first, eingabe.second), anzeige);
    }
    // The second form takes date and time in one text, as a backup archive stores them.
    EXPECT_EQ(EinrichtungViewModel::Anzeige("2026-03-05 02:30:00"),
              QStringLiteral("05.03.2026 um 02:30 Uhr"));
}

// A failed read changes the text alone. The flag for a missing backup stays false, because without
// a connection nobody knows whether there is one.
TEST(EinrichtungViewModel, OhneErreichbareDatenbankIstDerStandDerSicherungNichtZuLesen) {
    Seite seite(MitZugang(Zugang("127.0.0.1", FreierPort())));
    Abwarten(seite.vm->SicherungsstandLaden());
    EXPECT_EQ(seite.vm->sicherungText(), KeineVerbindung);
    EXPECT_FALSE(seite.vm->sicherungGeladen());
    EXPECT_FALSE(seite.vm->sicherungFehlt()) << "unverändert";
}

// The save accepts the server name because no check ran before it. The trouble appears when the
// database is opened, so the activation has to deal with it.
TEST(EinrichtungViewModel, EineNichtZuOeffnendeDatenbankBeendetDieAktivierungOhneFehlerNachAussen) {
    // The client refuses a server name with blanks: opening the work environment's database throws.
    Seite seite;
    auto& vm = *seite.vm;
    vm.setServer(QStringLiteral("kein host"));
    vm.speichernCommand()->execute();
    ASSERT_FALSE(vm.hatFehler());
    // Confirms the premise of the test: without an exception here the rest would prove nothing.
    EXPECT_ANY_THROW(seite.probe.umgebung->Datenbank());
    // The reload the save started ends by itself.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    auto aktivierung = vm.Aktivieren();
    ASSERT_TRUE(warten([&] { return aktivierung.isFinished(); }));
    // waitForFinished would rethrow an exception kept in the future, so this shows that the
    // activation ended normally.
    EXPECT_NO_THROW(aktivierung.waitForFinished());
    EXPECT_EQ(vm.Schluesselstand(), std::nullopt);
    EXPECT_EQ(vm.sicherungText(), QString()) << "die Aktivierung endet vor dem Stand der Sicherung";

    // The page stays usable.
    vm.setServer(QStringLiteral("127.0.0.1"));
    vm.speichernCommand()->execute();
    EXPECT_FALSE(vm.hatFehler());
    EXPECT_EQ(seite.Gespeichert().Datenbank->Server, "127.0.0.1");
}

// The documents of a collection as compact JSON, sorted, for comparing whole states.
std::vector<std::string> Inhalt(const MongoDatenbank& db, const std::string& sammlung) {
    std::vector<std::string> dokumente;
    // The empty filter finds all documents of the collection.
    for (const auto& d : db.Sammlung(sammlung).Finden(BsonDokument(), BsonDokument(), {}))
        dokumente.push_back(d.AlsJson());
    // Without a sort order the server may return documents in any order, so they are sorted here
    // before states are compared.
    std::sort(dokumente.begin(), dokumente.end());
    return dokumente;
}

// Backs up by hand, changes the data, restores, and then restores the safety copy that was made on
// the way. Each step is declined or cancelled once before it runs in earnest.
TEST(EinrichtungViewModel, SichernVonHandUndZurueckspielenMitVorherigerSicherung) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    const auto mongo = praxis.Mongo();
    // With the practitioner below this makes two documents, the number that the messages and the
    // question must give.
    mongo.Sammlung("rezepte").Einfuegen(BsonDokument::AusJson(R"({"_id": "r1", "patient": "Alt"})"), {});
    mongo.Sammlung("behandler").Einfuegen(BsonDokument::AusJson(R"({"_id": "b1", "name": "Dr. Li"})"), {});
    auto einstellungen = MitZugang(praxis.Zugang());
    einstellungen.Arbeitsplatzname = "Empfang";
    Seite seite(einstellungen);
    auto& vm = *seite.vm;
    const Kern::Test::TemporaererOrdner ablage;
    const auto archiv = ablage.Pfad() / "von-hand.zip";

    seite.dialoge.pfade = {std::nullopt, Q(archiv.string())};
    Ausfuehren(vm.jetztSichernCommand());
    EXPECT_FALSE(vm.hatSicherungMeldung()) << "abgebrochen";
    // A copy, because later dialogs extend the list of calls.
    const auto vorschlag = seite.dialoge.aufrufe.back();
    EXPECT_EQ(vorschlag.titel, QStringLiteral("Sicherung speichern"));
    // The proposed name carries date and time, so a pattern is compared and not a fixed text.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^ordavin-\d{4}-\d\d-\d\d-\d{6}\.zip \[zip\|Sicherung von Ordavin\]$)"))
                    .match(vorschlag.text)
                    .hasMatch())
        << vorschlag.text.toStdString();

    QStringList meldungen;
    QObject::connect(&vm, &EinrichtungViewModel::sicherungMeldungChanged,
                     [&] { meldungen << vm.sicherungMeldung(); });
    Ausfuehren(vm.jetztSichernCommand());
    EXPECT_EQ(meldungen, (QStringList{QStringLiteral("Wird gesichert …"),
                                      QStringLiteral("Gesichert: 2 Einträge in „von-hand.zip“.")}));
    EXPECT_TRUE(vm.sicherungMeldungOk());
    EXPECT_FALSE(vm.sichertGerade());
    const auto inhalt = Datensicherung::Lesen(archiv);
    // The archive names the workstation by its stored name from the settings.
    EXPECT_EQ(inhalt.Rechner, "Empfang");
    EXPECT_EQ(inhalt.Datenbank, praxis.angaben.Datenbankname);
    EXPECT_EQ(Datensicherung::StandLesen(mongo, {}), std::nullopt)
        << "von Hand ändert den nächtlichen Stand nicht";

    // Changes after the backup.
    mongo.Sammlung("rezepte").Einfuegen(BsonDokument::AusJson(R"({"_id": "r2", "patient": "Neu"})"), {});
    // A collection that the archive does not contain. After the restore it must be empty, since
    // the restore replaces the whole state and does not merge.
    mongo.Sammlung("notizen").Einfuegen(BsonDokument::AusJson(R"({"_id": 7, "text": "neu"})"), {});
    const auto nachher = Inhalt(mongo, "rezepte");

    // Declined: nothing happens.
    seite.dialoge.pfade = {Q(archiv.string())};
    meldungen.clear();
    Ausfuehren(vm.zurueckspielenCommand());
    // The page reports nothing at all, because the first message appears after the question is
    // answered with yes.
    EXPECT_TRUE(meldungen.isEmpty());
    EXPECT_EQ(Inhalt(mongo, "rezepte").size(), 2u);
    EXPECT_EQ(seite.dialoge.aufrufe.back().titel, QStringLiteral("Sicherung zurückspielen?"));
    EXPECT_EQ(seite.dialoge.aufrufe.back().text,
              QStringLiteral("Die Sicherung vom ") + EinrichtungViewModel::Anzeige(inhalt.Zeit) +
                  QStringLiteral(
                      " (2 Einträge) ersetzt den jetzigen Stand für alle Arbeitsplätze. Was seitdem "
                      "gespeichert wurde, ist danach nicht mehr da.\n\nVorher wird der jetzige Stand an "
                      "diesem Arbeitsplatz gesichert – so lässt sich das Zurückspielen rückgängig machen."
                      "\n\nBitte vorher an den übrigen Arbeitsplätzen Ordavin schließen. "
                      "[Zurückspielen|Abbrechen]"));
    // The file is chosen before the question, since the question states the date and size of that
    // backup.
    const auto dateiwahl = seite.dialoge.aufrufe[seite.dialoge.aufrufe.size() - 2];
    EXPECT_EQ(dateiwahl.titel, QStringLiteral("Sicherung zurückspielen"));
    EXPECT_EQ(dateiwahl.text, QStringLiteral("Sicherung von Ordavin [zip]"));

    seite.dialoge.antwortJa = true;
    seite.dialoge.pfade = {Q(archiv.string())};
    Ausfuehren(vm.zurueckspielenCommand());
    const auto ordner = seite.probe.umgebung->Arbeitsordner() / "Sicherungen";
    ASSERT_TRUE(fs::is_directory(ordner));
    EXPECT_EQ(Rechte(ordner), 0700u) << "die Sicherungen vor dem Zurückspielen halten die ganze Praxis";
    std::vector<fs::path> vorher;
    for (const auto& eintrag : fs::directory_iterator(ordner))
        vorher.push_back(eintrag.path());
    ASSERT_EQ(vorher.size(), 1u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^vor-zurueckspielen-\d{4}-\d\d-\d\d-\d{6}\.zip$)"))
                    .match(Q(vorher[0].filename().string()))
                    .hasMatch());
    EXPECT_EQ(Rechte(vorher[0]), 0600u);
    // Four documents: r1 and r2, b1 and the note 7. The safety copy is taken from the state after
    // the changes, not from the old archive.
    EXPECT_EQ(Datensicherung::Lesen(vorher[0]).Dokumente(), 4) << "der Stand vor dem Zurückspielen";
    // The order of the messages shows that the present state is secured before the restore begins.
    EXPECT_EQ(meldungen, (QStringList{QStringLiteral("Der jetzige Stand wird gesichert …"),
                                      QStringLiteral("Die Sicherung wird zurückgespielt …"),
                                      QStringLiteral("Zurückgespielt: der Stand vom ") +
                                          EinrichtungViewModel::Anzeige(inhalt.Zeit) +
                                          QStringLiteral(". Der vorherige Stand liegt in „") +
                                          Q(vorher[0].string()) + QStringLiteral("“.")}));
    EXPECT_TRUE(vm.sicherungMeldungOk());
    EXPECT_FALSE(vm.sichertGerade());
    // Just r1 is left: r2 was added after the backup.
    EXPECT_EQ(Inhalt(mongo, "rezepte").size(), 1u);
    EXPECT_TRUE(Inhalt(mongo, "notizen").empty());
    // Prepared again: the program's indexes and the schema document.
    const auto indizes = praxis.db.Verbindung().Befehl(
        praxis.angaben.Datenbankname, BsonDokument::AusJson(R"({"listIndexes": "rezepte"})"), {});
    EXPECT_NE(indizes.AlsJson().find("patient_datum"), std::string::npos);
    EXPECT_TRUE(
        mongo.Sammlung("einstellungen").FindenEins(BsonDokument::AusJson(R"({"_id": "schema"})"), {}, {}));
    EXPECT_TRUE(vm.sicherungGeladen()) << "der Stand der Sicherung ist neu geladen";

    // The safety backup brings the state before the restore back (copied aside, as the next safety backup
    // may be written within the same second under the same name).
    const auto rueckweg = ablage.Pfad() / "rueckweg.zip";
    fs::copy_file(vorher[0], rueckweg);
    seite.dialoge.pfade = {Q(rueckweg.string())};
    Ausfuehren(vm.zurueckspielenCommand());
    // Both prescriptions are back, so the safety copy really undoes the restore.
    EXPECT_EQ(Inhalt(mongo, "rezepte"), nachher);
}

// The file has the right ending but is no archive. The test shows that the file is read before the
// question and before a safety copy.
TEST(EinrichtungViewModel, WasKeineSicherungIstWirdNichtZurueckgespieltUndNichtsGesichert) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    Seite seite(MitZugang(praxis.Zugang()));
    const Kern::Test::TemporaererOrdner ablage;
    const auto text = ablage.Pfad() / "brief.zip";
    Schreiben(text, "kein Archiv");
    seite.dialoge.antwortJa = true;
    seite.dialoge.pfade = {Q(text.string())};
    Ausfuehren(seite.vm->zurueckspielenCommand());
    EXPECT_FALSE(seite.vm->sicherungMeldungOk());
    EXPECT_EQ(seite.vm->sicherungMeldung(),
              QStringLiteral("Die Datei ließ sich nicht als Sicherung lesen. Ist sie vollständig kopiert?"));
    // The folder does not exist at all, so the page stopped before it began to secure the present
    // state.
    EXPECT_FALSE(fs::exists(seite.probe.umgebung->Arbeitsordner() / "Sicherungen"));
    EXPECT_FALSE(seite.vm->sichertGerade());
    for (const auto& aufruf : seite.dialoge.aufrufe)
        EXPECT_NE(aufruf.art, QStringLiteral("Fragen")) << "nichts zu fragen";
}

// An archive that passes every check but whose insert fails: two documents whose _ids differ in their
// bytes and type (an integer and a decimal) but which the server takes for the same key.
void DoppeltesArchiv(const fs::path& pfad) {
    std::string eintrag;
    for (const char* json : {R"({"_id": 1})", R"({"_id": {"$numberDecimal": "1"}})"}) {
        const auto dokument = BsonDokument::AusJson(json);
        // A BSON document begins with its own length, so documents can be put one after the other
        // without a separator.
        eintrag.append(reinterpret_cast<const char*>(bson_get_data(dokument.get())), dokument.get()->len);
    }
    // The number given for "rezepte" has to match the two documents written above, since the
    // archive is meant to get past the checks on its content.
    const std::string manifest =
        R"({"Art": "Ordavin-Sicherung", "Format": 1, "Zeit": "2025-03-05 02:30:00", "Sammlungen": {"rezepte": 2}})";
    int code = 0;
    zip_t* z = zip_open(pfad.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // as_const makes both pointers the same type, which the braced list needs to be deduced.
    for (const auto& [name, inhalt] : {std::pair{std::string("rezepte.bson"), &std::as_const(eintrag)},
                                       std::pair{std::string("sicherung.json"), &manifest}}) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it when the archive
        // is closed, so both strings must live until then.
        zip_source_t* q = zip_source_buffer(z, inhalt->data(), inhalt->size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), q, 0), 0);
    }
    // The archive is written at this point, not when the entries are added.
    ASSERT_EQ(zip_close(z), 0);
}

// The restore passes its checks and fails on the server. The message must then say where the
// safety copy lies, and the data must be as before.
TEST(EinrichtungViewModel, EinFehlgeschlagenesZurueckspielenNenntDenOrdnerDerSicherungen) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    praxis.Mongo().Sammlung("rezepte").Einfuegen(BsonDokument::AusJson(R"({"_id": "r0"})"), {});
    Seite seite(MitZugang(praxis.Zugang()));
    const Kern::Test::TemporaererOrdner ablage;
    const auto archiv = ablage.Pfad() / "doppelt.zip";
    DoppeltesArchiv(archiv);
    seite.dialoge.antwortJa = true;
    seite.dialoge.pfade = {Q(archiv.string())};
    Ausfuehren(seite.vm->zurueckspielenCommand());
    const auto ordner = seite.probe.umgebung->Arbeitsordner() / "Sicherungen";
    const auto meldung = seite.vm->sicherungMeldung();
    EXPECT_TRUE(meldung.startsWith(QStringLiteral("Das Zurückspielen ging nicht (")))
        << meldung.toStdString();
    // Start and end are compared separately, because the reason between them comes from the failed
    // insert.
    EXPECT_TRUE(meldung.endsWith(QStringLiteral("). Der vorherige Stand liegt unter „") + Q(ordner.string()) +
                                 QStringLiteral("“.")))
        << meldung.toStdString();
    EXPECT_FALSE(seite.vm->sicherungMeldungOk());
    EXPECT_FALSE(seite.vm->sichertGerade());
    // The safety copy taken before the failed restore is kept, and there is exactly one.
    EXPECT_EQ(std::distance(fs::directory_iterator(ordner), fs::directory_iterator()), 1);
    // The restore is all or nothing: the old data stand.
    const auto rezepte = praxis.Mongo().Sammlung("rezepte").Finden(BsonDokument(), BsonDokument(), {});
    ASSERT_EQ(rezepte.size(), 1u);
    EXPECT_NE(rezepte[0].AlsJson().find("r0"), std::string::npos) << rezepte[0].AlsJson();
}

// A message whose digits are all 9: the local time of a start depends on the machine's time zone.
QString Ziffernlos(QString text) {
    // Only digits are replaced, so punctuation and the number of digits still count: 14:05 and
    // 02:05 both become 99:99, but a missing zero would still be noticed.
    for (auto& zeichen : text)
        if (zeichen.isDigit())
            zeichen = QLatin1Char('9');
    return text;
}

// What a restore whose program was killed on workstation "Empfang-PC" leaves: "rezepte" and "behandler" set
// aside, the archive's "rezepte" filled but not yet moved in, and the lock that records it. Its holder's last
// sign of life is long past, or, while it may still be alive, in the future.
void AbgebrocheneWiederherstellung(const MongoDatenbank& db, bool lebt) {
    // The run's id is part of the collection names and stands in the lock as well, which ties
    // these collections to the broken run.
    const std::string lauf = "ordavin-zurueckspielen-65e6f0a1b2c3d4e5f6a7b8c9-";
    db.Sammlung(lauf + "alt-0").Einfuegen(BsonDokument::AusJson(R"({"_id": "r1", "patient": "Alt"})"), {});
    db.Sammlung(lauf + "alt-1").Einfuegen(BsonDokument::AusJson(R"({"_id": "b1", "name": "Dr. Li"})"), {});
    db.Sammlung(lauf + "0").Einfuegen(BsonDokument::AusJson(R"({"_id": "r9", "patient": "Neu"})"), {});
    // The lock alone tells how to undo the run: "beiseite" names where each old collection went,
    // so alt-0 goes back to "rezepte" and alt-1 to "behandler". "neu" names the filled collection
    // that was still to be moved in. A sign of life in 2999 makes the holder count as possibly
    // alive.
    db.Sammlung("ordavin-zurueckspielen")
        .Einfuegen(BsonDokument::AusJson(
                       R"({"_id": "sperre", "inhaber": "x", "rechner": "Empfang-PC", )"
                       R"("lauf": "65e6f0a1b2c3d4e5f6a7b8c9", "schritt": "einsetzen", )"
                       R"("beiseite": [{"von": "rezepte", "nach": ")" +
                       lauf + R"(alt-0"}, {"von": "behandler", "nach": ")" + lauf +
                       R"(alt-1"}], "neu": [{"von": ")" + lauf +
                       R"(0", "nach": "rezepte"}], )"
                       R"("seit": {"$date": "2026-03-05T13:05:00Z"}, "lebenszeichen": {"$date": ")" +
                       (lebt ? "2999-01-01T00:00:00Z" : "2026-03-05T13:06:00Z") + R"("}})"),
                   {});
}

// A snapshot of the whole database by collection name, without the server's own collections. Two
// snapshots are equal if no document was added, removed or altered.
std::map<std::string, std::vector<std::string>> Sammlungen(const MongoDatenbank& db) {
    std::map<std::string, std::vector<std::string>> stand;
    for (const auto& name : db.Sammlungsnamen({}))
        if (!name.starts_with("system."))
            stand[name] = Inhalt(db, name);
    return stand;
}

// On opening, the page finishes or undoes a restore whose program was killed and says so; a restore that may
// still be running is reported and left alone, and a restore started here meanwhile refuses before it saves
// anything. A restore started after a broken one tells of both.
TEST(EinrichtungViewModel, EineAbgebrocheneWiederherstellungWirdBeimOeffnenZurueckgenommenUndGemeldet) {
    // The digits are replaced here as well, so the expected text can state one local time and
    // still match in another time zone.
    const QString laeuft = Ziffernlos(QStringLiteral(
        "Es läuft bereits eine Wiederherstellung (begonnen am 05.03.2026 um 14:05 Uhr auf „Empfang-PC“). "
        "Bitte "
        "warten, bis sie fertig ist. Ist das Programm dort abgebrochen, wird sie zwei Minuten später beim "
        "nächsten Öffnen der Einstellungen oder beim nächsten Zurückspielen zu Ende geführt oder "
        "zurückgenommen."));
    const QString zurueckgenommen = Ziffernlos(QStringLiteral(
        "Eine abgebrochene Wiederherstellung (begonnen am 05.03.2026 um 14:05 Uhr auf „Empfang-PC“) ist "
        "zurückgenommen: Die Daten sind wieder auf dem Stand davor."));
    struct Fall {
        const char* name;
        bool lebt;
        bool zurueckspielen;
    };
    const Fall faelle[] = {
        {"beim Öffnen, abgebrochen", false, false},
        {"beim Öffnen, vielleicht noch laufend", true, false},
        {"beim Zurückspielen, vielleicht noch laufend", true, true},
        {"beim Zurückspielen, abgebrochen", false, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Praxisdatenbank praxis;
        ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
        const auto mongo = praxis.Mongo();
        const Kern::Test::TemporaererOrdner ablage;
        const auto archiv = ablage.Pfad() / "sicherung.zip";
        // Makes an archive that holds only r5. The collection is dropped again afterwards, because
        // in the broken state "rezepte" has been moved aside and does not exist.
        mongo.Sammlung("rezepte").Einfuegen(BsonDokument::AusJson(R"({"_id": "r5", "patient": "Gesichert"})"),
                                            {});
        const auto inhalt = Datensicherung::Sichern(mongo, archiv, std::nullopt, std::nullopt, {});
        mongo.Sammlung("rezepte").Verwerfen({});
        AbgebrocheneWiederherstellung(mongo, fall.lebt);
        // Taken after the broken state is in place, to show later that a restore that may still
        // run was not touched.
        const auto halb = Sammlungen(mongo);

        Seite seite(MitZugang(praxis.Zugang()));
        auto& vm = *seite.vm;
        if (fall.zurueckspielen) {
            seite.dialoge.antwortJa = true;
            seite.dialoge.pfade = {Q(archiv.string())};
            Ausfuehren(vm.zurueckspielenCommand());
        } else {
            Abwarten(vm.Aktivieren());
        }
        EXPECT_FALSE(vm.sichertGerade());
        const auto sicherungen = seite.probe.umgebung->Arbeitsordner() / "Sicherungen";
        if (fall.lebt) {
            EXPECT_EQ(Ziffernlos(vm.sicherungMeldung()), laeuft);
            EXPECT_FALSE(vm.sicherungMeldungOk());
            EXPECT_EQ(Sammlungen(mongo), halb) << "left to the restore that may still run";
            EXPECT_FALSE(fs::exists(sicherungen)) << "nothing saved before a restore that cannot run";
        } else if (!fall.zurueckspielen) {
            EXPECT_EQ(Ziffernlos(vm.sicherungMeldung()), zurueckgenommen);
            // Undoing worked, but the message is not marked as a success: it tells of a restore
            // that did not reach its end.
            EXPECT_FALSE(vm.sicherungMeldungOk());
            EXPECT_EQ(Inhalt(mongo, "rezepte"),
                      std::vector<std::string>{R"({ "_id" : "r1", "patient" : "Alt" })"});
            EXPECT_EQ(Inhalt(mongo, "behandler"),
                      std::vector<std::string>{R"({ "_id" : "b1", "name" : "Dr. Li" })"});
            // Neither the set-aside collections nor the lock may remain, or the next opening would
            // find a broken restore again.
            for (const auto& [name, dokumente] : Sammlungen(mongo))
                EXPECT_FALSE(name.starts_with("ordavin-zurueckspielen")) << name;
        } else {
            // The page joins both reports with a blank: first the undoing of the broken run, then
            // its own restore.
            EXPECT_TRUE(Ziffernlos(vm.sicherungMeldung())
                            .startsWith(zurueckgenommen + QStringLiteral(" Zurückgespielt: der Stand vom ") +
                                        Ziffernlos(EinrichtungViewModel::Anzeige(inhalt.Zeit))))
                << vm.sicherungMeldung().toStdString();
            EXPECT_TRUE(vm.sicherungMeldungOk());
            EXPECT_EQ(Inhalt(mongo, "rezepte"),
                      std::vector<std::string>{R"({ "_id" : "r5", "patient" : "Gesichert" })"});
            // The archive has no practitioners, so b1, which the undoing had brought back, is gone
            // after the restore.
            EXPECT_TRUE(Inhalt(mongo, "behandler").empty());
            std::vector<fs::path> vorher;
            for (const auto& eintrag : fs::directory_iterator(sicherungen))
                vorher.push_back(eintrag.path());
            ASSERT_EQ(vorher.size(), 1u);
            // One document each: r1 and b1, back in their places. The undoing must therefore come
            // before the safety copy, and that before the restore.
            EXPECT_EQ(Datensicherung::Lesen(vorher[0]).Sammlungen,
                      (Kern::Sicherung::SammlungsZaehlung{{"behandler", 1}, {"rezepte", 1}}))
                << "the safety backup holds the state before the broken restore, not its half";
        }
    }
}

// Backup and restore share one busy flag. A second start while it is set has to end at once
// without a dialog.
TEST(EinrichtungViewModel, EineSicherungVonHandWaehrendDesZurueckspielensTutNichts) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    praxis.Mongo().Sammlung("rezepte").Einfuegen(BsonDokument::AusJson(R"({"_id": "r0"})"), {});
    Seite seite(MitZugang(praxis.Zugang()));
    const Kern::Test::TemporaererOrdner ablage;
    const auto archiv = ablage.Pfad() / "a.zip";
    Datensicherung::Sichern(praxis.Mongo(), archiv, std::nullopt, std::nullopt, {});
    seite.dialoge.antwortJa = true;
    // The second path would be used if the backup by hand opened its file dialog after all, and
    // b.zip would then exist.
    seite.dialoge.pfade = {Q(archiv.string()), Q((ablage.Pfad() / "b.zip").string())};
    seite.vm->zurueckspielenCommand()->execute();
    // Waits until the restore has passed its file choice and question, so that the number of calls
    // taken next stays the same unless one of the calls below opens a dialog.
    ASSERT_TRUE(warten([&] { return seite.vm->sichertGerade(); }));
    const auto aufrufe = seite.dialoge.aufrufe.size();
    // Calls the methods directly to get their futures, which the test can wait for while the
    // command of the restore is still running.
    Abwarten(seite.vm->JetztSichern());
    EXPECT_EQ(seite.dialoge.aufrufe.size(), aufrufe) << "nicht einmal die Dateiwahl";
    Abwarten(seite.vm->Zurueckspielen());
    EXPECT_EQ(seite.dialoge.aufrufe.size(), aufrufe);
    ASSERT_TRUE(warten([&] { return !seite.vm->zurueckspielenCommand()->running(); }, 20000));
    EXPECT_FALSE(seite.vm->sichertGerade());
    EXPECT_FALSE(fs::exists(ablage.Pfad() / "b.zip"));
}

} // namespace

namespace {

// Destroys the page in the middle of a check and an activation. The work under way must come to
// its end without using the destroyed page.
TEST(EinrichtungViewModel, EineGeschlosseneSeiteLaesstIhreLaufendeArbeitAuslaufen) {
    Praxisdatenbank praxis;
    ORDAVIN_BRAUCHT_ADMIN_ANMELDUNG(praxis.angaben);
    Seite seite(MitZugang(praxis.Zugang()));
    seite.vm->pruefenCommand()->execute();
    // The future is kept outside the page, so it can be examined after the page is gone.
    auto aktivierung = seite.vm->Aktivieren();
    ASSERT_TRUE(seite.vm->prueft());
    // The first-setup window closes while the check still runs.
    seite.vm.reset();
    // First the work on the pool threads ends, then the event loop gets its turn below to deliver
    // what that work has posted to this thread.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(warten([&] { return aktivierung.isFinished(); }));
    // A few more rounds for events that arrive late. A continuation that still reached for the
    // destroyed page would show itself here and not in some later test.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_NO_THROW(aktivierung.waitForFinished());
}

} // namespace
