#include "TestDatenbank.h"

#include <Ordavin.Kern/Druck/Druckvorlage.h>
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
    EXPECT_EQ(Druckvorlage::Laden(&*db, "unbekannt", stop.get_token()).Layout, b);
    EXPECT_EQ(Druckvorlage::Laden(&*db, std::nullopt, stop.get_token()).Layout, b);

    stop.request_stop();
    EXPECT_THROW(Druckvorlage::Laden(&*db, a.Id, stop.get_token()), Velmora::Core::OperationCanceled);
}

TEST(DruckvorlageLaden, OhneDatenbankDieFesteVorlage) {
    std::stop_source stop;
    EXPECT_EQ(Druckvorlage::Laden(nullptr, "a", stop.get_token()), Druckvorlage::Fest());
}
