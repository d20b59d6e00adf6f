/*
 * Drives the whole program on the display, from a GDT request file to the stored prescription, the
 * PDF, the answer file, the mail and the administration pages. Anfrage builds the request bytes
 * from Feld, Praxisrechner writes them to disk and starts App with them, and the tests then work
 * the window with keys and clicks; Felder and Werte take the answer file apart again. Every test
 * builds its own Praxisrechner. Within a test the order is fixed: the window is activated and
 * loading has ended before anything is typed, and later steps build on the lines entered earlier.
 */
#include "../Editorfenster.h"
#include "../Fensterhilfen.h"
#include "../Sendepraxis.h"
#include "Ordavin/App.h"
#include "Ordavin/Program.h"

#include <CupsTestServer.h>
#include <MongoTestServer.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Gdt/GdtKodierung.h>
#include <QDir>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <Velmora.Core/GermanFormat.h>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Gdt::GdtZeichensatz;

/// One line of a GDT record: length, field, content, CR LF.
std::string Feld(const std::string& kennung, const std::string& inhalt) {
    // The length counts the whole line, its own three digits and CR LF included. Feld("8000",
    // "6302") gives 3 + 4 + 4 + 2 = 13, so the line reads 01380006302 and CR LF.
    const auto laenge = 3 + kennung.size() + inhalt.size() + 2;
    // Three digits and the terminator, so a line can be at most 999 bytes long.
    char zahl[4];
    std::snprintf(zahl, sizeof zahl, "%03zu", laenge);
    return zahl + kennung + inhalt + "\r\n";
}

/// The request the practice system writes for Erika Mustermann, in ISO 8859-1.
std::string Anfrage(const std::string& satzart,
                    const std::vector<std::pair<std::string, std::string>>& mehr) {
    // The record type comes first. All contents here are plain ASCII, so the bytes need no
    // conversion to ISO 8859-1. The answer is later expected to carry 4711 in field 3000 and 3 in
    // field 9206, the same values as here.
    std::string satz = Feld("8000", satzart) + Feld("8315", "ORDAVIN") + Feld("8316", "PRAXIS") +
                       Feld("9206", "3") + Feld("9218", "02.10") + Feld("3000", "4711") +
                       Feld("3101", "Mustermann") + Feld("3102", "Erika") + Feld("3103", "05031970") +
                       Feld("3110", "2");
    // The extra fields follow the fixed ones in the order given: none for a 6302 request, date and
    // time for a 6311 request.
    for (const auto& [kennung, inhalt] : mehr)
        satz += Feld(kennung, inhalt);
    return satz;
}

/// The fields of an answer file, decoded in its character set.
std::vector<std::pair<std::string, std::string>> Felder(const std::string& bytes, GdtZeichensatz satz) {
    std::vector<std::pair<std::string, std::string>> felder;
    // The caller names the character set; it is not taken from the file itself.
    const auto& kodierung = Kern::Gdt::GdtKodierungen::Kodierung(satz);
    std::size_t anfang = 0;
    while (anfang < bytes.size()) {
        const auto ende = bytes.find("\r\n", anfang);
        // Without a further CR LF, ende is npos and the difference is huge; substr then cuts at
        // the end of the text, so a last line without a line end is still read.
        const auto zeile = bytes.substr(anfang, ende - anfang);
        // Seven characters are the three length digits and the four of the field, so 01380006302
        // splits into 8000 and 6302. A line of exactly seven has empty content, a shorter one is
        // dropped. The length digits are skipped, not compared with the real length.
        if (zeile.size() >= 7)
            felder.emplace_back(zeile.substr(3, 4), kodierung.Dekodieren(zeile.substr(7)));
        if (ende == std::string::npos)
            break;
        // Steps over both CR and LF to the start of the next line.
        anfang = ende + 2;
    }
    return felder;
}

// Returns the contents of a field in file order, empty if the field does not occur. Comparing the
// result with a vector of one value therefore also proves that the field occurs exactly once.
std::vector<std::string> Werte(const std::vector<std::pair<std::string, std::string>>& felder,
                               const std::string& kennung) {
    std::vector<std::string> werte;
    for (const auto& [k, wert] : felder)
        if (k == kennung)
            werte.push_back(wert);
    return werte;
}

