/*
 * Checks the command object through which a view triggers work in a view model, in its
 * synchronous, asynchronous and row-bound forms. A command is built from an action, a target for
 * error messages and an optional check; the tests call execute(), wait until running() is false
 * where work may finish later, and compare run and message counts. Errors must end up as a message
 * at the target, wherever they were thrown, and leave the command usable.
 */
#include "Ordavin/ViewModels/Befehl.h"

#include "Warten.h"

#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <mongoc/mongoc.h>
#include <stdexcept>
#include <system_error>

namespace {

using Ordavin::Tests::warten;
using Ordavin::ViewModels::Befehl;

/// What a command reports to the view model that owns it.
struct Anzeige {
    QString fehler;
    // Counted apart from the text, because the same message reported twice would leave fehler
    // unchanged.
    int meldungen = 0;
    // The returned function keeps a pointer to this object, so an Anzeige has to outlive its
    // command. The tests declare it first for that reason.
    Befehl::Fehlerziel ziel() {
        return [this](const QString& meldung) {
            fehler = meldung;
            ++meldungen;
        };
    }
};

struct Wurffall {
    const char* name;
    // Returns a raw pointer that the test takes into a unique_ptr. The actions inside refer to the
    // counter and display passed in, not to locals of this function, so they stay valid after it
    // returns.
    std::function<Befehl*(int& laeufe, Anzeige&)> bauen;
    QString meldung;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const Wurffall& fall, std::ostream* aus) {
    *aus << fall.name;
}

class Werfen : public ::testing::TestWithParam<Wurffall> {};

// Runs the same command twice: the second round shows that a failure neither leaves it stuck as
// running nor blocks it, and that each failure is reported exactly once.
TEST_P(Werfen, EinBefehlDerWirftZeigtSeinenFehlerUndLaeuftWieder) {
    int laeufe = 0;
    Anzeige anzeige;
    std::unique_ptr<Befehl> befehl(GetParam().bauen(laeufe, anzeige));

    for (int mal = 1; mal <= 2; ++mal) {
        SCOPED_TRACE(mal);
        befehl->execute();
        // Synchronous cases are done at once; asynchronous ones get their result later, so the
        // test waits before it reads the counters.
        ASSERT_TRUE(warten([&] { return !befehl->running(); }));
        EXPECT_EQ(laeufe, mal);
        EXPECT_EQ(anzeige.meldungen, mal);
        EXPECT_EQ(anzeige.fehler, GetParam().meldung);
        EXPECT_TRUE(befehl->canExecute());
    }
}

INSTANTIATE_TEST_SUITE_P(
    SyncUndAsync, Werfen,
    ::testing::Values(Wurffall{"Sync",
                               [](int& laeufe, Anzeige& anzeige) {
                                   return Befehl::sync(
                                       [&] {
                                           ++laeufe;
                                           throw std::runtime_error("Die Datenbank antwortet nicht.");
                                       },
                                       anzeige.ziel(), {}, nullptr);
                               },
                               QStringLiteral("Die Datenbank antwortet nicht.")},
                      Wurffall{"SyncMitFremdemWurf",
                               [](int& laeufe, Anzeige& anzeige) {
                                   return Befehl::sync(
                                       [&] {
                                           ++laeufe;
                                           // An int is not a std::exception and carries no text,
                                           // so the general message must appear.
                                           throw 42;
                                       },
                                       anzeige.ziel(), {}, nullptr);
                               },
                               QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.")},
                      Wurffall{"AsyncBeimStart",
                               [](int& laeufe, Anzeige& anzeige) {
                                   return Befehl::async(
                                       [&]() -> QFuture<void> {
                                           ++laeufe;
                                           // Thrown before any future exists, so the command has
                                           // to catch it around the call itself. The lambda names
                                           // its return type because a body without a return
                                           // statement would be deduced as void.
                                           throw std::runtime_error("Kein Drucker.");
                                       },
                                       anzeige.ziel(), {}, nullptr);
                               },
                               QStringLiteral("Kein Drucker.")},
                      Wurffall{"AsyncImHintergrund",
                               [](int& laeufe, Anzeige& anzeige) {
                                   return Befehl::async(
                                       [&] {
                                           ++laeufe;
                                           // Here the action returns normally and the exception is
                                           // thrown on a pool thread; it reaches the command only
                                           // through the future.
                                           return QtConcurrent::run(
                                               [] { throw std::runtime_error("Zeitüberschreitung"); });
                                       },
                                       anzeige.ziel(), {}, nullptr);
                               },
                               QStringLiteral("Zeitüberschreitung")},
                      Wurffall{"AsyncInDerFortsetzung",
                               [](int& laeufe, Anzeige& anzeige) {
                                   return Befehl::async(
                                       [&] {
                                           ++laeufe;
                                           // The first step succeeds with 1 and the continuation
                                           // throws, so the error sits in the future returned by
                                           // then().
                                           return QtConcurrent::run([] { return 1; }).then([](int) {
                                               throw std::invalid_argument("Ungültige Antwort");
                                           });
                                       },
                                       anzeige.ziel(), {}, nullptr);
                               },
                               QStringLiteral("Ungültige Antwort")}),
    [](const auto& info) { return std::string(info.param.name); });

// Technical errors are translated by their code, whatever English text they carry, while a message
// written by the program itself passes through unchanged.
TEST(Befehl, SystemUndDatenbankfehlerSprechenDeutsch) {
    const struct {
        const char* name;
        std::exception_ptr fehler;
        QString meldung;
    } faelle[] = {
        {"kein Platz", std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())),
         QStringLiteral("kein Platz mehr auf dem Datenträger")},
        {"keine Datenbank",
         std::make_exception_ptr(Ordavin::Kern::Datenbank::MongoFehler(
             MONGOC_ERROR_SERVER_SELECTION, MONGOC_ERROR_SERVER_SELECTION_FAILURE,
             "No suitable servers found: `serverSelectionTimeoutMS` expired")),
         QStringLiteral(
             "Die Datenbank ist nicht erreichbar. Läuft der Datenbankdienst auf dem Praxisrechner, "
             "und ist der Rechner im Netz erreichbar?")},
        {"eigene Meldung", std::make_exception_ptr(std::runtime_error("Das Rezept fehlt.")),
         QStringLiteral("Das Rezept fehlt.")},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(Befehl::meldungAus(fall.fehler), fall.meldung);
    }
}

