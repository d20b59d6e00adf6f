/*
 * Drives the program's own save picker by keyboard, from the places that open it: the print
 * dialog, the setup code, the backup and the choice of an export path. Each test opens the picker
 * through a view model or the dialog service, finds the window by its title, sends it keys and
 * waits for the outcome. Three of them share one helper that checks the picker's look and types
 * the target; the last walks through the folder list instead. Key presses only start the work, so
 * results are read after a wait. Files go to a temporary folder that lives as long as the test.
 */
#include "../Besitzerfenster.h"
#include "../Druckproben.h"
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/EinrichtungViewModel.h"
#include "Ordavin/ViewModels/EinrichtungscodeViewModel.h"
#include "TemporaererOrdner.h"
#include "TestDatenbank.h"

#include <MongoTestServer.h>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;

// The window system grants focus some time after the request, and keys sent before that could miss
// the window, so this waits up to three seconds.
bool imFokus(QQuickWindow* fenster) {
    fenster->requestActivate();
    return warten([&] { return QGuiApplication::focusWindow() == fenster; }, 3000);
}

/// The folder the save picker starts in when the caller names none: the documents folder, else home.
QString UeblicherOrdner() {
    const auto dokumente = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !dokumente.isEmpty() && QFileInfo(dokumente).isDir() ? QDir(dokumente).absolutePath()
                                                                : QDir::homePath();
}

/// Drives an open save picker as a person does with the keyboard: checks what it shows, replaces the
/// name by `eingabe` and presses Enter.
void SpeicherwahlBedienen(QQuickWindow* wahl, QQuickWindow* darunter, const QString& vorschlag,
                          const QString& eingabe) {
    // A failed ASSERT ends only this helper; the calling test goes on and then fails at its own
    // wait.
    ASSERT_NE(wahl, nullptr);
    EXPECT_EQ(wahl->transientParent(), darunter) << "above the window that opened it";
    EXPECT_EQ(wahl->modality(), Qt::WindowModal);
    // The whole picker has to lie in the usable part of the screen, without the area taken by
    // panels.
    const QRect bereich = wahl->screen()->availableGeometry();
    EXPECT_TRUE(bereich.contains(QRect(wahl->position(), wahl->size())));
    ASSERT_TRUE(imFokus(wahl));
    auto* name = element(wahl, QStringLiteral("dateiname"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), vorschlag);
    EXPECT_TRUE(name->hasActiveFocus()) << "the name field has the keyboard at once";
    EXPECT_EQ(element(wahl, QStringLiteral("ordner"))->property("text").toString(), UeblicherOrdner());
    EXPECT_EQ(element(wahl, QStringLiteral("speichern"))->property("text").toString(), "Speichern");
    EXPECT_EQ(element(wahl, QStringLiteral("abbrechen"))->property("text").toString(), "Abbrechen");
    // The base name is selected: typing replaces it and keeps the extension.
    const auto punkt = vorschlag.lastIndexOf(u'.');
    // "Ordavin-Einrichtungscode.txt" must have "Ordavin-Einrichtungscode" selected. A name without
    // a dot, or with its only dot in front, is selected whole.
    EXPECT_EQ(name->property("selectedText").toString(), punkt > 0 ? vorschlag.left(punkt) : vorschlag);
    // The picture a person looks at.
    const auto bild = QStringLiteral("speicherwahl-%1-%2%3.png")
                          .arg(wahl->title().section(u' ', 0, 0).toLower())
                          .arg(wahl->screen()->size().width())
                          .arg(Themes::Farben::instanz().dunkel() ? "-dunkel" : "-hell");
    // The first word of the title goes into the file name, as in
    // "speicherwahl-einrichtungscode-1366-dunkel.png" on a screen 1366 wide. A second run of the
    // same picker overwrites the first picture.
    EXPECT_TRUE(wahl->grabWindow().save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(bild)));
    // Selects the extension too, since the text typed next is a full path that replaces the whole
    // name.
    QTest::keyClick(wahl, Qt::Key_A, Qt::ControlModifier);
    // Keys are sent one by one as Latin-1, so the path may hold no characters beyond that.
    for (const QChar zeichen : eingabe)
        QTest::keyClick(wahl, zeichen.toLatin1());
    // Only triggers the saving; the caller has to wait for the result.
    QTest::keyClick(wahl, Qt::Key_Return);
}

