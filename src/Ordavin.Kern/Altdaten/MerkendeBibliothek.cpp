/*
 * Answers searches, articles and prescription parts from three maps and asks the wrapped library
 * only for a key not held yet. Those three lookups start with Pruefen, which empties all maps once
 * the shared flag is set. The library's change event and RegalEinspielen set that flag; the other
 * calls go straight through.
 */
#include "MerkendeBibliothek.h"

namespace Ordavin::Kern::Altdaten {

// The handler copies the shared pointer, which exists already because veraltet_ is declared before
// abonnement_.
MerkendeBibliothek::MerkendeBibliothek(Bibliothek::IBibliothek& bibliothek)
    : bibliothek_(bibliothek),
      abonnement_(bibliothek_.Geaendert().Abonnieren([veraltet = veraltet_] { *veraltet = true; })) {}

MerkendeBibliothek::~MerkendeBibliothek() {
    bibliothek_.Geaendert().Abbestellen(abonnement_);
}

void MerkendeBibliothek::Pruefen() const {
    // Reads and resets the flag in one step, so a change reported during the clearing sets it
    // again for the next lookup.
    if (!veraltet_->exchange(false))
        return;
    treffer_.clear();
    artikel_.clear();
    rezeptanteile_.clear();
}

Velmora::Selbstupdate::Ereignis<>& MerkendeBibliothek::Geaendert() {
    return bibliothek_.Geaendert();
}

Bibliothek::BibliotheksStand MerkendeBibliothek::Stand() const {
    return bibliothek_.Stand();
}

void MerkendeBibliothek::Starten(std::stop_token stop) {
    bibliothek_.Starten(stop);
}

std::vector<Bibliothek::BibliotheksTreffer>
MerkendeBibliothek::Suchen(std::string_view text, std::int32_t maximum, std::stop_token stop) {
    Pruefen();
    auto schluessel = std::pair(std::string(text), maximum);
    if (const auto gemerkt = treffer_.find(schluessel); gemerkt != treffer_.end())
        return gemerkt->second;
    auto antwort = bibliothek_.Suchen(text, maximum, stop);
    // Stored only after the library has answered: a call that throws leaves nothing behind and is
    // asked again.
    treffer_.emplace(std::move(schluessel), antwort);
    return antwort;
}

std::optional<Bibliothek::BibliotheksArtikel> MerkendeBibliothek::Artikel(std::int64_t dokumentId) const {
    Pruefen();
    if (const auto gemerkt = artikel_.find(dokumentId); gemerkt != artikel_.end())
        return gemerkt->second;
    auto antwort = bibliothek_.Artikel(dokumentId);
    // An empty answer is kept too, so an unknown number is not asked twice.
    artikel_.emplace(dokumentId, antwort);
    return antwort;
}

std::optional<Bibliothek::Uebernahme>
MerkendeBibliothek::FuerRezept(std::int64_t dokumentId, Modell::Darreichungsform form, bool mitPinyin) const {
    Pruefen();
    auto schluessel = std::tuple(dokumentId, form, mitPinyin);
    if (const auto gemerkt = rezeptanteile_.find(schluessel); gemerkt != rezeptanteile_.end())
        return gemerkt->second;
    auto antwort = bibliothek_.FuerRezept(dokumentId, form, mitPinyin);
    rezeptanteile_.emplace(schluessel, antwort);
    return antwort;
}

std::optional<std::string> MerkendeBibliothek::RegalEinspielen(const std::filesystem::path& datei,
                                                               std::stop_token stop) {
    *veraltet_ = true;
    return bibliothek_.RegalEinspielen(datei, stop);
}

void MerkendeBibliothek::Dispose() {
    bibliothek_.Dispose();
}

} // namespace Ordavin::Kern::Altdaten
