/*
 * Builds the answer to the practice system and writes it out. A notice returned by the writing and
 * an exception from either step both come back as an `Ablauffehler` of the step `Antworten`, so
 * the caller only checks whether there is a value.
 */
#include "GdtBeantwortung.h"

#include <Ordavin.Kern/Ablaeufe/GdtAblauf.h>
#include <Ordavin.Kern/Datenbank/Fehlertext.h>

namespace Ordavin::Kern::Ablaeufe {

std::optional<Ablauffehler> Beantworten(const Modell::Rezept& gespeichert, const Antwortziel& ziel,
                                        const Modell::PraxisEinstellungen& praxis,
                                        const std::optional<std::string>& pdf) {
    try {
        const auto antwort = Gdt::GdtAblauf::Antwort(gespeichert, ziel.Auftrag, ziel.Gdt, praxis, pdf);
        // This text reaches the user as it stands; only exceptions get the sentence below put
        // around their cause.
        if (auto hinweis = Gdt::GdtAblauf::AntwortSchreiben(antwort, ziel.Gdt, ziel.Auftrag))
            return Ablauffehler{Ablaufschritt::Antworten, std::move(*hinweis)};
        return std::nullopt;
    } catch (...) {
        return Ablauffehler{Ablaufschritt::Antworten,
                            "Das Rezept ist gespeichert, aber die Rückmeldung an das Praxissystem ließ sich "
                            "nicht erstellen (" +
                                Datenbank::Fehlertext(std::current_exception()) + ")."};
    }
}

} // namespace Ordavin::Kern::Ablaeufe
