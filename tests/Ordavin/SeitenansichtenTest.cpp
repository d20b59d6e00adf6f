/*
 * Checks which QML view the page area shows for each page of the administration view model. The
 * test builds that view model with real page view models, loads a small QML window holding a
 * Seitenbereich, and assigns the pages to it one after another. For each page it compares the
 * loader's source URL with a table, then checks that the loaded item's vm is the very page object
 * assigned. Finally it confirms that an unknown type or a null page leaves the loader empty.
 */
#include "Ordavin/Seitenansichten.h"

#include "Ordavin/ViewModels/PraxisSeiteViewModel.h"
#include "Ordavin/ViewModels/RezepteSeiteViewModel.h"
#include "Ordavin/ViewModels/StammdatenSeiteViewModel.h"
#include "Ordavin/ViewModels/UpdateViewModel.h"
#include "Ordavin/ViewModels/VersandSeiteViewModel.h"
#include "Ordavin/ViewModels/VerwaltungViewModel.h"
#include "Probedialoge.h"
#include "Probefenster.h"
#include "Probeumgebung.h"
#include "Warten.h"

#include <Ordavin.Kern/Update/KeineUpdates.h>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace Ordavin::ViewModels;

TEST(Seitenansichten, JedeSeiteDerVerwaltungZeigtIhreAnsichtUndEinFremderTypKeine) {
    Probeumgebung probe;
    Probedialoge dialoge;
    // The aliasing constructor with an empty owner gives a shared_ptr that points at the instance
    // but never deletes it.
    UpdateViewModel update{std::shared_ptr<Kern::Update::IUpdateQuelle>(
                               std::shared_ptr<void>(), &Kern::Update::KeineUpdates::Instanz()),
                           dialoge, [] { return false; }};
    // The pages as the program builds them.
    VerwaltungViewModel::Seitenbauer bauer;
    // The builders capture probe and dialoge by reference, so both must outlive verwaltung;
    // declaring them first ensures that.
    bauer.rezepte = [&](QObject* eltern) -> QObject* {
        return new RezepteSeiteViewModel(probe.umgebung, dialoge, {}, eltern);
    };
    bauer.versand = [&](QObject* eltern) -> QObject* {
        return new VersandSeiteViewModel(probe.umgebung, eltern);
    };
    bauer.stammdaten = [&](QObject* eltern) -> QObject* {
        return new StammdatenSeiteViewModel(probe.umgebung, dialoge, eltern);
    };
    bauer.praxis = [&](QObject* eltern) -> QObject* {
        return new PraxisSeiteViewModel(probe.umgebung, dialoge, eltern);
    };
    VerwaltungViewModel verwaltung({}, update, dialoge, probe.umgebung, std::nullopt, {}, bauer);

    // The qualifier in f.seite matters: a bare seite would resolve to the Seitenbereich's own
    // property and bind it to itself.
    Probefenster fenster(
        "import QtQuick\nimport Ordavin\n"
        "OFenster { id: f; property QtObject seite; width: 1044; height: 728; title: \"Seiten\";"
        " Seitenbereich { anchors.fill: parent; seite: f.seite } }");
    ASSERT_TRUE(fenster.geladen()) << fenster.fehler().toStdString();
    auto* lader = fenster.finden(QStringLiteral("seitenlader"));
    ASSERT_NE(lader, nullptr);

    const std::pair<const char*, const char*> faelle[] = {
        {"Rezepte", "RezepteSeite.qml"},
        {"Versand", "VersandSeite.qml"},
        {"Stammdaten", "StammdatenSeite.qml"},
        {"Praxis", "PraxisSeite.qml"},
        {"Einstellungen", "EinrichtungAnsicht.qml"},
        {"Info", "InfoSeite.qml"},
    };
    // Must abort on a mismatch, because the loop below uses the page index for faelle too.
    ASSERT_EQ(verwaltung.Seiten().anzahl(), 6);
    for (int i = 0; i < verwaltung.Seiten().anzahl(); ++i) {
        auto* eintrag = verwaltung.Seiten().at(i);
        SCOPED_TRACE(eintrag->titel().toStdString());
        EXPECT_EQ(eintrag->titel(), QString::fromUtf8(faelle[i].first));
        fenster.wurzel()->setProperty("seite", QVariant::fromValue(eintrag->seite()));
        // Status 2 is Loader.Loading. An error also ends the wait, so a broken view is reported by
        // the null check on item, not as a timeout.
        ASSERT_TRUE(warten([&] { return lader->property("status").toInt() != 2; })) << "still loading";
        EXPECT_EQ(lader->property("source").toUrl(),
                  QUrl(QStringLiteral("qrc:/Ordavin/Views/") + QString::fromUtf8(faelle[i].second)));
        auto* ansicht = lader->property("item").value<QObject*>();
        ASSERT_NE(ansicht, nullptr) << "the view failed to load";
        EXPECT_EQ(ansicht->property("vm").value<QObject*>(), eintrag->seite());
    }

    // A page type without a view, and no page, leave the area empty.
    QObject fremd;
    // The cast gives both list elements the type QObject*, which deduction needs. Ending on null
    // also means the window no longer refers to fremd when fremd is destroyed, which happens
    // before fenster.
    for (QObject* seite : {&fremd, static_cast<QObject*>(nullptr)}) {
        fenster.wurzel()->setProperty("seite", QVariant::fromValue(seite));
        EXPECT_TRUE(lader->property("source").toUrl().isEmpty());
        EXPECT_EQ(lader->property("item").value<QObject*>(), nullptr);
    }
    EXPECT_TRUE(Seitenansichten().ansichtFuer(&verwaltung).isEmpty());
}

} // namespace
