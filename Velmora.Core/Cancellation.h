#pragma once

#include <stdexcept>
#include <stop_token>
#include <string>

namespace Velmora::Core {

/// Work that stopped because its stop token asked it to.
class OperationCanceled : public std::runtime_error {
public:
    OperationCanceled() : std::runtime_error("Der Vorgang wurde abgebrochen.") {}
    /// A library whose messages are not German names the stop in its own words.
    explicit OperationCanceled(const std::string& message) : std::runtime_error(message) {}
};

inline void ThrowIfStopRequested(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw OperationCanceled();
}

} // namespace Velmora::Core
