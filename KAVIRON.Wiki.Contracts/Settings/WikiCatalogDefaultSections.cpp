/*
 * Supplies the article sections of the built-in catalog from a fixed table. Each row becomes a
 * `SectionDefinition` with a German label, its accepted heading texts and a position taken from
 * the row's place in the table. `WikiCatalogDefaults::Create()` stores the list in the catalog,
 * and `De()`, defined beside it, builds the labels.
 */
#include "WikiCatalogDefaults.h"

#include <initializer_list>

namespace KAVIRON::Wiki::Contracts::Settings {
namespace {

// `Headings` does not own its elements: it refers to an array that lives as long as the `rows`
// table in `Sections()`. Rows may be read there, but a copy of one must not outlive that call.
struct SectionRow {
    std::string_view Key;
    std::string_view Label;
    std::initializer_list<std::string_view> Headings;
};

} // namespace

// `ArticleKinds` stays an empty list and `Status` stays "active" for every section, as the rows
// have no column for them. Spelling matters in the headings: they repeat the label with its
// umlauts and punctuation, while the keys use plain forms such as "toxizitaet".
std::vector<std::optional<SectionDefinition>> WikiCatalogDefaults::Sections() {
    // The keys are fixed texts, not derived from the labels. A section's heading is its label, except
    // that "namen" has none and "kontraindikationen" also answers to the singular.
    const SectionRow rows[] = {
        {"namen", "Namen", {}},
        {"wirkungen", "Wirkungen", {"Wirkungen"}},
        {"wirkort", "Wirkort", {"Wirkort"}},
        {"funktionskreise", "Funktionskreise", {"Funktionskreise"}},
        {"literatur", "Literatur", {"Literatur"}},
        {"inhaltsstoffe", "Inhaltsstoffe", {"Inhaltsstoffe"}},
        {"wirkrichtung", "Wirkrichtung", {"Wirkrichtung"}},
        {"klinik_kompakt", "Klinik Kompakt", {"Klinik Kompakt"}},
        {"temperaturverhalten", "Temperaturverhalten", {"Temperaturverhalten"}},
        {"geschmacksrichtung", "Geschmacksrichtung", {"Geschmacksrichtung"}},
        {"fachbereiche", "Fachbereiche", {"Fachbereiche"}},
        {"kommentar", "Kommentar", {"Kommentar"}},
        {"gruppenzugehoerigkeiten", "Gruppenzugehörigkeiten", {"Gruppenzugehörigkeiten"}},
        {"weitere_namen", "Weitere Namen", {"Weitere Namen"}},
        {"modifikationen", "Modifikationen", {"Modifikationen"}},
        {"rezeptur", "Rezeptur", {"Rezeptur"}},
        {"westliche_wirkungen", "Westliche Wirkungen", {"Westliche Wirkungen"}},
        {"syndrome", "Syndrome", {"Syndrome"}},
        {"symptome", "Symptome", {"Symptome"}},
        {"kombinationen", "Kombinationen", {"Kombinationen"}},
        {"verwandte", "Verwandte", {"Verwandte"}},
        {"freitexte", "Freitexte", {"Freitexte"}},
        {"toxizitaet", "Toxizität", {"Toxizität"}},
        {"kontraindikationen", "Kontraindikationen", {"Kontraindikationen", "Kontraindikation"}},
        {"stammpflanzen", "Stammpflanzen", {"Stammpflanzen"}},
        {"arzneimittel", "Arzneimittel", {"Arzneimittel"}},
        {"dosierung", "Dosierung", {"Dosierung"}},
        {"physio_pharma_wirkung", "Physio./pharma. Wirkung", {"Physio./pharma. Wirkung"}},
        {"kompatibilitaeten", "Kompatibilitäten", {"Kompatibilitäten"}},
        {"weitere_indikationen", "Weitere Indikationen", {"Weitere Indikationen"}},
        {"lage", "Lage", {"Lage"}},
        {"nadelung", "Nadelung", {"Nadelung"}},
        {"fertigarznei", "Fertigarznei", {"Fertigarznei"}},
        {"namensquellen", "Namensquellen", {"Namensquellen"}},
        {"akupunktur", "Akupunktur", {"Akupunktur"}},
        {"beruehrte_leitbahnen", "Berührte Leitbahnen", {"Berührte Leitbahnen"}},
        {"bezugsquellen", "Bezugsquellen", {"Bezugsquellen"}},
        {"punktsuche_technik", "Punktsuche/Technik", {"Punktsuche/Technik"}},
        {"qualifikationen", "Qualifikationen", {"Qualifikationen"}},
        {"besonderes", "Besonderes", {"Besonderes"}},
        {"aku_moxi_kommentar", "Aku/Moxi Kommentar", {"Aku/Moxi Kommentar"}},
        {"westl_pharmakologie", "Westl. Pharmakologie", {"Westl. Pharmakologie"}},
        {"diaetetik", "Diätetik", {"Diätetik"}},
        {"zubereitungsart", "Zubereitungsart", {"Zubereitungsart"}},
        {"vorsicht", "Vorsicht", {"Vorsicht"}},
        {"hersteller", "Hersteller", {"Hersteller"}},
        {"zusatzangaben", "Zusatzangaben", {"Zusatzangaben"}},
        {"meldearznei", "Meldearznei", {"Meldearznei"}},
        {"paozhi", "Paozhi", {"Paozhi"}},
        {"merksatz", "Merksatz", {"Merksatz"}},
        {"wirkbeschreibung", "Wirkbeschreibung", {"Wirkbeschreibung"}},
        {"westliche_inhaltsstoffe", "Westliche Inhaltsstoffe", {"Westliche Inhaltsstoffe"}},
    };
    std::vector<std::optional<SectionDefinition>> sections;
    std::int32_t order = 0;
    for (const auto& row : rows) {
        SectionDefinition section;
        section.Key = std::string(row.Key);
        section.Label = De(row.Label);
        // `emplace()` puts a new empty list in place and returns a reference to it. For "namen"
        // the loop below adds nothing, so its list is present but empty, not absent.
        // "kontraindikationen" ends up with two entries, the plural first.
        auto& headings = section.Headings.emplace();
        for (const auto heading : row.Headings)
            headings.emplace_back(std::string(heading));
        // Counting starts at 1: "namen" gets 1, "wirkungen" 2 and "kontraindikationen" 24. A row
        // inserted in the middle therefore raises the `Order` of all rows after it.
        section.Order = ++order;
        // Must come last in the loop body, since `section` and the `headings` reference into it
        // are not usable for their contents after the move.
        sections.emplace_back(std::move(section));
    }
    return sections;
}

} // namespace KAVIRON::Wiki::Contracts::Settings
