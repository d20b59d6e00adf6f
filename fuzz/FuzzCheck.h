#pragma once

#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Record.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

// What every harness shares: the input as text, and a finding that names the broken promise before it
// stops the run, so that libFuzzer keeps the input and the table of scripts/fuzz counts it.
namespace OrdavinFuzz {

[[noreturn]] inline void Finding(std::string_view what) {
    std::fprintf(stderr, "\nFINDING: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void Check(bool holds, std::string_view what) {
    if (!holds)
        Finding(what);
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The input cut at NUL bytes: one harness input carries several texts.
inline std::vector<std::string> Parts(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto nul = text.find('\0', start);
        parts.emplace_back(text.substr(start, nul == std::string_view::npos ? nul : nul - start));
        if (nul == std::string_view::npos)
            return parts;
        start = nul + 1;
    }
}

/// A failure the reader does not promise: its type and message.
inline std::string Describe(const std::exception& failure) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name != nullptr ? name : typeid(failure).name();
    std::free(name);
    return text + ": " + failure.what();
}

/// Runs one input through the harness; an exception that escapes is a finding.
template <typename Body> int Run(Body&& body) {
    try {
        body();
    } catch (const std::exception& failure) {
        Finding("unexpected exception " + Describe(failure));
    }
    return 0;
}

/// Every text of a described record is UTF-8: the program's JSON writer refuses anything else.
template <typename R> bool AllTextIsUtf8(const R& record) {
    try {
        Velmora::Core::JsonWriter writer;
        Velmora::Core::Json::WriteJsonValue(writer, record);
        return true;
    } catch (const Velmora::Core::JsonWriteError&) {
        return false;
    }
}

} // namespace OrdavinFuzz
