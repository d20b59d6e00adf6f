#pragma once

#include "Elemente.h"

#include <QColor>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptDocument.h>
#include <Velmora.Scripting/Parameters.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Druck {

/// A layout script that cannot be rendered: refused by the rules, a missing placeholder or image, a
/// building block. The message is complete German text.
class LayoutScriptFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Turns one layout script into the content of one area of a page. Used by one thread for one
/// composition: created, given its values, asked once to fill its area, dropped.
class LayoutScriptRenderer {
public:
    /// Reads and checks the script; a script that breaks the rules fails with `LayoutScriptFehler`,
    /// one that cannot be read at all renders nothing.
    explicit LayoutScriptRenderer(std::string_view skript);

    Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument Document;
    /// What templates, conditions and image variables read; none stands for an empty dictionary.
    std::shared_ptr<const Velmora::Scripting::Parameters> Variables;

    /// Fills the container with the node list: its modifiers from the outside in, then its content.
    void RenderContainer(Behaelter& container,
                         const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodeList& nodes,
                         bool inhaltNoetig, const std::string& pfad) const;

    // The values of nodes.
    std::string RenderTemplate(const std::optional<std::string>& vorlage) const;
    /// Errors of any kind count as true: an element whose condition cannot be judged is shown.
    bool EvaluateCondition(std::string_view bedingung) const;
    static bool ContainsPageNumberPlaceholder(const std::optional<std::string>& text);
    void RenderTextWithPageNumbers(Text& block, const std::optional<std::string>& vorlage) const;
    static std::vector<std::string> SplitByPageNumberSentinels(std::string_view text);
    struct Bildwert {
        std::vector<std::uint8_t> Bytes;
        /// The variable exists but holds nothing: no image and no error.
        bool VorhandenAberLeer = false;
    };
    Bildwert EvaluateImage(std::string_view name) const;
    /// A colour of a layout ("rgb(…)", "rgba(…)", "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA") as the colour
    /// text of the page model, alpha first. Fails with `std::out_of_range` for a component above 255.
    static std::string ConvertHtmlColor(std::string_view text);
    /// Reads a colour text of the page model: "#" (optional) and 3, 4, 6 or 8 hexadecimal digits in the
    /// orders RGB, ARGB, RRGGBB, AARRGGBB. Fails with `std::invalid_argument` for anything else.
    static QColor Farbe(std::string_view text);

private:
    const Velmora::Scripting::Parameters& Werte() const;
    std::string Auswerten(std::string_view text) const;
    Behaelter& ApplyModifier(Behaelter& container,
                             const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNode& node,
                             Kasten*& kasten) const;
    void RenderContent(Behaelter& container, const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNode& node,
                       const std::string& pfad) const;
};

} // namespace Ordavin::Kern::Druck
