#pragma once

#include "Ablauffehler.h"
#include "GdtBeantwortung.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Kern::Datenbank {
class Datenbank;
}

namespace Ordavin::Kern::Ablaeufe {

/// What one save did. Each text is complete German for the box the editor shows it in.
struct Sicherungsergebnis {
    /// The record as stored, with its id and next `Stand`; none when storing failed.
    std::optional<Modell::Rezept> Gespeichert;
    /// Why nothing was stored, for the box "Rezept nicht gespeichert".
    std::optional<std::string> Speicherfehler;
    /// Whether the request to store went out but the database never confirmed it: the record may be
    /// stored or not (`Speicherfehler` says so), and saving again finds out. Nothing is filed or answered.
    bool Ungewiss = false;
    /// The path of the filed PDF; none without a PDF folder or when filing failed.
    std::optional<std::string> Pdf;
    /// Why the PDF was not filed ("Das Rezept ist gespeichert. …"), for the box "PDF nicht abgelegt".
    std::optional<std::string> Pdffehler;
    /// Whether the answer to the practice system was written.
    bool Beantwortet = false;
    /// The notice about the answer, for the box "Rückmeldung an das Praxissystem".
    std::optional<std::string> Antworthinweis;

    /// The failures above as the editor shows them, one box each, in the order of the steps.
    std::vector<Ablauffehler> Fehler() const;

    bool operator==(const Sicherungsergebnis&) const = default;
};

/// One save of a prescription from the editor: store it, file its PDF in the practice's PDF folder, and
/// answer the practice system. Everything it needs is copied in, so the save runs to its end on any
/// thread whatever happens to the window that started it: once the record is stored, the practice system
/// gets its answer, with or without the PDF. Nothing in it waits for a person; the editor shows the
/// outcome afterwards.
class RezeptSicherung {
public:
    /// `arbeitsplatz` is the workstation name stored with the record; `antwort` none when no answer is
    /// expected. `neueId` is the id chosen once for a record that was never stored
    /// (RezeptAblage::NeueId), kept by the caller across attempts so that a save after one without answer
    /// finds the record that may have arrived instead of storing a second one.
    RezeptSicherung(std::shared_ptr<const Datenbank::Datenbank> db, Modell::Rezept rezept,
                    std::optional<Modell::Behandler> behandler, Modell::PraxisEinstellungen praxis,
                    std::optional<std::string> arbeitsplatz, std::optional<Antwortziel> antwort,
                    std::optional<std::string> neueId = std::nullopt);

    /// Runs every step and says what happened; never throws. It takes no stop token: a save that has
    /// begun is not broken off, or the practice system would wait for an answer that never comes.
    Sicherungsergebnis Sichern() const;

private:
    void PdfAblegen(Sicherungsergebnis& ergebnis) const;
    void Antworten(Sicherungsergebnis& ergebnis) const;

    std::shared_ptr<const Datenbank::Datenbank> m_db;
    Modell::Rezept m_rezept;
    std::optional<Modell::Behandler> m_behandler;
    Modell::PraxisEinstellungen m_praxis;
    std::optional<std::string> m_arbeitsplatz;
    std::optional<Antwortziel> m_antwort;
    std::optional<std::string> m_neueId;
};

} // namespace Ordavin::Kern::Ablaeufe
