#include "ShelfStore.h"

#include "RegalFormat.h"
#include "RegalReader.h"

#include <KAVIRON.Wiki.Client.Core/Options/JsonFiles.h>
#include <Velmora.Core/AtomicFile.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace KAVIRON::Wiki::Client::Core::Regale {

namespace fs = std::filesystem;
using Velmora::Selbstupdate::ProtokollEbene;

namespace {

constexpr std::string_view Extension = ".regal";
/// Stands in the quarantine name for a code that breaks the code rule, so that no outside code
/// becomes part of a path.
constexpr std::string_view UnknownCode = "unbekannt";

Contracts::DateTime UtcTime(Velmora::Core::Instant instant) {
    return Contracts::DateTime::Utc(std::chrono::time_point_cast<Contracts::Ticks>(instant));
}

void CheckRelease(std::string_view code, std::int32_t number) {
    if (const auto message = RegalFormat::PruefeCode(code))
        throw std::invalid_argument(*message);
    // The index drops such entries when it is read again, and a cleanup would then delete the file.
    if (number < 1)
        throw std::invalid_argument("Die Nummer der Regalausgabe muss größer als 0 sein.");
}

bool IsShelfFileName(const fs::path& path) {
    const auto name = path.filename().string();
    return name.size() > Extension.size() && name.ends_with(Extension);
}

// A copy under a temporary name in the target's folder, renamed into place, so that the target never
// shows a partial file, also when another process copies to the same name at the same time.
void CopyReplacing(const fs::path& from, const fs::path& to) {
    const auto temporary = Options::JsonFiles::TemporaryPath(to);
    try {
        fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
        // The quarantine's retention goes by the file's own time, which a move keeps.
        fs::last_write_time(temporary, fs::last_write_time(from));
        fs::rename(temporary, to);
    } catch (...) {
        ShelfStore::TryDelete(temporary);
        throw;
    }
}

// A rename where the file system allows it, else a copy and a deletion.
void MoveReplacing(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return;
    if (error != std::errc::cross_device_link)
        throw fs::filesystem_error("Die Datei ließ sich nicht verschieben", from, to, error);
    CopyReplacing(from, to);
    fs::remove(from);
}

bool SameFile(const fs::path& a, const fs::path& b) {
    if (fs::absolute(a).lexically_normal() == b)
        return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

std::string QuarantineStamp(Velmora::Core::Instant now) {
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(now - day));
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace

ShelfStore::ShelfStore(const Options::ShelfClientOptions& options, Velmora::Selbstupdate::Protokoll log,
                       std::shared_ptr<const Velmora::Selbstupdate::Uhr> clock)
    : shelves_(fs::absolute(options.ShelvesFolder()).lexically_normal()), log_(std::move(log)),
      clock_(clock ? std::move(clock) : std::make_shared<Velmora::Selbstupdate::Systemuhr>()) {
    if (!shelves_.has_filename() && shelves_.has_relative_path())
        shelves_ = shelves_.parent_path();
}

fs::path ShelfStore::FileOf(std::string_view code, std::int32_t number) const {
    return shelves_ / std::string(code) / RegalFormat::Dateiname(code, number);
}

void ShelfStore::Log(ProtokollEbene level, const std::string& text, std::exception_ptr error) const {
    if (log_)
        log_(level, text, std::move(error));
}

bool ShelfStore::TryDelete(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    return !error;
}

std::vector<InstalledShelf> ShelfStore::GetInstalled(std::stop_token stop) {
    const Velmora::Core::OneSlotLock::Hold hold(lock_, stop);
    return Index(stop);
}

std::vector<ShelfFile> ShelfStore::GetShelves(std::stop_token stop) {
    std::vector<ShelfFile> files;
    for (const auto& shelf : GetInstalled(stop))
        files.push_back({shelf.Code, shelf.Number, FileOf(shelf.Code, shelf.Number).string()});
    return files;
}

const std::vector<InstalledShelf>& ShelfStore::Index(std::stop_token stop) {
    if (index_)
        return *index_;
    std::optional<InstalledShelvesFile> file;
    try {
        file = Options::JsonFiles::Read<InstalledShelvesFile>(shelves_ / IndexName, stop);
    } catch (const Options::ClientJsonError&) {
        Log(ProtokollEbene::Fehler, "Verzeichnis der Regale ist nicht lesbar und wird neu angelegt",
            std::current_exception());
        // The shelf files still say what they are: an empty index would let the next cleanup delete
        // every installed shelf.
        index_ = IndexFromFiles();
        return *index_;
    }
    std::vector<InstalledShelf> shelves;
    if (file) {
        for (const auto& entry : file->Shelves) {
            if (RegalFormat::PruefeCode(entry.Code) || entry.Number <= 0)
                continue;
            const auto same = std::find_if(shelves.begin(), shelves.end(), [&](const InstalledShelf& kept) {
                return kept.Code == entry.Code;
            });
            if (same == shelves.end())
                shelves.push_back(entry);
            else if (entry.Number > same->Number)
                *same = entry;
        }
    }
    index_ = std::move(shelves);
    return *index_;
}

void ShelfStore::WriteIndex(std::vector<InstalledShelf> shelves, std::stop_token stop) {
    InstalledShelvesFile file{std::move(shelves)};
    Options::JsonFiles::Write(shelves_ / IndexName, file, stop);
    index_ = std::move(file.Shelves);
}

std::vector<fs::path> ShelfStore::CodeFolders() const {
    std::vector<fs::path> folders;
    std::error_code error;
    if (!fs::is_directory(shelves_, error))
        return folders;
    for (const auto& entry : fs::directory_iterator(shelves_)) {
        const auto name = entry.path().filename().string();
        // The quarantine's name passes the code rule; its files are kept by its own retention. A linked
        // folder may lead anywhere and is never looked into.
        if (name == QuarantineName || RegalFormat::PruefeCode(name) || !entry.is_directory(error) ||
            entry.is_symlink(error))
            continue;
        folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<InstalledShelf> ShelfStore::IndexFromFiles() const {
    std::vector<InstalledShelf> shelves;
    for (const auto& folder : CodeFolders()) {
        const auto code = folder.filename().string();
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code error;
            if (!entry.is_regular_file(error) || !IsShelfFileName(entry.path()))
                continue;
            std::int32_t number = 0;
            try {
                const auto reader = RegalReader::Oeffnen(entry.path().string());
                // Only a file at its own place counts: the folder and the name follow from its manifest.
                if (reader->Manifest().Code != code)
                    continue;
                number = reader->Manifest().Number;
            } catch (const std::exception&) {
                continue;
            }
            if (number < 1 || entry.path().filename() != RegalFormat::Dateiname(code, number))
                continue;
            const auto same = std::find_if(shelves.begin(), shelves.end(),
                                           [&](const InstalledShelf& kept) { return kept.Code == code; });
            if (same != shelves.end() && same->Number >= number)
                continue;
            InstalledShelf shelf;
            shelf.Code = code;
            shelf.Number = number;
            shelf.FileName = RegalFormat::Dateiname(code, number);
            shelf.Size = static_cast<std::int64_t>(entry.file_size());
            shelf.Sha256 = RegalReader::Sha256(entry.path().string());
            shelf.InstalledAt = UtcTime(std::chrono::time_point_cast<std::chrono::microseconds>(
                std::chrono::file_clock::to_sys(entry.last_write_time())));
            if (same != shelves.end())
                *same = std::move(shelf);
            else
                shelves.push_back(std::move(shelf));
        }
    }
    return shelves;
}

void ShelfStore::Install(const InstalledShelf& info, const fs::path& path, std::stop_token stop) {
    CheckRelease(info.Code, info.Number);
    const auto target = FileOf(info.Code, info.Number);
    {
        const Velmora::Core::OneSlotLock::Hold hold(lock_, stop);
        fs::create_directories(target.parent_path());
        if (!SameFile(path, target))
            MoveReplacing(path, target);
        const auto& index = Index(stop);
        auto entry = info;
        entry.FileName = RegalFormat::Dateiname(info.Code, info.Number);
        entry.InstalledAt = UtcTime(clock_->JetztUtc());
        std::vector<InstalledShelf> shelves;
        for (const auto& shelf : index)
            if (shelf.Code != info.Code)
                shelves.push_back(shelf);
        shelves.push_back(std::move(entry));
        std::stable_sort(shelves.begin(), shelves.end(),
                         [](const InstalledShelf& a, const InstalledShelf& b) { return a.Code < b.Code; });
        WriteIndex(std::move(shelves), stop);
        Log(ProtokollEbene::Info,
            "Regal " + info.Code + " Ausgabe " + std::to_string(info.Number) + " installiert");
    }
    changed_.Ausloesen();
}

InstalledShelf ShelfStore::InstallLocalFile(const fs::path& path, std::stop_token stop) {
    InstalledShelf entry;
    {
        const auto reader = RegalReader::Oeffnen(path.string());
        entry.Code = reader->Manifest().Code.value_or("");
        entry.Number = reader->Manifest().Number;
    }
    // The copy's name is made from the code, so the code is checked before any path is built from it.
    CheckRelease(entry.Code, entry.Number);
    fs::create_directories(DownloadDirectory());
    const auto copy = DownloadDirectory() / (RegalFormat::Dateiname(entry.Code, entry.Number) + ".import");
    CopyReplacing(path, copy);
    entry.Size = static_cast<std::int64_t>(fs::file_size(copy));
    entry.Sha256 = RegalReader::Sha256(copy.string());
    Install(entry, copy, stop);
    return entry;
}

fs::path ShelfStore::Quarantine(const fs::path& path, std::string_view code, std::int32_t number,
                                std::string_view reason) {
    try {
        const auto folder = QuarantineDirectory();
        fs::create_directories(folder);
        const std::string safeCode(RegalFormat::PruefeCode(code) ? UnknownCode : code);
        const auto target = folder / (safeCode + "-" + std::to_string(number) + "-" +
                                      QuarantineStamp(clock_->JetztUtc()) + std::string(Extension));
        MoveReplacing(path, target);
        auto reasonFile = target;
        reasonFile += ".txt";
        Velmora::Core::WriteFileVia(Options::JsonFiles::TemporaryPath(reasonFile), reasonFile, reason);

        std::vector<std::pair<fs::file_time_type, fs::path>> kept;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code error;
            if (entry.is_regular_file(error) && IsShelfFileName(entry.path()))
                kept.emplace_back(entry.last_write_time(error), entry.path());
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = QuarantineKeeps; i < kept.size(); ++i) {
            auto companion = kept[i].second;
            companion += ".txt";
            TryDelete(kept[i].second);
            TryDelete(companion);
        }
        Log(ProtokollEbene::Warnung, "Regal " + std::string(code) + " Ausgabe " + std::to_string(number) +
                                         " verworfen: " + std::string(reason));
        return target;
    } catch (const std::system_error&) {
        return GiveUp(path);
    } catch (const Velmora::Core::AtomicFileError&) {
        return GiveUp(path);
    }
}

fs::path ShelfStore::GiveUp(const fs::path& path) const {
    Log(ProtokollEbene::Warnung, "Datei " + path.string() + " ließ sich nicht in die Quarantäne legen",
        std::current_exception());
    TryDelete(path);
    return path;
}

std::int32_t ShelfStore::Cleanup(std::stop_token stop) {
    const Velmora::Core::OneSlotLock::Hold hold(lock_, stop);
    std::vector<fs::path> keep;
    for (const auto& shelf : Index(stop))
        keep.push_back(FileOf(shelf.Code, shelf.Number));
    std::vector<std::string> deleted;
    for (const auto& folder : CodeFolders()) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code error;
            if (entry.is_directory(error) || !IsShelfFileName(entry.path()))
                continue;
            if (std::find(keep.begin(), keep.end(), entry.path()) != keep.end())
                continue;
            if (TryDelete(entry.path()))
                deleted.push_back(entry.path().stem().string());
        }
    }
    if (!deleted.empty()) {
        std::string names;
        for (const auto& name : deleted)
            names += (names.empty() ? "" : ", ") + name;
        Log(ProtokollEbene::Info, "Alte Regalausgaben entfernt: " + names);
    }
    return static_cast<std::int32_t>(deleted.size());
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
