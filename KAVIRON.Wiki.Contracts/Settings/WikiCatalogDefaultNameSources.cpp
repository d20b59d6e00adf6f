/*
 * Supplies the source titles of the built-in catalog, so that a document id can be matched with a
 * German title. A fixed table is turned, row by row and in table order, into records that own
 * their texts. `WikiCatalogDefaults::Create()` stores the result in the catalog's
 * `NameSourceTitles`.
 */
#include "WikiCatalogDefaults.h"

namespace KAVIRON::Wiki::Contracts::Settings {
namespace {

// The view points at a string literal, which lives as long as the program. Rows are filled by
// position, title before id, the reverse of the member order in `NameSourceTitle`.
struct NameSourceRow {
    std::string_view Title;
    std::int64_t DokumentId;
};

} // namespace

// Builds a new list at each call, so a caller may change its copy. The ids ascend and none occurs
// twice, but nothing here checks this: a row that repeats an id would yield a second entry.
std::vector<std::optional<NameSourceTitle>> WikiCatalogDefaults::NameSourceTitles() {
    // The German titles of classical works and standard references under the library document ids of
    // the works. The rows titled "Namensquelle" and the id stand for documents that have no German
    // title of their own here; the library's article gives the real one.
    const NameSourceRow rows[] = {
        {"Namensquelle 44927", 44927},
        {"Klassiker der schwierigen Probleme", 44928},
        {"Systematischer Aku-Moxi-Klassiker", 44979},
        {"Namensquelle 44980", 44980},
        {"Materia Medica", 45247},
        {"Gesammelte Blüten der Aku-Moxi-Therapie", 45371},
        {"Wichtige Rezepturen, die tausend Goldstücke wert sind", 45711},
        {"Namensquelle 45712", 45712},
        {"Lebenserhaltender Klassiker der Aku-Moxi-Therapie", 45713},
        {"Akupunktur- und Moxibustionslehre Chinas", 45726},
        {"Ergänzungen zu den Wichtigen Rezepturen, die tausend Goldstücke wert sind", 45727},
        {"Chinesische Akupunktur- und Moxibustionslehre", 45728},
        {"Großes Kompendium der Aku-Moxi-Therapie", 45729},
        {"Summe der Aku-Moxi-Therapie", 45733},
        {"Namensquelle 45735", 45735},
        {"Ishinpo", 45736},
        {"Kompilation zu den Leitbahnen", 45737},
        {"Großes Kompendium für die Behandlung von Geschwüren", 45738},
        {"Geheime Besonderheiten von der Äußeren Terrasse", 45739},
        {"Untersuchungen zu Akupunkturpunkten entlang den Leitbahnen", 45740},
        {"Illustrierter Klassiker der Aku-Moxi-Therapie über die 'Punkte des besonderen Einflusses' der "
         "Bronzefigur",
         45742},
        {"Sechs Sammlungen mit Akupunkturrezepturen", 45744},
        {"Gesammelte Aufzeichnungen über den Beistand der Mustergültigen", 45745},
        {"Rezepte mustergültiger Gnade aus der Ära Taiping", 45773},
        {"Namensquelle 45774", 45774},
        {"Kostbare Schrift zur Augenheilkunde", 45775},
        {"Großes Kompendium der chinesischen Akupunktur und Moxibustion", 45776},
        {"Einführung in die Medizin", 45777},
        {"Namensquelle 45786", 45786},
        {"Erfassung des Ursprungs der Aku-Moxi-Therapie", 45787},
        {"Pulsklassiker", 45788},
        {"Richtlinien zur Akupunktur", 45789},
        {"Großes Kompendium der medizinischen Traditionen der Vergangenheit und der Gegenwart", 45790},
        {"Namensquelle 45792", 45792},
        {"Klassische Abhandlung zur wundersamen Moxibustion", 45797},
        {"Raffiniertes und Subtiles aus dem Silbernen Meer", 45840},
        {"Dem Allgemeinwohl dienende Rezepturen", 45841},
        {"Die unter dem Ellenbogen zu tragende Notfallmedizin", 45847},
        {"Geschickte Akupunkturmethoden bei Furunkeln", 45850},
        {"Bebilderter Flügel zum Geordneten Klassiker", 45851},
        {"Akupunkturlehre", 45859},
        {"Pharmakopöe der VR China, Band 1", 62515},
    };
    std::vector<std::optional<NameSourceTitle>> titles;
    for (const auto& row : rows) {
        NameSourceTitle title;
        title.DokumentId = row.DokumentId;
        // Copies the text into a string of its own, so the record does not depend on the table.
        title.Title = std::string(row.Title);
        // The element type is optional because a list read from JSON may hold null; the entries
        // built here all have a value.
        titles.emplace_back(std::move(title));
    }
    return titles;
}

} // namespace KAVIRON::Wiki::Contracts::Settings
