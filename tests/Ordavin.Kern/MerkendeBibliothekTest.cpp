/*
 * Checks that MerkendeBibliothek remembers the answers of the library behind it, forgets them when
 * that library changes, and does not remember failures. The tests put it in front of
 * Zaehlbibliothek, which counts the questions that get through and writes its current `stand` into
 * its answers. The counters thus show whether a question was passed on, and the content shows
 * which state an answer comes from.
 */
#include <Ordavin.Kern/Altdaten/MerkendeBibliothek.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using namespace Ordavin::Kern;
using Altdaten::MerkendeBibliothek;
using Bibliothek::BibliotheksArtikel;
using Bibliothek::BibliotheksTreffer;
using Modell::Darreichungsform;

/// Counts the questions and answers them with the current `stand`, so that an answer from an earlier
/// state shows as one.
class Zaehlbibliothek : public Bibliothek::IBibliothek {
public:
    // Hands out the public member itself, so a test can trigger `echt.geaendert` and reach whoever
    // subscribed through this method.
    Velmora::Selbstupdate::Ereignis<>& Geaendert() override { return geaendert; }
    Bibliothek::BibliotheksStand Stand() const override { return {}; }
    void Starten(std::stop_token) override {}
    std::vector<BibliotheksTreffer> Suchen(std::string_view text, std::int32_t maximum,
                                           std::stop_token) override {
        // Counted before the throw, so a failed search is included in the number.
        ++suchen;
        if (fehler)
            throw std::runtime_error("Regal nicht lesbar");
        BibliotheksTreffer treffer;
        treffer.DokumentId = stand;
        // Text and maximum both go into the title, as in "Ren Shen 8", so an answer remembered for
        // another maximum would be noticed.
        treffer.Titel = std::string(text) + " " + std::to_string(maximum);
        return {treffer};
    }
    std::optional<BibliotheksArtikel> Artikel(std::int64_t dokumentId) const override {
        ++artikel;
        // Negative ids stand for articles that do not exist; the question has been counted by
        // then.
        if (dokumentId < 0)
            return std::nullopt;
        BibliotheksArtikel a;
        a.DokumentId = dokumentId;
        a.Titel = "Stand " + std::to_string(stand);
        return a;
    }
    std::optional<Bibliothek::Uebernahme> FuerRezept(std::int64_t dokumentId, Darreichungsform form,
                                                     bool mitPinyin) const override {
        ++rezept;
        Bibliothek::Uebernahme u;
        // Holds all three arguments and the state: document 7 as Granulat with Pinyin in state 1
        // gives "7/2/p/1".
        u.Hinweis = std::to_string(dokumentId) + "/" + std::to_string(static_cast<int>(form)) + "/" +
                    (mitPinyin ? "p" : "-") + "/" + std::to_string(stand);
        return u;
    }
    std::optional<std::string> RegalEinspielen(const std::filesystem::path&, std::stop_token) override {
        // Raises the state but does not trigger `geaendert`, so the caller gets no notice through
        // the event.
        ++stand;
        return std::nullopt;
    }
    void Dispose() override {}

    Velmora::Selbstupdate::Ereignis<> geaendert;
    std::int64_t stand = 1;
    bool fehler = false;
    int suchen = 0;
    // Mutable because Artikel and FuerRezept are const and still have to count.
    mutable int artikel = 0;
    mutable int rezept = 0;
};

TEST(MerkendeBibliothek, FragtDieBibliothekJedeFrageNurEinmal) {
    Zaehlbibliothek echt;
    MerkendeBibliothek bibliothek(echt);
    // Three rounds of eight different questions make 24 calls, but only the first round may reach
    // `echt`: 3 searches, 2 articles and 3 prescriptions. The same text with another maximum is a
    // question of its own.
    for (int runde = 0; runde < 3; ++runde) {
        EXPECT_EQ(bibliothek.Suchen("Ren Shen", 8, {}).front().Titel, "Ren Shen 8");
        EXPECT_EQ(bibliothek.Suchen("Ren Shen", 3, {}).front().Titel, "Ren Shen 3");
        EXPECT_EQ(bibliothek.Suchen("Dang Gui", 8, {}).front().Titel, "Dang Gui 8");
        EXPECT_EQ(bibliothek.Artikel(7)->DokumentId, 7);
        EXPECT_EQ(bibliothek.Artikel(-1), std::nullopt);
        EXPECT_EQ(bibliothek.FuerRezept(7, Darreichungsform::Granulat, true)->Hinweis, "7/2/p/1");
        EXPECT_EQ(bibliothek.FuerRezept(7, Darreichungsform::Rohdroge, true)->Hinweis, "7/1/p/1");
        EXPECT_EQ(bibliothek.FuerRezept(7, Darreichungsform::Granulat, false)->Hinweis, "7/2/-/1");
    }
    // A missing article is an answer too, and is not asked again.
    EXPECT_EQ(echt.suchen, 3);
    EXPECT_EQ(echt.artikel, 2);
    EXPECT_EQ(echt.rezept, 3);
}

TEST(MerkendeBibliothek, VergisstNachEinerAenderungDerBibliothekAlleAntworten) {
    struct Fall {
        const char* name;
        std::function<void(Zaehlbibliothek&, MerkendeBibliothek&)> aendern;
    };
    // The first case raises the state and then reports it through the event. The second goes
    // through the wrapper, and since Zaehlbibliothek reports nothing there, the wrapper has to
    // forget by itself.
    const std::vector<Fall> faelle = {
        {"neuer Stand gemeldet",
         [](Zaehlbibliothek& echt, MerkendeBibliothek&) {
             ++echt.stand;
             echt.geaendert.Ausloesen();
         }},
        {"Regal eingespielt",
         [](Zaehlbibliothek&, MerkendeBibliothek& b) { b.RegalEinspielen("regal", {}); }},
    };
    for (const auto& fall : faelle) {
        Zaehlbibliothek echt;
        MerkendeBibliothek bibliothek(echt);
        EXPECT_EQ(bibliothek.Suchen("Ren Shen", 8, {}).front().DokumentId, 1) << fall.name;
        EXPECT_EQ(bibliothek.Artikel(7)->Titel, "Stand 1") << fall.name;
        EXPECT_EQ(bibliothek.FuerRezept(7, Darreichungsform::Granulat, true)->Hinweis, "7/2/p/1")
            << fall.name;
        fall.aendern(echt, bibliothek);
        EXPECT_EQ(bibliothek.Suchen("Ren Shen", 8, {}).front().DokumentId, 2) << fall.name;
        EXPECT_EQ(bibliothek.Artikel(7)->Titel, "Stand 2") << fall.name;
        EXPECT_EQ(bibliothek.FuerRezept(7, Darreichungsform::Granulat, true)->Hinweis, "7/2/p/2")
            << fall.name;
        // One search before the change and one after it; 1 would mean that the old answer was
        // kept.
        EXPECT_EQ(echt.suchen, 2) << fall.name;
    }
}

TEST(MerkendeBibliothek, EinFehlerDerBibliothekWirdNichtGemerkt) {
    Zaehlbibliothek echt;
    MerkendeBibliothek bibliothek(echt);
    echt.fehler = true;
    EXPECT_THROW(bibliothek.Suchen("Ren Shen", 8, {}), std::runtime_error);
    echt.fehler = false;
    EXPECT_EQ(bibliothek.Suchen("Ren Shen", 8, {}).front().Titel, "Ren Shen 8");
    // Both attempts must get through. Had the exception been remembered, the second search would
    // have thrown again and the count would be 1.
    EXPECT_EQ(echt.suchen, 2);
}

} // namespace
