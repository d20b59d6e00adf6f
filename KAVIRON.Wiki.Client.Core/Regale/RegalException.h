#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// A shelf file that cannot be used, with the German message the user sees and, where a lower failure
/// (SQLite, JSON) led to it, that failure as inner error.
class RegalException : public std::runtime_error {
public:
    explicit RegalException(const std::string& message, std::exception_ptr inner = nullptr)
        : std::runtime_error(message), inner_(std::move(inner)) {}

    const std::exception_ptr& Inner() const { return inner_; }

    static constexpr const char* KeineRegalausgabe = "Die Datei ist keine Regalausgabe.";
    static constexpr const char* Beschaedigt = "Die Regalausgabe ist beschädigt oder unvollständig.";
    static constexpr const char* EinstellungenFehlen = "In der Regalausgabe fehlen die Einstellungen.";
    static constexpr const char* LeererEintrag = "Ein Eintrag der Regalausgabe ist leer.";

private:
    std::exception_ptr inner_;
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
