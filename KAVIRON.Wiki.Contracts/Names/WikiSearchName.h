#pragma once

#include "WikiSearchWord.h"

#include <string>
#include <string_view>
#include <vector>

namespace KAVIRON::Wiki::Contracts::Names {

/// A name prepared for ranking against a query: its display form, its system's normalisation key and
/// its compact forms. Immutable.
class WikiSearchName {
public:
    /// The shared empty name: no display form, "text", no forms.
    static const WikiSearchName& Empty();

    /// The display form of the text with the forms of its normalisation; `Empty` for a name that is
    /// blank.
    static WikiSearchName Of(std::string_view text, std::string_view normalization);

    const std::string& Display() const { return display_; }
    const std::string& Normalization() const { return normalization_; }
    const std::vector<WikiSearchForm>& Forms() const { return forms_; }

    bool operator==(const WikiSearchName&) const = default;

private:
    WikiSearchName(std::string display, std::string normalization, std::vector<WikiSearchForm> forms)
        : display_(std::move(display)), normalization_(std::move(normalization)), forms_(std::move(forms)) {}

    std::string display_;
    std::string normalization_;
    std::vector<WikiSearchForm> forms_;
};

} // namespace KAVIRON::Wiki::Contracts::Names
