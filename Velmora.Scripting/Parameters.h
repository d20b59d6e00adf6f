#pragma once

#include "ExpressionValue.h"

#include <string>
#include <variant>
#include <vector>

namespace Velmora::Scripting {

/// Named values for an evaluation, in their order. A value may itself be such a dictionary (a group,
/// like the print variables' Patient), whose leaves become dotted parameters (Patient.Fullname).
class Parameters {
public:
    struct Entry;

    /// Replaces the entry with exactly this key, else appends one.
    Parameters& Set(std::string key, ExpressionValue value);
    Parameters& Set(std::string key, Parameters group);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    Parameters& Put(Entry entry);

    std::vector<Entry> entries_;
};

struct Parameters::Entry {
    std::string Key;
    std::variant<ExpressionValue, Parameters> Item;
};

} // namespace Velmora::Scripting
