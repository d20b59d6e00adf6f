/*
 * Drives an UpdateViewModel against an update source whose status the test writes and dialogs that
 * record their calls. Most tests build a Knopf for one kind of status, click, wait until the
 * command has stopped running, and then read the source's counters and the recorded dialogs. The
 * view model is asked for its texts after the status has been set, so they must follow the source.
 * The last two tests leave the button alone and raise StatusGeaendert at the source, once from a
 * second thread and once around the end of the view model.
 */
#include "Ordavin/ViewModels/UpdateViewModel.h"

#include "Ordavin/Programminfo.h"
#include "Probedialoge.h"
#include "Warten.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Ordavin::ViewModels::UpdateViewModel;
using Velmora::Selbstupdate::UpdateStatus;
using Velmora::Selbstupdate::UpdateStatusArt;

/// An update source whose status the test sets; it counts the requests.
class Probequelle : public Kern::Update::IUpdateQuelle {
public:
    // Has no lock: the test that writes it from a second thread joins that thread before the UI
    // thread reads again.
    UpdateStatus status;
    int pruefen = 0;
    int einspielen = 0;

    UpdateStatus Status() const override { return status; }
    // A request is only counted and leaves the status as it is, so a click cannot change its own
    // starting point.
    void JetztPruefen() override { ++pruefen; }
    void JetztEinspielen() override { ++einspielen; }
};

// The member order matters: vm is built from quelle and dialoge and its callback reads
// andereLaufen, so it stands last and is destroyed first. The callback holds this, which ties a
// Knopf to the place where it was built.
struct Knopf {
    std::shared_ptr<Probequelle> quelle = std::make_shared<Probequelle>();
    Probedialoge dialoge;
    // Read through the callback when the view model asks, so a test may still set it after
    // construction.
    bool andereLaufen = false;
    UpdateViewModel vm{quelle, dialoge, [this] { return andereLaufen; }};

    // The status is set after vm has been built and no change is raised, so the expected texts
    // hold only if the view model asks the source when it is read.
    explicit Knopf(UpdateStatusArt art, std::string text = "Text des Dienstes") {
        quelle->status = {art, std::move(text), "2.3.4.5"};
    }
    // The command may still be running when execute() returns, so this waits for its end before
    // callers read counters. A failed ASSERT leaves this helper, not the calling test.
    void klicken() {
        vm.klickCommand()->execute();
        ASSERT_TRUE(warten([&] { return !vm.klickCommand()->running(); }));
    }
};

TEST(UpdateViewModel, KnopfUndStatuszeileFolgenDerArtDesStatus) {
    const QString selbst = "Nach Updates suchen";
    const std::vector<std::pair<UpdateStatusArt, QString>> faelle{
        {UpdateStatusArt::NichtInstalliert, selbst},
        {UpdateStatusArt::Aktuell, selbst},
        {UpdateStatusArt::Suche, "Suche Updates …"},
        {UpdateStatusArt::Laedt, "Update wird geladen …"},
        {UpdateStatusArt::Bereit, "Update bereit – neu starten"},
        {UpdateStatusArt::Wartet, "Update wartet …"},
        {UpdateStatusArt::Aktualisiert, selbst},
        {UpdateStatusArt::Fehler, "Update-Problem"},
    };
    // Three of the eight kinds share the search caption: not installed, up to date and just
    // updated.
    for (const auto& [art, knopftext] : faelle) {
        SCOPED_TRACE(static_cast<int>(art));
        Knopf knopf(art);
        EXPECT_EQ(knopf.vm.knopfText(), knopftext);
        // For a copy that was not installed the view model puts its own sentence in place of the
        // service's text; the other kinds pass that text through unchanged.
        EXPECT_EQ(
            knopf.vm.statusText(),
            art == UpdateStatusArt::NichtInstalliert
                ? QStringLiteral("Diese Version wurde nicht über das Setup installiert und aktualisiert "
                                 "sich nicht selbst.")
                : QStringLiteral("Text des Dienstes"));
        EXPECT_EQ(knopf.vm.version(), QString::fromStdString(Programminfo::Version()));
    }
}

