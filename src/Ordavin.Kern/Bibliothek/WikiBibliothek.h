#pragma once

#include "BibliotheksOptionen.h"
#include "IBibliothek.h"

#include <KAVIRON.Wiki.Client.Core/Library/ShelfClientServices.h>
#include <KAVIRON.Wiki.Contracts/Dto/RecipeDto.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <array>
#include <atomic>
#include <memory>
#include <stop_token>
#include <string_view>

namespace Ordavin::Kern::Bibliothek {

/// The way the program reads the medicine library: builds the library client over its data folder,
/// loads the installed shelves once when started, and answers in the program's own records. Every
/// answer reads the library's current view at the moment of the call and never waits for loading;
/// before the first load there is nothing to find.
class WikiBibliothek final : public IBibliothek {
public:
    /// The recipe types a search is limited to, in this order.
    static constexpr std::array<std::string_view, 3> Suchtypen{"herb", "formula", "patent"};
    /// The recipe types whose take-over carries a formula reference.
    static constexpr std::array<std::string_view, 5> Rezepturtypen{"formula", "dietrecipe", "acuplan",
                                                                   "patentplan", "lifestyle"};
    static constexpr std::string_view EinspielenFehlgeschlagen = "Das Regal ließ sich nicht einspielen: ";
    static constexpr std::string_view Vorsicht = ": Vorsicht - in der Bibliothek mit „Cave“ gekennzeichnet.";

    /// Creates the data folder; loads nothing. With `Aktualisierung` it sets up the background shelf
    /// updater, which the start sets going once the library has loaded (its first check comes
    /// `ErstePruefungNach` later). Throws std::invalid_argument naming "Datenordner" when the options
    /// give none.
    explicit WikiBibliothek(BibliotheksOptionen optionen);
    WikiBibliothek(const WikiBibliothek&) = delete;
    WikiBibliothek& operator=(const WikiBibliothek&) = delete;
    ~WikiBibliothek() override;

    const BibliotheksOptionen& Optionen() const { return optionen_; }

    Velmora::Selbstupdate::Ereignis<>& Geaendert() override { return zustand_->Geaendert; }
    BibliotheksStand Stand() const override;
    /// A failure of loading is kept to itself unless `stop` was cancelled; then it reaches the caller
    /// and `Geaendert` is not raised.
    void Starten(std::stop_token stop) override;
    /// Failures of the search reach the caller.
    std::vector<BibliotheksTreffer> Suchen(std::string_view text, std::int32_t maximum,
                                           std::stop_token stop) override;
    std::optional<BibliotheksArtikel> Artikel(std::int64_t dokumentId) const override;
    std::optional<Uebernahme> FuerRezept(std::int64_t dokumentId, Modell::Darreichungsform form,
                                         bool mitPinyin) const override;
    /// A failure comes back as the message; with `stop` cancelled it reaches the caller instead.
    std::optional<std::string> RegalEinspielen(const std::filesystem::path& datei,
                                               std::stop_token stop) override;
    /// Stops a running start or install, stops the shelf updater and waits for it, and closes the
    /// library's shelves. Called from a handler of
    /// `Geaendert` that runs for a new build, the closing goes on on a thread of its own, since the
    /// build waits for its handlers. Only the first call acts.
    void Dispose() override;

    /// The form index of the recipe drafts: raw herbs 0, drops 2, everything else granules 1.
    static int Form(Modell::Darreichungsform form);
    static Artikelart Art(const KAVIRON::Wiki::Contracts::Settings::WikiCatalog* katalog,
                          const std::optional<std::string>& art);
    static Modell::Rezeptart Rezeptartvon(const std::optional<std::string>& rezepttyp);
    /// The dose per dosage form (Rohdroge, Granulat, Tropfen, in this order) where the recipe data give
    /// one.
    static std::vector<Dosis> Dosen(const std::optional<KAVIRON::Wiki::Contracts::Dto::RecipeDto>& rezept);

private:
    /// What the handler on the library's change event reaches; it outlives the bridge for a handler
    /// still running when the bridge goes.
    struct Zustand {
        Velmora::Selbstupdate::Ereignis<> Geaendert;
        std::atomic<bool> Entsorgt{false};
    };

    BibliotheksOptionen optionen_;
    std::shared_ptr<KAVIRON::Wiki::Client::Core::Library::ShelfClientServices> dienste_;
    std::shared_ptr<Zustand> zustand_ = std::make_shared<Zustand>();
    std::size_t abo_ = 0;
    std::atomic<bool> gestartet_{false};
    /// Ends a running start or install when the bridge is closed.
    std::stop_source entsorgung_;
};

} // namespace Ordavin::Kern::Bibliothek
