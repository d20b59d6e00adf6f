#pragma once

#include "AltDatensaetze.h"
#include "Altdatenbank.h"
#include "Uebernahme.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Velmora.Core/Time.h>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace Ordavin::Kern::Altdaten {

/// Carries the data of the predecessor program Sorvenic into the practice database: practitioners,
/// mail recipients, text blocks, prescriptions, the send history, favourites and notes, in this order.
/// Only adds: every record made carries the number of its old row (`AltOid`), and a later run skips
/// every row found that way, so the run may be repeated at any time and takes over only the rest.
class Altdatenuebernahme {
public:
    using Schluesselgeber = std::function<std::string()>;
    using Fortschritt = std::function<void(const UebernahmeStand&)>;

    /// The library may be absent; the key supplier is asked only for a practitioner's mail password.
    Altdatenuebernahme(Altdatenbank& altdatenbank, const Datenbank::Datenbank& datenbank,
                       Bibliothek::IBibliothek* bibliothek, Schluesselgeber praxisschluessel,
                       std::string arbeitsplatz);

    /// One run. Handles no error itself: a failure of the reader, the library, the line matching or a
    /// store, and a stop, end the run; what was stored so far stays.
    UebernahmeErgebnis Ausfuehren(const Fortschritt& fortschritt, std::stop_token stop);

    Modell::Behandler BehandlerAbbilden(const AltArzt& arzt, bool standard) const;
    static Modell::Rezept RezeptAbbilden(const AltRezept& alt, const std::optional<std::string>& behandlerId,
                                         const std::optional<std::string>& behandlerName);
    /// Postcode and town of "12345 Town"; a text without postcode is all town.
    static std::pair<std::optional<std::string>, std::optional<std::string>>
    OrtZerlegen(const std::optional<std::string>& text);
    /// The time of a free-text collection time: its ASCII digits as hhmm or hhmmss.
    static std::optional<Velmora::Core::TimeOfDay> Abnahmezeit(const std::optional<std::string>& text);
    static std::optional<Modell::Darreichungsform> FormAusGruppe(const std::optional<std::string>& gruppe);
    /// None for an absent or blank text, else the text without surrounding white space.
    static std::optional<std::string> Leer(const std::optional<std::string>& text);
    /// The wall-clock time of this computer as an instant (TZ honoured); a time that a change of
    /// daylight-saving time skips or repeats takes the zone's standard offset.
    static Velmora::Core::Instant OrtszeitAlsInstant(Velmora::Core::LocalDateTime zeit);

private:
    Altdatenbank& altdatenbank_;
    const Datenbank::Datenbank& datenbank_;
    Bibliothek::IBibliothek* bibliothek_;
    Schluesselgeber praxisschluessel_;
    std::string arbeitsplatz_;
};

} // namespace Ordavin::Kern::Altdaten