// Two windows are stacked here: the picker must open above the print dialog, and saving in it must
// also finish the dialog below.
TEST(Speicherwahl, AlsPdfSpeichernAusDemDruckdialogSchreibtDasPdfUeberDenDialogHinweg) {
    Besitzer besitzer;
    Probeumgebung probe({}, nullptr, std::make_shared<Probedruckweg>());
    auto rezept = Proberezept();
    ViewModels::DruckViewModel vm(
        probe.umgebung, rezept, std::nullopt,
        [rezept]() -> QFuture<std::optional<Kern::Modell::Rezept>> {
            // Answers with a future that is already finished, so this step needs no waiting.
            return QtFuture::makeReadyFuture(std::optional(rezept));
        },
        besitzer.dialoge, true);
    auto ergebnis = besitzer.dialoge.Fenster(&vm);
    auto* druck = erwarteFenster(QStringLiteral("Rezept drucken"));
    ASSERT_NE(druck, nullptr);
    Kern::Test::TemporaererOrdner ordner;
    // Left without an extension on purpose: the file is later expected under this name plus
    // ".pdf".
    const auto ziel = QString::fromStdString((ordner.Pfad() / "rezept-probe").string());

    // Through the keyboard: the button has the focus, Space presses it.
    ASSERT_TRUE(imFokus(druck));
    element(druck, QStringLiteral("pdf"))->forceActiveFocus();
    QTest::keyClick(druck, Qt::Key_Space);
    auto* wahl = erwarteFenster(QStringLiteral("Rezept als PDF speichern"));
    ASSERT_NE(wahl, nullptr);
    // The suggested name is not fixed in this test, so it is read from the field and only its
    // ending is checked.
    const auto vorschlag = element(wahl, QStringLiteral("dateiname"))->property("text").toString();
    EXPECT_TRUE(vorschlag.endsWith(QStringLiteral(".pdf"))) << vorschlag.toStdString();
    SpeicherwahlBedienen(wahl, druck, vorschlag, ziel);
    // A missing file has size 0 as well, so this waits both for the file to appear and for its
    // first content.
    ASSERT_TRUE(warten([&] { return QFileInfo(ziel + ".pdf").size() > 0; }, 15000))
        << "the extension is added";
    QFile pdf(ziel + ".pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A size above zero would accept any content; a PDF begins with these five characters.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // Saved, the print dialog has done its work and closes.
    ASSERT_TRUE(warten([&] { return ergebnis.isFinished(); }, 15000));
}

TEST(Speicherwahl, DerEinrichtungscodeGehtMitDerTastaturInEineDatei) {
    // In the dark variant, for the picture.
    Themes::Farben::instanz().setDunkel(true);
    // Holds no object, only a deleter, which a shared_ptr runs even for a null pointer. The
    // colours therefore return to light on every way out of the test, including a failed ASSERT.
    const std::shared_ptr<void> hell(nullptr, [](void*) { Themes::Farben::instanz().setDunkel(false); });
    Besitzer besitzer;
    ViewModels::EinrichtungscodeViewModel code;
    code.Setzen(QStringLiteral("ORDAVIN-PROBE-1234"));
    Kern::Test::TemporaererOrdner ordner;
    const auto ziel = QString::fromStdString((ordner.Pfad() / "code").string());
    // The future stays open while the picker is shown and finishes once the file is written or the
    // picker is cancelled.
    auto fertig = code.Speichern(besitzer.dialoge);
    auto* wahl = erwarteFenster(QStringLiteral("Einrichtungscode speichern"));
    ASSERT_NE(wahl, nullptr);
    EXPECT_EQ(element(wahl, QStringLiteral("dateityp"))->property("text").toString(), "Textdatei (*.txt)");
    SpeicherwahlBedienen(wahl, &besitzer.fenster.fenster(), QStringLiteral("Ordavin-Einrichtungscode.txt"),
                         ziel);
    ASSERT_TRUE(warten([&] { return fertig.isFinished(); }, 5000));
    // Read only after the future has finished, when the file is complete.
    std::ifstream datei(ziel.toStdString() + ".txt");
    std::string inhalt((std::istreambuf_iterator<char>(datei)), {});
    EXPECT_NE(inhalt.find("ORDAVIN-PROBE-1234"), std::string::npos) << inhalt;
    EXPECT_TRUE(code.meldung().startsWith(QStringLiteral("Gespeichert: "))) << code.meldung().toStdString();

    // The same name again: the picker asks before it replaces the file; "Abbrechen" brings the picker
    // back with the typed name, Escape there saves nothing.
    auto nochmal = code.Speichern(besitzer.dialoge);
    wahl = erwarteFenster(QStringLiteral("Einrichtungscode speichern"));
    // The extension is typed this time, so the name matches the file written above exactly and the
    // question must come.
    SpeicherwahlBedienen(wahl, &besitzer.fenster.fenster(), QStringLiteral("Ordavin-Einrichtungscode.txt"),
                         ziel + ".txt");
    auto* frage = erwarteFenster(QStringLiteral("Datei ersetzen?"));
    ASSERT_NE(frage, nullptr);
    ASSERT_TRUE(imFokus(frage));
    // Escape answers the question with no; the save itself is still open after it.
    QTest::keyClick(frage, Qt::Key_Escape);
    // Looked up again, because the pointer from before the question may no longer be valid.
    wahl = erwarteFenster(QStringLiteral("Einrichtungscode speichern"));
    ASSERT_NE(wahl, nullptr);
    ASSERT_TRUE(imFokus(wahl));
    // The field must hold the full path as typed, not the name first suggested.
    EXPECT_EQ(element(wahl, QStringLiteral("dateiname"))->property("text").toString(), ziel + ".txt");
    // Cancelling has to finish the future too, or the caller would wait for ever.
    QTest::keyClick(wahl, Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return nochmal.isFinished(); }, 5000));
}

