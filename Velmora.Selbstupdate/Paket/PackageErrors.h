#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace Velmora::Selbstupdate::Paket {

/// A download that failed on the way: no connection, a time-out, a broken transfer, or an answer with
/// an HTTP error status. German message.
class HttpError : public std::runtime_error {
public:
    enum class Kind { Transport, Timeout, Status };

    HttpError(const std::string& message, Kind kind, long statusCode = 0)
        : std::runtime_error(message), kind_(kind), statusCode_(statusCode) {}

    Kind ErrorKind() const { return kind_; }
    /// The HTTP status of an error answer (404, 500 …); 0 when no answer came.
    long StatusCode() const { return statusCode_; }

private:
    Kind kind_;
    long statusCode_;
};

/// A package whose bytes do not have the SHA-256 of the verified release list. It is deleted, so the
/// next attempt loads it anew.
class ChecksumMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The installation or a package cannot be used: not installed, no updater beside the program, a
/// malformed archive. German message.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A program that could not be started; `Code()` is the system's reason, for callers that word their own
/// message.
class ProcessStartError : public PackageError {
public:
    ProcessStartError(const std::string& message, std::error_code code)
        : PackageError(message), code_(code) {}
    std::error_code Code() const { return code_; }

private:
    std::error_code code_;
};

} // namespace Velmora::Selbstupdate::Paket
