#include "Parameters.h"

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

} // namespace Velmora::Scripting
