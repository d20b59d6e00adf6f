#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace Ordavin::Kern::Altdaten {

/// A failure of reading the predecessor's database, with the German message the user sees unchanged
/// and the error of the PostgreSQL client (or of a value's conversion) that caused it.
class AltdatenFehler : public std::runtime_error {
public:
    AltdatenFehler(const std::string& meldung, std::exception_ptr ursache)
        : std::runtime_error(meldung), ursache_(std::move(ursache)) {}

    const std::exception_ptr& Ursache() const { return ursache_; }

private:
    std::exception_ptr ursache_;
};

} // namespace Ordavin::Kern::Altdaten
