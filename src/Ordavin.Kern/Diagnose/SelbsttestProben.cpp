// The sample data of the self-test: encodings are the point (umlauts and ß, Pinyin with tone marks,
// Chinese characters, an en dash); persons, addresses and places are made up.
#include "Selbsttest.h"

#include <Velmora.Core/Dezimal.h>

namespace Ordavin::Kern::Diagnose {

// Builds a new prescription on every call, so a caller can change its copy freely. The
// practitioner is carried by name only, taken from Probebehandler so that both samples agree.
Modell::Rezept Selbsttest::Proberezept() {
    using namespace std::chrono;
    Modell::Rezept rezept;
    Modell::PatientDaten patient;
    patient.Vorname = "Max";
    patient.Nachname = "Müller";
    patient.Strasse = "Lindenweg 7";
    patient.Postleitzahl = "12345";
    patient.Ort = "Beispielstadt";
    rezept.Patient = patient;
    rezept.Datum = year{2026} / December / 8;
    rezept.Uhrzeit = Velmora::Core::TimeOfDay(9, 30, 0);
    rezept.BehandlerName = Probebehandler().Name;
    rezept.Darreichungsform = Modell::Darreichungsform::Granulat;
    // The numbers 1001, 1002, 2001 and 3001 are those of the articles in Testregal::Artikel, and
    // 1.5 and 2 equal the Granulat doses there. The trailing 2001 ties the two herbs to the
    // formula reference below; the patent medicine belongs to no formula.
    rezept.Positionen = {
        Modell::Position{1001, "Angelicae sinensis radix (Dāngguī)", Velmora::Core::Dezimal::Parse("1.5"),
                         "g", std::nullopt, std::nullopt, 2001},
        Modell::Position{1002, "Paeoniae radix alba (Báisháo)", Velmora::Core::Dezimal(2), "g", std::nullopt,
                         "später zugeben", 2001},
        Modell::Position{3001, "Xiāoyáo wán", Velmora::Core::Dezimal(1), "OP", std::nullopt, std::nullopt,
                         std::nullopt},
    };
    rezept.Rezepturen = {Modell::RezepturVerweis{2001, "Sìwù tāng 四物汤"}};
    rezept.AnzahlTagesdosen = 7;
    rezept.Einnahmehinweis = "2 x täglich 1 Beutel in warmem Wasser";
    return rezept;
}

const Modell::Behandler& Selbsttest::Probebehandler() {
    // The lambda runs once, on first use, even with concurrent callers; the returned reference
    // stays valid until the program ends.
    static const Modell::Behandler behandler = [] {
        Modell::Behandler b;
        b.Name = "Dr. med. Henrike Sommerfeld";
        b.Praxiszeilen = "Praxis für TCM\nAm Probehang 12 · 12345 Beispielstadt";
        b.Ort = "Beispielstadt";
        Modell::SmtpZugang smtp;
        smtp.Server = "localhost";
        smtp.AbsenderName = "Praxis Selbsttest";
        // The top-level domain .invalid is reserved and never resolves.
        smtp.AbsenderAdresse = "praxis@selbsttest.invalid";
        b.Smtp = smtp;
        return b;
    }();
    return behandler;
}

} // namespace Ordavin::Kern::Diagnose
