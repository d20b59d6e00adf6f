#pragma once

// One medicine library over a generated shelf, shared by the tests of the prescription editing rules and
// of the line matching: Ren Shen with its own doses for raw herbs and granules, Dang Gui with a dose for
// granules only, Gan Cao without recipe data, two formulas and a patent medicine.
#include "TemporaererOrdner.h"

#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Modell/Position.h>
#include <RegalGenerator.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Ordavin::Kern::Test {

class Rezeptbibliothek : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        namespace Dto = KAVIRON::Wiki::Contracts::Dto;
        auto inhalt = TestRegale::Erzeugen();
        const auto dosis = [](const char* form, const char* stoff, const char* menge) {
            Dto::IngredientDto zutat;
            zutat.Substance = stoff;
            zutat.Amount = Velmora::Core::Dezimal::Parse(menge);
            zutat.Unit = "g";
            Dto::RecipeVariantDto variante;
            variante.Unit = form;
            variante.Ingredients.emplace_back(zutat);
            return variante;
        };
        for (auto& artikel : inhalt.Artikel) {
            if (artikel.DokumentId == TestRegale::Ids::RenShen) {
                artikel.Recipe.emplace();
                artikel.Recipe->Variants = {dosis("Rohdroge", "Ren Shen", "10"),
                                            dosis("Granulat", "Ren Shen", "3")};
            } else if (artikel.DokumentId == TestRegale::Ids::DangGui) {
                artikel.Recipe.emplace();
                artikel.Recipe->Variants = {dosis("Granulat", "Dang Gui", "6")};
            }
        }
        ordner_ = new TemporaererOrdner();
        const auto datei = ordner_->Pfad() / "test-regal-1.regal";
        TestRegale::Schreiben(inhalt, datei.string());
        Bibliothek::BibliotheksOptionen optionen;
        optionen.Datenordner = (ordner_->Pfad() / "daten").string();
        bibliothek_ = new Bibliothek::WikiBibliothek(optionen);
        bibliothek_->Starten({});
        ASSERT_EQ(bibliothek_->RegalEinspielen(datei, {}), std::nullopt);
    }
    static void TearDownTestSuite() {
        delete bibliothek_;
        delete ordner_;
        bibliothek_ = nullptr;
        ordner_ = nullptr;
    }

    /// A position in one line: name, amount and unit, {remark}, <formula>, #article.
    static std::string Zeile(const Modell::Position& p) {
        std::string text = p.Name;
        if (p.Menge)
            text += " " + p.Menge->ToString();
        if (p.Einheit)
            text += " " + *p.Einheit;
        if (p.Hinweis)
            text += " {" + *p.Hinweis + "}";
        if (p.AusRezeptur)
            text += " <" + std::to_string(*p.AusRezeptur) + ">";
        if (p.DokumentId)
            text += " #" + std::to_string(*p.DokumentId);
        return text;
    }
    static std::vector<std::string> Zeilen(const std::vector<Modell::Position>& positionen) {
        std::vector<std::string> zeilen;
        for (const auto& p : positionen)
            zeilen.push_back(Zeile(p));
        return zeilen;
    }

protected:
    static inline TemporaererOrdner* ordner_ = nullptr;
    static inline Bibliothek::WikiBibliothek* bibliothek_ = nullptr;
};

} // namespace Ordavin::Kern::Test
