/*
 * Turns exception pointers into text for logs and messages. An exception_ptr cannot be read
 * directly, so the functions that take one rethrow it and look at the object in a catch clause.
 * AusnahmeText alternates between Einzeln for the current link and InnereAusnahme for the next
 * until the chain ends.
 */
#include "Ausnahmetext.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace Velmora::Selbstupdate {
namespace {

std::string Lesbar(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When it
    // fails, the raw name is returned instead.
    std::unique_ptr<char, void (*)(void*)> klar(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && klar ? std::string(klar.get()) : std::string(name);
}

// Type and message of one exception, without what it wraps.
std::string Einzeln(const std::exception_ptr& ausnahme) {
    try {
        std::rethrow_exception(ausnahme);
    } catch (const std::exception& e) {
        return Lesbar(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        // Reached for thrown values outside std::exception: after `throw 5` the text is "int".
        const auto* typ = abi::__cxa_current_exception_type();
        return typ ? Lesbar(typ->name()) : std::string("unbekannte Ausnahme");
    }
}

} // namespace

std::exception_ptr InnereAusnahme(const std::exception_ptr& ausnahme) {
    if (!ausnahme)
        return nullptr;
    try {
        std::rethrow_exception(ausnahme);
    } catch (const std::nested_exception& verschachtelt) {
        // nested_ptr() is null when nothing was being handled as the object was built, which ends
        // the chain too.
        return verschachtelt.nested_ptr();
    } catch (...) {
        return nullptr;
    }
}

std::string AusnahmeTyp(const std::exception& ausnahme) {
    return Lesbar(typeid(ausnahme).name());
}

std::string AusnahmeText(const std::exception_ptr& ausnahme, std::string_view trenner) {
    std::string text;
    // A chain is short; the limit only guards against one that refers to itself.
    int tiefe = 0;
    for (auto aktuell = ausnahme; aktuell && tiefe < 16; aktuell = InnereAusnahme(aktuell), ++tiefe) {
        if (!text.empty())
            text += trenner;
        text += Einzeln(aktuell);
    }
    return text;
}

std::string AusnahmeNachricht(const std::exception_ptr& ausnahme) {
    if (!ausnahme)
        return {};
    try {
        std::rethrow_exception(ausnahme);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return Einzeln(ausnahme);
    }
}

} // namespace Velmora::Selbstupdate
