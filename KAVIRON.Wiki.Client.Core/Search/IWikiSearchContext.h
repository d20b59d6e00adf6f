#pragma once

#include "WikiSearchKey.h"
#include "WikiSearchResult.h"
#include "WikiSearchSubject.h"

#include <KAVIRON.Wiki.Contracts/Dto/ArticleDto.h>
#include <KAVIRON.Wiki.Contracts/Settings/WikiCatalog.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

class WikiSearchRules;
class WikiSearchSubjectIndex;

/// What a search reads of the loaded library, and nothing more. Subjects are shared objects, so that the
/// search can keep what it prepared for one as long as that subject lives.
class IWikiSearchContext {
public:
    using SubjectMap = std::map<std::int64_t, std::shared_ptr<const WikiSearchSubject>>;
    using EntrySubjectMap = std::map<std::string, std::shared_ptr<const WikiSearchSubject>, std::less<>>;

    virtual ~IWikiSearchContext() = default;

    /// The library's catalog; the rules of a search are built from it. May throw when there is none.
    virtual const Contracts::Settings::WikiCatalog& Catalog() const = 0;
    /// One subject per article, by DokumentId.
    virtual const SubjectMap& Subjects() const = 0;
    /// The entry of `Subjects` for one DokumentId, or null: a search asks this for every document it
    /// meets, and a library may answer it faster than the ordered map.
    virtual const std::shared_ptr<const WikiSearchSubject>* SubjectOf(std::int64_t dokumentId) const {
        const auto found = Subjects().find(dokumentId);
        return found == Subjects().end() ? nullptr : &found->second;
    }
    /// The subjects of `Subjects` by number, when the library keeps such an index; a search then finds
    /// and judges each subject in one step.
    virtual const WikiSearchSubjectIndex* SubjectIndex() const { return nullptr; }
    /// The rules of `Catalog`, when the library keeps them made once: what it prepared of its subjects
    /// under them (their names in the subject index) is then ready for every search.
    virtual std::shared_ptr<const WikiSearchRules> Rules() const { return nullptr; }
    /// One subject per indexed book entry without article, by entry key text.
    virtual const EntrySubjectMap& EntrySubjects() const = 0;
    /// The places of the key's subject in the books; empty when it has none.
    virtual std::vector<WikiSearchPath> PathsOf(const WikiSearchKey& key) const = 0;
    /// The full articles of the ids that are found; the others are missing from the map. Throws the
    /// cancellation error when the stop token asks.
    virtual std::map<std::int64_t, Contracts::Dto::ArticleDto> Articles(const std::vector<std::int64_t>& ids,
                                                                        std::stop_token stop) const = 0;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
