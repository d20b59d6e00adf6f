#include "WikiSearchSubjectIndex.h"

namespace KAVIRON::Wiki::Client::Core::Search {

namespace {

std::uint32_t NextSerial() {
    // A process makes one index per library view, a few a day: four billion of them never come, so a
    // serial never returns while a memo of its first holder could still be read.
    static std::atomic<std::uint32_t> last{0};
    std::uint32_t serial = 0;
    while (serial == 0)
        serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return serial;
}

} // namespace

WikiSearchSubjectIndex::WikiSearchSubjectIndex(const SubjectMap& subjects) : serial_(NextSerial()) {
    numbered_.reserve(subjects.size());
    numbers_.reserve(subjects.size());
    std::map<std::optional<std::string>, std::uint32_t> kinds;
    for (const auto& [dokumentId, subject] : subjects) {
        numbers_.emplace(dokumentId, static_cast<std::uint32_t>(numbered_.size()));
        auto& numbered = numbered_.emplace_back(Numbered{&subject, None});
        if (!subject)
            continue;
        const auto [found, added] =
            kinds.try_emplace(subject->Kind, static_cast<std::uint32_t>(kinds_.size()));
        if (added)
            kinds_.push_back(subject->Kind);
        numbered.Kind = found->second;
    }
}

std::uint32_t WikiSearchSubjectIndex::NumberOf(std::int64_t dokumentId) const {
    const auto found = numbers_.find(dokumentId);
    return found == numbers_.end() ? None : found->second;
}

std::uint32_t WikiSearchSubjectIndex::NumberOf(std::int64_t dokumentId, Memo& memo) const {
    // Serial and number in one word, so that a reader never pairs one index's serial with another's
    // number, whichever searches write it at the same time.
    const auto known = memo.load(std::memory_order_relaxed);
    if (static_cast<std::uint32_t>(known >> 32) == serial_)
        return static_cast<std::uint32_t>(known);
    const auto number = NumberOf(dokumentId);
    memo.store((std::uint64_t{serial_} << 32) | number, std::memory_order_relaxed);
    return number;
}

std::uint32_t WikiSearchSubjectIndex::Remembered(const Memo& memo) const {
    const auto known = memo.load(std::memory_order_relaxed);
    return static_cast<std::uint32_t>(known >> 32) == serial_ ? static_cast<std::uint32_t>(known) : None;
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

void WikiSearchSubjectIndex::Names::Prefetch(std::uint32_t number, Step step) const {
    if (number >= slots_.size())
        return;
    if (step == Step::Slot) {
        __builtin_prefetch(&slots_[number]);
        return;
    }
    const auto* names = slots_[number].load(std::memory_order_acquire);
    if (names == nullptr)
        return;
    if (step == Step::List) {
        __builtin_prefetch(names);
        return;
    }
    if (names->empty())
        return;
    constexpr std::size_t Lines = 4, Line = 64;
    if (step == Step::Names) {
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
        names_ = std::make_shared<Names>(numbered_.size());
        namesRules_ = rules;
    }
    return names_;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
