#pragma once

#include <exception>
#include <optional>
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

    /// The first `DruckFehler` in the chain of nested exceptions, or none: what the dialogs show, else
    /// a text of their own.
    static std::optional<DruckFehler> Finde(const std::exception_ptr& fehler) {
        std::exception_ptr aktuell = fehler;
        while (aktuell) {
            try {
                std::rethrow_exception(aktuell);
            } catch (const DruckFehler& gefunden) {
                return gefunden;
            } catch (const std::nested_exception& verschachtelt) {
                aktuell = verschachtelt.nested_ptr();
            } catch (...) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    std::exception_ptr innen_;
};

} // namespace Ordavin::Kern::Druck
