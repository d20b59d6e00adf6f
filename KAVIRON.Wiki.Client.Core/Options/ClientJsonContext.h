#pragma once

#include <KAVIRON.Wiki.Contracts/ContractsJsonCodec.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace KAVIRON::Wiki::Client::Core::Options {

/// A client file whose content is not JSON of its type: what was wrong and where.
class ClientJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The JSON form of the client's own files: members under their declared names in declared order,
/// every member written (absent values as null), indented by two spaces with CR LF line ends and the
/// program's escaping. Reading matches names exactly, skips members the type does not have, and
/// leaves members the JSON does not mention at their defaults; the value rules are those of the
/// library's records.
class ClientJsonContext {
public:
    ClientJsonContext() = delete;

    template <Velmora::Core::DescribedRecord T> static std::string Write(const T& value) {
        Velmora::Core::JsonWriter writer(Velmora::Core::JsonWriter::Layout::Indented);
        Velmora::Core::WriteJson(writer, value);
        return writer.Take();
    }

    /// The value, or none for the literal null. Throws ClientJsonError.
    template <Velmora::Core::DescribedRecord T> static std::optional<T> Read(std::string_view json) {
        const auto document = Parse(json);
        if (document.IsNull())
            return std::nullopt;
        try {
            T value{};
            Contracts::JsonCodec::ReadValue(document, value);
            return value;
        } catch (const Contracts::JsonCodec::Failure& failure) {
            throw ClientJsonError(failure.description + " (at $" + failure.path + ")");
        }
    }

private:
    static Velmora::Core::JsonValue Parse(std::string_view json);
};

} // namespace KAVIRON::Wiki::Client::Core::Options
