#pragma once

#include "Zurueckspiellauf.h"

#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Velmora.Core/Time.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace Ordavin::Kern::Sicherung {

/// One restore at a time for all workstations: the document "sperre" in the collection
/// "ordavin-zurueckspielen", which the holder creates, keeps alive and drops with its collection at the end.
/// It records its run (`Zurueckspiellauf`), so that a run whose program was killed leaves the marker from
/// which the next restore, or the settings page, finishes or undoes it.
class Zurueckspielsperre {
public:
    /// A holder that gave no sign of life for this long is taken for dead; the sign comes every `Takt`.
    static constexpr std::chrono::minutes Frist{2};
    static constexpr std::chrono::seconds Takt{10};

    /// A lock as found in the database.
    struct Vorgefunden {
        Zurueckspiellauf Lauf;
        std::string Rechner;
        std::optional<Velmora::Core::Instant> Seit;
        /// False once its holder gave up or was silent for longer than `Frist` (by the server's clock).
        bool Lebt = true;
        std::optional<std::string> Inhaber;
        std::optional<std::int64_t> Lebenszeichen;
    };

    /// The lock in the database, or none.
    static std::optional<Vorgefunden> Lesen(const Datenbank::MongoDatenbank& datenbank, std::stop_token stop);
    /// The lock for a new run; none when another holds it.
    static std::unique_ptr<Zurueckspielsperre> Anlegen(const Datenbank::MongoDatenbank& datenbank,
                                                       const Zurueckspiellauf& lauf, std::stop_token stop);
    /// The lock of a dead holder, still recording its run; none when it changed since it was found.
    static std::unique_ptr<Zurueckspielsperre> Uebernehmen(const Datenbank::MongoDatenbank& datenbank,
                                                           const Vorgefunden& vorgefunden,
                                                           std::stop_token stop);

    Zurueckspielsperre(const Datenbank::MongoDatenbank& datenbank, std::string inhaber);
    Zurueckspielsperre(const Zurueckspielsperre&) = delete;
    Zurueckspielsperre& operator=(const Zurueckspielsperre&) = delete;
    /// A lock not given free stays as the marker of its run, marked as given up so that the next one need not
    /// wait for `Frist`.
    ~Zurueckspielsperre();

    /// Records how far the run got, before it does the next step.
    void Schritt(const Zurueckspiellauf& lauf);
    /// Throws SicherungsFehler once another took the lock over, having heard nothing from here for `Frist`.
    void Gehalten() const;
    /// Drops the lock with its collection.
    void Freigeben();

private:
    struct Puls;

    void Aufgeben() noexcept;

    Datenbank::MongoDatenbank datenbank_;
    std::string inhaber_;
    bool frei_ = false;
    std::shared_ptr<Puls> puls_;
    std::jthread faden_;
};

/// The words of a lock for a message: " (begonnen am 05.03.2026 um 14:05 Uhr auf „empfang“)".
std::string Herkunft(const Zurueckspielsperre::Vorgefunden& vorgefunden);

} // namespace Ordavin::Kern::Sicherung