TEST(UpdateViewModel, EinKlickTutJeNachStatusDasSeine) {
    struct Fall {
        const char* name;
        UpdateStatusArt art;
        bool andereLaufen;
        bool antwortJa;
        /// "Art:Titel" of each dialog, in order.
        std::vector<QString> dialoge;
        int pruefen;
        int einspielen;
    };
    // With an update ready, the check for other open windows comes before the question: in
    // "anderswo offen" the answer would be yes, yet there is only a message and no installation. A
    // problem is reported first and then leads to one new check. A search or download already
    // under way still passes the request on to the source.
    const std::vector<Fall> faelle{
        {"aktuell", UpdateStatusArt::Aktuell, false, false, {}, 1, 0},
        {"sucht schon", UpdateStatusArt::Suche, false, false, {}, 1, 0},
        {"lädt", UpdateStatusArt::Laedt, false, false, {}, 1, 0},
        {"wartet", UpdateStatusArt::Wartet, false, false, {}, 1, 0},
        {"aktualisiert", UpdateStatusArt::Aktualisiert, false, false, {}, 1, 0},
        {"nicht installiert", UpdateStatusArt::NichtInstalliert, false, false, {"Melden:Updates"}, 0, 0},
        {"bereit, zugestimmt", UpdateStatusArt::Bereit, false, true, {"Fragen:Update einspielen"}, 0, 1},
        {"bereit, später", UpdateStatusArt::Bereit, false, false, {"Fragen:Update einspielen"}, 0, 0},
        {"bereit, anderswo offen", UpdateStatusArt::Bereit, true, true, {"Melden:Update einspielen"}, 0, 0},
        {"Problem", UpdateStatusArt::Fehler, false, false, {"Melden:Update"}, 1, 0},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Knopf knopf(fall.art);
        knopf.andereLaufen = fall.andereLaufen;
        // Must be set before the click, because the question is asked and answered within it.
        knopf.dialoge.antwortJa = fall.antwortJa;
        knopf.klicken();
        std::vector<QString> dialoge;
        for (const auto& aufruf : knopf.dialoge.aufrufe)
            dialoge.push_back(aufruf.art + ":" + aufruf.titel);
        // Comparing the whole list also catches an extra dialog and a wrong order.
        EXPECT_EQ(dialoge, fall.dialoge);
        EXPECT_EQ(knopf.quelle->pruefen, fall.pruefen);
        EXPECT_EQ(knopf.quelle->einspielen, fall.einspielen);
    }
}

TEST(UpdateViewModel, DieTexteDerDialogeNennenVersionUndDownloadseite) {
    Knopf nichtInstalliert(UpdateStatusArt::NichtInstalliert);
    nichtInstalliert.klicken();
    // Exactly one dialog is required here, which also makes the access to entry 0 below valid.
    ASSERT_EQ(nichtInstalliert.dialoge.aufrufe.size(), 1u);
    const auto hinweis = nichtInstalliert.dialoge.aufrufe[0].text;
    EXPECT_TRUE(
        hinweis.startsWith("Diese Ordavin-Version wurde nicht über das Setup installiert (zum Beispiel "
                           "beim Entwickeln) und aktualisiert sich nicht selbst.\n\nDas Setup gibt es "
                           "unter "))
        << hinweis.toStdString();
    EXPECT_TRUE(hinweis.endsWith(UpdateViewModel::Downloadseite() + " – danach kommen Updates von allein."));
    EXPECT_TRUE(UpdateViewModel::Downloadseite().endsWith("/ordavin/"));
    EXPECT_FALSE(UpdateViewModel::Downloadseite().contains("://")) << "ohne Schema";

    Knopf bereit(UpdateStatusArt::Bereit);
    bereit.klicken();
    ASSERT_EQ(bereit.dialoge.aufrufe.size(), 1u);
    // The recorded text includes both answers in brackets, so the button captions are compared
    // along with the sentence.
    EXPECT_EQ(
        bereit.dialoge.aufrufe[0].text,
        "Version 2.3.4.5 ist geladen. Ordavin schließt sich jetzt, spielt das Update ein und startet neu. "
        "[Jetzt neu starten|Später]");

    Knopf anderswo(UpdateStatusArt::Bereit);
    anderswo.andereLaufen = true;
    anderswo.klicken();
    ASSERT_EQ(anderswo.dialoge.aufrufe.size(), 1u);
    EXPECT_TRUE(anderswo.dialoge.aufrufe[0].text.startsWith(
        "Version 2.3.4.5 ist geladen, aber Ordavin ist noch an anderer Stelle geöffnet"));
}

