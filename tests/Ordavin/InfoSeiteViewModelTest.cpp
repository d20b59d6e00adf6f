/*
 * Checks the info page's view model against test dialogs and an update source that is a static
 * instance. Infoseite wires the three objects together for each test, and its kopieren runs the
 * asynchronous copy command to its end. The tests cover the fixed texts and the list of calls, the
 * hints handed in at construction, and the message after copying, including when it signals a
 * change.
 */
#include "Ordavin/ViewModels/InfoSeiteViewModel.h"

#include "Ordavin/Programminfo.h"
#include "Probedialoge.h"
#include "Warten.h"

#include <Ordavin.Kern/Update/KeineUpdates.h>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace Ordavin::ViewModels;

// The order of the members matters: update takes the dialogs, and vm takes both, so each must be
// built after what it uses; destruction runs the other way round.
struct Infoseite {
    Probedialoge dialoge;
    // The empty shared_ptr as first argument makes a pointer that owns nothing, so the static
    // instance is not deleted when the last copy goes.
    UpdateViewModel update{std::shared_ptr<Kern::Update::IUpdateQuelle>(
                               std::shared_ptr<void>(), &Kern::Update::KeineUpdates::Instanz()),
                           dialoge, [] { return false; }};
    InfoSeiteViewModel vm;

    explicit Infoseite(const QStringList& hinweise = {}) : vm(update, dialoge, hinweise) {}

    void kopieren() {
        vm.pfadKopierenCommand()->execute();
        // The command runs on after execute, so its effects may be checked only once it has
        // stopped. A failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(warten([&] { return !vm.pfadKopierenCommand()->running(); }));
    }
};

TEST(InfoSeiteViewModel, ZeigtProgrammBeispielaufrufUndDieVierAngaben) {
    Infoseite seite;
    const auto pfad = QString::fromStdString(Programminfo::Programmpfad());
    EXPECT_EQ(seite.vm.titel(), QStringLiteral("Info"));
    EXPECT_EQ(seite.vm.untertitel(), QStringLiteral("Version, Updates und die Einbindung ins Praxissystem."));
    EXPECT_EQ(seite.vm.programmpfad(), pfad);
    // The quotes keep a program path with spaces together as one word on the command line.
    EXPECT_EQ(seite.vm.beispielAufruf(), "\"" + pfad + "\" --gdt \"/srv/praxis/gdt/PVS2TCM.gdt\"");
    EXPECT_EQ(seite.vm.update(), &seite.update);

    const std::vector<QString> angaben{"(ohne Angabe)", "--gdt <Datei>", "rezept", "--hilfe"};
    // Must hold before the loop, which fetches the rows by index.
    ASSERT_EQ(seite.vm.aufrufe()->anzahl(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* zeile = qobject_cast<AufrufZeileEintrag*>(seite.vm.aufrufe()->objekt(i));
        ASSERT_NE(zeile, nullptr);
        EXPECT_EQ(zeile->angabe(), angaben[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(zeile->bedeutung().isEmpty());
    }
}

TEST(InfoSeiteViewModel, HinweiseErscheinenInIhrerFolge) {
    Infoseite ohne;
    EXPECT_FALSE(ohne.vm.hatHinweise());

    Infoseite mit({"Unbekannte Angabe „--foo“", "Unbekannte Angabe „bar“"});
    EXPECT_TRUE(mit.vm.hatHinweise());
    EXPECT_EQ(mit.vm.hinweise(), (QStringList{"Unbekannte Angabe „--foo“", "Unbekannte Angabe „bar“"}));
}

TEST(InfoSeiteViewModel, KopierenMeldetErfolgOderWieEsVonHandGeht) {
    Infoseite seite;
    // Counts over the whole test: 1 after the first copy, still 1 after the second with the same
    // text, 2 once the failure changes the text.
    QSignalSpy geaendert(&seite.vm, &InfoSeiteViewModel::kopierHinweisChanged);
    EXPECT_FALSE(seite.vm.hatKopierHinweis());

    seite.kopieren();
    ASSERT_EQ(seite.dialoge.aufrufe.size(), 1u);
    EXPECT_EQ(seite.dialoge.aufrufe[0].text, seite.vm.programmpfad());
    EXPECT_TRUE(seite.vm.hatKopierHinweis());
    EXPECT_EQ(seite.vm.kopierHinweis(), QStringLiteral("Programmpfad kopiert."));
    EXPECT_EQ(geaendert.count(), 1);

    seite.kopieren();
    EXPECT_EQ(geaendert.count(), 1) << "derselbe Hinweis meldet sich nicht noch einmal";

    seite.dialoge.kopierenGelingt = false;
    seite.kopieren();
    EXPECT_EQ(seite.vm.kopierHinweis(),
              QStringLiteral("Kopieren ging nicht. Markieren Sie den Pfad und kopieren Sie ihn mit Strg+C."));
    EXPECT_EQ(geaendert.count(), 2);
}

} // namespace
