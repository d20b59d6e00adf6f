/*
 * Reads the values stored with a search hit on first use and keeps them in mutable members. The
 * hit is held by reference and must outlive this object, and the caches are filled without a lock,
 * so one object should not be shared between threads.
 */
#include "WikiSearchStored.h"

#include <Velmora.Search/SearchFieldJsonContext.h>

namespace KAVIRON::Wiki::Client::Core::Search {

namespace Json = Velmora::Search::SearchFieldJsonContext;
using Velmora::Search::SearchResult;

std::optional<std::string> WikiSearchStored::Language() const {
    // The outer optional tells whether the value was read, the inner one whether the hit has a
    // language.
    if (!language_) {
        const auto found = hit_.Fields().find("lang");
        language_ =
            found == hit_.Fields().end() ? std::nullopt : SearchResult::Read(found->second, Json::String());
    }
    return *language_;
}

bool WikiSearchStored::IsDraft() const {
    if (!draft_) {
        const auto found = hit_.Fields().find("draft");
        draft_ = found != hit_.Fields().end() && SearchResult::Read(found->second, Json::Boolean());
    }
    return *draft_;
}

const std::vector<std::string>& WikiSearchStored::List(std::string_view name,
                                                       std::optional<std::vector<std::string>>& cache) const {
    if (cache)
        return *cache;
    // Set before the lookup, so an absent field is remembered as an empty list too.
    cache.emplace();
    const auto found = hit_.Fields().find(name);
    if (found == hit_.Fields().end())
        return *cache;
    try {
        const auto texts = SearchResult::Read(found->second, Json::Texts());
        if (texts)
            for (const auto& text : *texts)
                if (text)
                    cache->push_back(*text);
    } catch (const Velmora::Search::JsonConversionError&) {
        cache->clear();
    } catch (const Velmora::Core::JsonReadError&) {
        cache->clear();
    }
    return *cache;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
