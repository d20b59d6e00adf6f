#pragma once

// The request of the prescription editor's search box, for the tests and benchmarks that search as it does.
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchRequest.h>
#include <KAVIRON.Wiki.Contracts/Settings/RecipeTypes.h>
#include <string>
#include <vector>

namespace TestRegale {

/// Shapes `request` as the editor's search box sends it: names of herbs, formulas and patent medicines
/// in German, no terms or book entries, twelve hits.
inline void WieDerEditor(KAVIRON::Wiki::Client::Core::Search::WikiSearchRequest& request) {
    using KAVIRON::Wiki::Contracts::Settings::RecipeTypes;
    request.Scope = KAVIRON::Wiki::Client::Core::Search::WikiSearchScope::Names;
    request.Language = "de";
    request.RecipeTypes = std::vector<std::string>{
        std::string(RecipeTypes::Herb), std::string(RecipeTypes::Formula), std::string(RecipeTypes::Patent)};
    request.IncludeTerms = false;
    request.IncludeEntries = false;
    request.Take = 12;
}

} // namespace TestRegale
