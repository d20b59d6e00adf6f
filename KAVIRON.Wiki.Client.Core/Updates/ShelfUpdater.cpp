/*
 * Carries out update runs for the installed shelves. A run asks the service what is on offer,
 * keeps the releases newer than the files on disk, and takes each through manifest check,
 * download, digest and content check into the store. CheckNow holds the gate for the whole run, so
 * runs started through it do not overlap. An expected failure of one release becomes an error line
 * and the next release is tried, while a failed query ends the run. Finish records the outcome in
 * the shared status, which is replaced as a whole and never edited.
 */
#include "ShelfUpdater.h"

#include "RegalSignatur.h"

#include <KAVIRON.Wiki.Client.Core/Library/ShelfLibrary.h>
#include <KAVIRON.Wiki.Client.Core/Options/JsonFiles.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalFormat.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStoreError.h>
#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/SystemErrorText.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Search/SqliteError.h>
#include <Velmora.Search/UsageErrors.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace KAVIRON::Wiki::Client::Core::Updates {

using Contracts::Regale::ShelfUpdateRelease;
using Velmora::Selbstupdate::ProtokollEbene;

namespace {

constexpr std::string_view Searching = "Neue Ausgaben werden gesucht …";
constexpr std::string_view Aborted = "Abgebrochen; es geht beim nächsten Mal weiter.";
constexpr std::string_view Unexpected =
    "Die Aktualisierung ist unerwartet fehlgeschlagen; es wird später erneut versucht.";

// The separator goes in only once some text is there, so {"A", "B"} with ", " gives "A, B" and an
// empty list gives "".
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : std::string(separator)) + part;
    return text;
}

std::string Prefix(const ShelfUpdateRelease& offer) {
    return offer.Code.value_or("") + ", Ausgabe " + std::to_string(offer.Number) + ": ";
}

} // namespace

ShelfUpdater::ShelfUpdater(std::shared_ptr<Regale::ShelfStore> store,
                           std::shared_ptr<IShelfPackUpdateProvider> provider, ShelfUpdateOptions options,
                           Velmora::Selbstupdate::Protokoll log,
                           std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock)
    : store_(std::move(store)), provider_(std::move(provider)), options_(std::move(options)),
      log_(std::move(log)),
      clock_(clock ? std::move(clock) : std::make_shared<Velmora::Selbstupdate::Systemuhr>()),
      status_(std::make_shared<const ShelfUpdaterStatus>()) {
    // The members are tested because the parameters have already been moved from.
    if (!store_)
        throw std::invalid_argument("store");
    if (!provider_)
        throw std::invalid_argument("provider");
}

void ShelfUpdater::Log(ProtokollEbene level, const std::string& text, std::exception_ptr error) const {
    if (log_)
        log_(level, text, std::move(error));
}

// Applies a change to a copy of the status and swaps the copy in. If another thread swapped first,
// the exchange loads that newer status into current and the change runs again on a fresh copy. A
// change may therefore run several times and must do nothing but edit the value it is given.
void ShelfUpdater::SetStatus(const Change& change) {
    auto current = status_.load();
    for (;;) {
        auto next = std::make_shared<ShelfUpdaterStatus>(*current);
        change(*next);
        if (status_.compare_exchange_weak(current,
                                          std::shared_ptr<const ShelfUpdaterStatus>(std::move(next))))
            break;
    }
    // The new status is already in place here; a listener that throws is logged and cannot break
    // off the run that reported it.
    try {
        statusChanged_.Ausloesen();
    } catch (...) {
        Log(ProtokollEbene::Warnung, "Fehler bei der Meldung des Updater-Stands", std::current_exception());
    }
}

ShelfUpdateRun ShelfUpdater::CheckNow(std::stop_token stop) {
    const Velmora::Core::OneSlotLock::Hold hold(gate_, stop);
    return Run(stop);
}

// A blank manifest name falls back to the code, so the label never starts with an empty name.
std::string ShelfUpdater::Label(const Contracts::Regale::ShelfManifest& manifest,
                                const ShelfUpdateRelease& offer) {
    const auto name = manifest.Name.value_or("");
    const auto shown = Velmora::Core::Text::Trim(name).empty() ? offer.Code.value_or("") : name;
    return shown + ", Ausgabe " + std::to_string(offer.Number);
}