/// The program as the practice system starts it, on the real display: the application object with its
/// engine over a workstation whose settings name a fresh database of the test server, the GDT files
/// in its folder, the test shelf in its library, the practice key and the test spooler's file queue as
/// its printer; the standard practitioner mails through the SMTP peer, and the one recipient is the
/// pharmacy.
struct Praxisrechner {
    // The order of the members matters: the two paths below are initialised from editor, and App
    // works with both engine and editor, so it is declared after them and destroyed before them.
    Editor editor{true};
    QQmlEngine engine;
    std::unique_ptr<App> app;
    std::filesystem::path pdfOrdner = editor.ordner.Pfad() / "Rezepte";
    std::filesystem::path anfrage = editor.ordner.Pfad() / "PVS2TCM.gdt";
    // Used twice: as the address of the stored recipient, and at the end to find the mail that
    // arrived for it.
    std::string apotheke = EigeneAdresse("mond-apotheke.de");
    // Raised before use, so the first picture of a test carries the number 01.
    int bild = 0;

    Praxisrechner() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // One key for both places: it goes into the workstation's settings and into the
        // practitioner's SMTP account, which has to be set up with the same key.
        const auto schluessel = Kern::Sicherheit::Praxisschluessel::Neu();
        // The settings are fetched, changed and handed back as a whole; the changes count from
        // EinstellungenUebernehmen on.
        auto einstellungen = editor.umgebung->Einstellungen();
        einstellungen.Gdt.Importdatei = anfrage.string();
        einstellungen.Gdt.Zeichensatz = GdtZeichensatz::Iso88591;
        einstellungen.Arbeitsplatzname = "Behandlung 1";
        einstellungen.PraxisschluesselGeschuetzt = "probe:" + schluessel;
        einstellungen.Drucker = Ordavin::Test::DruckerDatei();
        editor.umgebung->EinstellungenUebernehmen(einstellungen);
        editor.umgebung->VersandErstellen = Peerversand();
        auto behandler = Praxis(*editor.db, pdfOrdner.string());
        // Makes this practitioner the one the editor selects by itself, which the first test
        // checks before any click.
        behandler.Standard = true;
        behandler.Smtp = Peerkonto(schluessel);
        editor.db->Behandler().Speichern(behandler, {});
        Kern::Modell::Empfaenger mond;
        mond.Name = "Mond-Apotheke";
        mond.Email = apotheke;
        editor.db->Empfaenger().Speichern(mond, {});
        // Comes last, so that settings, practitioner and recipient are in place before the
        // application object exists.
        app = std::make_unique<App>(engine, editor.umgebung);
    }
    ~Praxisrechner() {
        // Windows first, then a short turn of the event loop for what closing them set off, then
        // the application object, all while engine and editor still live.
        for (auto* fenster : QGuiApplication::topLevelWindows())
            fenster->close();
        warten([] { return false; }, 100);
        app.reset();
    }

    /// Writes the request and starts the program with it, as `Program::Main` does after reading its
    /// arguments.
    QQuickWindow* aufrufen(const std::string& satz) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the program reads it. Binary mode keeps the bytes and CR LF as built.
        std::ofstream(anfrage, std::ios::binary) << satz;
        const auto aufruf = Program::BefehlszeileLesen({"--gdt", anfrage.string()});
        return app->Starten(aufruf);
    }

    /// The editor of a new prescription, opened by the practice system's request.
    QQuickWindow* neuesRezept() {
        QPointer<QQuickWindow> fenster = aufrufen(Anfrage("6302", {}));
        // The window returned by the start must also be the open one with the expected title.
        // Otherwise the result is null, which the tests assert against.
        if (!fenster || !warten([&] { return offenesFenster(Titel) == fenster.data(); }))
            return nullptr;
        return fenster;
    }
    static inline const QString Titel = QStringLiteral("Chinesisches Rezept für Erika Mustermann – Ordavin");

    /// A picture of the step for a person to look at.
    void aufnehmen(QQuickWindow* fenster, const std::string& schritt) {
        // Leaves time for the last change to be drawn before the window is grabbed.
        warten([] { return false; }, 150);
        // The first call with "geoeffnet" gives gdt-hauptweg-01-geoeffnet.png. The number starts
        // anew with every Praxisrechner, so the step names keep the pictures of different tests
        // apart.
        const auto name = QString::asprintf("gdt-hauptweg-%02d-", ++bild) + QString::fromStdString(schritt) +
                          QStringLiteral(".png");
        EXPECT_TRUE(fenster->grabWindow().save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(name)));
    }

    // Only visible windows count; a closed window whose object still exists does not.
    static bool keinFenster() {
        for (auto* fenster : QGuiApplication::topLevelWindows())
            if (fenster->isVisible())
                return false;
        return true;
    }
};

// May be null while nothing in the window has the focus, so callers that go on to use the item
// test it first.
QQuickItem* Fokus(QQuickWindow* fenster) {
    return fenster->activeFocusItem();
}

