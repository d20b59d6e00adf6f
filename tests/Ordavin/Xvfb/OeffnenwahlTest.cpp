#include "../Besitzerfenster.h"
#include "../Fensterhilfen.h"
#include "../Probefenster.h"
#include "../Warten.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Program.h"
#include "Ordavin/Themes/Farben.h"
#include "TemporaererOrdner.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;

/// A home of the user's own with a documents folder named in its XDG settings, as the desktop names it,
/// holding a backup, a text file and a folder with a second backup.
struct Dokumentordner {
    Kern::Test::TemporaererOrdner wurzel;
    QString dokumente = QString::fromStdString((wurzel.Pfad() / "Eigene Dokumente").string());
    std::unique_ptr<Kern::Test::Umgebungsvariable> einstellungen;

    Dokumentordner() {
        QDir().mkpath(dokumente + "/Sicherungen");
        QDir().mkpath(QString::fromStdString((wurzel.Pfad() / "config").string()));
        std::ofstream((wurzel.Pfad() / "config" / "user-dirs.dirs").string())
            << "XDG_DOCUMENTS_DIR=\"" << dokumente.toStdString() << "\"\n";
        einstellungen = std::make_unique<Kern::Test::Umgebungsvariable>("XDG_CONFIG_HOME",
                                                                        (wurzel.Pfad() / "config").string());
        Datei(dokumente + "/ordavin-2026-12-18.zip", 1536, QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
        Datei(dokumente + "/notiz.txt", 10, QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        Datei(dokumente + "/Sicherungen/ordavin-2026-11-30.zip", 2048,
              QDateTime(QDate(2026, 11, 30), QTime(22, 5)));
    }

    static void Datei(const QString& pfad, int groesse, const QDateTime& zeit) {
        QFile datei(pfad);
        ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
        datei.write(QByteArray(groesse, 'x'));
        datei.flush();
        ASSERT_TRUE(datei.setFileTime(zeit, QFileDevice::FileModificationTime));
    }
};

/// The program's German, as its start sets it, for as long as the object lives.
struct Deutsch {
    QLocale vorher;
    QObject besitzer;
    Deutsch() { Program::DeutschEinrichten(besitzer); }
    ~Deutsch() { QLocale::setDefault(vorher); }
};

/// The picker of this title once it shows the folder `ordner`: a typed folder opens in a new picker.
QQuickWindow* wahlIn(const QString& titel, const QString& ordner) {
    QQuickWindow* wahl = nullptr;
    warten(
        [&] {
            wahl = offenesFenster(titel);
            auto* zeile = wahl ? element(wahl, QStringLiteral("ordner")) : nullptr;
            return zeile && zeile->property("text").toString() == ordner;
        },
        5000);
    return wahl;
}

/// Closes a picker of this title that a failed test left open, so that the next test does not find it.
struct Schliessen {
    QString titel;
    ~Schliessen() {
        while (auto* offen = offenesFenster(titel))
            offen->close();
    }
};

bool imFokus(QQuickWindow* fenster) {
    fenster->requestActivate();
    return warten([&] { return QGuiApplication::focusWindow() == fenster; }, 3000);
}

void tippen(QQuickWindow* fenster, const QString& text) {
    for (const QChar zeichen : text)
        QTest::keyClick(fenster, zeichen.toLatin1());
}

/// The texts of all items of this object name, in the order of the list.
QStringList texte(QQuickWindow* fenster, const QString& name) {
    QStringList gefunden;
    const std::function<void(QQuickItem*)> suchen = [&](QQuickItem* e) {
        if (e->objectName() == name && e->isVisible())
            gefunden.append(e->property("text").toString());
        auto kinder = e->childItems();
        std::sort(kinder.begin(), kinder.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        for (auto* kind : kinder)
            suchen(kind);
    };
    suchen(fenster->contentItem());
    return gefunden;
}

void bildSpeichern(QQuickWindow* wahl, const char* name) {
    const auto bild = QStringLiteral("%1-%2%3.png")
                          .arg(QString::fromLatin1(name))
                          .arg(wahl->screen()->size().width())
                          .arg(Themes::Farben::instanz().dunkel() ? "-dunkel" : "-hell");
    EXPECT_TRUE(wahl->grabWindow().save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(bild)));
}

TEST(Oeffnenwahl, SieBeginntImDokumentordnerUndWaehltMitDenPfeiltastenUndEnter) {
    // In the dark variant, for the picture of the chosen row.
    Themes::Farben::instanz().setDunkel(true);
    const std::shared_ptr<void> hell(nullptr, [](void*) { Themes::Farben::instanz().setDunkel(false); });
    Dokumentordner ordner;
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), ordner.dokumente);
    Deutsch deutsch;
    Besitzer besitzer;
    const QString titel = QStringLiteral("Sicherung zurückspielen");
    const Schliessen danach{titel};
    auto gewaehlt = besitzer.dialoge.DateiOeffnen(titel, QStringLiteral("Sicherung von Ordavin"),
                                                  {QStringLiteral("zip")});
    auto* wahl = wahlIn(titel, ordner.dokumente);
    ASSERT_NE(wahl, nullptr) << "the picker starts in the documents folder";
    EXPECT_EQ(wahl->transientParent(), &besitzer.fenster.fenster());
    EXPECT_TRUE(wahl->screen()->availableGeometry().contains(QRect(wahl->position(), wahl->size())));
    ASSERT_TRUE(imFokus(wahl));
    auto* liste = element(wahl, QStringLiteral("liste"));
    ASSERT_TRUE(warten([&] { return liste->property("count").toInt() == 2; })) << "the folder and the backup";
    EXPECT_EQ(element(wahl, QStringLiteral("dateityp"))->property("text").toString(),
              "Sicherung von Ordavin (*.zip)");
    auto* oeffnen = element(wahl, QStringLiteral("oeffnen"));
    EXPECT_EQ(oeffnen->property("text").toString(), "Öffnen");
    EXPECT_FALSE(oeffnen->isEnabled()) << "nothing chosen yet";
    // Sizes and dates in German.
    ASSERT_TRUE(warten([&] {
        return texte(wahl, QStringLiteral("groesse")).contains(QStringLiteral("1,5 kB"));
    })) << texte(wahl, QStringLiteral("groesse")).join(u'|').toStdString();
    EXPECT_TRUE(texte(wahl, QStringLiteral("geaendert")).contains(QStringLiteral("18.12.26 09:30")))
        << texte(wahl, QStringLiteral("geaendert")).join(u'|').toStdString();