// Needs the gate to be held by the caller. Every path that returns goes through Finish, which
// clears IsRunning again.
ShelfUpdateRun ShelfUpdater::Run(std::stop_token stop) {
    const auto started = clock_->JetztUtc();
    std::vector<std::string> installed;
    std::vector<std::string> errors;
    SetStatus([](ShelfUpdaterStatus& status) {
        status.IsRunning = true;
        status.Activity = std::string(Searching);
    });
    try {
        const auto answer = Query(stop);
        // The files are listed again after the answer has come, so the comparison uses what is on
        // disk now and not what the query reported earlier.
        std::map<std::string, std::int32_t, std::less<>> numbers;
        for (const auto& file : Usable(stop))
            numbers[file.Code] = file.Number;
        // Ends in the general handler below: the user sees the general text, and this sentence
        // reaches only the log, through the exception passed along.
        if (!answer.Shelves)
            throw std::runtime_error("Die Antwort des Wikis nennt keine Regale.");
        std::vector<ShelfUpdateRelease> offers;
        for (const auto& release : *answer.Shelves) {
            if (!release || release->Installed)
                continue;
            const auto found = numbers.find(release->Code.value_or(""));
            // A shelf without a usable file counts as number 0, so any positive number is taken.
            // With 3 on disk, an offer of 3 is passed over and 4 is kept.
            if (release->Number > (found == numbers.end() ? 0 : found->second))
                offers.push_back(*release);
        }
        // Releases installed in this run: a later offer of the same code that is not above one of them
        // would replace a newer release with an older one.
        std::map<std::string, std::int32_t, std::less<>> installedNow;
        for (const auto& offer : offers) {
            // Asked before each offer, so a stop between two releases does not begin another one.
            Velmora::Core::ThrowIfStopRequested(stop);
            const auto code = offer.Code.value_or("");
            if (const auto done = installedNow.find(code);
                done != installedNow.end() && offer.Number <= done->second)
                continue;
            try {
                installed.push_back(Install(offer, stop));
                // Noted only after success. If 5 was installed, a later offer of 4 for the same
                // code is skipped; if 5 failed, 4 is still tried. Offers of 4 and then 5 are both
                // installed.
                installedNow[code] = offer.Number;
            } catch (const ShelfUpdateException& error) {
                // The handlers here cover the failures that concern a single release, and the loop
                // goes on after them. Any other exception, a cancellation included, leaves the
                // loop and is dealt with by the outer handlers.
                errors.push_back(Prefix(offer) + error.what());
            } catch (const Regale::ShelfStoreError& error) {
                Log(ProtokollEbene::Fehler,
                    "Regal " + code + " Ausgabe " + std::to_string(offer.Number) + ": Ablage fehlgeschlagen",
                    std::current_exception());
                // The store's own refusal is no matter of space or rights.
                if (error.Own())
                    errors.push_back(Prefix(offer) + "Die Datei ließ sich nicht ablegen. " + error.what());
                else
                    errors.push_back(Prefix(offer) + "Die Datei ließ sich nicht ablegen (" + error.what() +
                                     "). Bitte den Speicherplatz prüfen.");
            } catch (const std::system_error& error) {
                Log(ProtokollEbene::Fehler,
                    "Regal " + code + " Ausgabe " + std::to_string(offer.Number) + ": Ablage fehlgeschlagen",
                    std::current_exception());
                errors.push_back(Prefix(offer) + "Die Datei ließ sich nicht ablegen (" +
                                 Velmora::Core::SystemErrorText(error.code()) +
                                 "). Bitte den Speicherplatz prüfen.");
            } catch (const Velmora::Core::AtomicFileError& error) {
                Log(ProtokollEbene::Fehler,
                    "Regal " + code + " Ausgabe " + std::to_string(offer.Number) + ": Ablage fehlgeschlagen",
                    std::current_exception());
                errors.push_back(Prefix(offer) + "Die Datei ließ sich nicht ablegen (" + error.what() +
                                 "). Bitte den Speicherplatz prüfen.");
            }
        }
        if (!installed.empty())
            CleanupLater();
        std::string message;
        // One installed release is enough for the success message, even when others failed; their
        // problems are then found only in the error list.
        if (!installed.empty())
            message = "Aktualisiert: " + Join(installed, ", ") + ".";
        else if (errors.empty())
            message = "Die Bibliothek ist aktuell.";
        else
            message = "Nicht alle Regale konnten aktualisiert werden.";
        return Finish(started, std::move(installed), std::move(errors), std::move(message));
    } catch (const ShelfUpdateException& error) {
        // Mostly a failed query, since failures of single releases are caught inside the loop. The
        // same text serves as error line and as summary.
        errors.push_back(error.what());
        return Finish(started, std::move(installed), std::move(errors), error.what());
    } catch (const Velmora::Core::OperationCanceled&) {
        // A cancellation that the caller did not ask for is treated as an ordinary failure. One
        // that the caller did ask for falls through to the end of the method, where the record
        // keeps the releases installed so far and a single line replaces the errors gathered until
        // then.
        if (!stop.stop_requested()) {
            Log(ProtokollEbene::Fehler, "Aktualisierung der Regale fehlgeschlagen", std::current_exception());
            errors.emplace_back(Unexpected);
            return Finish(started, std::move(installed), std::move(errors), std::string(Unexpected));
        }
    } catch (...) {
        Log(ProtokollEbene::Fehler, "Aktualisierung der Regale fehlgeschlagen", std::current_exception());
        errors.emplace_back(Unexpected);
        return Finish(started, std::move(installed), std::move(errors), std::string(Unexpected));
    }
    // Only a stop of the caller's token comes here: the record is made, then the stop passes on.
    Finish(started, std::move(installed), {std::string(Aborted)}, "Abgebrochen.");
    throw Velmora::Core::OperationCanceled();
}

