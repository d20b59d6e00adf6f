#pragma once

#include <Velmora.Core/Record.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// A function of (system key, name) applied to every value a placeholder yields. Copies share the one
/// function, and two transforms are equal when they are that same function, so a render context keeps
/// its value equality.
class NameValueTransform {
public:
    using Function = std::function<std::string(std::string_view system, std::string_view name)>;

    NameValueTransform() = default;
    explicit NameValueTransform(Function function)
        : function_(std::make_shared<const Function>(std::move(function))) {}

    explicit operator bool() const { return function_ != nullptr; }
    std::string operator()(std::string_view system, std::string_view name) const {
        return (*function_)(system, name);
    }

    bool operator==(const NameValueTransform&) const = default;

private:
    std::shared_ptr<const Function> function_;
};

inline void PrintValue(std::string& out, const NameValueTransform& transform) {
    if (transform)
        out += "Funktion";
}

/// The circumstances of one rendering of a name template.
struct NameRenderContext {
    /// The language a star key ("name:*") stands for first; may be empty.
    std::string Language;
    /// The languages a star key stands for after `Language`, in order.
    std::vector<std::string> LanguageFallback;
    /// Key alternatives of these systems are skipped; none skips nothing.
    std::optional<std::vector<std::string>> SuppressedSystems;
    /// Applied to every value that a placeholder yields; none leaves the values as they are.
    NameValueTransform ValueTransform;

    bool operator==(const NameRenderContext&) const = default;
};

} // namespace KAVIRON::Wiki::Contracts::Names

template <> struct Velmora::Core::RecordDescription<KAVIRON::Wiki::Contracts::Names::NameRenderContext> {
    using C = KAVIRON::Wiki::Contracts::Names::NameRenderContext;
    static constexpr std::string_view Name = "NameRenderContext";
    static constexpr auto Members = std::tuple{
        Member("Language", &C::Language), Member("LanguageFallback", &C::LanguageFallback),
        Member("SuppressedSystems", &C::SuppressedSystems), Member("ValueTransform", &C::ValueTransform)};
};
