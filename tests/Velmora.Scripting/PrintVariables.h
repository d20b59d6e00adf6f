/*
 * Builds one fixed, nested Parameters object for tests: four named groups under a common root,
 * with some entries present but empty.
 */
#pragma once

#include <Velmora.Scripting/Parameters.h>
#include <chrono>

// Parameters shaped like the print variables of a prescription: groups of named values, some absent.
namespace Velmora::Scripting::Testing {

// Takes the day as local_days, without a time zone, so the result is the same on any machine.
// Hours and minutes are simply added: 24 hours would give the next day.
inline DateTime At(std::chrono::year_month_day day, int hours = 0, int minutes = 0) {
    return DateTime{std::chrono::local_days{day}} + std::chrono::hours(hours) + std::chrono::minutes(minutes);
}

inline Parameters PrintVariables() {
    using namespace std::chrono;
    Parameters practice;
    practice.Set("Name", "Praxis am Markt")
        .Set("Ort", "Berlin")
        .Set("Plz", ExpressionValue{})
        .Set("Land", ExpressionValue{});
    Parameters practitioner;
    practitioner.Set("Fullname", "Dr. Mei Lin Wagner")
        .Set("Praxiszeilen", "Naturheilpraxis\nMarkt 1, 10115 Berlin")
        .Set("Titel", ExpressionValue{});
    Parameters patient;
    patient.Set("Fullname", "Anna Schmidt")
        .Set("Vorname", ExpressionValue{})
        .Set("Nachname", "Schmidt")
        .Set("Adresse", "Anna Schmidt\nLindenweg 3\n10117 Berlin")
        .Set("KontaktlisteDruck", "Telefon 030 1234")
        .Set("Geburtsdatum", At(1980y / March / 4));
    Parameters record;
    // Day, hour and minute have one digit each, so a format that loses its leading zeros shows at
    // once, as 9:5 instead of 09:05.
    record.Set("Datum", At(2026y / December / 8, 9, 5)).Set("Bezeichnung", "Chinesisches Rezept");
    Parameters all;
    all.Set("Betriebstaette", practice)
        .Set("Leistungserbringer", practitioner)
        .Set("Patient", patient)
        .Set("Akte", record);
    return all;
}

} // namespace Velmora::Scripting::Testing
