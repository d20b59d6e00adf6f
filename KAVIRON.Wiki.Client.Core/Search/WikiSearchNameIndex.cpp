#include "WikiSearchNameIndex.h"

#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace KAVIRON::Wiki::Client::Core::Search {

std::shared_ptr<const WikiSearchNameIndex> WikiSearchNameIndex::Build(Velmora::Search::SearchEngine& engine,
                                                                      const std::vector<std::string>& fields,
                                                                      std::stop_token stop) {
    const auto schema = engine.CurrentSchema();
    auto index = std::make_shared<WikiSearchNameIndex>(Key{});
    std::vector<std::unordered_map<std::string, std::vector<Posting>>> terms(fields.size());
    const auto sizes = engine.TokenizeFields(
        fields,
        [&terms](std::size_t row, std::size_t field, std::string_view token) {
            auto& postings = terms[field][std::string(token)];
            if (!postings.empty() && postings.back().Row == row)
                ++postings.back().Count;
            else
                postings.push_back(Posting{static_cast<std::uint32_t>(row), 1});
        },
        stop);
    if (!sizes || sizes->Rows <= 0 || sizes->Ids.size() > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    for (const auto id : sizes->Ids) {
        if (id < 0 || id > std::numeric_limits<std::uint32_t>::max())
            return nullptr;
        index->ids_.push_back(static_cast<std::uint32_t>(id));
    }
    index->rows_ = sizes->Rows;
    index->tokens_ = sizes->Tokens;
    index->sizes_ = sizes->Sizes;
    for (std::size_t at = 0; at < fields.size(); ++at) {
        Field field;
        // The weight as the query binds it: the engine's float, read as a double.
        field.Weight = static_cast<double>(
            schema->Weights.at(static_cast<std::size_t>(schema->IndexOfColumn(fields[at]))));
        std::vector<std::pair<std::string, std::vector<Posting>>> sorted(
            std::make_move_iterator(terms[at].begin()), std::make_move_iterator(terms[at].end()));
        std::ranges::sort(sorted, {}, [](const auto& term) -> const std::string& { return term.first; });
        for (auto& [term, postings] : sorted) {
            field.Terms.push_back(std::move(term));
            field.Starts.push_back(field.Postings.size());
            field.Postings.insert(field.Postings.end(), postings.begin(), postings.end());
        }
        field.Starts.push_back(field.Postings.size());
        index->fields_.push_back(std::move(field));
    }
    return index;
}

bool WikiSearchNameIndex::IsPlain(std::string_view token) {
    return !token.empty() && std::ranges::all_of(token, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::optional<std::vector<WikiSearchNameIndex::Ranked>>
WikiSearchNameIndex::Rank(const std::vector<std::vector<std::string>>& groups, std::size_t limit,
                          const std::vector<bool>& stored, std::stop_token stop) const {
    for (const auto& group : groups)
        if (group.empty() || !std::ranges::all_of(group, IsPlain))
            return std::nullopt;
    const std::size_t rows = ids_.size();
    // The caller says for each of this index's rows whether it has stored data.
    assert(stored.size() == rows);

    // Each phrase's tokens per row and the rows it stands in; a row's count is what bm25 calls the
    // phrase's instances there.
    struct Phrase {
        const Field* In = nullptr;
        std::vector<std::uint32_t> Counts;
        std::vector<std::uint32_t> Rows;
    };
    std::vector<Phrase> phrases;
    std::vector<std::size_t> groupOf;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (const auto& field : fields_)
            for (const auto& token : groups[g]) {
                Phrase phrase{&field, {}, {}};
                const auto first = std::ranges::lower_bound(field.Terms, token);
                for (auto term = first; term != field.Terms.end() && term->starts_with(token); ++term) {
                    const auto at = static_cast<std::size_t>(term - field.Terms.begin());
                    // A field that holds no such term costs nothing per row.
                    if (phrase.Counts.empty())
                        phrase.Counts.assign(rows, 0);
                    for (auto p = field.Starts[at]; p < field.Starts[at + 1]; ++p) {
                        const auto& posting = field.Postings[p];
                        if (phrase.Counts[posting.Row] == 0)
                            phrase.Rows.push_back(posting.Row);
                        phrase.Counts[posting.Row] += posting.Count;
                    }
                }
                phrases.push_back(std::move(phrase));
                groupOf.push_back(g);
            }
    Velmora::Core::ThrowIfStopRequested(stop);

    // A row is a hit when each group has a phrase in it.
    std::vector<std::uint32_t> matched(rows, 0);
    std::vector<std::uint32_t> lastGroup(rows, 0);
    std::vector<std::uint32_t> candidates;
    for (std::size_t p = 0; p < phrases.size(); ++p) {
        const auto group = static_cast<std::uint32_t>(groupOf[p] + 1);
        for (const auto row : phrases[p].Rows)
            if (lastGroup[row] != group) {
                lastGroup[row] = group;
                if (++matched[row] == groups.size())
                    candidates.push_back(row);
            }
    }

    // bm25 as the index computes it: its constants, the average size of a row over all columns, an IDF
    // per phrase from the rows it stands in, and the phrases added up in the order of the query.
    const double k1 = 1.2;
    const double b = 0.75;
    const double averageSize = static_cast<double>(tokens_) / static_cast<double>(rows_);
    std::vector<double> idf;
    for (const auto& phrase : phrases) {
        const auto hits = static_cast<std::int64_t>(phrase.Rows.size());
        double value =
            std::log((static_cast<double>(rows_ - hits) + 0.5) / (static_cast<double>(hits) + 0.5));
        if (value <= 0.0)
            value = 1e-6;
        idf.push_back(value);
    }
    std::vector<Ranked> ranked;
    ranked.reserve(candidates.size());
    for (const auto row : candidates) {
        const double size = static_cast<double>(sizes_[row]);
        double score = 0.0;
        for (std::size_t p = 0; p < phrases.size(); ++p) {
            // A phrase that the row does not hold adds exactly 0.
            const auto count = phrases[p].Counts.empty() ? 0 : phrases[p].Counts[row];
            if (count == 0)
                continue;
            double frequency = 0.0;
            for (std::uint32_t i = 0; i < count; ++i)
                frequency += phrases[p].In->Weight;
            score +=
                idf[p] * ((frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * size / averageSize)));
        }
        // The names query ranks by "-bm25(…)", and bm25 is the negated sum.
        ranked.push_back(Ranked{row, ids_[row], -(-1.0 * score)});
    }

    const auto better = [](const Ranked& a, const Ranked& b) {
        return a.Score != b.Score ? a.Score > b.Score : a.Id < b.Id;
    };
    // The front in its order; the rest stays behind it, unsorted.
    const auto front = [&] {
        if (ranked.size() > limit)
            std::ranges::nth_element(ranked, ranked.begin() + static_cast<std::ptrdiff_t>(limit), better);
        const auto end = ranked.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ranked.size()));
        std::sort(ranked.begin(), end, better);
        return end;
    };
    // The index ranks every row and then looks up the page's stored data; when a row of the page has
    // none, it ranks only the rows that have.
    if (!std::all_of(ranked.begin(), front(), [&](const Ranked& hit) { return stored[hit.Row]; })) {
        std::erase_if(ranked, [&](const Ranked& hit) { return !stored[hit.Row]; });
        front();
    }
    ranked.resize(std::min(limit, ranked.size()));
    return ranked;
}

} // namespace KAVIRON::Wiki::Client::Core::Search
