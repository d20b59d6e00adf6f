#pragma once

#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <map>
#include <string>

namespace KAVIRON::Wiki::Contracts::Names {

/// The normalisation key of each name system of a catalog, for the search text of the library. Unlike
/// the name resolver it takes systems of every status and does not check their keys' form.
class NameSearchText {
public:
    explicit NameSearchText(const Settings::WikiCatalog& catalog);

    /// Name system key → normalisation key; the first definition of a key wins. A system without an
    /// entry counts as "text".
    const std::map<std::string, std::string, std::less<>>& Normalizations() const { return normalizations_; }

private:
    std::map<std::string, std::string, std::less<>> normalizations_;
};

} // namespace KAVIRON::Wiki::Contracts::Names
