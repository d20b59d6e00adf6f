#pragma once

#include "INameValues.h"
#include "NameSet.h"

namespace KAVIRON::Wiki::Contracts::Names {

/// All names of a name set as a template reads them. The name set stays a plain record, so it is read
/// through this view; the view must not outlive it.
class NameSetValues final : public INameValues {
public:
    explicit NameSetValues(const NameSet& names) : names_(names) {}
    std::optional<std::string> Get(std::string_view key) const override { return names_.Get(key); }

private:
    const NameSet& names_;
};

} // namespace KAVIRON::Wiki::Contracts::Names
