/*
 * Checks moving the selection of the print layout's block list by a number of rows. The list works
 * on the selection of its view model: weiter() starts from there, stores the new selection there
 * and returns its row.
 */
#include "Probedialoge.h"

#include <Ordavin/ViewModels/DrucklayoutViewModel.h>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using ViewModels::DrucklayoutViewModel;
using ViewModels::Vorlagenbereich;

// The target row is clamped to the list: with ten rows, a step of 20 from row 1 ends at row 9.
// Without a selection, a step down starts at the first row and a step up at the last.
TEST(Blockliste, DieNachbarzeileBleibtInDerListeUndOhneWahlGehtEsVonEinemEndeAus) {
    Probedialoge dialoge;
    DrucklayoutViewModel vm(nullptr, dialoge, std::nullopt);
    vm.StrukturAufbauen();
    auto& liste = *vm.blockliste();
    // Counted after the structure is built, because the expected rows are derived from it.
    const int anzahl = vm.struktur().anzahl();
    ASSERT_GT(anzahl, 3);
    const struct {
        const char* name;
        int vorher;
        int schritt;
        int danach;
    } faelle[] = {
        {"ohne Wahl abwärts: die erste", -1, 1, 0},
        {"ohne Wahl aufwärts: die letzte", -1, -1, anzahl - 1},
        {"abwärts", 1, 1, 2},
        {"aufwärts", 2, -1, 1},
        {"über den Anfang hinaus", 0, -1, 0},
        {"über das Ende hinaus", anzahl - 1, 1, anzahl - 1},
        {"weit springen bleibt am Ende", 1, anzahl * 2, anzahl - 1},
        {"weit springen bleibt am Anfang", 2, -anzahl * 2, 0},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        vm.setAuswahl(fall.vorher < 0 ? nullptr : vm.struktur().at(fall.vorher));
        EXPECT_EQ(liste.weiter(fall.schritt), fall.danach);
        EXPECT_EQ(vm.auswahl(), vm.struktur().at(fall.danach));
    }
}

// With no row to go to, weiter() returns -1 and the selection stays null.
TEST(Blockliste, InEinerLeerenListeWirdNichtsGewaehlt) {
    Probedialoge dialoge;
    DrucklayoutViewModel vm(nullptr, dialoge, std::nullopt);
    vm.setBereich(Vorlagenbereich::Hintergrund);
    ASSERT_TRUE(vm.strukturLeer());
    EXPECT_EQ(vm.blockliste()->weiter(1), -1);
    EXPECT_EQ(vm.auswahl(), nullptr);
}

} // namespace