    // Down from the name field into the list onto the folder, Down again onto the backup; the list
    // shows where the keyboard stands, and the name stands in the field.
    EXPECT_TRUE(element(wahl, QStringLiteral("dateiname"))->hasActiveFocus());
    QTest::keyClick(wahl, Qt::Key_Down);
    QTest::keyClick(wahl, Qt::Key_Down);
    EXPECT_TRUE(liste->hasActiveFocus());
    EXPECT_EQ(liste->property("currentIndex").toInt(), 1);
    EXPECT_EQ(element(wahl, QStringLiteral("dateiname"))->property("text").toString(),
              "ordavin-2026-12-18.zip");
    EXPECT_TRUE(oeffnen->isEnabled());
    EXPECT_EQ(texte(wahl, QStringLiteral("fokusrahmen")).size(), 1) << "one row has the focus frame";
    bildSpeichern(wahl, "oeffnenwahl");
    QTest::keyClick(wahl, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return gewaehlt.isFinished(); }, 5000));
    EXPECT_EQ(gewaehlt.result(), ordner.dokumente + "/ordavin-2026-12-18.zip");
}

TEST(Oeffnenwahl, EinGetippterPfadOeffnetSichMitEnterUndBackspaceGehtHoeher) {
    Dokumentordner ordner;
    Deutsch deutsch;
    Besitzer besitzer;
    const QString titel = QStringLiteral("Sicherung zurückspielen");
    const Schliessen danach{titel};
    auto gewaehlt = besitzer.dialoge.DateiOeffnen(titel, QStringLiteral("Sicherung von Ordavin"),
                                                  {QStringLiteral("zip")});
    auto* wahl = wahlIn(titel, ordner.dokumente);
    ASSERT_NE(wahl, nullptr);
    ASSERT_TRUE(imFokus(wahl));

    // A folder typed into the field opens with Enter, without Ctrl+L or anything before.
    tippen(wahl, QStringLiteral("Sicherungen"));
    QTest::keyClick(wahl, Qt::Key_Return);
    wahl = wahlIn(titel, ordner.dokumente + "/Sicherungen");
    ASSERT_NE(wahl, nullptr) << "Enter opens the typed folder";
    ASSERT_TRUE(imFokus(wahl));
    EXPECT_EQ(element(wahl, QStringLiteral("dateiname"))->property("text").toString(), QString());
    bildSpeichern(wahl, "oeffnenwahl-pfad");

    // Backspace in the empty field, and in the list, goes one folder up.
    QTest::keyClick(wahl, Qt::Key_Backspace);
    ASSERT_TRUE(warten([&] {
        return element(wahl, QStringLiteral("ordner"))->property("text").toString() == ordner.dokumente;
    }));
    auto* liste = element(wahl, QStringLiteral("liste"));
    liste->forceActiveFocus();
    QTest::keyClick(wahl, Qt::Key_Backspace);
    ASSERT_TRUE(warten([&] {
        return element(wahl, QStringLiteral("ordner"))->property("text").toString() ==
               QString::fromStdString(ordner.wurzel.Pfad().string());
    }));

    // A whole path to a file typed into the field, Enter opens it.
    element(wahl, QStringLiteral("dateiname"))->forceActiveFocus();
    const auto pfad = ordner.dokumente + "/Sicherungen/ordavin-2026-11-30.zip";
    tippen(wahl, pfad);
    QTest::keyClick(wahl, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return gewaehlt.isFinished(); }, 5000));
    EXPECT_EQ(gewaehlt.result(), pfad);

    // A file that is not there is said, and the picker comes back with what was typed.
    auto fehlt = besitzer.dialoge.DateiOeffnen(titel, QStringLiteral("Sicherung von Ordavin"),
                                               {QStringLiteral("zip")});
    wahl = wahlIn(titel, ordner.dokumente);
    ASSERT_NE(wahl, nullptr);
    ASSERT_TRUE(imFokus(wahl));
    tippen(wahl, QStringLiteral("fehlt.zip"));
    QTest::keyClick(wahl, Qt::Key_Return);
    QQuickWindow* meldung = nullptr;
    ASSERT_TRUE(warten(
        [&] { return (meldung = offenesFenster(QStringLiteral("Datei nicht gefunden"))) != nullptr; }, 5000));
    ASSERT_TRUE(imFokus(meldung));
    QTest::keyClick(meldung, Qt::Key_Return);
    wahl = wahlIn(titel, ordner.dokumente);
    ASSERT_NE(wahl, nullptr);
    EXPECT_EQ(element(wahl, QStringLiteral("dateiname"))->property("text").toString(), "fehlt.zip");
    ASSERT_TRUE(imFokus(wahl));
    QTest::keyClick(wahl, Qt::Key_Escape);
    ASSERT_TRUE(warten([&] { return fehlt.isFinished(); }, 5000));
    EXPECT_EQ(fehlt.result(), std::nullopt);
}

