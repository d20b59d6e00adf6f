#pragma once

// A shelf source that lists what a test or benchmark hands it: for lists the shelf store never makes
// (two releases of one code, a file that names another release) and for libraries without a store.
#include <KAVIRON.Wiki.Client.Core/Regale/ShelfFile.h>
#include <utility>
#include <vector>

namespace TestRegale {

class Regalliste : public KAVIRON::Wiki::Client::Core::Regale::IShelfSource {
public:
    Regalliste() = default;
    explicit Regalliste(std::vector<KAVIRON::Wiki::Client::Core::Regale::ShelfFile> files)
        : Files(std::move(files)) {}

    std::vector<KAVIRON::Wiki::Client::Core::Regale::ShelfFile> Files;

    std::vector<KAVIRON::Wiki::Client::Core::Regale::ShelfFile> GetShelves(std::stop_token) override {
        return Files;
    }
    Velmora::Selbstupdate::Ereignis<>& Changed() override { return changed_; }

private:
    Velmora::Selbstupdate::Ereignis<> changed_;
};

} // namespace TestRegale
