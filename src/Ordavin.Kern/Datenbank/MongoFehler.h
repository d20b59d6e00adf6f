#pragma once

#include <bson/bson.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Ordavin::Kern::Datenbank {

/// A failure reported by the database client: its error domain and code, and its own message.
class MongoFehler : public std::runtime_error {
public:
    MongoFehler(std::uint32_t domaene, std::uint32_t code, const std::string& meldung)
        : std::runtime_error(meldung), domaene_(domaene), code_(code) {}
    explicit MongoFehler(const bson_error_t& fehler) : MongoFehler(fehler.domain, fehler.code, fehler.message) {}

    std::uint32_t Domaene() const { return domaene_; }
    std::uint32_t Code() const { return code_; }

    /// What the failure means for the user, in German, from its domain and code; the client's own
    /// (English) message is for the log only.
    std::string Satz() const;

private:
    std::uint32_t domaene_;
    std::uint32_t code_;
};

} // namespace Ordavin::Kern::Datenbank
