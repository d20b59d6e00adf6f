// Line matching of old prescription texts against a small library: it fails only with the library's
// failures or a stop, never because of a line, and every unrecognised line is a cleaned line of the text.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Dokumente/Zeilenabgleich.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>

using namespace Ordavin::Kern;

namespace {

/// What the library throws for a search text holding "Ausfall".
struct Ausfall : std::runtime_error {
    Ausfall() : std::runtime_error("Bibliothek ausgefallen") {}
};

/// A herb, a patent medicine and a formula of two positions.
class Kleinbibliothek : public Bibliothek::IBibliothek {
public:
    // The ids 1 to 3 are what Suchen hands out and what Artikel and FuerRezept look up again, so
    // they must stay distinct: a lookup stops at the first match. Only the first entry has a Latin
    // name, which gives the matching articles both with and without one.
    Kleinbibliothek() {
        artikel_.push_back(Artikel(1, "Ginseng Radix (Rén Shēn)", "Rén Shēn", "Ginseng Radix",
                                   Bibliothek::Artikelart::Arznei));
        artikel_.push_back(Artikel(2, "Pillen des freien Wanderers (Xiāo Yáo Wán)", "Xiāo Yáo Wán",
                                   std::nullopt, Bibliothek::Artikelart::Fertigarznei));
        artikel_.push_back(
            Artikel(3, "Si Jun Zi Tang", "Sì Jūn Zǐ Tāng", std::nullopt, Bibliothek::Artikelart::Rezeptur));
    }
    Velmora::Selbstupdate::Ereignis<>& Geaendert() override { return geaendert_; }
    Bibliothek::BibliotheksStand Stand() const override { return {}; }
    void Starten(std::stop_token) override {}
    // Apart from the failure word, the search text has no influence: the first articles come back
    // in stored order, up to the maximum. A maximum of 2 gives ids 1 and 2, whatever was searched
    // for, so the matching also meets hits that do not fit its line.
    std::vector<Bibliothek::BibliotheksTreffer> Suchen(std::string_view text, std::int32_t maximum,
                                                       std::stop_token) override {
        if (text.find("Ausfall") != std::string_view::npos)
            throw Ausfall();
        std::vector<Bibliothek::BibliotheksTreffer> treffer;
        // The size is cast to the signed type of the maximum, so zero or a negative maximum gives
        // an empty list instead of becoming a huge unsigned limit.
        for (const auto& a : artikel_)
            if (static_cast<std::int32_t>(treffer.size()) < maximum) {
                Bibliothek::BibliotheksTreffer t;
                t.DokumentId = a.DokumentId;
                t.Titel = a.Titel;
                treffer.push_back(t);
            }
        return treffer;
    }
    std::optional<Bibliothek::BibliotheksArtikel> Artikel(std::int64_t id) const override {
        for (const auto& a : artikel_)
            if (a.DokumentId == id)
                return a;
        return std::nullopt;
    }
    // An unknown id gives nothing. Ids 1 and 2 give one position of 3 g under the article's title;
    // the form and the flag change nothing.
    std::optional<Bibliothek::Uebernahme> FuerRezept(std::int64_t id, Modell::Darreichungsform,
                                                     bool) const override {
        const auto a = Artikel(id);
        if (!a)
            return std::nullopt;
        Bibliothek::Uebernahme uebernahme;
        Modell::Position position;
        position.Name = a->Titel;
        position.DokumentId = id;
        position.Menge = Velmora::Core::Dezimal(3);
        position.Einheit = "g";
        uebernahme.Positionen.push_back(position);
        // The formula, id 3, gets the same position a second time, so one hit can bring several
        // positions, even equal ones.
        if (a->Art == Bibliothek::Artikelart::Rezeptur)
            uebernahme.Positionen.push_back(position);
        return uebernahme;
    }
    std::optional<std::string> RegalEinspielen(const std::filesystem::path&, std::stop_token) override {
        return std::nullopt;
    }
    void Dispose() override {}

private:
    // Shares its name with the lookup by id; the five arguments select this one.
    static Bibliothek::BibliotheksArtikel Artikel(std::int64_t id, std::string titel, std::string pinyin,
                                                  std::optional<std::string> latein,
                                                  Bibliothek::Artikelart art) {
        Bibliothek::BibliotheksArtikel a;
        a.DokumentId = id;
        a.Titel = std::move(titel);
        a.Pinyin = std::move(pinyin);
        a.Latein = std::move(latein);
        a.Art = art;
        return a;
    }
    std::vector<Bibliothek::BibliotheksArtikel> artikel_;
    Velmora::Selbstupdate::Ereignis<> geaendert_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        // Built on the first run and kept for later ones. No method changes the articles, so one
        // input cannot influence the next.
        static Kleinbibliothek bibliothek;
        // The texts come from the RTF converter and the editor: always UTF-8.
        const auto text = Velmora::Core::Text::ToValidUtf8(OrdavinFuzz::Text(data, size));
        // A form feed in the text stops the matching at its first line.
        std::stop_source stop;
        // The stop is requested before the matching starts, so the outcome does not depend on
        // timing.
        const bool anhalten = text.find('\f') != std::string::npos;
        if (anhalten)
            stop.request_stop();
        Dokumente::Abgleich abgleich;
        try {
            abgleich = Dokumente::Zeilenabgleich::Abgleichen(
                text, bibliothek, Modell::Darreichungsform::Granulat, stop.get_token());
        } catch (const Ausfall&) {
            // Only this direction is checked: a text with the word may also finish normally, but
            // the failure without it would be wrong.
            OrdavinFuzz::Check(text.find("Ausfall") != std::string::npos, "a failure the library never had");
            return;
        } catch (const Velmora::Core::OperationCanceled&) {
            OrdavinFuzz::Check(anhalten, "a stop nobody asked for");
            return;
        }
        // Carriage returns are dropped before the text is cut into lines.
        auto ohneWagenruecklauf = text;
        // Without this, "ab" reported for the text "a\rb" would not be found in it and would count
        // as a false finding.
        std::erase(ohneWagenruecklauf, '\r');
        for (const auto& zeile : abgleich.NichtErkannt)
            OrdavinFuzz::Check(!zeile.empty() && ohneWagenruecklauf.find(zeile) != std::string::npos,
                               "an unrecognised line that is no line of the text: «" + zeile + "»");
        // Holds for every text that gets this far, an empty one included.
        OrdavinFuzz::Check(abgleich.Hinweise().size() == 1, "not exactly one hint");
    });
}
