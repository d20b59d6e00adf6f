/*
 * Checks when an update may be applied without anyone asking, and how running jobs hold it back.
 * The rule is first tested with fixed local times, then fed by the process-wide activity tracker
 * under a settable clock. The last test drives the tracker alone, through counting, locking and
 * unlocking. Because the tracker outlives a single test, a test has to end its jobs and release
 * its lock.
 */
#include "Testhilfen.h"

#include <Velmora.Selbstupdate/Aktivitaet.h>
#include <Velmora.Selbstupdate/UpdateRegel.h>
#include <gtest/gtest.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
using namespace std::chrono;

namespace {

// The date is fixed because the cases differ by time of day; the result is a local time, so no
// time zone shift enters the table.
local_seconds Lokal(int stunde, int minute) {
    return local_days(year(2024) / 5 / 1) + hours(stunde) + minutes(minute);
}

} // namespace

TEST(UpdateRegel, AppliesAutomaticallyOnlyAtNightAfterFifteenIdleMinutesAndNeverDuringAJob) {
    const struct {
        const char* name;
        local_seconds jetzt;
        bool job;
        minutes ruhe;
        bool erzwungen;
        bool darf;
    } faelle[] = {
        {"19:59 gibt nein", Lokal(19, 59), false, minutes(60), false, false},
        {"20:00 gibt ja", Lokal(20, 0), false, minutes(60), false, true},
        {"05:59 gibt ja", Lokal(5, 59), false, minutes(60), false, true},
        {"06:00 gibt nein", Lokal(6, 0), false, minutes(60), false, false},
        {"Mitternacht gibt ja", Lokal(0, 0), false, minutes(60), false, true},
        {"nach genau 15 Minuten Ruhe", Lokal(22, 0), false, minutes(15), false, true},
        {"nach 14 Minuten Ruhe nicht", Lokal(22, 0), false, minutes(14), false, false},
        {"ein offenes Werk hält zurück", Lokal(22, 0), true, minutes(60), false, false},
        {"auch erzwungen nicht während eines Auftrags", Lokal(22, 0), true, minutes(60), true, false},
        {"erzwungen mitten am Tag", Lokal(11, 0), false, minutes(0), true, true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        // The idle time is turned into a last activity: 22:00 with 15 minutes gives 21:45. The
        // midnight case reaches back to 23:00 of the previous day.
        EXPECT_EQ(UpdateRegel::DarfEinspielen(fall.jetzt, fall.job, fall.jetzt - fall.ruhe, fall.erzwungen),
                  fall.darf);
    }
}

TEST(UpdateRegel, AtStartTheLastActivityIsTheFirstUseSoAStartAtNightWaitsFifteenMinutes) {
    // The job tracker is process-wide: the last activity starts as the time it is first asked.
    auto uhr = std::make_shared<TestUhr>(Zeitpunkt(2024, 5, 1, 21, 0, 0));
    UhrGesetzt gesetzt(uhr);
    auto token = Aktivitaet::Beginne(); // a window that opened at 21:00 …
    ASSERT_TRUE(token);
    token->Dispose(); // … and closed again
    const auto darf = [&] {
        return UpdateRegel::DarfEinspielen(uhr->JetztLokal(), Aktivitaet::Beschaeftigt(),
                                           uhr->Lokal(Aktivitaet::LetzteAktivitaetUtc()), false);
    };
    // It is night and no job runs, so the idle time decides: zero minutes refuse, exactly fifteen
    // allow.
    EXPECT_FALSE(darf());
    uhr->Vor(minutes(15));
    EXPECT_TRUE(darf());
}

TEST(Aktivitaet, CountsRunningJobsAndRefusesNewOnesWhileLockedForAnUpdate) {
    auto uhr = std::make_shared<TestUhr>(Zeitpunkt(2024, 5, 1, 9, 0, 0));
    UhrGesetzt gesetzt(uhr);
    // A job left open by an earlier test would falsify the counts below.
    ASSERT_FALSE(Aktivitaet::Beschaeftigt());

    auto erster = Aktivitaet::Beginne();
    auto zweiter = Aktivitaet::Beginne();
    EXPECT_TRUE(Aktivitaet::Beschaeftigt());
    EXPECT_FALSE(Aktivitaet::Sperren()) << "locked while a job runs";

    erster->Dispose();
    erster->Dispose(); // effective once: the second job still counts
    EXPECT_TRUE(Aktivitaet::Beschaeftigt());

    uhr->Vor(minutes(5));
    zweiter.reset(); // destroying the token ends the job too
    EXPECT_FALSE(Aktivitaet::Beschaeftigt());
    // The idle time runs from the end of the last job, here 9:05, and not from its start at 9:00.
    EXPECT_EQ(Aktivitaet::LetzteAktivitaetUtc(), uhr->JetztUtc());

    ASSERT_TRUE(Aktivitaet::Sperren());
    EXPECT_TRUE(Aktivitaet::Gesperrt());
    // A locked tracker answers with null, so callers must test the token before they use it.
    EXPECT_EQ(Aktivitaet::Beginne(), nullptr);
    Aktivitaet::Entsperren();
    EXPECT_FALSE(Aktivitaet::Gesperrt());
    EXPECT_NE(Aktivitaet::Beginne(), nullptr);
}
