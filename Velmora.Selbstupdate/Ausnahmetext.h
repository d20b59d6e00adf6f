#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace Velmora::Selbstupdate {

/// The full text of an exception for the log: its type and message, then each inner (nested) exception
/// the same way after `trenner`. Empty for a null pointer. (C++ exceptions carry no call stack.)
std::string AusnahmeText(const std::exception_ptr& ausnahme, std::string_view trenner = " ---> ");

/// The readable (demangled) name of the exception's dynamic type, with its namespaces.
std::string AusnahmeTyp(const std::exception& ausnahme);

/// The message of an exception alone; empty for a null pointer.
std::string AusnahmeNachricht(const std::exception_ptr& ausnahme);

/// The inner exception of one that carries it (std::nested_exception), else null.
std::exception_ptr InnereAusnahme(const std::exception_ptr& ausnahme);

} // namespace Velmora::Selbstupdate