TEST(Befehl, WaehrendErLaeuftWeistErEinenZweitenAufrufAb) {
    int laeufe = 0;
    Anzeige anzeige;
    // The promise lets the test decide when the work ends, so the running state can be examined
    // without timing.
    QPromise<void> arbeit;
    std::unique_ptr<Befehl> befehl(Befehl::async(
        [&] {
            ++laeufe;
            arbeit.start();
            return arbeit.future();
        },
        anzeige.ziel(), {}, nullptr));

    befehl->execute();
    EXPECT_TRUE(befehl->running());
    EXPECT_FALSE(befehl->canExecute());
    // The second call is dropped without a message: laeufe stays at 1, and meldungen is still 0 at
    // the end.
    befehl->execute();
    EXPECT_EQ(laeufe, 1);

    arbeit.finish();
    ASSERT_TRUE(warten([&] { return !befehl->running(); }));
    EXPECT_TRUE(befehl->canExecute());
    EXPECT_EQ(anzeige.meldungen, 0);
}

// The command cannot notice that erlaubt has changed. neuPruefen() raises canExecuteChanged so
// that a view asks again.
TEST(Befehl, DiePruefungSperrtDenBefehlUndNeuPruefenMeldetEsDerAnsicht) {
    int laeufe = 0;
    bool erlaubt = false;
    int nachfragen = 0;
    Anzeige anzeige;
    std::unique_ptr<Befehl> befehl(
        Befehl::sync([&] { ++laeufe; }, anzeige.ziel(), [&] { return erlaubt; }, nullptr));
    QObject::connect(befehl.get(), &Befehl::canExecuteChanged, [&] { ++nachfragen; });

    EXPECT_FALSE(befehl->canExecute());
    // execute() consults the check itself, so a view that still shows an enabled button cannot get
    // past it.
    befehl->execute();
    EXPECT_EQ(laeufe, 0);

    erlaubt = true;
    befehl->neuPruefen();
    // Counted before the next execute(), so a run cannot add to the number.
    EXPECT_EQ(nachfragen, 1);
    EXPECT_TRUE(befehl->canExecute());
    befehl->execute();
    EXPECT_EQ(laeufe, 1);
}

// A check that throws counts as a refusal, and its exception must not escape from canExecute() or
// execute() into the caller.
TEST(Befehl, EinePruefungDieWirftErlaubtNichts) {
    Anzeige anzeige;
    // The bool has to be written out, since a body that only throws would be deduced as returning
    // void.
    const auto kaputt = []() -> bool { throw std::runtime_error("kaputt"); };
    std::unique_ptr<Befehl> befehl(Befehl::sync([] {}, anzeige.ziel(), kaputt, nullptr));
    EXPECT_FALSE(befehl->canExecute());
    EXPECT_NO_THROW(befehl->execute());
}

// Q_OBJECT gives the class its own meta-object, by which it can be told apart from a plain QObject
// at run time. Because the class is declared in a source file, the generated moc file is included
// at the end.
class Zeile : public QObject {
    Q_OBJECT
};

TEST(Befehl, EinZeilenbefehlBekommtSeineZeileUndMeldetEineFremde) {
    Zeile zeile;
    QObject fremd;
    Zeile* bekommen = nullptr;
    Anzeige anzeige;
    std::unique_ptr<Befehl> befehl(Befehl::asyncMitZeile<Zeile>(
        [&](Zeile* z) {
            bekommen = z;
            return QtFuture::makeReadyFuture();
        },
        anzeige.ziel(), {}, nullptr));

    // The cast makes the variant hold a QObject pointer, the same type as in the call with the
    // foreign object; only the object behind it differs.
    befehl->execute(QVariant::fromValue(static_cast<QObject*>(&zeile)));
    EXPECT_EQ(bekommen, &zeile);
    EXPECT_EQ(anzeige.meldungen, 0);

    // Cleared so that the pointer from the first call cannot hide whether the action ran again.
    bekommen = nullptr;
    befehl->execute(QVariant::fromValue(&fremd));
    EXPECT_EQ(bekommen, nullptr);
    // A row of the wrong type is reported once, the action is not called, and the command does not
    // remain in the running state.
    EXPECT_EQ(anzeige.meldungen, 1);
    EXPECT_FALSE(befehl->running());
}

} // namespace

#include "BefehlTest.moc"
