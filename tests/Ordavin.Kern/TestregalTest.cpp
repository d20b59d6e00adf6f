/*
 * Checks the test shelf from its build to its use: Testregal::Bauen writes a shelf into a fresh
 * temporary folder, and the tests read it back through the plain reader, the search and the
 * Ordavin library. Two helpers look at the result from outside, one at its bytes and one at the
 * descriptors the process still holds. Articles 1001, 1003 and 2001 link the tests: the doses and
 * the caution the reader finds in the first test come back as prescription lines and a warning in
 * the last.
 */
#include "TemporaererOrdner.h"

#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiShelfSearch.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Diagnose/Testregal.h>
#include <Regalliste.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
using Ordavin::Kern::Diagnose::Testregal;
using Ordavin::Kern::Test::TemporaererOrdner;
using Velmora::Core::Dezimal;

std::string Inhalt(const std::string& pfad) {
    // Binary mode keeps the bytes as they are on disk. A path that cannot be opened gives an empty
    // string, not an error.
    std::ifstream datei(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), {}};
}

// Whether a descriptor of this process refers to the file or one of SQLite's files beside it.
bool OffenGehalten(const std::string& pfad) {
    // Linux lists the open descriptors here as links to their files. The prefix test also catches
    // a neighbour ending in `-wal` or `-journal`, and a file deleted while still open, whose link
    // keeps the old path and gains ` (deleted)`.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be gone before its link is read. With the error code that entry is
        // passed over; the other overload would throw.
        std::error_code fehler;
        const auto ziel = std::filesystem::read_symlink(fd.path(), fehler).string();
        if (!fehler && ziel.starts_with(pfad))
            return true;
    }
    return false;
}

TEST(Testregal, DasRegalOeffnetMitDemLeserUndHatSeinenFestenInhalt) {
    const TemporaererOrdner ordner;
    // The subfolder does not exist yet, so the build has to create it. The number 1 returns in the
    // file name and in the manifest.
    const auto pfad = Testregal::Bauen((ordner.Pfad() / "Testregal").string(), 1);
    EXPECT_EQ(pfad, (ordner.Pfad() / "Testregal" / "ordavin-test-1.regal").string());

    const auto leser = RegalReader::Oeffnen(pfad);
    EXPECT_EQ(leser->Manifest().Code, "ordavin-test");
    EXPECT_EQ(leser->Manifest().Number, 1);
    // The manifest's count, the articles found and the book's entries must agree on 7.
    EXPECT_EQ(leser->Manifest().ArticleCount, 7);
    EXPECT_EQ(leser->ArtikelAnzahl(), 7);
    const auto buecher = leser->Buecher();
    ASSERT_EQ(buecher.size(), 1u);
    EXPECT_EQ(buecher[0].Id, "b-test");
    EXPECT_EQ(buecher[0].Entries.size(), 7u);

    // Article 1001 offers two doses.
    const auto danggui = leser->Artikel(1001);
    ASSERT_TRUE(danggui && danggui->Recipe);
    const auto& varianten = danggui->Recipe->Variants;
    // The size is asserted before the indexing below, so a short list ends the test instead of
    // being read past its end.
    ASSERT_EQ(varianten.size(), 2u);
    EXPECT_EQ(varianten[0]->Unit, "Rohdroge");
    EXPECT_EQ(varianten[0]->Ingredients.at(0)->Amount, Dezimal(9));
    EXPECT_EQ(varianten[0]->Ingredients.at(0)->Unit, "g");
    EXPECT_EQ(varianten[1]->Unit, "Granulat");
    EXPECT_EQ(varianten[1]->Ingredients.at(0)->Amount, Dezimal::Parse("1.5"));

    const auto chuanxiong = leser->Artikel(1003);
    ASSERT_TRUE(chuanxiong);
    EXPECT_TRUE(chuanxiong->IsCaution);
    EXPECT_EQ(chuanxiong->CautionText, "Nicht in der Schwangerschaft.");

    // The formula's raw-herb variant: five ingredients, the rice wine without article in millilitres.
    const auto siwu = leser->Artikel(2001);
    ASSERT_TRUE(siwu && siwu->Recipe);
    EXPECT_TRUE(siwu->Recipe->IsRecipeSource);
    const auto& roh = *siwu->Recipe->Variants.at(0);
    ASSERT_EQ(roh.Ingredients.size(), 5u);
    EXPECT_EQ(roh.Ingredients[0]->Substance, "Dāngguī");
    EXPECT_EQ(roh.Ingredients[4]->Unit, "ml");
    // The order counts from 0, so the fifth ingredient carries 4.
    EXPECT_EQ(roh.Ingredients[4]->Order, 4.0);
    EXPECT_EQ(siwu->Recipe->Variants.at(1)->Ingredients.size(), 4u);
}

