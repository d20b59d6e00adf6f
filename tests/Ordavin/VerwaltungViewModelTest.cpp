/*
 * Tests the administration window's view model without a window: its list of pages, the page it
 * opens with and when a page is activated. Verwaltung builds it with a function that makes
 * counting pages for four of the six entries and remembers them in the order they are made. A test
 * then picks an entry through setAktiveSeite and reads the counters and the number of
 * aktiveSeiteChanged signals. Settings and information are the view model's own pages and have no
 * counter.
 */
#include "Ordavin/ViewModels/VerwaltungViewModel.h"

#include "Ordavin/ViewModels/EinrichtungViewModel.h"
#include "Ordavin/ViewModels/ISeite.h"
#include "Ordavin/ViewModels/InfoSeiteViewModel.h"
#include "Ordavin/ViewModels/UpdateViewModel.h"
#include "Probedialoge.h"
#include "Probeumgebung.h"

#include <Ordavin.Kern/Update/KeineUpdates.h>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using namespace Ordavin::ViewModels;
using Kern::Befehlszeile::Aufruf;
using Kern::Befehlszeile::Startart;

/// A page that counts its activations.
class Zaehlseite : public QObject, public ISeite {
public:
    using QObject::QObject;
    // The future is already finished, so a page change has nothing to wait for and the count is
    // right as soon as the call returns.
    QFuture<void> Aktivieren() override {
        ++aktiviert;
        return QtFuture::makeReadyFuture();
    }
    int aktiviert = 0;
};

/// One administration window's view model with counting pages, without a window.
struct Verwaltung {
    Probeumgebung probe;
    Probedialoge dialoge;
    // The source is a shared instance that must not be deleted. Built from an empty owner and a
    // bare address, the shared_ptr points to it without counting or freeing anything.
    UpdateViewModel update{std::shared_ptr<Kern::Update::IUpdateQuelle>(
                               std::shared_ptr<void>(), &Kern::Update::KeineUpdates::Instanz()),
                           dialoge, [] { return false; }};
    // Only observed: each page is created with the parent handed to the builder, and that parent
    // deletes it. The pointers are valid as long as it lives.
    std::vector<Zaehlseite*> seiten;
    // Built in the constructor's body, because the page builders need seiten. As the last member
    // it goes first, before the update view model, dialogs and environment it was given.
    std::unique_ptr<VerwaltungViewModel> vm;

    // The settings are chosen in the initialiser list, as probe takes them at construction; that
    // is why einrichten is static and touches no member.
    Verwaltung(const Aufruf& aufruf, bool eingerichtet, const std::optional<QString>& startseite)
        : probe(eingerichtet ? einrichten() : Kern::Einstellungen::ArbeitsplatzEinstellungen{}) {
        // The same function serves all four builders, so a page is told apart only by the order in
        // which the builders are called. The expected counter lists depend on that order.
        const auto bau = [this](QObject* eltern) {
            seiten.push_back(new Zaehlseite(eltern));
            return seiten.back();
        };
        vm = std::make_unique<VerwaltungViewModel>(aufruf, update, dialoge, probe.umgebung, startseite,
                                                   VerwaltungViewModel::NeuesRezept{},
                                                   VerwaltungViewModel::Seitenbauer{bau, bau, bau, bau});
    }

    // Having an access at all is what makes the workplace count as set up; without this the
    // default settings are used.
    static Kern::Einstellungen::ArbeitsplatzEinstellungen einrichten() {
        Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen;
        einstellungen.Datenbank = Zugang("127.0.0.1", 27017);
        return einstellungen;
    }

    // Compares the title exactly, including case, and gives null if no entry has it.
    SeitenEintrag* eintrag(const QString& titel) const {
        for (int i = 0; i < vm->Seiten().anzahl(); ++i) {
            if (vm->Seiten().at(i)->titel() == titel)
                return vm->Seiten().at(i);
        }
        return nullptr;
    }
    // Only for Rezepte, Versand, Stammdaten and Praxis: the cast is not checked at run time, and
    // the other two entries hold pages of different types.
    Zaehlseite* seite(const QString& titel) const {
        return static_cast<Zaehlseite*>(eintrag(titel)->seite());
    }
    std::vector<int> aktivierungen() const {
        std::vector<int> zahlen;
        for (const auto* seite : seiten)
            zahlen.push_back(seite->aktiviert);
        return zahlen;
    }
};

