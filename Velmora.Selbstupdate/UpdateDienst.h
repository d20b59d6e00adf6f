#pragma once

#include "Ereignis.h"
#include "Hintergrunddienst.h"
#include "Paket/ReleaseEntry.h"
#include "Paket/SemanticVersion.h"
#include "UpdateStatus.h"
#include "Wecksignal.h"

#include <Velmora.Core/Time.h>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <stop_token>
#include <string>

namespace Velmora::Selbstupdate {

/// Keeps an installed program up to date while it runs: checks the release list on a schedule or on
/// request, downloads a newer version, applies a downloaded one when the apply rule allows it, and
/// reports each step as an UpdateStatus. Works on what the start-time step set up.
///
/// Schedule: the first check 5 to 60 minutes after creation, then 6 hours to 6 hours 30 minutes after
/// each check begins, 30 to 40 minutes after a failed one, and at once on request. The loop wakes
/// every 60 seconds (every 5 seconds while applying is requested) to try the apply step.
class UpdateDienst : public Hintergrunddienst {
public:
    UpdateDienst();
    ~UpdateDienst() override;

    /// Whether the start-time step set up an installed program and the self-update is on.
    static bool Aktiv();
    static std::string NichtInstalliertText();

    /// Requests from the owner: the next pass checks at once; applying also forces the apply rule,
    /// ignores the 24-hour block and shortens the wait.
    void JetztPruefen();
    void JetztEinspielen();

    UpdateStatus Status() const;
    /// Raised on the service's thread after each status change.
    Ereignis<UpdateStatus> StatusGeaendert;

    /// Run after an update was handed to the updater, instead of ending the process at once; it must
    /// return quickly (it arranges the program's end).
    void SetzeAbschaltvorgang(std::function<void()> abschaltvorgang);

    /// One pass of the loop. Throws only a cancellation while `stop` fired.
    void Durchlauf(std::stop_token stop);
    /// Checks the release list and downloads what it offers.
    void Pruefen(bool vomBenutzer, std::stop_token stop);
    /// Applies a downloaded update when the apply rule allows it.
    void EinspielenWennErlaubt(std::stop_token stop);

    static bool IstNetzfehler(const std::exception_ptr& ausnahme);
    static std::string Fehlertext(const std::exception_ptr& ausnahme);

    Velmora::Core::Instant NaechstePruefungUtc() const;
    bool EinspielenAngefordert() const { return einspielenAngefordert_; }

protected:
    void Ausfuehren(std::stop_token stop) override;

private:
    void StabilitaetMelden();
    void NachFehler();
    UpdateStatus BereitOderGesperrt(const std::string& version) const;
    static UpdateStatus Bereit(const std::string& version);
    static UpdateStatus Wartet(const Paket::ReleaseEntry& wartend);
    void Setze(UpdateStatus status);
    std::string Installiert() const;
    Velmora::Core::Instant Jetzt() const;
    std::chrono::minutes Zufall(int von, int bis);

    Wecksignal weckruf_;
    std::function<void()> abschaltvorgang_;
    mutable std::mutex sperre_;
    UpdateStatus status_;
    int signaturFehler_ = 0;
    std::atomic<bool> pruefenAngefordert_{false};
    std::atomic<bool> einspielenAngefordert_{false};
    bool stabilGemeldet_ = false;
    Velmora::Core::Instant start_;
    Velmora::Core::Instant naechstePruefung_;
    std::optional<Velmora::Core::Instant> letzteNeulesung_;
    std::mt19937 zufall_;
};

} // namespace Velmora::Selbstupdate