// Leaves out shelves the store lists but whose file is gone. They are then not reported as
// installed and count as number 0 in Run, so a lost file can be fetched again. A failed existence
// check counts as missing and does not throw.
std::vector<Regale::ShelfFile> ShelfUpdater::Usable(std::stop_token stop) {
    std::vector<Regale::ShelfFile> usable;
    for (auto& file : store_->GetShelves(stop)) {
        std::error_code error;
        if (std::filesystem::exists(file.Path, error))
            usable.push_back(std::move(file));
    }
    return usable;
}

Contracts::Regale::ShelfUpdateResponse ShelfUpdater::Query(std::stop_token stop) {
    Contracts::Regale::ShelfUpdateRequest request;
    for (const auto& file : Usable(stop))
        request.Installed->push_back(Contracts::Regale::ShelfInstalledRelease{file.Code, file.Number});
    const auto& version = Library::ShelfLibrary::ClientVersion;
    std::string text = std::to_string(version[0]) + "." + std::to_string(version[1]);
    if (version[2] >= 0) {
        text += "." + std::to_string(version[2]);
        if (version[3] >= 0)
            text += "." + std::to_string(version[3]);
    }
    request.ClientVersion = text;
    request.Platform = options_.ClientName;
    return provider_->GetUpdates(request, stop);
}

