#pragma once

#include "Druckweg.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Druck {

/// Printing through the CUPS spooler that libcups finds (CUPS_SERVER, the user's client.conf, else
/// the local one). The PDF of the prescription is the job; trays, paper size, orientation and copies
/// go along as job options, and a job counts as taken once the printer works on it or would.
///
/// One job per printer at a time: a second order for a printer whose job has not been taken yet fails
/// at once. A job that is not taken within the time limit (a paused queue, a held job) fails with a
/// message; the printer stays busy until that job is finally taken or ends.
class CupsDruckweg final : public IDruckweg {
public:
    static constexpr std::chrono::milliseconds Standardwartezeit = std::chrono::seconds(150);
    static constexpr std::chrono::milliseconds Standardabfragezeit = std::chrono::seconds(5);

    /// `wartezeit`: how long a job may take to be taken by the printer; `abfragezeit`: how long the
    /// printer list and a printer's capabilities may take before they fail with `DruckFehler`.
    explicit CupsDruckweg(std::chrono::milliseconds wartezeit = Standardwartezeit,
                          std::chrono::milliseconds abfragezeit = Standardabfragezeit);

    std::vector<Druck::Drucker> Drucker() override;
    Druckerfaehigkeiten Faehigkeiten(std::string_view drucker) override;
    void Drucken(const Druckauftrag& auftrag, const RezeptDokument& dokument, std::stop_token stop) override;
    bool Erreichbar() override;

    /// The printer may take a new order.
    void Freigeben(std::string_view drucker);

    /// A wait in minutes as the messages write it: "2,5", "1", "0,1".
    static std::string Minuten(std::chrono::milliseconds dauer);
    /// A wait in seconds as the messages write it: "5", "1,5".
    static std::string Sekunden(std::chrono::milliseconds dauer);

private:
    struct Belegung;
    std::shared_ptr<Belegung> belegung_;
    std::chrono::milliseconds wartezeit_;
    std::chrono::milliseconds abfragezeit_;
};

} // namespace Ordavin::Kern::Druck
