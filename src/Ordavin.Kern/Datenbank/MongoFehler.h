#pragma once

#include <bson/bson.h>
#include <cstdint>
#include <mongoc/mongoc.h>
#include <stdexcept>
#include <string>

namespace Ordavin::Kern::Datenbank {

/// A failure reported by the database client: its error domain and code, and its own message.
class MongoFehler : public std::runtime_error {
public:
    MongoFehler(std::uint32_t domaene, std::uint32_t code, const std::string& meldung)
        : std::runtime_error(meldung), domaene_(domaene), code_(code) {}
    explicit MongoFehler(const bson_error_t& fehler)
        : MongoFehler(fehler.domain, fehler.code, fehler.message) {}

    std::uint32_t Domaene() const { return domaene_; }
    std::uint32_t Code() const { return code_; }

    /// Whether the request may have reached the server although no answer came back: the connection
    /// broke or its time-out ran out once the request was on its way, or the answer was unreadable.
    /// Whether the server carried it out is then not known. The client library reports a connection that
    /// broke while it was still being set up the same way, so that counts too; a failure known to come
    /// before anything was sent (no server found, connection refused or not established, host name
    /// unknown) does not.
    bool AusgangUngewiss() const {
        return (domaene_ == MONGOC_ERROR_STREAM && code_ == MONGOC_ERROR_STREAM_SOCKET) ||
               (domaene_ == MONGOC_ERROR_PROTOCOL && code_ == MONGOC_ERROR_PROTOCOL_INVALID_REPLY);
    }

    /// What the failure means for the user, in German, from its domain and code; the client's own
    /// (English) message is for the log only.
    std::string Satz() const;

private:
    std::uint32_t domaene_;
    std::uint32_t code_;
};

} // namespace Ordavin::Kern::Datenbank