void Tippen(QQuickWindow* fenster, const char* text) {
    tippen(fenster, text);
}

TEST(GdtHauptweg, VonDerAnfrageBisZurAntwort) {
    ORDAVIN_BRAUCHT_MONGO();
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_CUPS();
    Praxisrechner praxis;
    const auto titel = Praxisrechner::Titel;

    // 1–2: the request opens the editor, centred, at its size, with the keyboard in the search box.
    QPointer<QQuickWindow> fenster = praxis.neuesRezept();
    ASSERT_TRUE(fenster);
    EXPECT_EQ(fenster->width(), 1280);
    EXPECT_EQ(fenster->height(), 840);
    const QRect bereich = fenster->screen()->availableGeometry();
    // QRect::center works in whole pixels: on a screen 1920 wide it is 959, while a centred window
    // of 1280 starts at 320 and has its middle at 960. The tolerance of 2 covers that.
    EXPECT_NEAR(fenster->x() + fenster->width() / 2.0, bereich.center().x(), 2);
    fenster->requestActivate();
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == fenster; }, 5000));
    auto* suchfeld = element(fenster, QStringLiteral("Suchfeld"));
    ASSERT_TRUE(warten([&] { return Fokus(fenster) == suchfeld; }, 5000));
    auto* vm = fenster->property("vm").value<ViewModels::RezeptViewModel*>();
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(element(fenster, QStringLiteral("dokumentzeile"))->property("text").toString(),
              QStringLiteral("Chinesisches Rezept · ") + vm->datumText());
    EXPECT_EQ(element(fenster, QStringLiteral("patientName"))->property("text").toString(),
              QStringLiteral("Erika Mustermann"));
    // The search needs the loaded library, so nothing is typed before loading has ended and no
    // library message is left.
    ASSERT_TRUE(warten([&] { return !vm->laedt() && !vm->hatBibliotheksmeldung(); }, 20000));
    ASSERT_NE(vm->ausgewaehlterBehandlerZeile(), nullptr);
    EXPECT_EQ(vm->ausgewaehlterBehandlerZeile()->property("name").toString(), "Dr. Anna Berger");
    praxis.aufnehmen(fenster, "geoeffnet");

    // 3: the hits over the lines; Down moves, the library tab shows the article; Enter takes it.
    Tippen(fenster, "gan");
    ASSERT_TRUE(warten([&] { return vm->sucheOffen() && vm->Treffer().anzahl() > 0; }, 10000));
    EXPECT_LE(vm->Treffer().anzahl(), 12);
    EXPECT_TRUE(element(fenster, QStringLiteral("treffer"))->isVisible());
    praxis.aufnehmen(fenster, "treffer");
    QTest::keyClick(fenster, Qt::Key_Down);
    // Down and then Up come back to the hit the list started on, which is the one taken by Enter
    // further down.
    QTest::keyClick(fenster, Qt::Key_Up);
    ASSERT_NE(vm->artikelZeile(), nullptr);
    // Read before the click, to be compared with the title the library tab shows.
    const auto artikel = vm->artikelZeile()->titel();
    klicken(fenster, element(fenster, QStringLiteral("reiterBibliothek")));
    ASSERT_TRUE(warten([&] { return element(fenster, QStringLiteral("artikel"))->isVisible(); }));
    EXPECT_EQ(element(fenster, QStringLiteral("artikeltitel"))->property("text").toString(), artikel);
    praxis.aufnehmen(fenster, "bibliothek");
    // The click on the tab may have moved the keyboard; Enter has to reach the search box to take
    // the hit.
    suchfeld->forceActiveFocus();
    QTest::keyClick(fenster, Qt::Key_Return);
    ASSERT_EQ(vm->Positionen().anzahl(), 1);
    EXPECT_FALSE(vm->Positionen().at(0)->einheit().isEmpty());
    EXPECT_FALSE(vm->Positionen().at(0)->mengeText().isEmpty());
    // The amount has the keyboard now; Enter leaves it as it is and goes back to the search box.
    ASSERT_TRUE(
        warten([&] { return Fokus(fenster) && Fokus(fenster)->objectName() == QStringLiteral("menge"); }));
    QTest::keyClick(fenster, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return Fokus(fenster) == suchfeld; }));
    // A formula adds its lines, each "aus" the formula.
    Tippen(fenster, "gan");
    ASSERT_TRUE(warten([&] { return vm->sucheOffen() && vm->Treffer().anzahl() > 0; }, 10000));
    // Stays -1 when the formula is not among the hits, which the assertion below catches.
    int formel = -1;
    for (int i = 0; i < vm->Treffer().anzahl(); ++i)
        if (vm->Treffer().at(i)->Treffer().DokumentId == Ordavin::Test::Rezeptregal::Formel)
            formel = i;
    ASSERT_GE(formel, 0);
    // The mark starts on the first hit, so the index equals the number of Down presses: a formula
    // at index 2 needs two.
    for (int i = 0; i < formel; ++i)
        QTest::keyClick(fenster, Qt::Key_Down);
    QTest::keyClick(fenster, Qt::Key_Return);
    // One line was there before, so more than 2 means the formula added at least two. Index 1 is
    // the first of them.
    ASSERT_GT(vm->Positionen().anzahl(), 2);
    EXPECT_TRUE(vm->Positionen().at(1)->ausRezeptur());
    praxis.aufnehmen(fenster, "zeilen");

    // 4: an amount that is no number is marked at once, and no more once corrected.
    auto* positionen = element(fenster, QStringLiteral("positionen"));
    QQuickItem* zeile = nullptr;
    // Yields null if the list has not created the item for this line.
    QMetaObject::invokeMethod(positionen, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, zeile), Q_ARG(int, 0));
    ASSERT_NE(zeile, nullptr);
    QQuickItem* menge = nullptr;
    // Other lines have a "menge" too, so the search stays inside the first line's item instead of
    // going through the window.
    for (auto* kind : zeile->findChildren<QQuickItem*>())
        if (kind->objectName() == QStringLiteral("menge"))
            menge = kind;
    ASSERT_NE(menge, nullptr);
    klicken(fenster, menge);
    // Selects the old amount, so that the typed text replaces it instead of being added to it.
    QTest::keyClick(fenster, Qt::Key_A, Qt::ControlModifier);
    Tippen(fenster, "abc");
    EXPECT_TRUE(menge->property("klassen").toString().contains(QStringLiteral("fehler")));
    praxis.aufnehmen(fenster, "menge-falsch");
    QTest::keyClick(fenster, Qt::Key_A, Qt::ControlModifier);
    Tippen(fenster, "6");
    EXPECT_FALSE(menge->property("klassen").toString().contains(QStringLiteral("fehler")));
    auto* tagesdosen =
        element(fenster, QStringLiteral("tagesdosen"))->findChild<QQuickItem*>(QStringLiteral("zahl"));
    klicken(fenster, tagesdosen);
    Tippen(fenster, "7");
    // The texts below are derived from this number, so it has to have arrived in the view model
    // before they are read.
    ASSERT_TRUE(warten([&] { return vm->AnzahlTagesdosen() == Velmora::Core::Dezimal(7); }));
    EXPECT_TRUE(element(fenster, QStringLiteral("summe"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Summe je Tagesdosis: ")));
    EXPECT_TRUE(element(fenster, QStringLiteral("gesamt"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("7 Tagesdosen: ")))
        << element(fenster, QStringLiteral("gesamt"))->property("text").toString().toStdString();
    praxis.aufnehmen(fenster, "tagesdosen");
    // Taken before Ctrl+S, which closes the window; the stored prescription, the PDF and the
    // reopened editor are all compared with this copy.
    const auto zeilen = vm->AktuellePositionen();

    // 5: Ctrl+S stores, files the PDF, answers and closes the only window.
    QTest::keyClick(fenster, Qt::Key_S, Qt::ControlModifier);
    // The window may be destroyed or merely hidden, and both count as closed. The long limit
    // covers storing, the PDF and the answer file.
    ASSERT_TRUE(warten([&] { return !fenster || !fenster->isVisible(); }, 30000));
    EXPECT_TRUE(Praxisrechner::keinFenster());

    // The limit of 10 leaves room for a second prescription to show up, so a size of 1 proves that
    // Ctrl+S stored just one.
    const auto gespeichert = praxis.editor.db->Rezepte().FuerPatient(Erika().Schluessel(), 10, {});
    ASSERT_EQ(gespeichert.size(), 1u);
    const auto& rezept = gespeichert.front();
    EXPECT_EQ(rezept.Positionen, zeilen);
    EXPECT_EQ(rezept.AnzahlTagesdosen, 7);
    EXPECT_EQ(rezept.BehandlerName, "Dr. Anna Berger");
    EXPECT_EQ(rezept.Stand, 1);
    EXPECT_EQ(rezept.Arbeitsplatz, "Behandlung 1");

    // The file name is derived from the stored prescription. The same path must appear in field
    // 6305 of the answer.
    const auto pdf = praxis.pdfOrdner / Kern::Dokumente::Rezeptdateien::Ablagename(rezept);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const auto pdfText = PdfText(pdf);
    EXPECT_NE(pdfText.find("Erika Mustermann"), std::string::npos) << pdfText;
    EXPECT_NE(pdfText.find(zeilen.front().Name), std::string::npos) << pdfText;

    const auto felder = Felder(Lesen(praxis.editor.Antwortdatei()), GdtZeichensatz::Iso88591);
    EXPECT_EQ(Werte(felder, "8000"), std::vector<std::string>{"6310"});
    EXPECT_EQ(Werte(felder, "3000"), std::vector<std::string>{"4711"});
    EXPECT_EQ(Werte(felder, "9206"), std::vector<std::string>{"3"});
    const auto befund = Werte(felder, "6220");
    // The number of lines in this field depends on the text, so only their presence is checked.
    EXPECT_FALSE(befund.empty());
    EXPECT_EQ(Werte(felder, "6305"), std::vector<std::string>{pdf.string()});

    // 6: the 6311 request for that prescription opens it unchanged; Ctrl+E runs the send command.
    std::filesystem::remove(praxis.editor.Antwortdatei());
    const auto datum = Velmora::Core::GermanFormat::Date(rezept.Datum);
    // Drops the dots of the German date: 05.03.1970 becomes 05031970, the form the request uses.
    const auto ddmmyyyy = datum.substr(0, 2) + datum.substr(3, 2) + datum.substr(6, 4);
    const auto zeit = rezept.Uhrzeit;
    // Six digits and the terminator. Leading zeros matter: 9:05:07 becomes 090507.
    char hhmmss[7];
    std::snprintf(hhmmss, sizeof hhmmss, "%02d%02d%02d", zeit.Hours(), zeit.Minutes(), zeit.Seconds());
    // The request carries no id of the prescription; besides the patient, only date and time point
    // to it. That the right one opened is checked below by its id.
    fenster = praxis.aufrufen(Anfrage("6311", {{"6200", ddmmyyyy}, {"6201", hhmmss}}));
    ASSERT_TRUE(warten([&] { return offenesFenster(titel) == fenster.data(); }));
    // This is a new window with its own view model; the pointer from the first window must not be
    // used any more.
    vm = fenster->property("vm").value<ViewModels::RezeptViewModel*>();
    ASSERT_TRUE(warten([&] { return !vm->laedt(); }, 20000));
    EXPECT_EQ(vm->Rezept().Id, rezept.Id);
    EXPECT_EQ(vm->AktuellePositionen(), zeilen);
    EXPECT_FALSE(vm->geaendert());
    praxis.aufnehmen(fenster, "6311");
    fenster->requestActivate();
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == fenster; }, 5000));
    QTest::keyClick(fenster, Qt::Key_E, Qt::ControlModifier);

    // The send dialog: the one recipient is ticked already; unticked, nothing can be sent.
    QPointer<QQuickWindow> dialog;
    // The single = is meant: the condition stores the window it found and is true once there is
    // one. The same form is used below for items that appear late.
    ASSERT_TRUE(
        warten([&] { return (dialog = offenesFenster(QStringLiteral("Rezept per E-Mail senden"))); }, 10000));
    QQuickItem* wahl = nullptr;
    ASSERT_TRUE(warten([&] { return (wahl = element(dialog, QStringLiteral("Empfaenger"))); }, 10000));
    EXPECT_EQ(element(dialog, QStringLiteral("EmpfaengerName"))->property("text").toString(),
              QStringLiteral("Mond-Apotheke"));
    EXPECT_TRUE(element(dialog, QStringLiteral("Absender"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("Dr. Anna Berger")));
    EXPECT_EQ(element(dialog, QStringLiteral("AuchDrucken"))->property("text").toString(),
              QStringLiteral("Zusätzlich drucken auf „") +
                  QString::fromStdString(Ordavin::Test::DruckerDatei()) + QStringLiteral("“"));
    auto* sendenKnopf = element(dialog, QStringLiteral("Senden"));
    EXPECT_TRUE(wahl->property("checked").toBool());
    // The first click unticks the only recipient and must disable "Senden"; the second one
    // restores the state needed for sending.
    klicken(dialog, wahl);
    EXPECT_FALSE(wahl->property("checked").toBool());
    EXPECT_FALSE(sendenKnopf->isEnabled());
    klicken(dialog, wahl);
    ASSERT_TRUE(wahl->property("checked").toBool());
    ASSERT_TRUE(sendenKnopf->isEnabled());
    EXPECT_TRUE(ganzSichtbar(sendenKnopf));
    praxis.aufnehmen(dialog, "senden");

    // "Senden" mails the PDF to the pharmacy; the dialog and the editor close.
    klicken(dialog, sendenKnopf);
    // The text after << is read only if the wait fails, when the dialog is still open and can name
    // its error.
    ASSERT_TRUE(warten([&] { return !dialog || !dialog->isVisible(); }, 30000))
        << element(dialog, QStringLiteral("Fehler"))->property("text").toString().toStdString();
    ASSERT_TRUE(warten([&] { return !fenster || !fenster->isVisible(); }, 5000));
    EXPECT_TRUE(Praxisrechner::keinFenster());
    // Empty if no mail arrived for the address, hence the assertion before it is taken apart.
    const auto roh = Ordavin::Test::EmpfangeneMail(praxis.apotheke);
    ASSERT_TRUE(roh);
    const auto mail = Ordavin::Test::Zerlegen(*roh);
    EXPECT_TRUE(mail.Maengel.empty());
    ASSERT_EQ(mail.Kopf.count("To"), 1u);
    EXPECT_NE(mail.Kopf.at("To").at(0).find("Mond-Apotheke"), std::string::npos);
    ASSERT_EQ(mail.Anhaenge.size(), 1u);
    EXPECT_EQ(mail.Anhaenge[0].ContentType, "application/pdf");
    // PdfText reads from a path, so the attached bytes are written to a file first. It lies in the
    // test's own folder.
    const auto angehaengt = praxis.editor.ordner.Pfad() / "angehaengt.pdf";
    std::ofstream(angehaengt, std::ios::binary)
        .write(reinterpret_cast<const char*>(mail.Anhaenge[0].Bytes.data()),
               static_cast<std::streamsize>(mail.Anhaenge[0].Bytes.size()));
    const auto anhangText = PdfText(angehaengt);
    EXPECT_NE(anhangText.find("Erika Mustermann"), std::string::npos) << anhangText;
    EXPECT_NE(anhangText.find(zeilen.front().Name), std::string::npos) << anhangText;
    // The send history is kept per prescription; one entry means one mail to one recipient.
    const auto verlauf = praxis.editor.db->Versand().FuerRezept(*rezept.Id, {});
    ASSERT_EQ(verlauf.size(), 1u);
    EXPECT_EQ(verlauf[0].Status, Kern::Modell::VersandStatus::Gesendet);

    // The administration window, opened as a start without arguments opens it: the page "Versand" shows
    // the mail as sent.
    QPointer<QQuickWindow> verwaltung = praxis.app->Starten(Program::BefehlszeileLesen({}));
    ASSERT_TRUE(verwaltung);
    // A window that is not exposed yet has nothing drawn that could be grabbed.
    ASSERT_TRUE(warten([&] { return verwaltung->isExposed(); }, 5000));
    praxis.aufnehmen(verwaltung, "verwaltung");
    QQuickItem* versand = nullptr;
    ASSERT_TRUE(warten([&] { return (versand = element(verwaltung, QStringLiteral("seite Versand"))); }));
    klicken(verwaltung, versand);
    QQuickItem* eintraege = nullptr;
    ASSERT_TRUE(warten(
        [&] {
            // Looked up anew on every pass, because the list may appear only after the page was
            // opened and fills later still.
            eintraege = element(verwaltung, QStringLiteral("eintraege"));
            return eintraege && eintraege->isVisible() && eintraege->property("count").toInt() == 1;
        },
        10000));
    QQuickItem* reihe = nullptr;
    QMetaObject::invokeMethod(eintraege, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, reihe), Q_ARG(int, 0));
    ASSERT_NE(reihe, nullptr);
    // Finds an item by name within this row only, or null. The cast gives both returns the same
    // type, without which the lambda's return type could not be deduced.
    const auto inReihe = [&](const char* name) {
        for (auto* kind : reihe->findChildren<QQuickItem*>())
            if (kind->objectName() == QLatin1String(name))
                return kind;
        return static_cast<QQuickItem*>(nullptr);
    };
    EXPECT_TRUE(
        inReihe("empfaenger")->property("text").toString().startsWith(QStringLiteral("Mond-Apotheke")));
    EXPECT_TRUE(inReihe("patientUndBetreff")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Erika Mustermann · ")));
    EXPECT_TRUE(ganzSichtbar(inReihe("gesendet")));
    EXPECT_EQ(inReihe("gesendet")->property("text").toString(), QStringLiteral("Gesendet"));
    // The row holds a label for each outcome, so the one for failure has to be present but hidden.
    EXPECT_FALSE(inReihe("nichtGesendet")->isVisible());
    praxis.aufnehmen(verwaltung, "versand");

    // The page "Rezepte": the patient, the prescription's page as printed, and to whom it went when.
    klicken(verwaltung, element(verwaltung, QStringLiteral("seite Rezepte")));
    QQuickItem* patient = nullptr;
    ASSERT_TRUE(warten(
        [&] {
            patient = element(verwaltung, QStringLiteral("patient"));
            return patient && patient->isVisible();
        },
        10000));
    QQuickItem* name = nullptr;
    // "name" is searched for below the patient's item, since it is too common a name for the whole
    // window.
    for (auto* kind : patient->findChildren<QQuickItem*>())
        if (kind->objectName() == QLatin1String("name"))
            name = kind;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Mustermann, Erika"));
    klicken(verwaltung, patient);
    EXPECT_TRUE(warten(
        [&] {
            // A size above zero shows that the page picture has really been produced, not just its
            // empty place.
            auto* bild = element(verwaltung, QStringLiteral("seitenbild"));
            return bild && bild->isVisible() && bild->width() > 0 && bild->height() > 0;
        },
        20000));
    // The time of sending is not known beforehand, so only its form is checked: date, comma, hours
    // and minutes. The pattern is open at the end, so more text may follow the name.
    const QRegularExpression gesendetAn(
        QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}, \\d{2}:\\d{2} Uhr gesendet an Mond-Apotheke"));
    EXPECT_TRUE(warten(
        [&] {
            auto* text = element(verwaltung, QStringLiteral("versandtext"));
            return text && text->isVisible() &&
                   gesendetAn.match(text->property("text").toString()).hasMatch();
        },
        10000));
    praxis.aufnehmen(verwaltung, "rezepte");
}

// After each of the editor's dialogs, however it closed, the keyboard is back in the search box and the
// next herb can be typed at once: not on the button that opened the dialog.
TEST(GdtHauptweg, NachEinemDialogIstDieTastaturImSuchfeld) {
    ORDAVIN_BRAUCHT_MONGO();
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_CUPS();
    Praxisrechner praxis;
    QPointer<QQuickWindow> fenster = praxis.neuesRezept();
    ASSERT_TRUE(fenster);
    fenster->requestActivate();
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == fenster; }, 5000));
    auto* suchfeld = element(fenster, QStringLiteral("Suchfeld"));
    auto* vm = fenster->property("vm").value<ViewModels::RezeptViewModel*>();
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(warten([&] { return !vm->laedt() && !vm->hatBibliotheksmeldung(); }, 20000));
    // A line with its amount, so that printing, sending and the favourite can start.
    Tippen(fenster, "gancao");
    ASSERT_TRUE(warten([&] { return vm->sucheOffen() && vm->Treffer().anzahl() > 0; }, 10000));
    QTest::keyClick(fenster, Qt::Key_Return);
    // The first half keeps two null pointers from counting as equal while neither focus nor amount
    // field exists.
    ASSERT_TRUE(warten([&] { return Fokus(fenster) && Fokus(fenster) == mengenfeld(fenster, 0); }, 5000));
    Tippen(fenster, "6");
    // The dialogs below can only be opened from a prescription that is ready to be completed.
    ASSERT_TRUE(vm->kannAbschliessen());

    // The object name of the button in the editor and the title of the window it opens.
    const std::pair<const char*, const char*> dialoge[] = {
        {"behandlerBearbeiten", "Behandler bearbeiten"},
        {"alsFavoritSpeichern", "Als Favorit speichern"},
        {"drucken", "Rezept drucken"},
        {"senden", "Rezept per E-Mail senden"},
    };
    for (const auto& [knopf, titel] : dialoge) {
        SCOPED_TRACE(titel);
        klicken(fenster, element(fenster, QString::fromLatin1(knopf)));
        QPointer<QQuickWindow> dialog;
        ASSERT_TRUE(warten([&] { return (dialog = offenesFenster(QString::fromUtf8(titel))); }, 10000));
        // Closed through its frame, once it lets itself be closed.
        ASSERT_TRUE(warten(
            [&] {
                // Asked again on every pass, because a dialog may refuse to close while it is
                // still busy.
                if (dialog && dialog->isVisible())
                    dialog->close();
                return !dialog || !dialog->isVisible();
            },
            10000));
        // Both are needed: the editor must be the active window again, and within it the search
        // box must have the keyboard, not the button just clicked.
        EXPECT_TRUE(warten(
            [&] { return QGuiApplication::focusWindow() == fenster && Fokus(fenster) == suchfeld; }, 5000))
            << (Fokus(fenster) ? Fokus(fenster)->objectName().toStdString() : std::string("nichts"));
    }
    // The amount typed before the dialogs must have survived all four of them.
    EXPECT_EQ(vm->Positionen().at(0)->mengeText(), QStringLiteral("6"));
    // The prescription is not wanted: the window goes without its question, so that no window stays.
    QMetaObject::invokeMethod(fenster, "ohneNachfrageSchliessen");
    EXPECT_TRUE(warten([&] { return !fenster || !fenster->isVisible(); }, 10000));
}

