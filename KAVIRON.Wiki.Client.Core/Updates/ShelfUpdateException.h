#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace KAVIRON::Wiki::Client::Core::Updates {

/// What kind of failure stopped an update step, and so whether a later attempt may succeed.
enum class ShelfUpdateFailure : std::int32_t {
    /// The service or the file cannot be reached now; a later attempt may succeed.
    Unavailable = 0,
    Unauthorized = 1,
    Rejected = 2,
    /// The release is no longer offered.
    NotFound = 3,
    /// What retrying does not cure.
    Invalid = 4,
};

/// A failure of the update protocol, with the German message the user sees unchanged and, where a
/// lower failure caused it, that failure as inner error.
class ShelfUpdateException : public std::runtime_error {
public:
    ShelfUpdateException(ShelfUpdateFailure failure, const std::string& message,
                         std::exception_ptr inner = nullptr)
        : std::runtime_error(message), failure_(failure), inner_(std::move(inner)) {}

    ShelfUpdateFailure Failure() const { return failure_; }
    const std::exception_ptr& Inner() const { return inner_; }

private:
    ShelfUpdateFailure failure_;
    std::exception_ptr inner_;
};

} // namespace KAVIRON::Wiki::Client::Core::Updates

template <> struct Velmora::Core::EnumNames<KAVIRON::Wiki::Client::Core::Updates::ShelfUpdateFailure> {
    using E = KAVIRON::Wiki::Client::Core::Updates::ShelfUpdateFailure;
    static constexpr std::pair<E, std::string_view> Values[] = {{E::Unavailable, "Unavailable"},
                                                                {E::Unauthorized, "Unauthorized"},
                                                                {E::Rejected, "Rejected"},
                                                                {E::NotFound, "NotFound"},
                                                                {E::Invalid, "Invalid"}};
};
