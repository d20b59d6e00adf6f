/*
 * Fetches a package over curl and accepts it only when its SHA-256 matches the expected one.
 * Herunterladen keeps a matching file at the target; otherwise it gives Laden a partial file
 * beside the target. Laden runs one transfer whose callbacks share a Lauf: the header callback
 * opens the file and sets the size limit, the body callback hashes and buffers, the progress
 * callback watches for a stop. A callback ends the transfer through its return value, and Laden
 * turns the flags left in Lauf into the exception. The partial file takes the target's name only
 * after flush, fsync, close and digest comparison.
 */
#include "MongoProgramm.h"

#include "DatenbankrechnerFehler.h"
#include "Paketdatei.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Selbstupdate/Paket/CurlEinrichtung.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <Velmora.Selbstupdate/Paket/Url.h>
#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

namespace fs = std::filesystem;
namespace Paket = Velmora::Selbstupdate::Paket;

// Serves both as the size of the write buffer in Lauf and as the receive buffer asked of curl.
constexpr std::size_t Puffergroesse = 65536;

const std::string Unvollstaendig =
    "Das heruntergeladene Paket ist unvollständig oder nicht das erwartete. Bitte "
    "noch einmal versuchen; bleibt es dabei, den Support anrufen.";

// Returns the exception instead of throwing it, so that the throw stands at the place of the
// failure.
DatenbankrechnerFehler Ladefehler(const std::string& grund) {
    return DatenbankrechnerFehler("MongoDB ließ sich nicht herunterladen (" + grund +
                                  "). Ist dieser Rechner mit dem Internet verbunden?");
}

using Paketdatei::Dateifehler;

// One download: the answer's status is known before the first byte is written, the body goes through
// a buffer of 64 KiB into the partial file and through the digest, and no more than the package's size
// is ever taken.
struct Lauf {
    Lauf(const MongoPaket& p, const fs::path& t, const MongoProgramm::Fortschritt& f, std::stop_token s)
        : paket(p), teil(t), fortschritt(f), stop(std::move(s)) {}

    // The references point to arguments of Laden and must outlive the transfer; the curl handle is
    // borrowed from Laden too.
    const MongoPaket& paket;
    const fs::path& teil;
    const MongoProgramm::Fortschritt& fortschritt;
    std::stop_token stop;
    CURL* curl = nullptr;

    // The fields from here to schreibfehler carry the outcome out of the callbacks, since curl
    // itself only reports that a callback gave up.
    bool abgebrochen = false;
    bool zuViel = false;
    std::optional<long> abgelehnt{};
    bool kopfFertig = false;
    bool umleitung = false;
    int schreibfehler = 0;
    Velmora::Core::FileDescriptor datei{-1};
    std::vector<char> puffer;
    Paket::Sha256Hasher summe;
    std::int64_t gelesen = 0;
    std::int64_t erwartet = 0;
    std::int64_t grenze = 0;

