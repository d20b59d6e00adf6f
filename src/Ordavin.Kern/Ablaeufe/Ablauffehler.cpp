#include "Ablauffehler.h"

namespace Ordavin::Kern::Ablaeufe {

std::optional<std::string> Titel(const Ablauffehler& fehler) {
    switch (fehler.Schritt) {
    case Ablaufschritt::Speichern:
        // Without the database's answer the record may be stored: the box must not say it is not.
        return fehler.AusgangBekannt ? "Rezept nicht gespeichert" : "Speichern nicht bestätigt";
    case Ablaufschritt::PdfAblegen:
        return "PDF nicht abgelegt";
    case Ablaufschritt::Antworten:
        return "Rückmeldung an das Praxissystem";
    case Ablaufschritt::Versandverlauf:
        return "Gesendet, aber nicht im Versandverlauf";
    case Ablaufschritt::DruckNachVersand:
        return "Gesendet, aber nicht gedruckt";
    case Ablaufschritt::Drucken:
    case Ablaufschritt::PdfSpeichern:
    case Ablaufschritt::Senden:
    case Ablaufschritt::Sichern:
    case Ablaufschritt::Zurueckspielen:
        break;
    }
    return std::nullopt;
}

} // namespace Ordavin::Kern::Ablaeufe
