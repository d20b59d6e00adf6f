#pragma once

#include <QString>
#include <Velmora.Core/Text.h>
#include <optional>
#include <string>

namespace Ordavin::ViewModels {

/// The core's UTF-8 text as the view shows it.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

/// A form's text as the settings store it: none for a text that is missing or only white space, else the
/// text trimmed.
inline std::optional<std::string> Leer(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const auto utf8 = Velmora::Core::Text::ToValidUtf8(text->toStdString());
    const auto getrimmt = Velmora::Core::Text::Trim(utf8);
    if (getrimmt.empty())
        return std::nullopt;
    return std::string(getrimmt);
}

} // namespace Ordavin::ViewModels
