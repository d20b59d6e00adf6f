#pragma once

#include <EcTestschluessel.h>
#include <TestHttpServer.h>
#include <Velmora.Core/Time.h>
#include <Velmora.Selbstupdate/Paket/IUpdateManager.h>
#include <Velmora.Selbstupdate/ProtokollEbene.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace Velmora::Selbstupdate::Test {

/// A fresh private folder under the temporary folder, removed with everything in it.
class Testordner {
public:
    Testordner();
    Testordner(const Testordner&) = delete;
    Testordner& operator=(const Testordner&) = delete;
    ~Testordner();
    const std::filesystem::path& Pfad() const { return pfad_; }

private:
    std::filesystem::path pfad_;
};

/// Sets (or, with none, removes) an environment variable for the object's lifetime.
class Umgebung {
public:
    Umgebung(std::string name, const std::optional<std::string>& wert);
    Umgebung(const Umgebung&) = delete;
    Umgebung& operator=(const Umgebung&) = delete;
    ~Umgebung();

private:
    std::string name_;
    std::optional<std::string> alt_;
};

/// A clock the test sets; waiting on it moves it forward at once. Local time is UTC plus a fixed offset.
class TestUhr : public Uhr {
public:
    explicit TestUhr(Velmora::Core::Instant start, std::chrono::seconds versatz = std::chrono::seconds(0));

    Velmora::Core::Instant JetztUtc() const override;
    std::chrono::local_seconds Lokal(Velmora::Core::Instant utc) const override;
    bool Warten(std::chrono::milliseconds dauer, std::stop_token stop = {}) const override;

    void Stelle(Velmora::Core::Instant zeit);
    void Vor(std::chrono::microseconds dauer);

private:
    mutable std::atomic<std::int64_t> jetzt_;
    std::chrono::seconds versatz_;
};

/// Puts a test clock in for the object's lifetime.
class UhrGesetzt {
public:
    explicit UhrGesetzt(std::shared_ptr<const Uhr> uhr) { Uhr::Setzen(std::move(uhr)); }
    UhrGesetzt(const UhrGesetzt&) = delete;
    UhrGesetzt& operator=(const UhrGesetzt&) = delete;
    ~UhrGesetzt() { Uhr::Setzen(nullptr); }
};

/// An instant from its parts, in UTC.
Velmora::Core::Instant Zeitpunkt(int jahr, unsigned monat, unsigned tag, int stunde = 0, int minute = 0,
                                 int sekunde = 0);

/// Collects what the self-update reports.
class Protokollsammler {
public:
    struct Zeile {
        ProtokollEbene ebene;
        std::string text;
        bool mitAusnahme;
    };
    Protokoll Funktion();
    std::vector<Zeile> Zeilen() const;
    /// How many lines of this level contain `teil`.
    std::size_t Anzahl(ProtokollEbene ebene, std::string_view teil) const;

private:
    std::shared_ptr<std::mutex> sperre_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<Zeile>> zeilen_ = std::make_shared<std::vector<Zeile>>();
};

using Testnetz::TestHttpServer;

/// An ECDSA key pair made for the test, and the signature file of a release list.
class Testschluessel : public Testnetz::EcTestschluessel {
public:
    using Testnetz::EcTestschluessel::EcTestschluessel;

    /// "<zeit>\n<Base64 of r‖s>\n" for the list.
    std::string Signaturdatei(std::string_view packId, std::string_view dateiname, std::string_view liste,
                              std::string_view zeitzeile) const;
};

/// One entry of a test archive: a file (mode with S_IFREG), a folder (name ending in "/") or a link
/// (mode with S_IFLNK, content = target).
struct ZipEintrag {
    std::string name;
    std::string inhalt;
    unsigned modus = S_IFREG | 0644;
    bool komprimiert = true;
};
void ZipBauen(const std::filesystem::path& datei, const std::vector<ZipEintrag>& eintraege);
std::string DateiLesen(const std::filesystem::path& datei);
void DateiSchreiben(const std::filesystem::path& datei, std::string_view inhalt, unsigned modus = 0644);

/// Polls `bedingung` until it holds or `grenze` passes; the result of the last poll.
bool WarteBis(const std::function<bool()>& bedingung,
              std::chrono::milliseconds grenze = std::chrono::seconds(60));

/// An update manager whose answers the test sets and whose calls it records. Thread-safe.
class TestManager : public Paket::IUpdateManager {
public:
    bool IsInstalled() const override;
    std::optional<Paket::SemanticVersion> CurrentVersion() const override;
    std::optional<Paket::ReleaseEntry> CheckForUpdates(std::stop_token stop) override;
    std::optional<Paket::ReleaseEntry> PendingUpdate() const override;
    void DownloadUpdate(const Paket::ReleaseEntry& entry, const std::function<void(int)>& progress,
                        std::stop_token stop) override;
    std::optional<std::filesystem::path> PackagesFolder() const override;
    void Apply(const Paket::ReleaseEntry& entry, pid_t waitFor,
               const std::vector<std::string>& restartArguments) override;
    std::optional<Paket::SemanticVersion> PreviousVersion() const override;
    void RollBack(pid_t waitFor, const std::vector<std::string>& restartArguments) override;

    // What the test sets.
    void Installiert(std::optional<std::string> version);
    /// The check's answer, or its failure.
    void Angebot(std::optional<Paket::ReleaseEntry> eintrag);
    void Pruefung(std::function<std::optional<Paket::ReleaseEntry>(std::stop_token)> pruefung);
    void Wartend(std::optional<Paket::ReleaseEntry> eintrag);
    void LadeFehler(std::exception_ptr fehler);
    void EinspielFehler(std::exception_ptr fehler);
    void Paketordner(std::filesystem::path ordner);
    void Vorher(std::optional<std::string> version);

    // What it recorded.
    int Pruefungen() const;
    std::vector<Paket::ReleaseEntry> Geladen() const;
    std::vector<Paket::ReleaseEntry> Eingespielt() const;
    int Zurueck() const;

private:
    mutable std::mutex sperre_;
    std::optional<Paket::SemanticVersion> version_ = Paket::SemanticVersion(1, 0, 0);
    bool installiert_ = true;
    std::function<std::optional<Paket::ReleaseEntry>(std::stop_token)> pruefung_;
    std::optional<Paket::ReleaseEntry> wartend_;
    std::exception_ptr ladeFehler_;
    std::exception_ptr einspielFehler_;
    std::optional<std::filesystem::path> paketordner_;
    std::optional<Paket::SemanticVersion> vorher_;
    int pruefungen_ = 0;
    std::vector<Paket::ReleaseEntry> geladen_;
    std::vector<Paket::ReleaseEntry> eingespielt_;
    int zurueck_ = 0;
};

/// A full-package entry of the package id "Probe" for a version.
Paket::ReleaseEntry Eintrag(const std::string& version, std::string sha256 = std::string(64, 'a'));

} // namespace Velmora::Selbstupdate::Test
