/*
 * Checks a number field's view model: what it takes from a format text, how typed text becomes a
 * number, and how a step moves a value. Rows of a case table each get a new model, so no setting
 * carries over from one to the next. Range, step and format go in first, and the calls under test
 * then take their text or value as an argument.
 */
#include "Ordavin/ViewModels/ZahlfeldViewModel.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Ordavin::ViewModels::ZahlfeldViewModel;

// Filled by position in the tables, so the order minimum, maximum, step, format matters: two
// swapped numbers would still compile.
struct Feld {
    double minimum, maximum, schritt;
    const char* format;
};

void einrichten(ZahlfeldViewModel& modell, const Feld& feld) {
    modell.setMinimum(feld.minimum);
    modell.setMaximum(feld.maximum);
    modell.setSchritt(feld.schritt);
    modell.setFormat(QString::fromUtf8(feld.format));
}

TEST(ZahlfeldViewModel, DasFormatNenntStellenPflichtstellenUndEinheit) {
    // "0.0#" allows two decimals and requires one, so it gives 2 and 1. The unit keeps its leading
    // space, as in " pt".
    const struct {
        const char* format;
        int stellen, pflichtstellen;
        const char* einheit;
    } faelle[] = {
        {"0", 0, 0, ""},         {"0.#", 1, 0, ""},  {"0.## pt", 2, 0, " pt"},
        {"0.# mm", 1, 0, " mm"}, {"0.0#", 2, 1, ""}, {"0 Tage", 0, 0, " Tage"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.format);
        ZahlfeldViewModel modell;
        modell.setFormat(QString::fromUtf8(fall.format));
        EXPECT_EQ(modell.stellen(), fall.stellen);
        EXPECT_EQ(modell.pflichtstellen(), fall.pflichtstellen);
        EXPECT_EQ(modell.einheit(), QString::fromUtf8(fall.einheit));
    }
}

TEST(ZahlfeldViewModel, GetippteTexteGeltenNurAlsZahlUndBleibenImBereich) {
    const Feld rand{0, 80, 1, "0.#"};
    const Feld ganz{0, 100, 1, "0"};
    const Feld schrift{6, 20, 0.5, "0.# pt"};
    // This range reaches below zero, which is what lets a minus sign count: "-3" is rejected for
    // rand, while "-3,5" is read here as -3.5.
    const Feld negativ{-10, 10, 1, "0.#"};
    const struct {
        const char* name;
        Feld feld;
        const char* text;
        std::optional<double> wert;
    } faelle[] = {
        {"Komma", rand, "12,34", 12.34},
        {"Punkt", rand, "7.5", 7.5},
        {"über dem Bereich", rand, "100000", 80},
        {"unter dem Bereich", schrift, "0", 6},
        {"mit Einheit", schrift, " 10,5 pt ", 10.5},
        {"Trenner ohne Nachkommastellen", ganz, "1,5", std::nullopt},
        {"zwei Trenner", rand, "1,5,", std::nullopt},
        {"nur ein Trenner", rand, ",", std::nullopt},
        {"Trenner vorn", rand, ",5", 0.5},
        {"Trenner hinten", rand, "5,", 5},
        {"Buchstabe", rand, "1a", std::nullopt},
        {"Minus ohne negativen Bereich", rand, "-3", std::nullopt},
        {"nur Minus", negativ, "-", std::nullopt},
        {"negativ", negativ, "-3,5", -3.5},
        {"Minus in der Mitte", negativ, "3-", std::nullopt},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ZahlfeldViewModel modell;
        einrichten(modell, fall.feld);
        EXPECT_FALSE(modell.leer(QString::fromUtf8(fall.text)));
        const auto gelesen = modell.gelesen(QString::fromUtf8(fall.text));
        if (!fall.wert) {
            EXPECT_FALSE(gelesen.isValid()) << gelesen.toString().toStdString();
            continue;
        }
        ASSERT_TRUE(gelesen.isValid());
        // Numbers outside the range are clamped, 100000 to 80, but reading does not round to the
        // format: "12,34" stays 12.34 under "0.#".
        EXPECT_NEAR(gelesen.toDouble(), *fall.wert, 1e-12);
    }
}

TEST(ZahlfeldViewModel, NurEinheitUndLeerzeichenSindKeinWert) {
    ZahlfeldViewModel modell;
    einrichten(modell, {6, 20, 0.5, "0.# pt"});
    for (const char* text : {"", "  ", "pt", " pt "})
        EXPECT_TRUE(modell.leer(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(modell.leer(QStringLiteral("1 pt")));
}

TEST(ZahlfeldViewModel, EinSchrittGehtUmDieSchrittweiteGerundetUndBleibtImBereich) {
    // The sum is rounded to the format's decimals and kept in range: 1.26 + 0.5 = 1.76 gives 1.8.
    // Halves go upwards even below zero: 1.5 + 1 = 2.5 gives 3, and -1.5 - 1 = -2.5 gives -2.
    const struct {
        const char* name;
        Feld feld;
        // An empty QVariant and one holding nullptr must both count as no value, although Qt calls
        // the second one valid.
        QVariant wert;
        int richtung;
        double danach;
    } faelle[] = {
        {"hoch", {0, 80, 1, "0.#"}, 10.0, 1, 11},
        {"runter", {0, 80, 1, "0.#"}, 10.0, -1, 9},
        {"ohne Wert hoch: das Minimum", {6, 20, 0.5, "0.# pt"}, QVariant(), 1, 6},
        {"ohne Wert runter: unter dem Minimum begrenzt", {6, 20, 0.5, "0.# pt"}, QVariant(), -1, 6},
        {"null wie ohne Wert", {1, 300, 1, "0.# mm"}, QVariant::fromValue(nullptr), 1, 1},
        {"an der Obergrenze", {0, 80, 1, "0.#"}, 80.0, 1, 80},
        {"gerundet auf die Stellen", {0.1, 10, 0.25, "0.## pt"}, 1.0, 1, 1.25},
        {"Zwischenwert auf die Stellen gerundet", {0, 100, 0.5, "0.#"}, 1.26, 1, 1.8},
        {"halbe Stelle rundet auf", {0, 100, 1, "0"}, 1.5, 1, 3},
        {"halbe Stelle im Negativen rundet auf", {-10, 10, 1, "0"}, -1.5, -1, -2},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ZahlfeldViewModel modell;
        einrichten(modell, fall.feld);
        EXPECT_NEAR(modell.geschritten(fall.wert, fall.richtung), fall.danach, 1e-12);
    }
}

} // namespace
