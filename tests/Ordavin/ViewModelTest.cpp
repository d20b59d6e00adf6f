/*
 * Tests the base classes of the view models, first in plain C++ and then through a QML view.
 * Probemodell puts the pieces together: setters that raise signals, an enumeration shown as yes/no
 * options, a command whose error text lands in a property, and a list of rows. The C++ tests count
 * signals and list events; the Ansicht tests load a small view bound to the model, click its
 * controls and compare what view and model hold afterwards. QML types must be registered before a
 * view loads, and the model must outlive its view, so the view tests declare the model first.
 */
#include "Ordavin/ViewModels/ViewModel.h"

#include "Ordavin/ViewModels/Befehl.h"
#include "Ordavin/ViewModels/Objektliste.h"
#include "Ordavin/ViewModels/Rueckweg.h"
#include "Ordavin/ViewModels/Satzzeile.h"
#include "Probefenster.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace Ordavin::ViewModels;
using Ordavin::Tests::Probefenster;

// Tropfen has no yes/no property in Probemodell: with it chosen, istRohdroge and istGranulat would
// both be false.
enum class Form { Rohdroge = 1, Granulat = 2, Tropfen = 3 };

struct Probesatz {
    std::string Name;
    std::optional<std::string> Hinweis;
};

// QObject has to stay the first base class, as moc requires. The properties are CONSTANT and have
// no setter, so a view reads them without a change signal, and a changed record reaches it only as
// a new row.
class Probezeile : public QObject, public Satzzeile<Probesatz> {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(QString hinweis READ hinweis CONSTANT FINAL)

public:
    explicit Probezeile(Probesatz satz) : Satzzeile(std::move(satz)) {}
    QString name() const { return text(satz().Name); }
    // The same helper takes a plain string for the name and an optional one here, so a row needs
    // no case of its own for a missing note.
    QString hinweis() const { return text(satz().Hinweis); }
};

/// A view model as the views will have them: a text with a derived yes/no, an enumeration shown as
/// options, a command that fails the first time, a list of record rows.
class Probemodell : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(bool hatName READ hatName NOTIFY hatNameChanged FINAL)
    Q_PROPERTY(bool istRohdroge READ istRohdroge WRITE setIstRohdroge NOTIFY formChanged FINAL)
    Q_PROPERTY(bool istGranulat READ istGranulat WRITE setIstGranulat NOTIFY formChanged FINAL)
    Q_PROPERTY(QString fehler READ fehler NOTIFY fehlerChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ speichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* zeilen READ zeilen CONSTANT FINAL)

public:
    // Both callbacks capture this but run only when the command is executed, so it does no harm
    // that the other members are not yet built here. The second one receives the text of an
    // exception thrown by speichern(). Command and list get the model as parent and die with it.
    explicit Probemodell(QObject* parent = nullptr)
        : ViewModel(parent),
          m_speichern(Befehl::sync([this] { speichern(); },
                                   [this](const QString& meldung) { setFehler(meldung); }, {}, this)),
          m_zeilen(new Liste<Probezeile>(this)) {
        // The list takes its rows as unique_ptr, so ownership passes to it with the move. The view
        // tests rely on exactly these two rows, on their order, and on one row with a note and one
        // without.
        std::vector<std::unique_ptr<Probezeile>> zeilen;
        zeilen.push_back(std::make_unique<Probezeile>(Probesatz{"Dr. Weiß", std::nullopt}));
        zeilen.push_back(std::make_unique<Probezeile>(Probesatz{"Praxis Nord", "Vertretung"}));
        m_zeilen->ersetzen(std::move(zeilen));
    }

    QString name() const { return m_name; }
    void setName(const QString& name) {
        // The second signal belongs to hatName, which is computed from the name and stores
        // nothing. A view bound to it would keep its old value if only nameChanged were raised.
        setzen(m_name, name, &Probemodell::nameChanged, &Probemodell::hatNameChanged);
    }
    bool hatName() const { return !m_name.isEmpty(); }

    Form form() const { return m_form; }
    void setForm(Form form) { setzen(m_form, form, &Probemodell::formChanged); }
    bool istRohdroge() const { return m_form == Form::Rohdroge; }
    // Writing true goes through setForm, so the signal has a single source. Writing false leaves
    // the form alone, because a cleared option does not say which other one should take its place.
    void setIstRohdroge(bool an) { optionWaehlen(an, Form::Rohdroge, &Probemodell::setForm); }
    bool istGranulat() const { return m_form == Form::Granulat; }
    void setIstGranulat(bool an) { optionWaehlen(an, Form::Granulat, &Probemodell::setForm); }

    QString fehler() const { return m_fehler; }
    void setFehler(const QString& fehler) { setzen(m_fehler, fehler, &Probemodell::fehlerChanged); }
    Befehl* speichernCommand() const { return m_speichern; }
    // C++ callers get the typed list and can read name() or satz() from a row, while QML sees the
    // same object through the property as its base type Objektliste.
    Liste<Probezeile>* zeilen() const { return m_zeilen; }
    int gespeichert = 0;