// Follows a backup from the command to the file on disk, with a real database behind it.
TEST(Speicherwahl, JetztSichernSchreibtDieSicherungUnterDemGewaehltenNamen) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank test;
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Kern::Modell::Behandler berger;
    berger.Name = "Dr. Anna Berger";
    db->Behandler().Speichern(berger, {});
    Besitzer besitzer;
    // The settings carry the access data of the same test database that the open connection uses.
    Probeumgebung probe(MitZugang(TestZugang(test.Angaben())), db);
    ViewModels::EinrichtungViewModel vm(probe.umgebung, besitzer.dialoge, false);
    Kern::Test::TemporaererOrdner ordner;
    // Has its extension already, and the size is checked under this very name, so a second ".zip"
    // must not be added.
    const auto ziel = QString::fromStdString((ordner.Pfad() / "sicherung-probe.zip").string());
    // The command gives the test no future to wait on; progress shows only in the view model's
    // message.
    vm.jetztSichernCommand()->execute();
    auto* wahl = erwarteFenster(QStringLiteral("Sicherung speichern"));
    ASSERT_NE(wahl, nullptr);
    const auto vorschlag = element(wahl, QStringLiteral("dateiname"))->property("text").toString();
    EXPECT_TRUE(vorschlag.startsWith(QStringLiteral("ordavin-")) &&
                vorschlag.endsWith(QStringLiteral(".zip")))
        << vorschlag.toStdString();
    SpeicherwahlBedienen(wahl, &besitzer.fenster.fenster(), vorschlag, ziel);
    // The success message is the signal that the file is done. If it does not come, the failure
    // prints the message shown instead.
    ASSERT_TRUE(
        warten([&] { return vm.sicherungMeldung().startsWith(QStringLiteral("Gesichert: ")); }, 20000))
        << vm.sicherungMeldung().toStdString();
    EXPECT_GT(QFileInfo(ziel).size(), 0);
}

// The only test that changes the folder within the picker. It expects a path as the result, and no
// file is written.
TEST(Speicherwahl, EinOrdnerDerListeOeffnetSichMitEnterUndDerNameLandetDarin) {
    Besitzer besitzer;
    Kern::Test::TemporaererOrdner ordner;
    // The only entry in the folder, so the list must count exactly one and a single Down reaches
    // it.
    QDir(QString::fromStdString(ordner.Pfad().string())).mkdir(QStringLiteral("Rezepte"));
    // A full path sets both the starting folder and the name in the field.
    auto gewaehlt = besitzer.dialoge.DateipfadWaehlen(
        QStringLiteral("Exportdatei"), QString::fromStdString((ordner.Pfad() / "TCM2PVS.gdt").string()));
    auto* wahl = erwarteFenster(QStringLiteral("Exportdatei"));
    ASSERT_NE(wahl, nullptr);
    ASSERT_TRUE(imFokus(wahl));
    auto* liste = element(wahl, QStringLiteral("liste"));
    // The list may fill after the window opens; Down pressed on an empty list would select
    // nothing.
    ASSERT_TRUE(warten([&] { return liste->property("count").toInt() == 1; }));
    // Tab to the list, Down onto the folder, Enter opens it; Tab back to the name field, Enter saves.
    liste->forceActiveFocus();
    QTest::keyClick(wahl, Qt::Key_Down);
    QTest::keyClick(wahl, Qt::Key_Return);
    // The folder must have changed before Enter is pressed again, otherwise the path would still
    // point to the outer folder.
    ASSERT_TRUE(warten([&] {
        return element(wahl, QStringLiteral("ordner"))
            ->property("text")
            .toString()
            .endsWith(QStringLiteral("/Rezepte"));
    }));
    element(wahl, QStringLiteral("dateiname"))->forceActiveFocus();
    QTest::keyClick(wahl, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return gewaehlt.isFinished(); }));
    // The name was never typed: it has to survive the change of folder and be joined to the new
    // one.
    EXPECT_EQ(gewaehlt.result(),
              QString::fromStdString((ordner.Pfad() / "Rezepte" / "TCM2PVS.gdt").string()));
}

} // namespace
