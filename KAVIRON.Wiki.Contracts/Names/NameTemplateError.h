#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace KAVIRON::Wiki::Contracts::Names {

/// A syntax error of a name template: where it is (UTF-16 code units from 0) and the German text the
/// catalog editor shows.
struct NameTemplateError {
    std::int32_t Position = 0;
    std::string Message;

    bool operator==(const NameTemplateError&) const = default;
};

/// A name template that does not parse; its message is the error's message.
class NameTemplateException : public std::runtime_error {
public:
    explicit NameTemplateException(NameTemplateError error)
        : std::runtime_error(error.Message), error_(std::move(error)) {}

    const NameTemplateError& Error() const { return error_; }

private:
    NameTemplateError error_;
};

/// A template of the catalog that failed to parse, as the name resolver reports it.
struct NameTemplateDiagnostic {
    std::string Profile;
    /// The article kind key under which the template stands ("*" for every kind).
    std::string ArticleKind;
    /// "Title", "Subtitle", "Caption", "SortKey", "RecipeName" or "RecipeNameWithoutPinyin".
    std::string Field;
    NameTemplateError Error;

    bool operator==(const NameTemplateDiagnostic&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Names

namespace Velmora::Core {

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::NameTemplateError> {
    using E = KAVIRON::Wiki::Contracts::Names::NameTemplateError;
    static constexpr std::string_view Name = "NameTemplateError";
    static constexpr auto Members =
        std::tuple{Member("Position", &E::Position), Member("Message", &E::Message)};
};

template <> struct RecordDescription<KAVIRON::Wiki::Contracts::Names::NameTemplateDiagnostic> {
    using D = KAVIRON::Wiki::Contracts::Names::NameTemplateDiagnostic;
    static constexpr std::string_view Name = "NameTemplateDiagnostic";
    static constexpr auto Members =
        std::tuple{Member("Profile", &D::Profile), Member("ArticleKind", &D::ArticleKind),
                   Member("Field", &D::Field), Member("Error", &D::Error)};
};

} // namespace Velmora::Core