std::string ShelfUpdater::Install(const ShelfUpdateRelease& offer, std::stop_token stop) {
    // Comes before the download, so nothing is fetched for an offer whose details or signature do
    // not hold.
    const auto manifest = Verify(offer);
    const auto label = Label(manifest, offer);
    const auto file = Download(offer, label, stop);
    SetStatus([&](ShelfUpdaterStatus& status) { status.Activity = label + " wird geprüft …"; });
    // The file is opened once: the digest comes from this descriptor, and the store links this very file
    // into place, so a file put at the name after the checks is never installed.
    const auto held = store_->Hold(file);
    // Read before the digest and handed to the store later. Taken after the digest, it would
    // already include a write made while the file was being hashed.
    struct ::stat opened {};
    if (::fstat(held.File.Get(), &opened) != 0)
        Regale::ShelfStoreError::Throw("Die Datei ließ sich nicht öffnen", file, errno);
    const auto hash = Velmora::Selbstupdate::Paket::Sha256HexOfDescriptor(held.File.Get(), file);
    // Both sides are lowered because hexadecimal digits may come in either case. Verify has
    // already matched the offer's digest with the signed manifest, so this ties the file's bytes
    // to the signature.
    if (Velmora::Core::Text::AsciiLower(hash) != Velmora::Core::Text::AsciiLower(offer.Sha256.value_or("")))
        throw Reject(
            file, offer,
            "Die Prüfsumme der geladenen Datei stimmt nicht; sie wird beim nächsten Mal neu geladen.");
    // The reason is carried out of the block as text, and Reject is called only after the reader
    // is gone, because Reject moves the file.
    std::optional<std::string> refusal;
    try {
        const auto reader = Regale::RegalReader::Oeffnen(file.string());
        // The manifest inside the file must name the same release as the offer, and the counted
        // articles must match the number in the signed manifest.
        if (reader->Manifest().Code.value_or("") != offer.Code.value_or("") ||
            reader->Manifest().Number != offer.Number)
            throw Regale::RegalException("Die Datei gehört zu einer anderen Ausgabe.");
        if (reader->ArtikelAnzahl() != manifest.ArticleCount)
            throw Regale::RegalException("Die Zahl der Artikel stimmt nicht mit dem Manifest überein.");
        reader->Suche()->Dispose();
        reader->Dispose();
    } catch (const Regale::RegalException& error) {
        refusal = error.what();
    } catch (const Velmora::Search::SqliteError& error) {
        refusal = error.what();
    } catch (const Velmora::Search::InvalidOperation& error) {
        refusal = error.what();
    } catch (const Contracts::ContractsJsonError& error) {
        // Rows of the file that are no JSON: the file is as unusable as a damaged one and must not stay
        // for the next run, which would meet it again.
        refusal = error.what();
    } catch (const Velmora::Core::JsonReadError& error) {
        refusal = error.what();
    }
    // The reader is closed here, so the file can be moved.
    if (refusal)
        throw Reject(file, offer, "Die geladene Ausgabe lässt sich nicht öffnen: " + *refusal);

    Regale::InstalledShelf entry;
    entry.Code = offer.Code.value_or("");
    entry.Number = offer.Number;
    entry.Size = offer.Size;
    entry.Sha256 = Velmora::Core::Text::AsciiLower(offer.Sha256.value_or(""));
    // Stored as the service sent it, since the signature holds only for exactly this text.
    entry.ManifestJson = offer.Manifest;
    entry.Signature = offer.Signature;
    try {
        // Only ChangedFile leads to a rejection. Other store errors pass on to Run, which reports
        // them as a storage problem, and the checked file is not quarantined for them.
        store_->Install(entry, held, opened, stop);
    } catch (const Regale::ShelfStore::ChangedFile&) {
        throw Reject(file, offer,
                     "Die geladene Datei wurde nach der Prüfung verändert; sie wird beim nächsten Mal neu "
                     "geladen.");
    }
    // Appends to the full name and does not replace the extension: "x.y" becomes "x.y.json". The
    // companion file is removed only after the store has taken the release, so a failed install
    // leaves it in place.
    auto state = file;
    state += ".json";
    store_->Remove(state);
    return label;
}