TEST(Oeffnenwahl, DieOrdnerwahlZeigtNurOrdnerUndNimmtDenGezeigtenMitEnter) {
    Dokumentordner ordner;
    Besitzer besitzer;
    const QString titel = QStringLiteral("Ordner für die PDFs der Rezepte");
    const Schliessen danach{titel};
    auto gewaehlt = besitzer.dialoge.OrdnerWaehlen(titel, ordner.dokumente);
    auto* wahl = wahlIn(titel, ordner.dokumente);
    ASSERT_NE(wahl, nullptr);
    ASSERT_TRUE(imFokus(wahl));
    auto* liste = element(wahl, QStringLiteral("liste"));
    ASSERT_TRUE(warten([&] { return liste->property("count").toInt() == 1; })) << "only the folder";
    EXPECT_EQ(element(wahl, QStringLiteral("oeffnen"))->property("text").toString(), "Ordner wählen");
    // Down onto the folder, Enter opens it; Enter in the empty field takes the folder shown.
    QTest::keyClick(wahl, Qt::Key_Down);
    QTest::keyClick(wahl, Qt::Key_Return);
    ASSERT_TRUE(warten([&] {
        return element(wahl, QStringLiteral("ordner"))->property("text").toString() ==
               ordner.dokumente + "/Sicherungen";
    }));
    element(wahl, QStringLiteral("dateiname"))->forceActiveFocus();
    QTest::keyClick(wahl, Qt::Key_Return);
    ASSERT_TRUE(warten([&] { return gewaehlt.isFinished(); }, 5000));
    EXPECT_EQ(gewaehlt.result(), ordner.dokumente + "/Sicherungen");
}

} // namespace