signals:
    void nameChanged();
    void hatNameChanged();
    void formChanged();
    void fehlerChanged();

private:
    void speichern() {
        // The old message is cleared before the work starts, so a successful second run leaves the
        // field empty and does not show the error of the first.
        setFehler({});
        // The counter rises before the throw, so the failed attempt counts too: run 1 gives 1 and
        // throws, run 2 gives 2 and succeeds.
        if (++gespeichert == 1)
            throw std::runtime_error("Die Datenbank antwortet nicht.");
    }

    QString m_name;
    Form m_form = Form::Rohdroge;
    QString m_fehler;
    Befehl* m_speichern;
    Liste<Probezeile>* m_zeilen;
};

// The lambdas hold the address of this counter and have no receiver object that would end the
// connection. It must therefore not be copied or moved, and the model must raise none of these
// signals after it is gone.
struct Zaehler {
    int name = 0, hatName = 0, form = 0;
    explicit Zaehler(Probemodell& modell) {
        QObject::connect(&modell, &Probemodell::nameChanged, [this] { ++name; });
        QObject::connect(&modell, &Probemodell::hatNameChanged, [this] { ++hatName; });
        QObject::connect(&modell, &Probemodell::formChanged, [this] { ++form; });
    }
};

// ctest runs each test in a process of its own, so here the worker is the first to ask for the way back.
TEST(Rueckweg, LiegtImFadenDerAnwendungAuchWennEinArbeiterIhnZuerstBraucht) {
    // result() blocks the main thread until the worker is done. Rueckweg() must therefore manage
    // without this thread's event loop on its first call, or both would wait for each other.
    QThread* faden = QtConcurrent::run([] { return Rueckweg()->thread(); }).result();
    EXPECT_EQ(faden, QCoreApplication::instance()->thread());
    EXPECT_EQ(Rueckweg()->thread(), QCoreApplication::instance()->thread());
}

TEST(ViewModel, EinSetzerMeldetSichUndSeineAbgeleitetenNurBeiEinerAenderung) {
    Probemodell modell;
    Zaehler zaehler(modell);
    modell.setName(QStringLiteral("Lin"));
    // The second call passes the value already held, so setzen raises nothing and both counters
    // stay at 1.
    modell.setName(QStringLiteral("Lin"));
    EXPECT_EQ(zaehler.name, 1);
    EXPECT_EQ(zaehler.hatName, 1);
    EXPECT_TRUE(modell.hatName());
}

