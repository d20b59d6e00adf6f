#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace Ordavin::Kern::Test {

/// A fresh, private folder under the system's temporary folder, removed with everything in it.
class TemporaererOrdner {
public:
    TemporaererOrdner() {
        std::string muster = (std::filesystem::temp_directory_path() / "ordavin-test-XXXXXX").string();
        if (!::mkdtemp(muster.data()))
            throw std::runtime_error("mkdtemp fehlgeschlagen");
        pfad_ = muster;
    }
    TemporaererOrdner(const TemporaererOrdner&) = delete;
    TemporaererOrdner& operator=(const TemporaererOrdner&) = delete;
    ~TemporaererOrdner() {
        std::error_code ignoriert;
        std::filesystem::remove_all(pfad_, ignoriert);
    }

    const std::filesystem::path& Pfad() const { return pfad_; }

private:
    std::filesystem::path pfad_;
};

/// Sets an environment variable for the lifetime of the object and restores the old state after.
class Umgebungsvariable {
public:
    Umgebungsvariable(std::string name, const std::string& wert) : name_(std::move(name)) {
        if (const char* alt = std::getenv(name_.c_str()))
            alt_ = alt;
        ::setenv(name_.c_str(), wert.c_str(), 1);
    }
    Umgebungsvariable(const Umgebungsvariable&) = delete;
    Umgebungsvariable& operator=(const Umgebungsvariable&) = delete;
    ~Umgebungsvariable() {
        if (alt_)
            ::setenv(name_.c_str(), alt_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> alt_;
};

} // namespace Ordavin::Kern::Test
