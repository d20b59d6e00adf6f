/*
 * Checks the future that danach returns when a continuation is hung on a QFuture for a page
 * object. One table runs through the ways a chain can end, a second test compares the threads of
 * work and continuation, and a third destroys the page while its work is still open. The tests
 * wait with warten until the returned future is finished and only then read its result. The
 * fehlerAus helpers reduce a failed future to its message, so that a table row can hold plain
 * text.
 */
#include "Ordavin/ViewModels/Fortsetzung.h"

#include "Warten.h"

#include <QCoreApplication>
#include <QException>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace Ordavin::Tests {
namespace {

using ViewModels::danach;

/// Work that fails on the thread pool, the way a core call throws.
QFuture<int> scheiternde() {
    // The lambda only throws, so its return type must be spelled out; deduced, it would be void
    // and the future no QFuture<int>.
    return QtConcurrent::run([]() -> int { throw std::runtime_error("Arbeit gescheitert"); });
}

// Rethrows the exception to learn its type. QUnhandledException is itself a std::exception, so its
// handler must stand first, or the wrapper's text would come back instead of the inner message.
// The pointer must not be null, and what is no std::exception leaves the function as a throw.
std::string fehlerAus(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const QUnhandledException& verpackt) {
        // The thread pool wraps what is no QException.
        return fehlerAus(verpackt.exception());
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Waiting on a failed future rethrows its stored exception here. An empty string means that
// nothing was thrown.
std::string fehlerAus(QFuture<int> zukunft) {
    try {
        zukunft.waitForFinished();
    } catch (...) {
        return fehlerAus(std::current_exception());
    }
    return {};
}

// Each way a continuation can end, and what the future a command waits on says about it.
TEST(Fortsetzung, DieZukunftEndetMitDemWasDieFortsetzungErgabOderWarf) {
    QObject seite;
    struct Fall {
        const char* name;
        // A function rather than a ready future, so the work starts only in the case's own turn,
        // after the flag has been reset.
        std::function<QFuture<int>()> kette;
        std::optional<int> wert;
        std::string fehler;
        bool fortgesetzt;
    };
    auto fortgesetzt = std::make_shared<bool>(false);
    const Fall faelle[] = {
        {"Wert",
         [&] {
             return danach(&seite, QtConcurrent::run([] { return 20; }), [&](int x) {
                 *fortgesetzt = true;
                 return x + 1;
             });
         },
         21, "", true},
        {"Fehler der Arbeit überspringt den Wert",
         [&] {
             return danach(&seite, scheiternde(), [&](int x) {
                 *fortgesetzt = true;
                 return x;
             });
         },
         std::nullopt, "Arbeit gescheitert", false},
        {"Fehler der Arbeit erreicht die Zukunft",
         [&] {
             // A continuation that takes the future itself runs after a failure too. It finds the
             // message and returns -1; 0 would mean that the error got lost on the way. Having
             // returned normally, it leaves the chain without an error.
             return danach(&seite, scheiternde(), [&](QFuture<int> f) {
                 *fortgesetzt = true;
                 return fehlerAus(f).empty() ? 0 : -1;
             });
         },
         -1, "", true},
        {"Fehler der Fortsetzung",
         [&] {
             return danach(&seite, QtConcurrent::run([] { return 1; }), [&](int) -> int {
                 *fortgesetzt = true;
                 throw std::runtime_error("Fortsetzung gescheitert");
             });
         },
         std::nullopt, "Fortsetzung gescheitert", true},
        {"Folgearbeit",
         [&] {
             return danach(&seite, QtConcurrent::run([] { return 2; }), [&](int x) {
                 *fortgesetzt = true;
                 // The continuation returns a future of its own, and the chain is to give that
                 // one's value: 2 goes in, 2 * 10 = 20 comes out.
                 return QtConcurrent::run([x] { return x * 10; });
             });
         },
         20, "", true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        *fortgesetzt = false;
        auto zukunft = fall.kette();
        ASSERT_TRUE(warten([&] { return zukunft.isFinished(); }));
        EXPECT_EQ(*fortgesetzt, fall.fortgesetzt);
        EXPECT_EQ(fehlerAus(zukunft), fall.fehler);
        // Only rows with a value may ask for the result; on a failed future the call would throw.
        if (fall.wert) {
            EXPECT_EQ(zukunft.result(), *fall.wert);
        }
    }
}

TEST(Fortsetzung, LaeuftImFadenDerSeiteAuchWennDieArbeitAufEinemArbeiterEndet) {
    QObject seite;
    QThread* faden = nullptr;
    auto zukunft =
        danach(&seite, QtConcurrent::run([] { return QThread::currentThread(); }), [&](QThread* arbeiter) {
            // The work hands over its own thread as the value, so both threads can be compared
            // afterwards.
            faden = QThread::currentThread();
            return arbeiter;
        });
    ASSERT_TRUE(warten([&] { return zukunft.isFinished(); }));
    EXPECT_EQ(faden, QCoreApplication::instance()->thread());
    EXPECT_NE(zukunft.result(), faden);
}

// A page closed while its work runs: nothing of it is called, and the command that waits is free again.
TEST(Fortsetzung, EineGeschlosseneSeiteLaesstDieFortsetzungAusUndDieZukunftEndetAbgebrochen) {
    // A promise held by the test keeps the work open until the page is gone; with a pool job the
    // order would be left to chance.
    QPromise<int> arbeit;
    arbeit.start();
    auto seite = std::make_unique<QObject>();
    bool fortgesetzt = false;
    auto zukunft = danach(seite.get(), arbeit.future(), [&](int) { fortgesetzt = true; });
    auto folge = danach(&*seite, arbeit.future(), [&](int) { return QtConcurrent::run([] {}); });
    seite.reset();
    // The plain chain must have ended by the time the page's destructor returns; the one whose
    // continuation returns a future is given time by warten.
    EXPECT_TRUE(zukunft.isFinished());
    EXPECT_TRUE(zukunft.isCanceled());
    ASSERT_TRUE(warten([&] { return folge.isFinished(); }));
    EXPECT_TRUE(folge.isCanceled());
    // The work still delivers after the page is gone. The event loop then runs once, so that a
    // call still queued would show in the flag.
    arbeit.addResult(1);
    arbeit.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fortgesetzt);
}

} // namespace
} // namespace Ordavin::Tests
