/*
 * Checks how Eingereiht hands a function to the thread of a context object and reports its end
 * through a future. The tests post work from the test's thread, let warten process the events and
 * compare the order, the thread and the result. They also cover a function that returns a future,
 * one that throws, and a context that goes away first.
 */
#include "Ordavin/ViewModels/Eingereiht.h"

#include "Warten.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ordavin::Tests {
namespace {

using ViewModels::Eingereiht;

TEST(Eingereiht, LaeuftImFadenDesKontextsNachDemWasDortSchonWartet) {
    QObject seite;
    std::vector<std::string> folge;
    QMetaObject::invokeMethod(
        &seite, [&] { folge.push_back("vorher"); }, Qt::QueuedConnection);
    // Asked from a worker, as a view model's work asks for a dialog.
    QThread* faden = nullptr;
    // The outer result() only fetches the inner future; the queued function has not run yet,
    // because this thread has not processed its events since.
    auto zukunft = QtConcurrent::run([&] {
                       return Eingereiht(&seite, Qt::NormalEventPriority, [&] {
                           faden = QThread::currentThread();
                           folge.push_back("eingereiht");
                           return 7;
                       });
                   }).result();
    ASSERT_TRUE(warten([&] { return zukunft.isFinished(); }));
    EXPECT_EQ(zukunft.result(), 7);
    EXPECT_EQ(faden, seite.thread());
    EXPECT_EQ(folge, (std::vector<std::string>{"vorher", "eingereiht"}));

    // Asked on the thread itself, it still waits its turn instead of running inside the call.
    bool gelaufen = false;
    auto hier = Eingereiht(&seite, Qt::NormalEventPriority, [&] { gelaufen = true; });
    EXPECT_FALSE(gelaufen);
    ASSERT_TRUE(warten([&] { return hier.isFinished(); }));
    EXPECT_TRUE(gelaufen);
}

TEST(Eingereiht, DieZukunftEndetMitDerZukunftDerFortsetzungOderIhremFehler) {
    QObject seite;
    // The future returned by the function is unwrapped: weiter yields the string itself, not a
    // future of it.
    auto weiter = Eingereiht(&seite, Qt::NormalEventPriority,
                             [] { return QtConcurrent::run([] { return std::string("weiter"); }); });
    auto fehler = Eingereiht(&seite, Qt::NormalEventPriority,
                             []() -> int { throw std::runtime_error("Das Fenster ließ sich nicht bauen"); });
    ASSERT_TRUE(warten([&] { return weiter.isFinished() && fehler.isFinished(); }));
    EXPECT_EQ(weiter.result(), "weiter");
    EXPECT_THROW(fehler.result(), std::runtime_error);
}

TEST(Eingereiht, NachrangigLaesstGewoehnlicheEreignisseVor) {
    QObject seite;
    std::vector<std::string> folge;
    // Posted first but expected second, so the priority must outweigh the order of posting.
    auto spaeter = Eingereiht(&seite, Qt::LowEventPriority, [&] { folge.push_back("nachrangig"); });
    QMetaObject::invokeMethod(
        &seite, [&] { folge.push_back("gewoehnlich"); }, Qt::QueuedConnection);
    ASSERT_TRUE(warten([&] { return spaeter.isFinished(); }));
    EXPECT_EQ(folge, (std::vector<std::string>{"gewoehnlich", "nachrangig"}));
}

TEST(Eingereiht, GehtDerKontextVorherEntfaelltDieFortsetzungUndDieZukunftEndetAbgebrochen) {
    auto seite = std::make_unique<QObject>();
    bool gelaufen = false;
    auto zukunft = Eingereiht(seite.get(), Qt::NormalEventPriority, [&] {
        gelaufen = true;
        return 1;
    });
    seite.reset();
    EXPECT_TRUE(zukunft.isFinished()) << "cancelled when the page goes, not when the event would have come";
    EXPECT_TRUE(zukunft.isCanceled());
    // Gives a leftover event its chance to run; without this the check below would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(gelaufen);
}

} // namespace
} // namespace Ordavin::Tests
