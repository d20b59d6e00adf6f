/*
 * Pins the list of document kinds to its single entry and tests the two ways to find it, by its
 * own word and by a GDT code.
 */
#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <gtest/gtest.h>

using Ordavin::Kern::Dokumente::DokumentArten;

TEST(DokumentArten, TheOnlyKindIsThePrescription) {
    const auto& rezept = DokumentArten::Standard();
    EXPECT_EQ(rezept.Schluessel(), "rezept");
    EXPECT_EQ(rezept.Name(), "Chinesisches Rezept");
    EXPECT_EQ(rezept.GdtKennfelder(), (std::vector<std::string>{"TCMREZ", "ALLG00"}));
    ASSERT_EQ(DokumentArten::Alle().size(), 1u);
    // Compares addresses: the list and Standard must hand out the same object, so callers may
    // compare kinds by pointer.
    EXPECT_EQ(DokumentArten::Alle().front(), &rezept);
}

TEST(DokumentArten, FindsAKindByWordOrGdtCodeIgnoringCaseAndBlanks) {
    const auto* rezept = &DokumentArten::Standard();
    EXPECT_EQ(DokumentArten::Finden("  Rezept \t"), rezept);
    EXPECT_EQ(DokumentArten::Finden("REZEPT"), rezept);
    // Only blanks at the ends are ignored; "rez ept" is not joined.
    for (const auto* wort : {"rezepte", "   ", "", "rez ept"})
        EXPECT_EQ(DokumentArten::Finden(wort), nullptr) << wort;
    EXPECT_EQ(DokumentArten::Finden(std::nullopt), nullptr);

    EXPECT_EQ(DokumentArten::AusGdtKennfeld("tcmrez"), rezept);
    EXPECT_EQ(DokumentArten::AusGdtKennfeld(" ALLG00 "), rezept);
    // The document's own word is no GDT code, and the start of a code finds nothing.
    for (const auto* wert : {"TCM", "rezept", " ", ""})
        EXPECT_EQ(DokumentArten::AusGdtKennfeld(wert), nullptr) << wert;
    EXPECT_EQ(DokumentArten::AusGdtKennfeld(std::nullopt), nullptr);
}