TEST(ViewModel, EineOptionWaehltBeimAnhakenUndLaesstBeimAbhakenAllesWieEsIst) {
    Probemodell modell;
    Zaehler zaehler(modell);
    modell.setIstGranulat(false);
    // Rohdroge is the current form, so this clears the chosen option itself; the line before
    // clears one that was not chosen. Neither may change the form or raise formChanged.
    modell.setIstRohdroge(false);
    EXPECT_EQ(modell.form(), Form::Rohdroge);
    EXPECT_EQ(zaehler.form, 0);

    modell.setIstGranulat(true);
    EXPECT_EQ(modell.form(), Form::Granulat);
    EXPECT_TRUE(modell.istGranulat());
    EXPECT_FALSE(modell.istRohdroge());
    // One signal is enough for both options, since istRohdroge and istGranulat share formChanged
    // as their NOTIFY signal.
    EXPECT_EQ(zaehler.form, 1);
}

TEST(Objektliste, MeldetDerAnsichtJedesHinzufuegenEntfernenUndErsetzen) {
    Liste<Probezeile> liste;
    std::vector<std::string> ereignisse;
    QObject::connect(&liste, &QAbstractItemModel::rowsInserted,
                     [&](auto, int von, int) { ereignisse.push_back("eingefuegt " + std::to_string(von)); });
    QObject::connect(&liste, &QAbstractItemModel::rowsRemoved,
                     [&](auto, int von, int) { ereignisse.push_back("entfernt " + std::to_string(von)); });
    QObject::connect(&liste, &QAbstractItemModel::modelReset, [&] { ereignisse.push_back("ersetzt"); });
    int anzahlMeldungen = 0;
    QObject::connect(&liste, &Objektliste::anzahlChanged, [&] { ++anzahlMeldungen; });

    liste.anhaengen(std::make_unique<Probezeile>(Probesatz{"A", {}}));
    liste.anhaengen(std::make_unique<Probezeile>(Probesatz{"B", {}}));
    // A QPointer becomes null once its object is destroyed, which lets the end of the test tell
    // whether the row was deleted. It has to be taken before the row leaves the list.
    QPointer<Probezeile> erste = liste.at(0);
    liste.entfernen(0);
    std::vector<std::unique_ptr<Probezeile>> neu;
    neu.push_back(std::make_unique<Probezeile>(Probesatz{"C", {}}));
    // After "A" was removed, "B" has moved up to index 0, so this tracks the row that ersetzen()
    // is about to drop.
    QPointer<Probezeile> zweite = liste.at(0);
    liste.ersetzen(std::move(neu));

    const std::vector<std::string> erwartet{"eingefuegt 0", "eingefuegt 1", "entfernt 0", "ersetzt"};
    EXPECT_EQ(ereignisse, erwartet);
    // The count goes 1, 2, 1 through two additions and one removal, which makes three signals.
    // Replacing one row by one row keeps it at 1 and raises none.
    EXPECT_EQ(anzahlMeldungen, 3);
    EXPECT_EQ(liste.anzahl(), 1);
    EXPECT_EQ(liste.at(0)->name(), QStringLiteral("C"));
    const auto index = liste.index(0);
    EXPECT_EQ(liste.data(index, Objektliste::EintragRolle).value<QObject*>(), liste.at(0));
    // The role name is what a delegate has to declare as a required property, as the view below
    // does with eintrag.
    EXPECT_EQ(liste.roleNames().value(Objektliste::EintragRolle), QByteArray("eintrag"));
    // Rows that left the list go once the view had its chance to let go of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deletion is deferred, and no event loop runs in this test, so the pending deletions had to
    // be sent by hand for the pointers to become null.
    EXPECT_TRUE(erste.isNull());
    EXPECT_TRUE(zweite.isNull());
}

class Ansicht : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The QML text names both types, so it could not
    // load without this. Probezeile is registered as uncreatable because it needs a record; the
    // text is the message QML gives for an attempt.
    static void SetUpTestSuite() {
        qmlRegisterType<Probemodell>("OrdavinProbe", 1, 0, "Probemodell");
        qmlRegisterUncreatableType<Probezeile>("OrdavinProbe", 1, 0, "Probezeile", QStringLiteral("Zeilen"));
    }

    // The options bind checked to the model and write true when clicked. The other option is
    // cleared by formChanged, not by the view. Each test passes the model in under the name of the
    // required property modell.
    static constexpr const char* Qml = R"(
