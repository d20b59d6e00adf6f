#pragma once

#include "BsonDokument.h"
#include "MongoVerbindung.h"

#include <Ordavin.Kern/Modell/Rezept.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace Ordavin::Kern::Datenbank {

/// One row of the patient list.
struct PatientEintrag {
    /// The patient key the row stands for; empty when the grouped key was no text.
    std::string Schluessel;
    /// From the patient's newest prescription.
    Modell::PatientDaten Patient;
    /// Prescriptions outside the recycle bin.
    std::int32_t Anzahl = 0;
    std::optional<std::chrono::year_month_day> Erstes;
    std::optional<std::chrono::year_month_day> Letztes;

    bool operator==(const PatientEintrag&) const = default;
};

/// Someone else changed, moved or removed the prescription since it was loaded.
class GleichzeitigGeaendertFehler : public std::runtime_error {
public:
    GleichzeitigGeaendertFehler()
        : std::runtime_error(
              "Das Rezept wurde inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht. "
              "Bitte das Rezept neu öffnen und die Änderung dann noch einmal machen.") {}
};

/// The request to store went out, but the database never confirmed it: the prescription may be stored or
/// not. Saving it again looks first, so nothing is stored twice: a new prescription under the id chosen
/// for it before its first attempt, a change under the `Stand` it presents.
class UngewissGespeichertFehler : public std::runtime_error {
public:
    UngewissGespeichertFehler()
        : std::runtime_error(
              "Ob das Rezept gespeichert wurde, ist nicht sicher: Die Verbindung zur Datenbank ist "
              "abgebrochen, oder die Datenbank hat zu lange nicht geantwortet, bevor sie das Speichern "
              "bestätigen konnte. Bitte noch einmal speichern, sobald die Datenbank wieder erreichbar ist. "
              "Dabei wird zuerst nachgesehen, ob das Rezept schon angekommen ist, damit es nicht doppelt "
              "gespeichert wird.") {}
};

/// The practice's prescriptions in "rezepte", saved with optimistic concurrency on `Stand`.
class RezeptAblage {
public:
    explicit RezeptAblage(MongoSammlung sammlung) : sammlung_(std::move(sammlung)) {}

    const MongoSammlung& Sammlung() const { return sammlung_; }

    /// The id for a prescription that was never stored, 24 lower-case hexadecimal digits. Chosen once
    /// before the first attempt to store it, so that every attempt names the same record.
    static std::string NeueId();

    /// The prescription as stored: a new one (no `Id`) gets a new id and `Stand` 1; a change must present
    /// the current `Stand` and gets the next one. Throws GleichzeitigGeaendertFehler on a conflict;
    /// nothing is written then. When the database's answer never came, throws
    /// UngewissGespeichertFehler; saving the same change again then counts it as stored when it arrived.
    Modell::Rezept Speichern(const Modell::Rezept& rezept, const std::optional<std::string>& arbeitsplatz,
                             std::stop_token stop) const;
    /// Stores a prescription that was never stored (`rezept` has no `Id`) under the id chosen for it with
    /// NeueId(), with `Stand` 1. A record that holds that id already comes from an earlier attempt whose
    /// answer never came: with the same content (change time and `Stand` aside) it is the answer; with
    /// other content and still at `Stand` 1 this attempt replaces it as its next version; anything else
    /// throws GleichzeitigGeaendertFehler. Throws UngewissGespeichertFehler when the answer never came.
    Modell::Rezept SpeichernNeu(const Modell::Rezept& rezept, const std::string& id,
                                const std::optional<std::string>& arbeitsplatz, std::stop_token stop) const;
    /// Also finds a prescription in the recycle bin.
    std::optional<Modell::Rezept> Laden(const std::string& id, std::stop_token stop) const;
    /// Inserts a whole batch unchanged in one unordered bulk insert.
    void Uebernehmen(const std::vector<Modell::Rezept>& rezepte, std::stop_token stop) const;
    /// The newest prescription outside the recycle bin that a GDT request names.
    std::optional<Modell::Rezept> Finden(const Modell::PatientDaten& patient,
                                         std::chrono::year_month_day datum,
                                         const std::optional<std::string>& zeittext,
                                         std::stop_token stop) const;
    /// Newest first, at most `maximal`.
    std::vector<Modell::Rezept> FuerPatient(const std::string& schluessel, std::int64_t maximal,
                                            std::stop_token stop) const;
    std::vector<PatientEintrag> Patienten(const std::optional<std::string>& suchtext, std::int64_t maximal,
                                          std::stop_token stop) const;
    void InPapierkorb(const std::string& id, std::stop_token stop) const;
    void Zuruecklegen(const std::string& id, std::stop_token stop) const;
    /// Most recently deleted first.
    std::vector<Modell::Rezept> Papierkorb(std::stop_token stop) const;

    // What the store sends, open for checks at the BSON level.
    static BsonDokument NichtGeloescht();
    /// {locale: "de", strength: 2}: umlauts and accents count, case does not.
    static BsonDokument DeutscheKollation();
    static BsonDokument FindenFilter(const Modell::PatientDaten& patient, std::chrono::year_month_day datum,
                                     const std::optional<std::string>& zeittext);
    static BsonDokument PatientenPipeline(const std::optional<std::string>& suchtext, std::int64_t maximal);
    /// Words split at blanks and commas; a date typed as d.M.yyyy, dd.MM.yyyy or ddMMyyyy becomes
    /// yyyy-MM-dd so that it finds the stored birth date.
    static std::vector<std::string> Suchwoerter(std::string_view suchtext);
    /// The word with every character that means something in a regular expression escaped.
    static std::string RegexWoertlich(std::string_view wort);

private:
    MongoSammlung sammlung_;
};

/// Which rows of the predecessor program a collection holds already.
class Altnummern {
public:
    /// Old row id → `Id` of the document that holds it; a later document wins.
    static std::map<std::int32_t, std::string> Lesen(const MongoSammlung& sammlung, std::stop_token stop);
};

} // namespace Ordavin::Kern::Datenbank

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Datenbank::PatientEintrag> {
    using P = Ordavin::Kern::Datenbank::PatientEintrag;
    static constexpr std::string_view Name = "PatientEintrag";
    static constexpr auto Members = std::tuple{Member("Schluessel", &P::Schluessel),
                                               Member("Patient", &P::Patient), Member("Anzahl", &P::Anzahl),
                                               Member("Erstes", &P::Erstes), Member("Letztes", &P::Letztes)};
};
