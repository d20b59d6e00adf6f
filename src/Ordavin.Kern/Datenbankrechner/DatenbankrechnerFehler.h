#pragma once

#include <exception>
#include <string>

namespace Ordavin::Kern::Datenbankrechner {

/// A foreseen failure of the database machine's set-up; the German message reaches the user unchanged.
/// The cause, when there is one, is the error that led to it.
class DatenbankrechnerFehler : public std::exception {
public:
    explicit DatenbankrechnerFehler(std::string meldung, std::exception_ptr ursache = nullptr)
        : meldung_(std::move(meldung)), ursache_(std::move(ursache)) {}

    const char* what() const noexcept override { return meldung_.c_str(); }
    const std::exception_ptr& Ursache() const noexcept { return ursache_; }

private:
    std::string meldung_;
    std::exception_ptr ursache_;
};

} // namespace Ordavin::Kern::Datenbankrechner
