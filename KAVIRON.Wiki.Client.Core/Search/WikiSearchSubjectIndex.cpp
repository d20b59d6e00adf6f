#include "WikiSearchSubjectIndex.h"

namespace KAVIRON::Wiki::Client::Core::Search {

WikiSearchSubjectIndex::WikiSearchSubjectIndex(const SubjectMap& subjects) {
    subjects_.reserve(subjects.size());
    numbers_.reserve(subjects.size());
    kindOf_.reserve(subjects.size());
    std::map<std::optional<std::string>, std::uint32_t> kinds;
    for (const auto& [dokumentId, subject] : subjects) {
        const auto number = static_cast<std::uint32_t>(subjects_.size());
        subjects_.push_back(&subject);
        numbers_.emplace(dokumentId, number);
        if (!subject) {
            kindOf_.push_back(None);
            continue;
        }
        const auto [found, added] =
            kinds.try_emplace(subject->Kind, static_cast<std::uint32_t>(kinds_.size()));
        if (added)
            kinds_.push_back(subject->Kind);
        kindOf_.push_back(found->second);
    }
}

std::uint32_t WikiSearchSubjectIndex::NumberOf(std::int64_t dokumentId) const {
    const auto found = numbers_.find(dokumentId);
    return found == numbers_.end() ? None : found->second;
}

const WikiSearchRules::PreparedNames&
WikiSearchSubjectIndex::Names::Of(std::uint32_t number,
                                  const std::shared_ptr<const WikiSearchSubject>& subject,
                                  const WikiSearchRules& rules) {
    auto& slot = slots_[number];
    if (const auto* known = slot.load(std::memory_order_acquire))
        return *known;
    const auto& names = rules.NamesWhileAlive(subject);
    // Two searches may fill the same slot; the rules hand both the same list.
    slot.store(&names, std::memory_order_release);
    return names;
}

void WikiSearchSubjectIndex::Names::Prefetch(std::uint32_t number, bool forms) const {
    if (number >= slots_.size())
        return;
    const auto* names = slots_[number].load(std::memory_order_acquire);
    if (names == nullptr || names->empty())
        return;
    constexpr std::size_t Lines = 4, Line = 64;
    if (!forms) {
        const auto* bytes = reinterpret_cast<const char*>(names->data());
        const auto size = names->size() * sizeof(WikiSearchRules::PreparedNames::value_type);
        for (std::size_t line = 0; line < Lines && line * Line < size; ++line)
            __builtin_prefetch(bytes + line * Line);
        return;
    }
    for (std::size_t i = 0; i < names->size() && i < Lines; ++i)
        if (const auto& found = (*names)[i].Name.Forms(); !found.empty())
            __builtin_prefetch(found.data());
}

std::shared_ptr<WikiSearchSubjectIndex::Names>
WikiSearchSubjectIndex::NamesFor(const std::shared_ptr<const WikiSearchRules>& rules) const {
    std::scoped_lock lock(namesMutex_);
    const bool same = names_ && !namesRules_.owner_before(rules) && !rules.owner_before(namesRules_);
    if (!same) {
        names_ = std::make_shared<Names>(subjects_.size());
        namesRules_ = rules;
    }
    return names_;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
