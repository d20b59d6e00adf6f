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
    /// The very entry of the map for a number.
    const std::shared_ptr<const WikiSearchSubject>& Subject(std::uint32_t number) const {
        return *subjects_[number];
    }
    std::size_t Size() const { return subjects_.size(); }

    /// The number of the subject's kind; subjects of the same kind key (or none) share it. None for an
    /// entry without subject.
    std::uint32_t KindOf(std::uint32_t number) const { return kindOf_[number]; }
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
        /// Asks the memory for a subject's names that a search is soon to rank, when they are known: the
        /// list itself, or with `forms` the forms of its first names.
        void Prefetch(std::uint32_t number, bool forms) const;

    private:
        std::vector<std::atomic<const WikiSearchRules::PreparedNames*>> slots_;
    };
    /// The name lists for these rules: the same object for as long as the rules are the last asked for.
    std::shared_ptr<Names> NamesFor(const std::shared_ptr<const WikiSearchRules>& rules) const;

private:
    std::vector<const std::shared_ptr<const WikiSearchSubject>*> subjects_;
    std::unordered_map<std::int64_t, std::uint32_t> numbers_;
    std::vector<std::uint32_t> kindOf_;
    std::vector<std::optional<std::string>> kinds_;

    mutable std::mutex namesMutex_;
    // Held weakly: rules made anew at the address of gone ones are told apart by their control block.
    mutable std::weak_ptr<const WikiSearchRules> namesRules_;
    mutable std::shared_ptr<Names> names_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