import QtQuick
import Ordavin
import OrdavinProbe
Column {
    id: ansicht
    required property Probemodell modell
    width: 300
    height: 200
    OButton {
        objectName: "speichern"
        klassen: "haupt"
        text: "Speichern"
        enabled: ansicht.modell.speichernCommand.canExecute
        onClicked: ansicht.modell.speichernCommand.execute()
    }
    OText { objectName: "fehler"; text: ansicht.modell.fehler }
    OSegmentleiste {
        OSegment {
            objectName: "rohdroge"
            text: "Rohdroge"
            checked: ansicht.modell.istRohdroge
            onClicked: ansicht.modell.istRohdroge = true
        }
        OSegment {
            objectName: "granulat"
            text: "Granulat"
            checked: ansicht.modell.istGranulat
            onClicked: ansicht.modell.istGranulat = true
        }
    }
    Repeater {
        model: ansicht.modell.zeilen
        delegate: OText { required property Probezeile eintrag; objectName: "zeile"; text: eintrag.name }
    }
})";
};

TEST_F(Ansicht, EinFehlschlagenderBefehlZeigtSeinenFehlerUndLaesstSichErneutAusloesen) {
    Probemodell modell;
    Probefenster probe(Qml, {{QStringLiteral("modell"), QVariant::fromValue(&modell)}});
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    auto* knopf = probe.finden("speichern");
    auto* fehler = probe.finden("fehler");

    // The first run throws inside the command. The exception must end there as text in fehler, and
    // the button, bound to canExecute, must be usable again.
    probe.klicken(knopf);
    EXPECT_EQ(fehler->property("text").toString(), QStringLiteral("Die Datenbank antwortet nicht."));
    EXPECT_TRUE(knopf->property("enabled").toBool());

    probe.klicken(knopf);
    EXPECT_EQ(modell.gespeichert, 2);
    EXPECT_EQ(fehler->property("text").toString(), QString());
}

TEST_F(Ansicht, DieOptionenEinerAufzaehlungWaehlenImModell) {
    Probemodell modell;
    Probefenster probe(Qml, {{QStringLiteral("modell"), QVariant::fromValue(&modell)}});
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    probe.klicken(probe.finden("granulat"));
    EXPECT_EQ(modell.form(), Form::Granulat);
    EXPECT_TRUE(probe.finden("granulat")->property("checked").toBool());
    EXPECT_FALSE(probe.finden("rohdroge")->property("checked").toBool());
}

TEST_F(Ansicht, ZeilenZeigenIhreSaetzeDieAnsichtKannSieNichtAendern) {
    Probemodell modell;
    Probefenster probe(Qml, {{QStringLiteral("modell"), QVariant::fromValue(&modell)}});
    ASSERT_TRUE(probe.geladen()) << probe.fehler().toStdString();
    const auto zeilen = probe.alle(QStringLiteral("zeile"));
    ASSERT_EQ(zeilen.size(), 2);
    EXPECT_EQ(zeilen[0]->property("text").toString(), QStringLiteral("Dr. Weiß"));
    // The delegate shows only the name, so the note is read from the model.
    EXPECT_EQ(modell.zeilen()->at(1)->hinweis(), QStringLiteral("Vertretung"));

    // The expression runs in the context of the delegate, where eintrag is known. Since name has
    // no WRITE function, the assignment must fail with an error and leave the record as it was.
    QQmlExpression schreiben(qmlContext(zeilen[0]), zeilen[0], QStringLiteral("eintrag.name = \"Neu\""));
    schreiben.evaluate();
    EXPECT_TRUE(schreiben.hasError());
    EXPECT_EQ(modell.zeilen()->at(0)->satz().Name, "Dr. Weiß");
}

} // namespace

#include "ViewModelTest.moc"
