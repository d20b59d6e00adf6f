#include "Testhilfen.h"

#include <Velmora.Core/Base64.h>
#include <Velmora.Selbstupdate/FeedSignatur.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <zip.h>

namespace Velmora::Selbstupdate::Test {

namespace fs = std::filesystem;

Testordner::Testordner() {
    // mkdtemp writes the final name over the X characters in this buffer, so `pfad_` is taken from
    // it only afterwards.
    std::string muster = (fs::temp_directory_path() / "selbstupdate-test-XXXXXX").string();
    if (!::mkdtemp(muster.data()))
        throw std::runtime_error("mkdtemp fehlgeschlagen");
    pfad_ = muster;
}

Testordner::~Testordner() {
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ignoriert;
    fs::remove_all(pfad_, ignoriert);
}

Umgebung::Umgebung(std::string name, const std::optional<std::string>& wert) : name_(std::move(name)) {
    // The old value is copied before the variable is changed, because the pointer from getenv may
    // not survive setenv. An unset variable leaves `alt_` without a value, and the destructor then
    // removes it again.
    if (const char* alt = std::getenv(name_.c_str()))
        alt_ = alt;
    if (wert)
        ::setenv(name_.c_str(), wert->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

Umgebung::~Umgebung() {
    if (alt_)
        ::setenv(name_.c_str(), alt_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// The count is stored as it is and read back as microseconds in JetztUtc, so both rely on Instant
// ticking in microseconds.
TestUhr::TestUhr(Velmora::Core::Instant start, std::chrono::seconds versatz)
    : jetzt_(start.time_since_epoch().count()), versatz_(versatz) {}

Velmora::Core::Instant TestUhr::JetztUtc() const {
    return Velmora::Core::Instant(std::chrono::microseconds(jetzt_.load()));
}

std::chrono::local_seconds TestUhr::Lokal(Velmora::Core::Instant utc) const {
    // Rounds down to the whole second before the offset is added: 10:00:00.9 UTC with two hours
    // gives 12:00:00 local.
    return std::chrono::local_seconds(std::chrono::floor<std::chrono::seconds>(utc).time_since_epoch() +
                                      versatz_);
}

// Returns at once and moves the clock by `dauer`, so hours of waiting cost no real time. If a stop
// is already requested, the time stays as it was and the result is false.
bool TestUhr::Warten(std::chrono::milliseconds dauer, std::stop_token stop) const {
    if (stop.stop_requested())
        return false;
    jetzt_ += std::chrono::duration_cast<std::chrono::microseconds>(dauer).count();
    return true;
}

void TestUhr::Stelle(Velmora::Core::Instant zeit) {
    jetzt_ = zeit.time_since_epoch().count();
}

void TestUhr::Vor(std::chrono::microseconds dauer) {
    jetzt_ += dauer.count();
}

Velmora::Core::Instant Zeitpunkt(int jahr, unsigned monat, unsigned tag, int stunde, int minute,
                                 int sekunde) {
    using namespace std::chrono;
    // The time parts are added as durations, so hour 24 gives midnight of the next day.
    return Velmora::Core::Instant(sys_days(year(jahr) / month(monat) / day(tag)) + hours(stunde) +
                                  minutes(minute) + seconds(sekunde));
}

// The returned function shares ownership of the list and its mutex, so it may outlive the
// collector. Assigning a new Protokollsammler starts an empty list, while functions handed out
// earlier still write to the old one.
Protokoll Protokollsammler::Funktion() {
    return [sperre = sperre_, zeilen = zeilen_](ProtokollEbene ebene, std::string_view text,
                                                std::exception_ptr e) {
        std::lock_guard lock(*sperre);
        zeilen->push_back({ebene, std::string(text), e != nullptr});
    };
}

std::vector<Protokollsammler::Zeile> Protokollsammler::Zeilen() const {
    std::lock_guard lock(*sperre_);
    return *zeilen_;
}

std::size_t Protokollsammler::Anzahl(ProtokollEbene ebene, std::string_view teil) const {
    std::size_t anzahl = 0;
    // Works on the copy from Zeilen, which takes the lock itself; holding `sperre_` here as well
    // would deadlock.
    for (const auto& zeile : Zeilen())
        if (zeile.ebene == ebene && zeile.text.find(teil) != std::string::npos)
            ++anzahl;
    return anzahl;
}

// The time line goes into the signed data and, unchanged, into the first line of the file. The two
// must agree byte for byte for the signature to match.
std::string Testschluessel::Signaturdatei(std::string_view packId, std::string_view dateiname,
                                          std::string_view liste, std::string_view zeitzeile) const {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(liste.data()), liste.size());
    const auto rs = Signieren(FeedSignatur::Nutzdaten(packId, dateiname, bytes, zeitzeile));
    return std::string(zeitzeile) + "\n" + Velmora::Core::Base64::Encode(rs) + "\n";
}

void ZipBauen(const fs::path& datei, const std::vector<ZipEintrag>& eintraege) {
    int fehler = 0;
    // ZIP_TRUNCATE starts from an empty archive, so entries of an existing file don't remain.
    zip_t* archiv = zip_open(datei.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &fehler);
    if (!archiv)
        throw std::runtime_error("Testarchiv nicht anlegbar");
    // libzip reads the buffers only at zip_close, so they must live until then.
    std::vector<std::unique_ptr<std::string>> puffer;
    for (const auto& eintrag : eintraege) {
        zip_int64_t index;
        // A folder entry carries no data; its `inhalt` is ignored.
        if (!eintrag.name.empty() && eintrag.name.back() == '/') {
            index = zip_dir_add(archiv, eintrag.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // Each text has its own heap object, so its address stays the same when the vector
            // grows. Strings held directly in the vector could move and leave libzip with a
            // dangling pointer.
            puffer.push_back(std::make_unique<std::string>(eintrag.inhalt));
            zip_source_t* quelle = zip_source_buffer(archiv, puffer.back()->data(), puffer.back()->size(), 0);
            index = zip_file_add(archiv, eintrag.name.c_str(), quelle, ZIP_FL_ENC_RAW);
        }
        if (index < 0)
            throw std::runtime_error("Testarchiv: Eintrag nicht hinzufügbar: " + eintrag.name);
        if (!eintrag.komprimiert)
            zip_set_file_compression(archiv, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // The Unix mode belongs in the upper 16 bits: a regular file with 0644 is 0x81A4 and
        // becomes 0x81A40000. The file type travels with it, which is what makes an entry a link
        // on unpacking.
        zip_file_set_external_attributes(archiv, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(eintrag.modus) << 16);
    }
    // The archive is written here, so a full disk or an unwritable folder shows up only now.
    if (zip_close(archiv) != 0)
        throw std::runtime_error("Testarchiv nicht schreibbar");
}

// A file that can't be opened gives an empty string, not an error.
std::string DateiLesen(const fs::path& datei) {
    std::ifstream ein(datei, std::ios::binary);
    std::ostringstream inhalt;
    inhalt << ein.rdbuf();
    return inhalt.str();
}

void DateiSchreiben(const fs::path& datei, std::string_view inhalt, unsigned modus) {
    if (datei.has_parent_path())
        fs::create_directories(datei.parent_path());
    {
        std::ofstream aus(datei, std::ios::binary | std::ios::trunc);
        aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
    }
    // Set after the stream is closed, so a read-only mode can't get in the way of writing. The
    // mode applies exactly, without the process's umask.
    fs::permissions(datei, static_cast<fs::perms>(modus));
}

// Measures real time on the steady clock, independent of TestUhr. After the limit the condition is
// asked once more, so one that came true during the last sleep still counts.
bool WarteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze) {
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() >= ende)
            return bedingung();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool TestManager::IsInstalled() const {
    std::lock_guard sperre(sperre_);
    return installiert_;
}

std::optional<Paket::SemanticVersion> TestManager::CurrentVersion() const {
    std::lock_guard sperre(sperre_);
    return installiert_ ? version_ : std::nullopt;
}

std::optional<Paket::ReleaseEntry> TestManager::CheckForUpdates(std::stop_token stop) {
    std::function<std::optional<Paket::ReleaseEntry>(std::stop_token)> pruefung;
    {
        std::lock_guard sperre(sperre_);
        ++pruefungen_;
        // The function is copied and then run without the lock. It may block until stopped or call
        // back into this manager, and either would deadlock or stall other callers if the mutex
        // were held.
        pruefung = pruefung_;
    }
    return pruefung ? pruefung(stop) : std::nullopt;
}

std::optional<Paket::ReleaseEntry> TestManager::PendingUpdate() const {
    std::lock_guard sperre(sperre_);
    // Deleting the package file withdraws the update, even though `wartend_` keeps its entry.
    // Without a packages folder the entry alone decides.
    if (wartend_ && paketordner_ && !fs::exists(*paketordner_ / wartend_->FileName))
        return std::nullopt; // deleted (recalled)
    return wartend_;
}

void TestManager::DownloadUpdate(const Paket::ReleaseEntry& entry, const std::function<void(int)>&,
                                 std::stop_token) {
    std::lock_guard sperre(sperre_);
    // Recorded before the failure is thrown, so Geladen counts failed attempts too. A failure
    // leaves the waiting update as it was.
    geladen_.push_back(entry);
    if (ladeFehler_)
        std::rethrow_exception(ladeFehler_);
    wartend_ = entry;
    if (paketordner_)
        DateiSchreiben(*paketordner_ / entry.FileName, "paket");
}

std::optional<fs::path> TestManager::PackagesFolder() const {
    std::lock_guard sperre(sperre_);
    return paketordner_;
}

void TestManager::Apply(const Paket::ReleaseEntry& entry, pid_t, const std::vector<std::string>&) {
    std::lock_guard sperre(sperre_);
    // A failing attempt is recorded as well. The waiting entry stays, whatever the outcome.
    eingespielt_.push_back(entry);
    if (einspielFehler_)
        std::rethrow_exception(einspielFehler_);
}

std::optional<Paket::SemanticVersion> TestManager::PreviousVersion() const {
    std::lock_guard sperre(sperre_);
    return vorher_;
}

void TestManager::RollBack(pid_t, const std::vector<std::string>&) {
    std::lock_guard sperre(sperre_);
    ++zurueck_;
}

void TestManager::Installiert(std::optional<std::string> version) {
    std::lock_guard sperre(sperre_);
    installiert_ = version.has_value();
    // A text that is no version leaves the manager installed but without a current version.
    version_ = version ? Paket::SemanticVersion::Parse(*version) : std::nullopt;
}

void TestManager::Angebot(std::optional<Paket::ReleaseEntry> eintrag) {
    // Pruefung takes the lock, so none may be held here. The same entry is offered at every check
    // until another answer is set.
    Pruefung([eintrag](std::stop_token) { return eintrag; });
}

void TestManager::Pruefung(std::function<std::optional<Paket::ReleaseEntry>(std::stop_token)> pruefung) {
    std::lock_guard sperre(sperre_);
    pruefung_ = std::move(pruefung);
}

void TestManager::Wartend(std::optional<Paket::ReleaseEntry> eintrag) {
    std::lock_guard sperre(sperre_);
    wartend_ = std::move(eintrag);
    // The file is needed for PendingUpdate to report the entry, so Paketordner has to be called
    // before this method.
    if (wartend_ && paketordner_)
        DateiSchreiben(*paketordner_ / wartend_->FileName, "paket");
}

void TestManager::LadeFehler(std::exception_ptr fehler) {
    std::lock_guard sperre(sperre_);
    // Stays in force for later downloads until replaced; a null pointer clears it.
    ladeFehler_ = std::move(fehler);
}

void TestManager::EinspielFehler(std::exception_ptr fehler) {
    std::lock_guard sperre(sperre_);
    einspielFehler_ = std::move(fehler);
}

void TestManager::Paketordner(fs::path ordner) {
    std::lock_guard sperre(sperre_);
    paketordner_ = std::move(ordner);
}

void TestManager::Vorher(std::optional<std::string> version) {
    std::lock_guard sperre(sperre_);
    vorher_ = version ? Paket::SemanticVersion::Parse(*version) : std::nullopt;
}

int TestManager::Pruefungen() const {
    std::lock_guard sperre(sperre_);
    return pruefungen_;
}

std::vector<Paket::ReleaseEntry> TestManager::Geladen() const {
    std::lock_guard sperre(sperre_);
    return geladen_;
}

std::vector<Paket::ReleaseEntry> TestManager::Eingespielt() const {
    std::lock_guard sperre(sperre_);
    return eingespielt_;
}

int TestManager::Zurueck() const {
    std::lock_guard sperre(sperre_);
    return zurueck_;
}

Paket::ReleaseEntry Eintrag(const std::string& version, std::string sha256) {
    // Version "1.1.0" gives the file name "Probe-1.1.0-linux-x64-full.zip", which tests use to
    // look for the package on disk.
    return {"Probe",           version, Paket::ReleaseKind::Full, "Probe-" + version + "-linux-x64-full.zip",
            std::move(sha256), 1};
}

} // namespace Velmora::Selbstupdate::Test
