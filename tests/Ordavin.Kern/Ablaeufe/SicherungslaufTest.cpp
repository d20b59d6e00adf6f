/*
 * Takes one save run through an uncertain, a failed and a successful attempt and checks the state
 * after each. The cases share a single object, so their order matters: each attempt starts from
 * the state the last one left. No record is really saved; ready-made results are passed to Beenden
 * in place of an answer from storage.
 */
#include <Ordavin.Kern/Ablaeufe/Sicherungslauf.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern;
using Ablaeufe::Sicherungslauf;
using Ablaeufe::Sicherungszustand;

// A save whose outcome is unknown may have stored the record: the next attempt must use the same id, or
// the practice would find the prescription twice.
TEST(Sicherungslauf, BehaeltDieIdEinesNieGespeichertenRezeptsUeberAlleVersucheUndFolgtDemAusgang) {
    struct Fall {
        const char* name;
        Ablaeufe::Sicherungsergebnis ergebnis;
        Sicherungszustand danach;
    };
    Modell::Rezept gespeichert;
    gespeichert.Id = "gespeichert";
    Ablaeufe::Sicherungsergebnis ungewiss;
    ungewiss.Speicherfehler = "ohne Antwort";
    ungewiss.Ungewiss = true;
    Ablaeufe::Sicherungsergebnis gescheitert;
    gescheitert.Speicherfehler = "abgelehnt";
    Ablaeufe::Sicherungsergebnis erfolgreich;
    erfolgreich.Gespeichert = gespeichert;

    Sicherungslauf lauf;
    EXPECT_EQ(lauf.Zustand(), Sicherungszustand::Bereit);
    const Modell::Rezept neues;
    const auto id = lauf.NeueId(neues);
    ASSERT_TRUE(id);
    for (const auto& fall : std::vector<Fall>{
             {"ungewiss", ungewiss, Sicherungszustand::Ungewiss},
             {"gescheitert", gescheitert, Sicherungszustand::Gescheitert},
             {"gespeichert", erfolgreich, Sicherungszustand::Gespeichert},
         }) {
        SCOPED_TRACE(fall.name);
        // Asked again before each attempt, so the second and third rounds prove that neither an
        // uncertain nor a failed result replaces the id.
        EXPECT_EQ(lauf.NeueId(neues), id);
        ASSERT_TRUE(lauf.Beginnen());
        EXPECT_TRUE(lauf.Speichert());
        EXPECT_FALSE(lauf.Beginnen()) << "one save at a time";
        lauf.Beenden(fall.ergebnis);
        EXPECT_EQ(lauf.Zustand(), fall.danach);
        EXPECT_FALSE(lauf.Speichert());
    }
    // Unlike neues, this record had its Id set above, so no new one may be handed out.
    EXPECT_FALSE(lauf.NeueId(gespeichert)) << "a stored record keeps its own id";
}
