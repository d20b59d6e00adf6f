#pragma once

#include "Aufzaehlungen.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Modell {

/// The patient as the practice system hands it over (GDT fields in brackets); kept inside every
/// prescription.
struct PatientDaten {
    std::optional<std::string> Nummer;                             // 3000
    std::optional<std::string> Titel;                              // 3104
    std::optional<std::string> Vorname;                            // 3102
    std::string Nachname;                                          // 3101
    std::optional<std::string> Namenszusatz;                       // 3100
    std::optional<std::chrono::year_month_day> Geburtsdatum;       // 3103
    Modell::Geschlecht Geschlecht = Modell::Geschlecht::Unbekannt; // 3110
    std::optional<std::string> Strasse;                            // 3107
    std::optional<std::string> Postleitzahl;                       // 3112 or from 3106
    std::optional<std::string> Ort;                                // 3113 or from 3106
    std::optional<std::string> Telefon;                            // 3626

    bool operator==(const PatientDaten&) const = default;

    /// Title, first name, name affix, surname.
    std::string VollerName() const;
    /// Surname, comma, first name: the name in lists.
    std::string ListenName() const;
    std::optional<std::string> PlzOrt() const;
    /// The key that groups a patient's prescriptions: "P|number|date" or "N|SURNAME|FIRST NAME|date".
    /// Stored with every prescription, so its form must never change.
    std::string Schluessel() const;

    /// The texts that are neither absent nor blank, each trimmed, joined with the separator.
    static std::string Verbinden(std::string_view trenner,
                                 const std::vector<std::optional<std::string>>& texte);
    /// Blanks collapsed, upper case by German rules (ß stays ß): the name form of the patient key.
    static std::string Normal(const std::optional<std::string>& text);
};

} // namespace Ordavin::Kern::Modell

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Modell::PatientDaten> {
    using P = Ordavin::Kern::Modell::PatientDaten;
    static constexpr std::string_view Name = "PatientDaten";
    static constexpr auto Members = std::tuple{
        Member("Nummer", &P::Nummer),
        Member("Titel", &P::Titel),
        Member("Vorname", &P::Vorname),
        Member("Nachname", &P::Nachname),
        Member("Namenszusatz", &P::Namenszusatz),
        Member("Geburtsdatum", &P::Geburtsdatum),
        Member("Geschlecht", &P::Geschlecht),
        Member("Strasse", &P::Strasse),
        Member("Postleitzahl", &P::Postleitzahl),
        Member("Ort", &P::Ort),
        Member("Telefon", &P::Telefon),
        Derived("VollerName", &P::VollerName),
        Derived("ListenName", &P::ListenName),
        Derived("PlzOrt", &P::PlzOrt),
        Derived("Schluessel", &P::Schluessel),
    };
};
