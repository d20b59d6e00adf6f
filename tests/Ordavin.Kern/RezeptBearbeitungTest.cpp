/*
 * Checks the two operations that change a prescription's lines: adding what the library hands
 * over, and changing the dosage form. Both take the present lines and formula references and
 * return new lines, references and the hints for the user. The first test feeds adding with
 * handmade positions; the fixture tests use entries from a test library. Tables of cases fix the
 * wording and the order of the hints along with the lines, because users read them as they stand.
 */
#include "Rezeptbibliothek.h"

#include <Ordavin.Kern/Dokumente/RezeptBearbeitung.h>
#include <gtest/gtest.h>

namespace {

using Ordavin::Kern::Bibliothek::Uebernahme;
using Ordavin::Kern::Dokumente::Bearbeitung;
using Ordavin::Kern::Dokumente::RezeptBearbeitung;
using Ordavin::Kern::Modell::Darreichungsform;
using Ordavin::Kern::Modell::Position;
using Ordavin::Kern::Modell::RezepturVerweis;
using Ordavin::Kern::Test::Rezeptbibliothek;
using Velmora::Core::Dezimal;
namespace Ids = TestRegale::Ids;

// Builds one line of a prescription. A line without id is free text, and ausRezeptur ties the line
// to the formula it came from; without it, the line is a single article.
Position P(std::optional<std::int64_t> id, std::string name, std::optional<std::string> menge = std::nullopt,
           std::optional<std::int64_t> ausRezeptur = std::nullopt,
           std::optional<std::string> hinweis = std::nullopt) {
    Position p;
    p.DokumentId = id;
    p.Name = std::move(name);
    if (menge)
        p.Menge = Dezimal::Parse(*menge);
    // The unit follows the amount, so a line built without an amount has neither. A line that
    // loses its amount later keeps its unit, which is why "Dang Gui g" is expected further down.
    p.Einheit = menge ? std::optional<std::string>("g") : std::nullopt;
    p.AusRezeptur = ausRezeptur;
    p.Hinweis = std::move(hinweis);
    return p;
}

// A takeover of one line without a formula reference. The missing reference is what makes it a
// single article, which is refused when the same herb already stands alone.
Uebernahme Einzeln(Position p, std::optional<std::string> hinweis = std::nullopt,
                   std::vector<std::string> warnungen = {}) {
    return {{std::move(p)}, std::nullopt, {}, std::move(hinweis), std::move(warnungen)};
}

TEST(RezeptBearbeitung, HinzufuegenMitSeinenHinweisen) {
    const auto renShen = P(1, "Ren Shen", "3");
    // The same herb as renShen, since both have id 1, but under another name. So the cases can
    // show that the id decides about repeats and that the hint uses the name of the first line.
    const auto renShenAusA = P(1, "Ginseng", "9", 10);
    const auto baiZhuAusA = P(2, "Bai Zhu", "9", 10);
    const auto fuLingAusA = P(std::nullopt, "Fu Ling", "9", 10);
    const RezepturVerweis a{10, "Rezeptur A"};
    const std::vector<Position> mitA{renShenAusA, baiZhuAusA, fuLingAusA};
    // The id is a parameter so that one formula serves two purposes: with 10 it repeats formula A,
    // with 20 it is a new formula that shares herbs with A.
    const auto rezepturB = [](std::int64_t id, std::string name) {
        return Uebernahme{{P(1, "Ren Shen B", "6", id), P(2, "Bai Zhu B", "6", id), P(3, "Dang Gui", "6", id),
                           P(std::nullopt, "Fu Ling", "6", id)},
                          RezepturVerweis{id, std::move(name)},
                          {},
                          std::nullopt,
                          {}};
    };

    struct Fall {
        std::string was;
        std::vector<Position> positionen;
        std::vector<RezepturVerweis> rezepturen;
        Uebernahme uebernahme;
        Bearbeitung ergebnis;
    };
    // Hints come in a fixed order: refusals, repeated herbs, the library's notice, then warnings
    // with "Cave: " in front, with equal texts shown once. An example: A holds ids 1 and 2 and a
    // line without id. Adding formula 20 with ids 1, 2, 3 and another line without id gives seven
    // lines and two hints, for 1 and 2; Fu Ling appears twice but has no id to count by. If the
    // takeover has no lines, only its notice is shown and its warnings are dropped.
    const std::vector<Fall> faelle = {
        {"a reason without lines changes nothing",
         {renShen},
         {},
         {{}, std::nullopt, {}, "Für diesen Eintrag gibt es keine Rezeptdaten.", {"nie"}},
         {{renShen}, {}, {"Für diesen Eintrag gibt es keine Rezeptdaten."}}},
        {"a herb that stands as a single article is refused",
         {renShen, P(2, "Bai Zhu", "9")},
         {},
         Einzeln(P(1, "Ren Shen neu", "10")),
         {{renShen, P(2, "Bai Zhu", "9")}, {}, {"Ren Shen neu steht schon im Rezept."}}},
        {"a nameless herb is refused with the bare suffix",
         {renShen},
         {},
         Einzeln(P(1, "", "10")),
         {{renShen}, {}, {" steht schon im Rezept."}}},
        {"a herb that stands only in a formula is appended, named after its first occurrence",
         mitA,
         {a},
         Einzeln(renShen),
         {{renShenAusA, baiZhuAusA, fuLingAusA, renShen},
          {a},
          {"Ginseng steht jetzt mehrfach im Rezept – bitte die Mengen prüfen."}}},
        {"a formula that stands already changes nothing",
         mitA,
         {a},
         rezepturB(10, "Rezeptur A neu"),
         {mitA, {a}, {"Rezeptur A neu steht schon im Rezept."}}},
        {"a nameless formula that stands already",
         mitA,
         {a},
         rezepturB(10, ""),
         {mitA, {a}, {" steht schon im Rezept."}}},
        {"a formula sharing two herbs: one hint per herb, lines without id never counted",
         mitA,
         {a},
         rezepturB(20, "Rezeptur B"),
         {{renShenAusA, baiZhuAusA, fuLingAusA, P(1, "Ren Shen B", "6", 20), P(2, "Bai Zhu B", "6", 20),
           P(3, "Dang Gui", "6", 20), P(std::nullopt, "Fu Ling", "6", 20)},
          {a, {20, "Rezeptur B"}},
          {"Ginseng steht jetzt mehrfach im Rezept – bitte die Mengen prüfen.",
           "Bai Zhu steht jetzt mehrfach im Rezept – bitte die Mengen prüfen."}}},
        {"a formula's herb is never refused because of a single article",
         {renShen},
         {},
         {{P(1, "Ren Shen B", "6", 20)}, RezepturVerweis{20, "B"}, {}, std::nullopt, {}},
         {{renShen, P(1, "Ren Shen B", "6", 20)},
          {{20, "B"}},
          {"Ren Shen steht jetzt mehrfach im Rezept – bitte die Mengen prüfen."}}},
        {"repeats the new article does not touch give no hint; notice and warnings follow, each once",
         {renShen, renShenAusA},
         {},
         Einzeln(P(5, "Huang Qi", "15"), "Nur als Granulat.", {"Huang Qi: Vorsicht", "Huang Qi: Vorsicht"}),
         {{renShen, renShenAusA, P(5, "Huang Qi", "15")},
          {},
          {"Nur als Granulat.", "Cave: Huang Qi: Vorsicht"}}},
        {"a free line without id is always appended",
         {P(std::nullopt, "Zimt", "2")},
         {},
         Einzeln(P(std::nullopt, "Zimt", "2")),
         {{P(std::nullopt, "Zimt", "2"), P(std::nullopt, "Zimt", "2")}, {}, {}}},
        {"a refused herb that already stands twice also gets the repeat hint, once",
         {renShen, renShenAusA},
         {},
         {{P(1, "Ren Shen", "3"), P(1, "Ren Shen", "4")}, std::nullopt, {}, std::nullopt, {}},
         {{renShen, renShenAusA},
          {},
          {"Ren Shen steht schon im Rezept.",
           "Ren Shen steht jetzt mehrfach im Rezept – bitte die Mengen prüfen."}}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        const auto vorher = fall.positionen;
        const auto ergebnis =
            RezeptBearbeitung::Hinzufuegen(fall.positionen, fall.rezepturen, fall.uebernahme);
        // Compared as text lines first, so that a failure shows readable lines; the full
        // comparison after it also covers references, hints and the fields of the positions.
        EXPECT_EQ(Rezeptbibliothek::Zeilen(ergebnis.Positionen),
                  Rezeptbibliothek::Zeilen(fall.ergebnis.Positionen));
        EXPECT_EQ(ergebnis, fall.ergebnis);
        // The lines passed in must stay as they were, since the result is a new state and not a
        // change in place.
        EXPECT_EQ(fall.positionen, vorher);
    }
}

// Adds nothing to the base fixture. GoogleTest names the suite after the class, so these tests get
// a name of their own.
class RezeptBearbeitungBibliothek : public Rezeptbibliothek {};

const std::string RenShen = "Ginseng Radix (Rén Shēn)";
const std::string DangGui = "Angelicae sinensis Radix (Dāng Guī)";
const std::string GanCao = "Glycyrrhizae Radix (Gān Cǎo)";

TEST_F(RezeptBearbeitungBibliothek, ArtikelUndRezepturenAusDerBibliothekNacheinander) {
    // Fetches an entry from the library and adds it to the given state. Only lines and references
    // are passed on, so the hints checked after a step belong to that step alone. EXPECT_TRUE is
    // used because the ASSERT macros need a function that returns void, and this lambda returns a
    // value.
    const auto nimm = [&](const Bearbeitung& stand, std::int64_t id) {
        const auto uebernahme = bibliothek_->FuerRezept(id, Darreichungsform::Granulat, true);
        EXPECT_TRUE(uebernahme.has_value());
        return RezeptBearbeitung::Hinzufuegen(stand.Positionen, stand.Rezepturen, *uebernahme);
    };
    auto stand = nimm({}, Ids::SiJunZiTang);
    EXPECT_EQ(stand.Rezepturen,
              (std::vector<RezepturVerweis>{{Ids::SiJunZiTang, "Vier-Edle-Abkochung (Sì Jūn Zǐ Tāng)"}}));
    EXPECT_EQ(stand.Hinweise,
              std::vector<std::string>{"Cave: " + GanCao +
                                       ": Nicht bei Bluthochdruck & Ödemen über längere Zeit geben."});
    // The same formula again is refused as a whole: neither its lines nor its warning about Gan
    // Cao show up a second time.
    stand = nimm(stand, Ids::SiJunZiTang);
    EXPECT_EQ(stand.Hinweise,
              std::vector<std::string>{"Vier-Edle-Abkochung (Sì Jūn Zǐ Tāng) steht schon im Rezept."});
    // Ren Shen stands only inside the formula so far, so the single article is added and the
    // repeat is pointed out.
    stand = nimm(stand, Ids::RenShen);
    EXPECT_EQ(stand.Hinweise, std::vector<std::string>{
                                  RenShen + " steht jetzt mehrfach im Rezept – bitte die Mengen prüfen."});
    // Now it also stands as a single article, so it is refused. The repeat hint still follows,
    // because the herb is in the prescription twice.
    stand = nimm(stand, Ids::RenShen);
    EXPECT_EQ(stand.Hinweise,
              (std::vector<std::string>{RenShen + " steht schon im Rezept.",
                                        RenShen + " steht jetzt mehrfach im Rezept – bitte die "
                                                  "Mengen prüfen."}));
    // Four lines from the formula and one single Ren Shen; the two refused steps added nothing.
    EXPECT_EQ(stand.Positionen.size(), 5u);
}

TEST_F(RezeptBearbeitungBibliothek, FormWechselnRechnetDieMengenNeu) {
    // The name is shorter than the one in the library. A reference has to come through the change
    // of form as it was, name included.
    const RezepturVerweis siJunZi{Ids::SiJunZiTang, "Vier-Edle-Abkochung"};
    struct Fall {
        std::string was;
        std::vector<Position> positionen;
        std::vector<RezepturVerweis> rezepturen;
        Darreichungsform form;
        // The expected lines as text: name, amount, unit, {remark}, <formula id> and #article id,
        // with missing parts left out. "Ren Shen 10 g {morgens} #1001" is a single article with a
        // remark.
        std::vector<std::string> zeilen;
        std::vector<std::string> hinweise;
    };
    const std::vector<Fall> faelle = {
        {"single herbs take the library's amount, keep their remark, or lose the amount",
         {P(Ids::RenShen, "Ren Shen", "3", std::nullopt, "morgens"), P(Ids::DangGui, "Dang Gui", "6"),
          P(Ids::GanCao, "Gan Cao", "5")},
         {},
         Darreichungsform::Rohdroge,
         {"Ren Shen 10 g {morgens} #1001", "Dang Gui g #1003", "Gan Cao g #1002"},
         {"Für Rohdroge kennt die Bibliothek keine Menge für Dang Gui, Gan Cao. Bitte selbst eintragen."}},
        {"free lines and articles the library lacks stay as they were",
         {P(std::nullopt, "Zimt", "2"), P(std::nullopt, "Honig"), P(424242, "Verschollen", "1"),
          P(Ids::Qi, "Qi", "1"), P(std::nullopt, "")},
         {},
         Darreichungsform::Granulat,
         {"Zimt 2 g", "Honig", "Verschollen 1 g #424242", "Qi 1 g #6001", ""},
         {"Zimt fehlt in der Bibliothek; die Menge bleibt unverändert.",
          "Honig fehlt in der Bibliothek; die Menge bleibt unverändert.",
          "Verschollen fehlt in der Bibliothek; die Menge bleibt unverändert.",
          "Qi fehlt in der Bibliothek; die Menge bleibt unverändert.",
          " fehlt in der Bibliothek; die Menge bleibt unverändert.",
          "Für Granulat kennt die Bibliothek keine Menge für Honig, . Bitte selbst eintragen."}},
        {"an interleaved formula comes out as one block at its first place, remarks of kept lines stay",
         {P(Ids::RenShen, RenShen, "9", Ids::SiJunZiTang, "zerstoßen"), P(Ids::DangGui, "Dang Gui", "6"),
          P(std::nullopt, "Fu Ling", "9", Ids::SiJunZiTang, "fein"), P(std::nullopt, "Zimt", "2"),
          P(Ids::GanCao, GanCao, "6", Ids::SiJunZiTang, "geröstet")},
         {siJunZi},
         Darreichungsform::Rohdroge,
         {RenShen + " 10 g {zerstoßen} <2001> #1001", "Fu Ling 10 g {fein} <2001>", "Dang Gui g #1003",
          "Zimt 2 g"},
         {"Zimt fehlt in der Bibliothek; die Menge bleibt unverändert.",
          "Für Rohdroge kennt die Bibliothek keine Menge für Dang Gui. Bitte selbst eintragen."}},
        {"a formula without a variant of the form brings the library's notice",
         {P(Ids::RenShen, "Ren Shen alt", "9", Ids::BuZhongYiQiTang)},
         {},
         Darreichungsform::Rohdroge,
         {"Astragali Radix (Huáng Qí) 15 g <2002> #1004", RenShen + " 9 g <2002> #1001",
          DangGui + " 6 g <2002> #1003", "Chen Pi 6 g <2002>"},
         {"Für Rohdroge gibt es keine eigenen Angaben; übernommen sind die Angaben für Granulat."}},
        {"a formula the library lacks keeps its lines, named by its reference or its first line",
         {P(1, "Eins", "1", 777), P(2, "Zwei", "2", 888), P(3, "Drei", std::nullopt, 777),
          P(4, "Vier", "4", 999)},
         {{777, "Alte Rezeptur"}, {888, " "}},
         Darreichungsform::Tropfen,
         {"Eins 1 g <777> #1", "Drei <777> #3", "Zwei 2 g <888> #2", "Vier 4 g <999> #4"},
         {"Die Rezeptur „Alte Rezeptur“ fehlt in der Bibliothek; ihre Mengen bleiben unverändert.",
          "Die Rezeptur „Zwei“ fehlt in der Bibliothek; ihre Mengen bleiben unverändert.",
          "Die Rezeptur „Vier“ fehlt in der Bibliothek; ihre Mengen bleiben unverändert.",
          "Für Tropfen kennt die Bibliothek keine Menge für Drei. Bitte selbst eintragen."}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.was);
        // The hints name missing entries one by one, while herbs without an amount are gathered in
        // one closing sentence. A missing formula is named by its reference; if that name is blank
        // or there is no reference, its first line stands in, as with "Zwei" for 888 and "Vier"
        // for 999.
        const auto ergebnis =
            RezeptBearbeitung::FormWechseln(fall.positionen, fall.rezepturen, fall.form, *bibliothek_);
        EXPECT_EQ(Zeilen(ergebnis.Positionen), fall.zeilen);
        EXPECT_EQ(ergebnis.Hinweise, fall.hinweise);
        // The references come back exactly as given, even when a formula's lines were rebuilt and
        // when, as for 999, there was no reference to begin with.
        EXPECT_EQ(ergebnis.Rezepturen, fall.rezepturen);
    }
}

} // namespace