// The road README describes, by keyboard alone: type, move with the arrow keys, take a hit with Enter,
// type the amount over, back to the search with Enter or Tab, the next herb, Ctrl+S.
TEST(GdtHauptweg, NurMitDerTastatur) {
    ORDAVIN_BRAUCHT_MONGO();
    ORDAVIN_BRAUCHT_SMTP();
    ORDAVIN_BRAUCHT_CUPS();
    Praxisrechner praxis;
    QPointer<QQuickWindow> fenster = praxis.neuesRezept();
    ASSERT_TRUE(fenster);
    fenster->requestActivate();
    ASSERT_TRUE(warten([&] { return QGuiApplication::focusWindow() == fenster; }, 5000));
    auto* suchfeld = element(fenster, QStringLiteral("Suchfeld"));
    // No click comes before this: a new prescription has to put the keyboard there by itself.
    ASSERT_TRUE(warten([&] { return Fokus(fenster) == suchfeld; }, 5000));
    auto* vm = fenster->property("vm").value<ViewModels::RezeptViewModel*>();
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(warten([&] { return !vm->laedt() && !vm->hatBibliotheksmeldung(); }, 20000));

    // The first herb: the hits, down and up again, Enter; its amount has the keyboard, ready to be typed
    // over, and Enter goes back to the search box.
    Tippen(fenster, "gancao");
    ASSERT_TRUE(warten([&] { return vm->sucheOffen() && vm->Treffer().anzahl() > 0; }, 10000));
    QTest::keyClick(fenster, Qt::Key_Down);
    QTest::keyClick(fenster, Qt::Key_Up);
    QTest::keyClick(fenster, Qt::Key_Return);
    ASSERT_EQ(vm->Positionen().anzahl(), 1);
    ASSERT_TRUE(warten([&] { return Fokus(fenster) && Fokus(fenster) == mengenfeld(fenster, 0); }, 5000));
    // The whole amount is selected, so the 6 typed next replaces it without Ctrl+A.
    EXPECT_EQ(Fokus(fenster)->property("selectedText"), Fokus(fenster)->property("text"));
    Tippen(fenster, "6");
    QTest::keyClick(fenster, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return Fokus(fenster) == suchfeld; }, 5000));
    praxis.aufnehmen(fenster, "tastatur-erste");

    // The second herb, Enter right after the last letter: the hit of this text, not of the one before.
    Tippen(fenster, "lingzhi");
    // Unlike with the first herb, there is no wait for the hits here: Enter comes while the search
    // may still be running, and the line may follow later.
    QTest::keyClick(fenster, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return vm->Positionen().anzahl() == 2; }, 10000));
    EXPECT_EQ(vm->AktuellePositionen()[1].DokumentId, Ordavin::Test::Rezeptregal::Ganoderma);
    ASSERT_TRUE(warten([&] { return Fokus(fenster) && Fokus(fenster) == mengenfeld(fenster, 1); }, 5000));
    Tippen(fenster, "3");
    // Tab is used here where the first line used Enter; both must lead back to the search box.
    QTest::keyClick(fenster, Qt::Key_Tab);
    ASSERT_TRUE(warten([&] { return Fokus(fenster) == suchfeld; }, 5000));
    praxis.aufnehmen(fenster, "tastatur-zweite");

    QTest::keyClick(fenster, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(warten([&] { return !fenster || !fenster->isVisible(); }, 30000));
    const auto gespeichert = praxis.editor.db->Rezepte().FuerPatient(Erika().Schluessel(), 10, {});
    ASSERT_EQ(gespeichert.size(), 1u);
    const auto& positionen = gespeichert.front().Positionen;
    ASSERT_EQ(positionen.size(), 2u);
    // The lines are stored in the order they were typed, each with its own amount: 6 for the
    // first, 3 for the second.
    EXPECT_EQ(positionen[0].DokumentId, Ordavin::Test::Rezeptregal::Gancao);
    EXPECT_EQ(positionen[0].Menge, Velmora::Core::Dezimal(6));
    EXPECT_EQ(positionen[1].DokumentId, Ordavin::Test::Rezeptregal::Ganoderma);
    EXPECT_EQ(positionen[1].Menge, Velmora::Core::Dezimal(3));
    EXPECT_TRUE(std::filesystem::exists(praxis.editor.Antwortdatei()));
}

} // namespace