    // write may take fewer bytes than asked, so the loop goes on from `von` until the buffer is
    // empty. On failure errno is kept in schreibfehler, because Laden reports it only after curl
    // has returned.
    bool Leeren() {
        std::size_t von = 0;
        while (von < puffer.size()) {
            const auto n = ::write(datei.Get(), puffer.data() + von, puffer.size() - von);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                schreibfehler = errno;
                return false;
            }
            von += static_cast<std::size_t>(n);
        }
        puffer.clear();
        return true;
    }

    // The end of a block of headers: a followed redirect or an interim answer says nothing yet.
    bool KopfEnde() {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || (status >= 300 && status < 400 && umleitung))
            return true;
        // A 3xx answer without a Location header also ends here, as there is nothing to follow: a
        // 302 with Location waits for the next block of headers, a 302 without one is refused.
        if (status > 299) {
            abgelehnt = status;
            return false;
        }
        curl_off_t laenge = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &laenge);
        // Curl gives -1 when the answer names no length; progress is then measured against the
        // package's own size.
        erwartet = laenge >= 0 ? laenge : paket.Groesse;
        // A server that sends more than the package's size is not sending the package.
        grenze = paket.Groesse > 0 ? paket.Groesse : laenge;
        // The smaller of the two known sizes wins. With a package of 1000 bytes, an announced 800
        // gives 800, an announced 1200 gives 1000 and no announcement gives 1000. Only when
        // neither is known does the limit stay negative, which Koerper takes as no limit.
        if (laenge >= 0 && (grenze < 0 || laenge < grenze))
            grenze = laenge;
        // Opened only once a success status is known, so a refused request creates no file.
        // O_TRUNC drops the rest of an earlier attempt, and O_NOFOLLOW makes the open fail if the
        // name itself is a symbolic link.
        datei = Velmora::Core::FileDescriptor(
            ::open(teil.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (datei.Get() < 0) {
            schreibfehler = errno;
            return false;
        }
        puffer.reserve(Puffergroesse);
        kopfFertig = true;
        return true;
    }

    // Curl calls this for each header line and ends the transfer when the result differs from the
    // line's length. A new status line clears `umleitung`, so that the Location of one answer
    // never counts for the next.
    static std::size_t Kopf(char* daten, std::size_t groesse, std::size_t anzahl, void* nutzer) {
        auto* lauf = static_cast<Lauf*>(nutzer);
        const std::string_view zeile(daten, groesse * anzahl);
        if (zeile.starts_with("HTTP/")) {
            lauf->umleitung = false;
        } else if (zeile == "\r\n" || zeile == "\n") {
            if (!lauf->KopfEnde())
                return 0;
        } else if (Paket::Kopfwert(zeile, "location")) {
            lauf->umleitung = true;
        }
        return zeile.size();
    }

    static std::size_t Koerper(char* daten, std::size_t groesse, std::size_t anzahl, void* nutzer) {
        auto* lauf = static_cast<Lauf*>(nutzer);
        const auto n = groesse * anzahl;
        if (lauf->stop.stop_requested()) {
            lauf->abgebrochen = true;
            return 0;
        }
        if (!lauf->kopfFertig)
            return 0;
        // Checked before the block is hashed or buffered. With a limit of 1000 and 900 bytes read,
        // a block of 100 still passes and one of 101 ends the transfer.
        if (lauf->grenze >= 0 && lauf->gelesen + static_cast<std::int64_t>(n) > lauf->grenze) {
            lauf->zuViel = true;
            return 0;
        }
        lauf->summe.Add(daten, n);
        std::size_t von = 0;
        while (von < n) {
            // A block is split where the buffer fills up: with 60000 bytes waiting and 10000
            // arriving, 5536 complete the buffer and are written out, and 4464 stay for later.
            const auto teilstueck = std::min(n - von, Puffergroesse - lauf->puffer.size());
            lauf->puffer.insert(lauf->puffer.end(), daten + von, daten + von + teilstueck);
            von += teilstueck;
            if (lauf->puffer.size() == Puffergroesse && !lauf->Leeren())
                return 0;
        }
        lauf->gelesen += static_cast<std::int64_t>(n);
        if (lauf->fortschritt)
            lauf->fortschritt(lauf->erwartet > 0 ? std::min(1.0, static_cast<double>(lauf->gelesen) /
                                                                     static_cast<double>(lauf->erwartet))
                                                 : 0.0);
        return n;
    }

    // Curl calls this even while no data arrives, so a stop also takes effect on a stalled
    // connection. A non-zero result aborts the transfer.
    static int Uebertragung(void* nutzer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* lauf = static_cast<Lauf*>(nutzer);
        if (lauf->stop.stop_requested()) {
            lauf->abgebrochen = true;
            return 1;
        }
        return 0;
    }
};

