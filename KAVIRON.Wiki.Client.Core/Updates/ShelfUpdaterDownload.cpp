/*
 * Fetches one offered release into a ".part" file and remembers in a small JSON state file beside
 * it which release those bytes belong to. A call first decides from both files how many bytes can
 * be kept, then asks the provider for the rest under a time limit, compares the answer with what
 * was asked and appends the content block by block. Broken transfers leave the part file and its
 * state in place, and the next call picks them up. The state has to be on disk before the first
 * byte is, or leftover bytes could not be assigned to a release.
 */
#include "DownloadState.h"
#include "HttpExchange.h"
#include "ShelfUpdater.h"

#include <KAVIRON.Wiki.Client.Core/Options/JsonFiles.h>
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStoreError.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/FileDescriptor.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Selbstupdate/Frist.h>
#include <cerrno>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Updates {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t BufferSize = 65536;

// The default argument reads errno at the call itself, before the body can change it. Callers that
// detect the problem themselves pass a code of their own, such as ELOOP.
[[noreturn]] void FailFile(const char* what, const fs::path& path, int error = errno) {
    Regale::ShelfStoreError::Throw(what, path, error);
}

// Rounds down, so 100 appears only when the file is complete: 999 of 1000 bytes give 99. The size
// must not be zero; Download has returned before any call if it is, because zero bytes present
// then already equal the size.
std::int64_t Percentage(std::int64_t written, std::int64_t size) {
    return written * 100 / size;
}

/// A transfer that broke off; what was written stays for the next attempt.
ShelfUpdateException Interrupted(std::int64_t written, std::int64_t size) {
    // The cause comes from std::current_exception, so this has to be called inside a catch block;
    // elsewhere the cause would be null.
    return ShelfUpdateException(ShelfUpdateFailure::Unavailable,
                                "Der Download brach bei " + std::to_string(Percentage(written, size)) +
                                    " % ab; er wird beim nächsten Mal fortgesetzt.",
                                std::current_exception());
}

} // namespace