TEST(Testregal, ZweimalGebautIstDerInhaltGleichUndDieDateiBleibtNichtOffen) {
    const TemporaererOrdner ordner;
    const auto pfad = Testregal::Bauen(ordner.Pfad().string(), 1);
    EXPECT_FALSE(OffenGehalten(pfad));
    const auto erstes = Inhalt(pfad);
    const auto leser = RegalReader::Oeffnen(pfad);
    const auto artikel = leser->ArtikelKoepfe();
    // The reader is closed before the rebuild, so a descriptor found afterwards was left by the
    // build.
    leser->Dispose();

    // The old file is deleted and written anew.
    EXPECT_EQ(Testregal::Bauen(ordner.Pfad().string(), 1), pfad);
    EXPECT_FALSE(OffenGehalten(pfad));
    // Equal bytes mean that nothing varying, such as the time of the build, enters the shelf.
    EXPECT_EQ(Inhalt(pfad), erstes);
    EXPECT_EQ(RegalReader::Oeffnen(pfad)->ArtikelKoepfe(), artikel);
    std::filesystem::remove(pfad);
    EXPECT_FALSE(std::filesystem::exists(pfad));
}

TEST(Testregal, PinyinUndHanziFindenDangguiZuerst) {
    const TemporaererOrdner ordner;
    const auto pfad = Testregal::Bauen(ordner.Pfad().string(), 1);
    auto quelle = std::make_shared<TestRegale::Regalliste>();
    // The library learns of the shelf from this list alone: code, number and path, with no
    // installation step.
    quelle->Files = {{"ordavin-test", 1, pfad}};
    auto bibliothek = std::make_shared<KAVIRON::Wiki::Client::Core::Library::ShelfLibrary>(quelle);
    KAVIRON::Wiki::Client::Core::Search::WikiShelfSearch suche(bibliothek);
    // Pinyin without tone marks and the characters must both lead to article 1001 as the first
    // hit.
    for (const char* anfrage : {"danggui", "当归"}) {
        SCOPED_TRACE(anfrage);
        KAVIRON::Wiki::Client::Core::Search::WikiSearchRequest frage;
        frage.Query = anfrage;
        const auto ergebnis = suche.Search(frage);
        EXPECT_TRUE(ergebnis.Errors.empty());
        ASSERT_FALSE(ergebnis.Hits.empty());
        EXPECT_EQ(ergebnis.Hits[0].Key.DokumentId(), 1001);
    }
    bibliothek->Dispose();
}

TEST(Testregal, DieRezepturKommtAlsRohdrogeMitFuenfZeilenUndEinerWarnungInsRezept) {
    const TemporaererOrdner ordner;
    const auto pfad = Testregal::Bauen((ordner.Pfad() / "bau").string(), 1);
    Ordavin::Kern::Bibliothek::BibliotheksOptionen optionen;
    optionen.Datenordner = (ordner.Pfad() / "Bibliothek").string();
    Ordavin::Kern::Bibliothek::WikiBibliothek bibliothek(std::move(optionen));
    bibliothek.Starten({});
    // An empty optional means the installation worked; otherwise it holds the message.
    ASSERT_EQ(bibliothek.RegalEinspielen(pfad, {}), std::nullopt);
    EXPECT_FALSE(bibliothek.Stand().Leer());

    // Article 2001 as raw herb takes the five-ingredient variant, so five lines are expected and
    // not the four of the other variant.
    const auto uebernahme =
        bibliothek.FuerRezept(2001, Ordavin::Kern::Modell::Darreichungsform::Rohdroge, true);
    ASSERT_TRUE(uebernahme);
    ASSERT_EQ(uebernahme->Positionen.size(), 5u);
    EXPECT_NE(uebernahme->Positionen[0].Name.find("Dāngguī"), std::string::npos)
        << uebernahme->Positionen[0].Name;
    EXPECT_EQ(uebernahme->Positionen[0].Menge, Dezimal(9));
    EXPECT_EQ(uebernahme->Positionen[0].Einheit, "g");
    // The caution of Chuānxiōng (1003) is the one warning.
    ASSERT_EQ(uebernahme->Warnungen.size(), 1u);
    EXPECT_NE(uebernahme->Warnungen[0].find("Nicht in der Schwangerschaft."), std::string::npos)
        << uebernahme->Warnungen[0];
    bibliothek.Dispose();
}

} // namespace