void Laden(const HttpClient& client, const MongoPaket& paket, const fs::path& ziel, const fs::path& teil,
           const MongoProgramm::Fortschritt& fortschritt, std::stop_token stop) {
    if (!Paket::IsPermittedUpdateUrl(paket.Adresse))
        throw Ladefehler("keine HTTPS-Adresse");
    auto curl = Paket::NeuerCurlEasy();
    if (!curl)
        throw Ladefehler("die HTTP-Bibliothek ließ sich nicht starten");
    char fehlertext[CURL_ERROR_SIZE] = {};
    Lauf lauf(paket, teil, fortschritt, stop);
    lauf.curl = curl.get();
    Paket::CurlGrundeinstellungen(curl.get(), paket.Adresse, "Ordavin", fehlertext);
    const auto grenze = static_cast<long>(client.Zeitgrenze.count());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, grenze);
    // Connecting gets 30 seconds at most, or the whole limit if that is shorter: 2 hours give
    // 30000 ms, 5 seconds give 5000 ms.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, std::min(grenze, 30000L));
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, static_cast<long>(Puffergroesse));
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &Lauf::Kopf);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &lauf);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Lauf::Koerper);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &lauf);
    // Curl calls the progress function only when NOPROGRESS is off.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &Lauf::Uebertragung);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &lauf);
    const auto ergebnis = curl_easy_perform(curl.get());

    // The flags are looked at before curl's own result, because a callback that gave up shows
    // there only as a general abort or write error. A stop comes first, so it wins even over a
    // finished transfer.
    if (lauf.abgebrochen || stop.stop_requested())
        throw Velmora::Core::OperationCanceled();
    if (lauf.abgelehnt)
        throw DatenbankrechnerFehler("MongoDB ließ sich nicht herunterladen (Antwort " +
                                     std::to_string(*lauf.abgelehnt) +
                                     "). Bitte später noch einmal versuchen.");
    if (lauf.zuViel)
        throw DatenbankrechnerFehler(Unvollstaendig);
    if (lauf.schreibfehler != 0)
        Dateifehler("MongoDB-Paket nicht speicherbar", teil, lauf.schreibfehler);
    if (ergebnis != CURLE_OK)
        throw Ladefehler(fehlertext[0] ? fehlertext : curl_easy_strerror(ergebnis));
    if (!lauf.kopfFertig)
        throw Ladefehler("keine Antwort");
    // The last bytes, fewer than a full buffer, are still waiting in memory.
    if (!lauf.Leeren())
        Dateifehler("MongoDB-Paket nicht speicherbar", teil, lauf.schreibfehler);
    if (::fsync(lauf.datei.Get()) != 0)
        Dateifehler("MongoDB-Paket nicht speicherbar", teil, errno);
    // Release hands the descriptor over, so that an error from close is seen and the destructor
    // does not close it a second time.
    if (::close(lauf.datei.Release()) != 0)
        Dateifehler("MongoDB-Paket nicht speicherbar", teil, errno);
    if (lauf.summe.Hex() != paket.Sha256)
        throw DatenbankrechnerFehler(Unvollstaendig);
    // Reached only with the content on disk and the digest right, so `ziel` never gets a partly
    // loaded file from here.
    fs::rename(teil, ziel);
}

} // namespace

void MongoProgramm::Herunterladen(const HttpClient& client, const MongoPaket& paket, const fs::path& ziel,
                                  const Fortschritt& fortschritt, std::stop_token stop) {
    std::error_code kein;
    // The cheap checks come first, and the whole file is read only when its size already fits. A
    // failing file_size sets `kein` and leads to a new download.
    if (fs::is_regular_file(ziel, kein) &&
        static_cast<std::int64_t>(fs::file_size(ziel, kein)) == paket.Groesse && !kein &&
        Pruefsumme(ziel, stop) == paket.Sha256) {
        if (fortschritt)
            fortschritt(1.0);
        return;
    }
    // A bare file name has no parent folder to create, so the path is made absolute first. The
    // partial file lies in the same folder, which lets rename replace the target in one step.
    const auto voll = fs::absolute(ziel);
    fs::create_directories(voll.parent_path());
    const fs::path teil = voll.string() + ".teil";
    try {
        Laden(client, paket, voll, teil, fortschritt, stop);
    } catch (...) {
        // Goes through the error code, so that a failing removal does not displace the exception
        // being passed on.
        fs::remove(teil, kein);
        throw;
    }
    fs::remove(teil, kein);
}

std::string MongoProgramm::Pruefsumme(const fs::path& datei, std::stop_token stop) {
    const Velmora::Core::FileDescriptor fd(::open(datei.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        Dateifehler("MongoDB-Paket nicht lesbar", datei, errno);
    return Paketdatei::Durchlesen(fd.Get(), datei, {}, stop);
}

} // namespace Ordavin::Kern::Datenbankrechner