fs::path ShelfUpdater::Download(const Contracts::Regale::ShelfUpdateRelease& offer, const std::string& label,
                                std::stop_token stop) {
    // Every file of the download is reached through the folder's descriptor, never through a link.
    const auto folderPath = store_->DownloadDirectory();
    const auto folder = store_->OpenDownloadFolder();
    const auto partName = offer.FileName.value_or("") + ".part";
    const auto stateName = partName + ".json";
    const auto part = folderPath / partName;
    const auto statePath = folderPath / stateName;
    const auto code = offer.Code.value_or("");
    const auto sha256 = offer.Sha256.value_or("");

    auto state = Options::JsonFiles::ReadAt<DownloadState>(folder.Get(), stateName, statePath, stop);
    struct ::stat found {};
    // Looks at the entry itself and does not follow a link. Any failure of the call counts as "no
    // part file".
    const bool exists = ::fstatat(folder.Get(), partName.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(found.st_mode))
        FailFile("Die Teildatei ließ sich nicht öffnen", part, ELOOP);
    std::int64_t present = exists ? static_cast<std::int64_t>(found.st_size) : 0;
    // A second name of the same file would let the download write into a file elsewhere.
    const bool keep =
        state && state->Code == code && state->Number == offer.Number &&
        Velmora::Core::Text::AsciiLower(state->Sha256) == Velmora::Core::Text::AsciiLower(sha256) &&
        present <= offer.Size && (!exists || found.st_nlink == 1);
    // The old bytes go first and the new state follows. If the process ends between the two steps,
    // no part file is left that the new state could wrongly claim.
    if (!keep) {
        ::unlinkat(folder.Get(), partName.c_str(), 0);
        present = 0;
        state = DownloadState{code, offer.Number, sha256, offer.Size, std::nullopt};
        Options::JsonFiles::WriteAt(folder.Get(), stateName, statePath, *state, stop);
    }
    // A part file of full length needs no request. Only the length is compared here, not the
    // content.
    if (present == offer.Size)
        return part;

    // One deadline covers the request and all reads after it, so a slow transfer cannot gain time
    // with each block. Its token also reports the caller's stop, which is why the handlers below
    // ask stop itself which of the two happened.
    const Velmora::Selbstupdate::Frist deadline(options_.DownloadTimeout, stop, clock_);
    const auto token = deadline.Token();
    std::optional<std::string> entityTag;
    // Names the version the kept bytes came from. Without a stored tag the quoted lower-case
    // SHA-256 stands in for it. A fresh start sends no tag.
    if (present > 0)
        entityTag = state->ETag ? *state->ETag : "\"" + Velmora::Core::Text::AsciiLower(sha256) + "\"";
    // A time limit that runs out before the answer's headers is this file's failure like a transfer
    // that breaks off: the run goes on with the other offers, and the next one tries again.
    auto download = [&] {
        try {
            return provider_->Download(offer, present, entityTag, token);
        } catch (const Velmora::Core::OperationCanceled&) {
            if (stop.stop_requested())
                throw;
            throw Interrupted(present, offer.Size);
        }
    }();
    // Releases the answer on every way out, including the exceptions below. The normal end calls
    // Dispose explicitly as well, so it has to bear a second call.
    struct Disposal {
        ShelfDownload& download;
        ~Disposal() { download.Dispose(); }
    } disposal{download};

    // With 4000 bytes present, a start of 4000 continues the file, a start of 0 replaces it, and a
    // start of 2000 deletes the part file and fails.
    if (download.Start != present) {
        // Only the whole file (from 0) or exactly the missing rest may be written: any other piece
        // would land at the wrong place of the file.
        if (download.Start != 0) {
            ::unlinkat(folder.Get(), partName.c_str(), 0);
            throw ShelfUpdateException(
                ShelfUpdateFailure::Unavailable,
                "Das Wiki hat einen anderen Teil der Datei geliefert als angefragt; der "
                "Download beginnt beim nächsten Mal von vorn.");
        }
        present = 0;
    }
    if (download.TotalLength && *download.TotalLength != offer.Size)
        throw ShelfUpdateException(ShelfUpdateFailure::Invalid,
                                   "Die Datei im Wiki hat eine andere Größe als angekündigt.");
    // Stored before the content is written, so that an attempt that breaks off can resume with the
    // tag of these very bytes.
    if (download.ETag && !download.ETag->empty() && download.ETag != state->ETag) {
        state->ETag = download.ETag;
        Options::JsonFiles::WriteAt(folder.Get(), stateName, statePath, *state, stop);
    }

    // A fresh start makes a new file, so that nothing that lay at the name is written into.
    if (present == 0 && ::unlinkat(folder.Get(), partName.c_str(), 0) != 0 && errno != ENOENT)
        FailFile("Die Datei ließ sich nicht löschen", part);
    // Resuming opens the existing file for appending and does not create one. A fresh start
    // demands with O_EXCL that the name is free, so a file that appeared since the deletion makes
    // the open fail.
    Velmora::Core::FileDescriptor file(
        ::openat(folder.Get(), partName.c_str(),
                 O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (present > 0 ? O_APPEND : O_CREAT | O_EXCL), 0644));
    if (file.Get() < 0)
        FailFile("Die Datei ließ sich nicht öffnen", part);
    struct ::stat opened {};
    if (::fstat(file.Get(), &opened) != 0)
        FailFile("Die Datei ließ sich nicht öffnen", part);
    // The name was examined earlier and opened only now. Equal inode and device numbers show that
    // the opened file is the one whose length was taken as the resume point.
    if (!S_ISREG(opened.st_mode) || opened.st_nlink != 1 ||
        (present > 0 && (opened.st_ino != found.st_ino || opened.st_dev != found.st_dev)))
        FailFile("Die Teildatei wurde ersetzt", part, EEXIST);

    std::int64_t written = present;
    std::optional<std::int64_t> reported;
    try {
        std::vector<char> buffer(BufferSize);
        for (;;) {
            const auto count = static_cast<std::int64_t>(download.Content->Read(buffer, token));
            if (count == 0)
                break;
            // Checked before the write, so the part file cannot grow beyond the announced size.
            if (written + count > offer.Size)
                throw ShelfUpdateException(ShelfUpdateFailure::Invalid,
                                           "Das Wiki liefert mehr Daten als angekündigt.");
            file.WriteAll(std::span<const char>(buffer.data(), static_cast<std::size_t>(count)));
            written += count;
            const auto percentage = Percentage(written, offer.Size);
            // Reports only a changed percentage. A file of 100 MiB takes at least 1600 reads of 64
            // KiB but causes at most 101 status changes.
            if (percentage != reported) {
                reported = percentage;
                SetStatus([&](ShelfUpdaterStatus& status) {
                    status.Activity = label + " wird geladen (" + std::to_string(percentage) + " %) …";
                });
            }
        }
    } catch (const ShelfUpdateException&) {
        throw;
    } catch (const Velmora::Core::OperationCanceled&) {
        // A stop by the caller passes on as a cancellation. If only the time limit ran out, it
        // becomes an Unavailable failure, and the bytes written so far remain for the next
        // attempt.
        if (stop.stop_requested())
            throw;
        throw Interrupted(written, offer.Size);
    } catch (const std::system_error&) {
        throw Interrupted(written, offer.Size);
    } catch (const HttpNetworkError&) {
        throw Interrupted(written, offer.Size);
    }
    // Gives up the descriptor before the path is handed to the caller, who goes on with the
    // finished file.
    file = Velmora::Core::FileDescriptor(-1);
    download.Dispose();
    // The content can end early without any error. The short file stays and is resumed next time.
    if (written < offer.Size)
        throw ShelfUpdateException(ShelfUpdateFailure::Unavailable,
                                   "Der Download ist unvollständig; er wird beim nächsten Mal fortgesetzt.");
    return part;
}

} // namespace KAVIRON::Wiki::Client::Core::Updates
