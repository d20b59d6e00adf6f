#pragma once

#include "Ordavin/IDatenbankrechnerStarter.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

namespace Ordavin::Tests {

/// Records the jobs and answers with the result the test sets; can hold a run until the test lets it go.
class Probestarter : public IDatenbankrechnerStarter {
public:
    Kern::Datenbankrechner::DatenbankrechnerErgebnis
    Ausfuehren(const Kern::Datenbankrechner::DatenbankrechnerAuftrag& auftrag, std::stop_token) override {
        std::unique_lock sperre(m);
        auftraege.push_back(auftrag);
        paketDa.push_back(auftrag.Quellpfad && std::filesystem::exists(*auftrag.Quellpfad));
        cv.wait(sperre, [this] { return !halten; });
        return ergebnis;
    }
    void Loslassen() {
        std::lock_guard sperre(m);
        halten = false;
        cv.notify_all();
    }
    std::size_t Anzahl() {
        std::lock_guard sperre(m);
        return auftraege.size();
    }

    std::mutex m;
    std::condition_variable cv;
    bool halten = false;
    Kern::Datenbankrechner::DatenbankrechnerErgebnis ergebnis;
    std::vector<Kern::Datenbankrechner::DatenbankrechnerAuftrag> auftraege;
    std::vector<bool> paketDa;
};

} // namespace Ordavin::Tests
