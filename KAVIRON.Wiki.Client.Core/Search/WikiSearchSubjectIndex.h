#pragma once

#include "WikiSearchRules.h"
#include "WikiSearchSubject.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// The article subjects of one library view by number: a search over ten thousand documents finds each
/// subject in one step, tells its kind by a small number that it judges once per kind, and keeps what it
/// prepared for a subject in a plain list instead of a shared table. Made once per view; read-only but
/// for the prepared names, which searches fill in as they meet the subjects.
class WikiSearchSubjectIndex {
public:
    using SubjectMap = std::map<std::int64_t, std::shared_ptr<const WikiSearchSubject>>;
    static constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

    /// Indexes the entries of `subjects`, which must outlive the index and never change.
    explicit WikiSearchSubjectIndex(const SubjectMap& subjects);
    WikiSearchSubjectIndex(const WikiSearchSubjectIndex&) = delete;
    WikiSearchSubjectIndex& operator=(const WikiSearchSubjectIndex&) = delete;

    /// The number of the article's subject; None when the view has none.
    std::uint32_t NumberOf(std::int64_t dokumentId) const;
    /// A place where a document that many searches meet keeps the number of its subject in the last
    /// index that asked, so that those searches skip the lookup. Starts at 0; serves one DokumentId
    /// only, for any index.
    using Memo = std::atomic<std::uint64_t>;
    /// The same as `NumberOf(dokumentId)`, answered from `memo` when this index put it there.
    std::uint32_t NumberOf(std::int64_t dokumentId, Memo& memo) const;
    /// The number that this index put in `memo`; None when it holds none of this index.
    std::uint32_t Remembered(const Memo& memo) const;
    /// Asks the memory for what `Subject` and `KindOf` read of a number that a search is soon to meet.
    void Prefetch(std::uint32_t number) const { __builtin_prefetch(&numbered_[number]); }
    /// The very entry of the map for a number.
    const std::shared_ptr<const WikiSearchSubject>& Subject(std::uint32_t number) const {
        return *numbered_[number].Subject;
    }
    std::size_t Size() const { return numbered_.size(); }

    /// The number of the subject's kind; subjects of the same kind key (or none) share it. None for an
    /// entry without subject.
    std::uint32_t KindOf(std::uint32_t number) const { return numbered_[number].Kind; }
    /// The kind key of a kind number; none for the subjects without one.
    const std::optional<std::string>& Kind(std::uint32_t kind) const { return kinds_[kind]; }
    std::size_t Kinds() const { return kinds_.size(); }

    /// The prepared names of the view's subjects under one set of rules, by number. A name list stays
    /// while its subject and the rules live: the rules keep it for as long as the subject lives.
    class Names {
    public:
        explicit Names(std::size_t size) : slots_(size) {}
        const WikiSearchRules::PreparedNames& Of(std::uint32_t number,
                                                 const std::shared_ptr<const WikiSearchSubject>& subject,
                                                 const WikiSearchRules& rules);
        /// What `Prefetch` asks the memory for. Each step reads what the step before brought, so a search
        /// takes them in this order a few subjects apart, and no step waits for the memory itself.
        enum class Step { Slot, List, Names, Forms };
        /// Asks the memory for one step of a subject's names that a search is soon to rank.
        void Prefetch(std::uint32_t number, Step step) const;

    private:
        std::vector<std::atomic<const WikiSearchRules::PreparedNames*>> slots_;
    };
    /// The name lists for these rules: the same object for as long as the rules are the last asked for.
    std::shared_ptr<Names> NamesFor(const std::shared_ptr<const WikiSearchRules>& rules) const;

private:
    /// Tells this index's numbers in a memo from those of every other index of the process; never 0,
    /// which an empty memo holds.
    std::uint32_t serial_ = 0;
    /// What a search reads of a subject by its number, side by side.
    struct Numbered {
        const std::shared_ptr<const WikiSearchSubject>* Subject = nullptr;
        std::uint32_t Kind = None;
    };
    std::vector<Numbered> numbered_;
    std::unordered_map<std::int64_t, std::uint32_t> numbers_;
    std::vector<std::optional<std::string>> kinds_;

    mutable std::mutex namesMutex_;
    // Held weakly: rules made anew at the address of gone ones are told apart by their control block.
    mutable std::weak_ptr<const WikiSearchRules> namesRules_;
    mutable std::shared_ptr<Names> names_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
