/*
 * Runs the editor's database reads one after another inside a single try block and turns the first
 * exception into the text in `Fehler`, so fields after the failed read stay empty.
 */
#include "Editordaten.h"

#include "GdtAblauf.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Plattform/Fehlerwort.h>

namespace Ordavin::Kern::Dokumente {

Editordaten Editordaten::Lesen(const Datenbank::Datenbank& db, const Gdt::GdtAuftrag& auftrag,
                               std::int64_t fruehereHoechstens) {
    Editordaten daten;
    try {
        daten.Einstellungen = db.Einstellungen().Laden({});
        daten.Behandlerliste = db.Behandler().Alle({});
        if (auftrag.Satzart == Gdt::GdtSatzart::UntersuchungZeigen) {
            daten.Vorhandenes = Gdt::GdtAblauf::Vorhandenes(db, auftrag, {});
            // Set only once the lookup has returned: with it, an empty `Vorhandenes` means no
            // match or a request without a date, not a failed read.
            daten.VorhandenesGelesen = true;
        }
        daten.Fruehere = db.Rezepte().FuerPatient(auftrag.Patient.Schluessel(), fruehereHoechstens, {});
        daten.Favoriten = db.Favoriten().Alle({});
        daten.Textbausteine = db.Textbausteine().Alle({});
    } catch (...) {
        daten.Fehler = Plattform::Fehlermeldung(std::current_exception());
    }
    return daten;
}

} // namespace Ordavin::Kern::Dokumente
