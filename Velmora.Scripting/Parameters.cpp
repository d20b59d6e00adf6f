#include "Parameters.h"

#include "EvalContext.h"

namespace Velmora::Scripting {

Parameters& Parameters::Set(std::string key, ExpressionValue value) {
    return Put(Entry{std::move(key), std::move(value)});
}

Parameters& Parameters::Set(std::string key, Parameters group) {
    return Put(Entry{std::move(key), std::move(group)});
}

Parameters& Parameters::Put(Entry entry) {
    for (auto& existing : entries_) {
        if (existing.Key == entry.Key) {
            existing = std::move(entry);
            return *this;
        }
    }
    entries_.push_back(std::move(entry));
    return *this;
}

namespace {

// Leaves only: "A.B" names the leaf B of the group A, never the group itself. A later entry of the
// same full name wins, as it would have replaced the earlier one in a flat table.
const ExpressionValue* FindLeaf(const Parameters& dictionary, std::string_view path) {
    const ExpressionValue* found = nullptr;
    for (const auto& entry : dictionary.Entries()) {
        if (const auto* group = std::get_if<Parameters>(&entry.Item)) {
            if (path.size() > entry.Key.size() && path.starts_with(entry.Key) &&
                path[entry.Key.size()] == '.') {
                if (const auto* leaf = FindLeaf(*group, path.substr(entry.Key.size() + 1)))
                    found = leaf;
            }
        } else if (path == entry.Key) {
            found = &std::get<ExpressionValue>(entry.Item);
        }
    }
    return found;
}

} // namespace

const ExpressionValue* EvalContext::Find(std::string_view name) const {
    const ExpressionValue* found = nullptr;
    for (const auto& registration : Parameters) {
        if (!name.starts_with(registration.Prefix))
            continue;
        if (const auto* leaf = FindLeaf(*registration.Dictionary, name.substr(registration.Prefix.size())))
            found = leaf;
    }
    return found;
}

} // namespace Velmora::Scripting
