#pragma once

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Ordavin::Kern::Altdaten {

/// The library as one take-over run asks it: the favourites of a practice name the same medicines over
/// and over, and each search, article and prescription answer is asked of the library only once. A new
/// build of the library forgets everything kept, so no answer outlives the library state it came from.
class MerkendeBibliothek final : public Bibliothek::IBibliothek {
public:
    explicit MerkendeBibliothek(Bibliothek::IBibliothek& bibliothek);
    MerkendeBibliothek(const MerkendeBibliothek&) = delete;
    MerkendeBibliothek& operator=(const MerkendeBibliothek&) = delete;
    ~MerkendeBibliothek() override;

    Velmora::Selbstupdate::Ereignis<>& Geaendert() override;
    Bibliothek::BibliotheksStand Stand() const override;
    void Starten(std::stop_token stop) override;
    std::vector<Bibliothek::BibliotheksTreffer> Suchen(std::string_view text, std::int32_t maximum,
                                                       std::stop_token stop) override;
    std::optional<Bibliothek::BibliotheksArtikel> Artikel(std::int64_t dokumentId) const override;
    std::optional<Bibliothek::Uebernahme> FuerRezept(std::int64_t dokumentId, Modell::Darreichungsform form,
                                                     bool mitPinyin) const override;
    std::optional<std::string> RegalEinspielen(const std::filesystem::path& datei,
                                               std::stop_token stop) override;
    void Dispose() override;

private:
    /// Drops what was kept when the library changed since the last answer.
    void Pruefen() const;

    Bibliothek::IBibliothek& bibliothek_;
    // Shared with the change handler, which may still run on the library's thread after this is gone.
    std::shared_ptr<std::atomic<bool>> veraltet_ = std::make_shared<std::atomic<bool>>(false);
    std::size_t abonnement_;
    mutable std::map<std::pair<std::string, std::int32_t>, std::vector<Bibliothek::BibliotheksTreffer>>
        treffer_;
    mutable std::map<std::int64_t, std::optional<Bibliothek::BibliotheksArtikel>> artikel_;
    mutable std::map<std::tuple<std::int64_t, Modell::Darreichungsform, bool>,
                     std::optional<Bibliothek::Uebernahme>>
        rezeptanteile_;
};

} // namespace Ordavin::Kern::Altdaten
