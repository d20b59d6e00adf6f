#pragma once

#include "IClientSettingsStore.h"
#include "IEntryNoteStore.h"

#include <Velmora.Core/OneSlotLock.h>
#include <filesystem>
#include <memory>
#include <utility>

namespace KAVIRON::Wiki::Client::Core::Options {

/// A client file at a fixed path, with the one-slot lock through which its readers and writers take
/// turns (JsonFiles leaves serialising the writes of one file to its callers).
template <typename Interface> class FileStore final : public Interface {
public:
    FileStore(std::filesystem::path path, std::shared_ptr<Velmora::Core::OneSlotLock> lock)
        : path_(std::move(path)), lock_(std::move(lock)) {}

    const std::filesystem::path& Path() const override { return path_; }
    Velmora::Core::OneSlotLock& Lock() const { return *lock_; }

private:
    std::filesystem::path path_;
    std::shared_ptr<Velmora::Core::OneSlotLock> lock_;
};

/// The notes file.
using FileEntryNoteStore = FileStore<IEntryNoteStore>;
/// The client settings file.
using FileClientSettingsStore = FileStore<IClientSettingsStore>;

} // namespace KAVIRON::Wiki::Client::Core::Options
