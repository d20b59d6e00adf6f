#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace Ordavin::Kern::Druck {

/// A document that cannot be composed or printed; the message is complete German text that the
/// dialogs show unchanged. The cause, when there is one, rides along as the inner exception.
class DruckFehler : public std::runtime_error {
public:
    explicit DruckFehler(const std::string& meldung, std::exception_ptr innen = nullptr)
        : std::runtime_error(meldung), innen_(std::move(innen)) {}

    const std::exception_ptr& Innen() const noexcept { return innen_; }

private:
    std::exception_ptr innen_;
};

} // namespace Ordavin::Kern::Druck
