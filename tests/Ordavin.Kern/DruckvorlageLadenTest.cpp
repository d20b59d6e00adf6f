/*
 * Checks how a print template finds its layout: first by the requested id, then by the mark as
 * standard, and otherwise with no layout at all. Two tests call Druckvorlage directly, with a
 * database or a null pointer; the others go through Rezeptdruck, which opens the database itself
 * and takes the id from the prescription. A failed opening ends in the fixed template, while a
 * requested stop comes out as an exception.
 */
#include "TestDatenbank.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/Rezeptdruck.h>
#include <Velmora.Core/Cancellation.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern;
using Druck::Druckvorlage;

TEST(DruckvorlageLaden, WaehltAusDenGespeichertenLayouts) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank db;
    std::stop_source stop;
    // An empty database: no layout, the practice data of the (default) settings.
    auto leer = Druckvorlage::Laden(&*db, "x", stop.get_token());
    EXPECT_FALSE(leer.Layout);
    EXPECT_TRUE(leer.Alle.empty());

    Modell::Drucklayout a, b;
    a.Name = "A";
    b.Name = "B";
    b.Standard = true;
    // The returned records replace the local ones, because the ids looked up and the records
    // compared below must be those of the database.
    a = db->Drucklayouts().Speichern(a, stop.get_token());
    b = db->Drucklayouts().Speichern(b, stop.get_token());
    Modell::PraxisEinstellungen einstellungen;
    einstellungen.Praxis = Modell::Praxisdaten{};
    einstellungen.Praxis->Name = "Praxis am Markt";
    db->Einstellungen().Speichern(einstellungen, stop.get_token());

    const auto gewaehlt = Druckvorlage::Laden(&*db, a.Id, stop.get_token());
    EXPECT_EQ(gewaehlt.Layout, a);
    EXPECT_EQ(gewaehlt.Alle, (std::vector{a, b}));
    EXPECT_EQ(gewaehlt.Praxis.Name, "Praxis am Markt");
    // An id that no layout has is treated like no id: both lead to b, the one marked as standard.
    EXPECT_EQ(Druckvorlage::Laden(&*db, "unbekannt", stop.get_token()).Layout, b);
    EXPECT_EQ(Druckvorlage::Laden(&*db, std::nullopt, stop.get_token()).Layout, b);

    stop.request_stop();
    EXPECT_THROW(Druckvorlage::Laden(&*db, a.Id, stop.get_token()), Velmora::Core::OperationCanceled);
}

TEST(DruckvorlageLaden, OhneDatenbankDieFesteVorlage) {
    std::stop_source stop;
    EXPECT_EQ(Druckvorlage::Laden(nullptr, "a", stop.get_token()), Druckvorlage::Fest());
}

// Every path that prints reaches the database through a way of opening it that may fail; whatever goes
// wrong before the layouts are read leaves the fixed template, never a failed print.
TEST(RezeptdruckVorlage, OhneErreichbareDatenbankDieFesteVorlage) {
    using Druck::Datenbankzugang;
    using Druck::Rezeptdruck;
    Modell::Rezept rezept;
    rezept.DrucklayoutId = "a";
    // Three ways to end up without a database: an empty function that cannot be called, one that
    // returns null and one that throws.
    const std::vector<std::pair<std::string, Datenbankzugang>> faelle{
        {"kein Zugang", Datenbankzugang{}},
        {"keine Datenbank", [] { return std::shared_ptr<const Datenbank::Datenbank>(); }},
        {"Öffnen scheitert",
         []() -> std::shared_ptr<const Datenbank::Datenbank> { throw std::runtime_error("kein Server"); }},
    };
    for (const auto& [name, zugang] : faelle)
        EXPECT_EQ(Rezeptdruck::VorlageLaden(zugang, rezept, {}), Druckvorlage::Fest()) << name;
}

TEST(RezeptdruckVorlage, NimmtDasLayoutDesRezepts) {
    ORDAVIN_BRAUCHT_MONGO();
    Ordavin::Test::TestDatenbank db;
    std::stop_source stop;
    Modell::Drucklayout eigenes;
    eigenes.Name = "Eigenes";
    eigenes = db->Drucklayouts().Speichern(eigenes, stop.get_token());
    // The test owns the database; the print only borrows it.
    const std::shared_ptr<const Datenbank::Datenbank> geliehen(std::shared_ptr<void>{}, &*db);
    // The pointer has an address but no owner, so the copies handed out here never delete the
    // database; db has to outlive them.
    const Druck::Datenbankzugang zugang = [geliehen] { return geliehen; };

    Modell::Rezept rezept;
    rezept.DrucklayoutId = eigenes.Id;
    EXPECT_EQ(Druck::Rezeptdruck::VorlageLaden(zugang, rezept, stop.get_token()).Layout, eigenes);
    // Not marked as standard: without the prescription's id nothing picks it.
    rezept.DrucklayoutId.reset();
    const auto ohne = Druck::Rezeptdruck::VorlageLaden(zugang, rezept, stop.get_token());
    EXPECT_FALSE(ohne.Layout);
    // The list is filled even when nothing is chosen, which tells this case from an empty
    // database.
    EXPECT_EQ(ohne.Alle, std::vector{eigenes});

    stop.request_stop();
    EXPECT_THROW(Druck::Rezeptdruck::VorlageLaden(zugang, rezept, stop.get_token()),
                 Velmora::Core::OperationCanceled);
}