// Decides from the offer alone whether the release may be downloaded, and returns the signed
// manifest. The order matters: the manifest is parsed only after its signature holds, and the
// offer's own fields, which the signature does not cover, count only once they equal the
// manifest's.
Contracts::Regale::ShelfManifest ShelfUpdater::Verify(const ShelfUpdateRelease& offer) const {
    const auto code = offer.Code.value_or("");
    const auto fail = [](const std::string& message) {
        return ShelfUpdateException(ShelfUpdateFailure::Invalid, message);
    };
    // PruefeCode returns something only when it objects to the code. The file name must be exactly
    // the one formed from code and number, so the service cannot choose a different name.
    if (Regale::RegalFormat::PruefeCode(code) || offer.Number <= 0 ||
        offer.FileName.value_or("") != Regale::RegalFormat::Dateiname(code, offer.Number) ||
        offer.Size <= 0 || Velmora::Core::Text::TrimBytes(offer.Sha256.value_or("")).empty())
        throw fail("Das Wiki hat unvollständige Angaben zur Ausgabe geliefert.");
    // Asked before the signature check, which would also refuse an empty key list, so that the
    // user gets the message that tells them what to do.
    if (options_.PublicKeys.empty())
        throw fail("Im Programm ist kein Signaturschlüssel des Wikis hinterlegt; Regale werden deshalb nicht "
                   "installiert. Bitte an Velmora wenden.");
    // A value here is the reason for refusal; none means that one of the keys verified the
    // signature.
    if (const auto reason = RegalSignatur::Pruefe(offer.Manifest, offer.Signature, options_.PublicKeys))
        throw fail("Die Ausgabe ist nicht vom Wiki signiert: " + *reason);
    std::optional<Contracts::Regale::ShelfManifest> manifest;
    try {
        manifest = Contracts::ContractsJsonContext::Read(Contracts::ContractsJsonContext::ShelfManifest(),
                                                         offer.Manifest.value_or(""));
    } catch (const Contracts::ContractsJsonError&) {
        // An unreadable manifest is handled like one that contradicts the offer and gets the same
        // message below.
        manifest.reset();
    }
    const auto lower = [](const std::optional<std::string>& text) {
        return Velmora::Core::Text::AsciiLower(text.value_or(""));
    };
    // Code, number, file name and size must be equal, and the digest too apart from letter case. A
    // manifest without a digest is refused even though the offer has one.
    if (!manifest || manifest->Code.value_or("") != code || manifest->Number != offer.Number ||
        manifest->FileName != offer.FileName || manifest->Size != offer.Size || !manifest->Sha256 ||
        lower(manifest->Sha256) != lower(offer.Sha256))
        throw fail("Manifest und Angaben des Wikis passen nicht zusammen.");
    // Only a higher format version is refused; the same or an older one passes.
    if (manifest->FormatVersion > Regale::RegalFormat::FormatVersion)
        throw fail("Die Ausgabe hat ein neueres Format; bitte das Programm aktualisieren.");
    // TooNew gives the version that is needed when this client is too old for the release, and
    // that text goes into the message.
    if (const auto needed = Library::ShelfLibrary::TooNew(manifest->MinClientVersion))
        throw fail("Die Ausgabe braucht eine neuere Bibliothek (ab " + *needed +
                   "); bitte das Programm aktualisieren.");
    return *manifest;
}

// Puts the file into quarantine and deletes its companion file, so the next run starts the
// download afresh. The exception is returned and not thrown, which lets the caller write "throw
// Reject(...)" and keeps the end of the path visible there.
ShelfUpdateException ShelfUpdater::Reject(const std::filesystem::path& file, const ShelfUpdateRelease& offer,
                                          const std::string& message) {
    store_->Quarantine(file, offer.Code.value_or(""), offer.Number, message);
    auto state = file;
    state += ".json";
    store_->Remove(state);
    return ShelfUpdateException(ShelfUpdateFailure::Invalid, message);
}

ShelfUpdateRun ShelfUpdater::Finish(Velmora::Core::Instant started, std::vector<std::string> installed,
                                    std::vector<std::string> errors, std::string message) {
    ShelfUpdateRun run{started, clock_->JetztUtc(), std::move(installed), std::move(errors),
                       std::move(message)};
    SetStatus([&](ShelfUpdaterStatus& status) {
        status.IsRunning = false;
        status.Activity.reset();
        // Copied and not moved, because SetStatus may repeat the change and the run is still
        // needed for the log and the return value.
        status.LastRun = run;
    });
    // Any error line makes it a warning, even if some releases were installed.
    if (!run.Errors.empty())
        Log(ProtokollEbene::Warnung, "Regale: " + run.Message + " " + Join(run.Errors, " | "));
    else
        Log(ProtokollEbene::Info, "Regale: " + run.Message);
    return run;
}

// Plans the removal of old releases for some time after an install, on a thread of its own, so the
// run does not wait for it.
void ShelfUpdater::CleanupLater() {
    // The flag is read under the lock that also guards the thread. The thread's own code must not
    // take this lock, because the assignment below joins the previous thread while holding it.
    const std::lock_guard guard(cleanupLock_);
    if (disposed_)
        return;
    // Assigning stops and joins a cleanup still waiting; the new one cleans up all the same.
    cleanup_ = std::jthread([this](std::stop_token stop) {
        // Waits 30 seconds longer than the library's CloseDelay. A stop during the wait ends the
        // thread without a cleanup.
        if (!clock_->Warten(std::chrono::duration_cast<std::chrono::milliseconds>(
                                Library::ShelfLibrary::CloseDelay + std::chrono::seconds(30)),
                            stop))
            return;
        // An exception that left the thread function would end the whole program, so a failed
        // cleanup is only logged.
        try {
            store_->Cleanup();
        } catch (...) {
            Log(ProtokollEbene::Warnung, "Alte Regalausgaben ließen sich nicht entfernen",
                std::current_exception());
        }
    });
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
