/*
 * Merges library answers into a prescription's positions and turns whatever cannot be applied into
 * German hints. Both operations build new lists from const inputs and return them with the formula
 * references and the hints as one Bearbeitung. Two optional ids steer the work: DokumentId ties a
 * position to a library article, and AusRezeptur marks it as belonging to a formula. Hints pass
 * through one Hinweisliste per call, so a text repeated by several positions is shown once, at its
 * first place.
 */
#include "RezeptBearbeitung.h"

#include "RezeptText.h"
#include "Textzeilen.h"

#include <Velmora.Core/Text.h>
#include <algorithm>
#include <set>

namespace Ordavin::Kern::Dokumente {
namespace {

using Modell::Position;
using Modell::RezepturVerweis;

/// Hints in the order in which they arose, each text once.
class Hinweisliste {
public:
    void Hinzufuegen(std::string text) {
        if (std::find(texte_.begin(), texte_.end(), text) == texte_.end())
            texte_.push_back(std::move(text));
    }
    // Callable only on an expiring list, because it moves the texts out and leaves nothing
    // dependable behind.
    std::vector<std::string> Texte() && { return std::move(texte_); }

private:
    std::vector<std::string> texte_;
};

bool AusRezeptur(const Position& p) {
    return p.AusRezeptur.has_value();
}

// Only a missing or zero-length text counts here; a text of blanks is still passed on, unlike in
// Blank.
bool Leer(const std::optional<std::string>& text) {
    return !text || text->empty();
}

bool Blank(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

bool HatDokumentId(const std::vector<Position>& positionen, std::int64_t id) {
    return std::any_of(positionen.begin(), positionen.end(),
                       [&](const Position& p) { return p.DokumentId == id; });
}

/// For every article that now stands in the list more than once and that the taken article touches.
void MehrfachHinweise(const std::vector<Position>& liste, const std::vector<Position>& neue,
                      Hinweisliste& hinweise) {
    // Ids already counted, so that an article standing three times is examined once. Positions
    // without a DokumentId are skipped, as nothing ties them to an article.
    std::vector<std::int64_t> gesehen;
    for (const auto& p : liste) {
        if (!p.DokumentId || std::find(gesehen.begin(), gesehen.end(), *p.DokumentId) != gesehen.end())
            continue;
        const auto id = *p.DokumentId;
        gesehen.push_back(id);
        const auto anzahl =
            std::count_if(liste.begin(), liste.end(), [&](const Position& q) { return q.DokumentId == id; });
        // Taking single article 7 while a formula already brought 7 gives a count of 2 and a hint.
        // An article standing twice from earlier stays silent unless the taken article contains
        // it. `neue` also holds refused positions, so a refusal and this hint can come together.
        if (anzahl >= 2 && HatDokumentId(neue, id))
            hinweise.Hinzufuegen(p.Name + std::string(RezeptBearbeitung::Mehrfach));
    }
}

/// The formula's name for a hint: its reference's, else that of its first position.
std::string RezepturName(const std::vector<RezepturVerweis>& rezepturen, std::int64_t rezeptur,
                         const Position& erste) {
    const auto verweis = std::find_if(rezepturen.begin(), rezepturen.end(),
                                      [&](const RezepturVerweis& r) { return r.DokumentId == rezeptur; });
    // A missing reference and one with a blank name both fall back to the position, so the hint
    // does not quote an empty name.
    if (verweis != rezepturen.end() && !Blank(verweis->Name))
        return verweis->Name;
    return erste.Name;
}

} // namespace

Bearbeitung RezeptBearbeitung::Hinzufuegen(const std::vector<Position>& positionen,
                                           const std::vector<RezepturVerweis>& rezepturen,
                                           const Bibliothek::Uebernahme& uebernahme) {
    // The bridge answers this way when an article cannot go on a prescription.
    if (!Leer(uebernahme.Hinweis) && uebernahme.Positionen.empty())
        return {positionen, rezepturen, {*uebernahme.Hinweis}};
    // A formula is recognised by its DokumentId, not its name, and is refused as a whole before
    // anything is copied, so no part of it is added.
    if (uebernahme.Rezeptur) {
        const auto id = uebernahme.Rezeptur->DokumentId;
        if (std::any_of(rezepturen.begin(), rezepturen.end(),
                        [&](const RezepturVerweis& r) { return r.DokumentId == id; }))
            return {positionen, rezepturen, {uebernahme.Rezeptur->Name + std::string(SchonImRezept)}};
    }

    Hinweisliste hinweise;
    auto liste = positionen;
    // Each position is checked against the growing `liste` rather than `positionen`, so what this
    // loop has just appended counts too.
    for (const auto& neu : uebernahme.Positionen) {
        // Only a single article is refused, and only by a single article: a formula brings its herbs along
        // whatever stands in the prescription already.
        const bool doppelt = !uebernahme.Rezeptur && neu.DokumentId &&
                             std::any_of(liste.begin(), liste.end(), [&](const Position& p) {
                                 // Positions that came from a formula do not block a single
                                 // article: with herb 7 present only through a formula, taking 7
                                 // alone is accepted and merely reported by MehrfachHinweise.
                                 return !AusRezeptur(p) && p.DokumentId == neu.DokumentId;
                             });
        if (doppelt)
            hinweise.Hinzufuegen(neu.Name + std::string(SchonImRezept));
        else
            liste.push_back(neu);
    }
    // Runs after the loop because it counts the finished list; the library's own hint and its
    // warnings follow behind it.
    MehrfachHinweise(liste, uebernahme.Positionen, hinweise);
    if (!Leer(uebernahme.Hinweis))
        hinweise.Hinzufuegen(*uebernahme.Hinweis);
    for (const auto& warnung : uebernahme.Warnungen)
        hinweise.Hinzufuegen(std::string(Cave) + warnung);

    auto neueRezepturen = rezepturen;
    if (uebernahme.Rezeptur)
        neueRezepturen.push_back(*uebernahme.Rezeptur);
    return {std::move(liste), std::move(neueRezepturen), std::move(hinweise).Texte()};
}

Bearbeitung RezeptBearbeitung::FormWechseln(const std::vector<Position>& positionen,
                                            const std::vector<RezepturVerweis>& rezepturen,
                                            Modell::Darreichungsform form,
                                            const Bibliothek::IBibliothek& bibliothek) {
    Hinweisliste hinweise;
    std::vector<Position> liste;
    // Formulas already written to `liste`. For A (formula 1), B, C (formula 1), the turn of A
    // writes the whole block, B follows, and C is skipped at the failed insert.
    std::set<std::int64_t> erledigt;
    for (const auto& p : positionen) {
        if (p.AusRezeptur) {
            // The whole formula is handled at the place of its first position.
            const auto rezeptur = *p.AusRezeptur;
            if (!erledigt.insert(rezeptur).second)
                continue;
            std::vector<Position> alte;
            std::copy_if(positionen.begin(), positionen.end(), std::back_inserter(alte),
                         [&](const Position& q) { return q.AusRezeptur == rezeptur; });
            const auto antwort = bibliothek.FuerRezept(rezeptur, form, true);
            // The old lines stay when the library has nothing for the formula, but still as one
            // block, so C moves up beside A here as well. `alte` holds at least `p` itself, which
            // makes `front()` valid.
            if (!antwort || antwort->Positionen.empty()) {
                liste.insert(liste.end(), alte.begin(), alte.end());
                hinweise.Hinzufuegen("Die Rezeptur „" + RezepturName(rezepturen, rezeptur, alte.front()) +
                                     "“ fehlt in der Bibliothek; ihre Mengen bleiben unverändert.");
                continue;
            }
            // Taken by value, since the remark may be changed and the answer is const. The answer
            // replaces the old lines entirely: herbs it no longer names disappear, new ones
            // appear.
            for (auto neu : antwort->Positionen) {
                // A remark the user wrote for a line survives when the formula still holds that line.
                const auto alt = std::find_if(alte.begin(), alte.end(), [&](const Position& a) {
                    // Both id and name must match. If two old lines share both, the first one
                    // found supplies the remark.
                    return a.DokumentId == neu.DokumentId && a.Name == neu.Name;
                });
                // An old remark overrides the library's; without one, the library's own remark
                // stays.
                if (alt != alte.end() && alt->Hinweis)
                    neu.Hinweis = alt->Hinweis;
                liste.push_back(std::move(neu));
            }
            if (!Leer(antwort->Hinweis))
                hinweise.Hinzufuegen(*antwort->Hinweis);
            continue;
        }
        if (p.DokumentId) {
            const auto antwort = bibliothek.FuerRezept(*p.DokumentId, form, true);
            // An answer with several positions cannot be assigned to one line, so it is treated
            // like no answer and falls through to the unchanged copy below.
            if (antwort && antwort->Positionen.size() == 1) {
                // Starts from the old position so that its name and remark survive; only amount
                // and unit come from the library.
                auto neu = p;
                const auto& dosis = antwort->Positionen.front();
                // Assigned even when the library has no amount. The old figure applied to the
                // former dosage form, so the line is left without one and is named in the closing
                // hint.
                neu.Menge = dosis.Menge;
                if (dosis.Einheit)
                    neu.Einheit = dosis.Einheit;
                liste.push_back(std::move(neu));
                continue;
            }
        }
        // Reached by positions without a DokumentId as well as by those the library could not
        // answer for.
        liste.push_back(p);
        hinweise.Hinzufuegen(p.Name + std::string(FehltInBibliothek));
    }

    // Looks at the finished list, so lines kept unchanged without an amount are named too. All
    // names go into a single hint, in list order.
    std::vector<std::string> ohneMenge;
    for (const auto& p : liste)
        if (!p.Menge)
            ohneMenge.push_back(p.Name);
    if (!ohneMenge.empty())
        hinweise.Hinzufuegen("Für " + RezeptText::Darreichung(form) +
                             " kennt die Bibliothek keine Menge für " + Verbunden(ohneMenge, ", ") +
                             ". Bitte selbst eintragen.");
    // The references go back as they came, because switching the form neither adds nor removes a
    // formula, even one the library lacks.
    return {std::move(liste), rezepturen, std::move(hinweise).Texte()};
}

} // namespace Ordavin::Kern::Dokumente