Aufruf Start(Startart art, std::vector<std::string> hinweise = {}) {
    Aufruf aufruf;
    aufruf.Startart = art;
    aufruf.Hinweise = std::move(hinweise);
    return aufruf;
}

TEST(VerwaltungViewModel, HatSechsSeitenInFesterFolgeMitIhrenSymbolen) {
    Verwaltung verwaltung(Start(Startart::Verwaltung), true, std::nullopt);
    const std::vector<std::pair<QString, QString>> erwartet{
        {"Rezepte", "fa-file-prescription"}, {"Versand", "fa-paper-plane"}, {"Stammdaten", "fa-address-book"},
        {"Praxis", "fa-notes-medical"},      {"Einstellungen", "fa-gear"},  {"Info", "fa-circle-info"}};
    // The loop below asks for places 0 to 5, so a wrong count ends the test first.
    ASSERT_EQ(verwaltung.vm->Seiten().anzahl(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(verwaltung.vm->Seiten().at(i)->titel(), erwartet[i].first);
        EXPECT_EQ(verwaltung.vm->Seiten().at(i)->symbol(), erwartet[i].second);
    }
    // qobject_cast gives null for any other type, so these two lines check which class stands
    // behind the entry and not just its title.
    EXPECT_NE(qobject_cast<EinrichtungViewModel*>(verwaltung.eintrag("Einstellungen")->seite()), nullptr);
    EXPECT_NE(qobject_cast<InfoSeiteViewModel*>(verwaltung.eintrag("Info")->seite()), nullptr);
    EXPECT_EQ(verwaltung.vm->RezepteSeite(), verwaltung.eintrag("Rezepte")->seite());
    EXPECT_EQ(verwaltung.vm->fenstertitel(), QStringLiteral("Ordavin"));
}

TEST(VerwaltungViewModel, DieStartseiteFolgtAufrufEinrichtungUndGewuenschterSeite) {
    struct Fall {
        const char* name;
        Aufruf aufruf;
        bool eingerichtet;
        std::optional<QString> startseite;
        QString seite;
        /// Activations of Rezepte, Versand, Stammdaten, Praxis after construction.
        std::vector<int> aktiviert;
    };
    // The cases show the precedence. A requested page comes first and beats even hints; next, help
    // or hints lead to Info; then a workplace not set up leads to Einstellungen; otherwise it is
    // Rezepte. A requested title that matches nothing goes straight to Rezepte: "einstellungen" in
    // small letters together with help opens Rezepte, not Info.
    const std::vector<Fall> faelle{
        {"eingerichtet", Start(Startart::Verwaltung), true, std::nullopt, "Rezepte", {1, 0, 0, 0}},
        {"Hilfe", Start(Startart::Hilfe), true, std::nullopt, "Info", {0, 0, 0, 0}},
        {"Hinweise",
         Start(Startart::Verwaltung, {"Unbekannte Angabe „x“"}),
         true,
         std::nullopt,
         "Info",
         {0, 0, 0, 0}},
        {"nicht eingerichtet",
         Start(Startart::Verwaltung),
         false,
         std::nullopt,
         "Einstellungen",
         {0, 0, 0, 0}},
        {"Hilfe geht vor Einrichtung", Start(Startart::Hilfe), false, std::nullopt, "Info", {0, 0, 0, 0}},
        {"gewünschte Seite trotz Hinweisen",
         Start(Startart::Verwaltung, {"Unbekannte Angabe „x“"}),
         true,
         QStringLiteral("Einstellungen"),
         "Einstellungen",
         {0, 0, 0, 0}},
        {"Großschreibung zählt",
         Start(Startart::Hilfe),
         true,
         QStringLiteral("einstellungen"),
         "Rezepte",
         {1, 0, 0, 0}},
        {"unbekannte Seite",
         Start(Startart::Verwaltung),
         false,
         QStringLiteral("Nirgends"),
         "Rezepte",
         {1, 0, 0, 0}},
        {"Praxis gewünscht",
         Start(Startart::Verwaltung),
         true,
         QStringLiteral("Praxis"),
         "Praxis",
         {0, 0, 0, 1}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Verwaltung verwaltung(fall.aufruf, fall.eingerichtet, fall.startseite);
        ASSERT_NE(verwaltung.vm->aktiveSeite(), nullptr);
        EXPECT_EQ(verwaltung.vm->aktiveSeite()->titel(), fall.seite);
        // The counters show that the start page is activated once and that the others are not
        // touched; all zeros means the start page is one without a counter.
        EXPECT_EQ(verwaltung.aktivierungen(), fall.aktiviert);
    }
}

TEST(VerwaltungViewModel, EineSeiteWirdBeiJedemBesuchAktiviertAberNichtBeimErneutenWaehlen) {
    Verwaltung verwaltung(Start(Startart::Verwaltung), true, std::nullopt);
    auto& vm = *verwaltung.vm;
    QSignalSpy geaendert(&vm, &VerwaltungViewModel::aktiveSeiteChanged);

    // Choosing the page already open must neither announce a change nor activate it again; its
    // count stays at the 1 from construction.
    vm.setAktiveSeite(vm.aktiveSeite());
    EXPECT_EQ(geaendert.count(), 0) << "dieselbe Zeile noch einmal ändert nichts";
    EXPECT_EQ(verwaltung.seite("Rezepte")->aktiviert, 1);

    vm.setAktiveSeite(verwaltung.eintrag("Stammdaten"));
    vm.setAktiveSeite(verwaltung.eintrag("Praxis"));
    vm.setAktiveSeite(verwaltung.eintrag("Stammdaten"));
    // Two visits with Praxis in between make two activations, so returning to a page counts as a
    // new visit.
    EXPECT_EQ(verwaltung.seite("Stammdaten")->aktiviert, 2);
    EXPECT_EQ(verwaltung.seite("Praxis")->aktiviert, 1);
    EXPECT_EQ(geaendert.count(), 3);

    // The information and settings pages reload nothing; the other pages keep their state.
    vm.setAktiveSeite(verwaltung.eintrag("Info"));
    vm.setAktiveSeite(verwaltung.eintrag("Einstellungen"));
    // Rezepte has 1 from the start, Versand was not visited, Stammdaten has 2 and Praxis 1;
    // opening Info and Einstellungen added nothing.
    EXPECT_EQ(verwaltung.aktivierungen(), (std::vector<int>{1, 0, 2, 1}));
    EXPECT_EQ(vm.aktiveSeite(), verwaltung.eintrag("Einstellungen"));

    // Null is accepted and leaves no page active. It is also a change: three visits, Info,
    // Einstellungen and this one make six.
    vm.setAktiveSeite(nullptr);
    EXPECT_EQ(vm.aktiveSeite(), nullptr);
    EXPECT_EQ(geaendert.count(), 6);
}

TEST(VerwaltungViewModel, EinFremderEintragAendertDieAktiveSeiteNicht) {
    Verwaltung verwaltung(Start(Startart::Verwaltung), true, std::nullopt);
    Zaehlseite fremdeSeite;
    // Title and symbol equal those of a real entry, so it can be turned down only because the
    // object itself is not in the list.
    SeitenEintrag fremd(QStringLiteral("Rezepte"), QStringLiteral("fa-file-prescription"), &fremdeSeite);
    QSignalSpy geaendert(verwaltung.vm.get(), &VerwaltungViewModel::aktiveSeiteChanged);

    verwaltung.vm->setAktiveSeite(&fremd);
    // Through the property, as the view writes it.
    verwaltung.vm->setProperty("aktiveSeite", QVariant::fromValue<QObject*>(&fremdeSeite));

    // Both attempts must leave the start page active. The second passes an object that is not an
    // entry at all, as a property write from a view could.
    EXPECT_EQ(verwaltung.vm->aktiveSeite(), verwaltung.eintrag("Rezepte"));
    EXPECT_EQ(fremdeSeite.aktiviert, 0);
    EXPECT_EQ(geaendert.count(), 0);
}

} // namespace