TEST(UpdateViewModel, NachEinemProblemPruefterErstWennDieMeldungZuIst) {
    Knopf knopf(UpdateStatusArt::Fehler, "Die Liste der Versionen war nicht erreichbar.");
    knopf.dialoge.meldungOffenLassen = true;
    // Not klicken(): with the message left open the command keeps running, and waiting for its end
    // would time out.
    knopf.vm.klickCommand()->execute();
    QCoreApplication::processEvents();
    ASSERT_EQ(knopf.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(knopf.dialoge.aufrufe[0].text, knopf.vm.statusText()) << "die Meldung sagt, was die Zeile sagt";
    EXPECT_EQ(knopf.quelle->pruefen, 0);
    EXPECT_FALSE(knopf.vm.klickCommand()->canExecute())
        << "kein zweiter Klick, solange die Meldung offen ist";

    // Finishing the open message lets the command go on, and only then does the count move from 0
    // to 1.
    knopf.dialoge.offeneMeldungen[0]->finish();
    ASSERT_TRUE(warten([&] { return !knopf.vm.klickCommand()->running(); }));
    EXPECT_EQ(knopf.quelle->pruefen, 1);
}

TEST(UpdateViewModel, EineStatusaenderungAufEinemAnderenThreadErreichtDieAnsichtAufDemUiThread) {
    Knopf knopf(UpdateStatusArt::Aktuell);
    QThread* uiThread = QThread::currentThread();
    QThread* gemeldetAuf = nullptr;
    // Connected without a context object, the lambda runs directly on the thread that emits the
    // signal, so it records where the view model raised statusChanged.
    QObject::connect(&knopf.vm, &UpdateViewModel::statusChanged,
                     [&] { gemeldetAuf = QThread::currentThread(); });

    std::thread dienst([&] {
        knopf.quelle->status = {UpdateStatusArt::Suche, "Suche …", std::nullopt};
        knopf.quelle->StatusGeaendert.Ausloesen();
    });
    // The UI thread is blocked here and handles no events until the service thread is done; the
    // change has to reach it through the event loop that warten turns afterwards.
    dienst.join();
    ASSERT_TRUE(warten([&] { return gemeldetAuf != nullptr; }));
    EXPECT_EQ(gemeldetAuf, uiThread);
    EXPECT_EQ(knopf.vm.knopfText(), QStringLiteral("Suche Updates …"));
}

TEST(UpdateViewModel, EineStatusaenderungNachDemEndeDesViewModelsBleibtOhneFolgen) {
    auto quelle = std::make_shared<Probequelle>();
    Probedialoge dialoge;
    {
        // Source and dialogs are declared outside the block because they must outlive the view
        // model, which is given the dialogs directly.
        UpdateViewModel vm(quelle, dialoge, [] { return false; });
        // Raised while the view model still listens; delivered after it has gone.
        quelle->StatusGeaendert.Ausloesen();
    }
    // The first round handles what was queued while the view model lived, the second a change
    // raised with no view model left. Reaching SUCCEED without a crash is the result.
    QCoreApplication::processEvents();
    quelle->StatusGeaendert.Ausloesen();
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace
