#pragma once

#include <Velmora.Search/SearchEngine.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace KAVIRON::Wiki::Client::Core::Search {

/// The name fields of a shelf's full-text index held in memory: which rows hold which tokens, with
/// what bm25 reads of the rest of the index. A typed name of several words ("radix gi") asks the index
/// for every row that holds the first word, and when hundreds of names share it ("Radix …", "Herba …")
/// the index reads and scores all of them on every keystroke; here the rows of each word are looked up
/// directly and scored by the index's own formula, so the hits and their scores are the index's to the
/// bit (bm25 with its constants, the same order of additions, the same weights).
class WikiSearchNameIndex {
public:
    /// One hit: the row's place in `Ids`, its id and its score as the names query's "-bm25(…)" gives it.
    struct Ranked {
        std::uint32_t Row = 0;
        std::uint32_t Id = 0;
        double Score = 0;
    };

    /// The index of `fields` (with their weights in the engine's order of columns); null when the
    /// engine's file cannot be scored this way (another tokenizer, no row sizes, ids outside 32 bits).
    /// Throws the engine's failures and OperationCanceled.
    static std::shared_ptr<const WikiSearchNameIndex> Build(Velmora::Search::SearchEngine& engine,
                                                            const std::vector<std::string>& fields,
                                                            std::stop_token stop);

    /// Whether a token can be looked up here as the index's query parser reads it: plain ASCII letters
    /// in lower case and digits, which the tokenizer leaves as they are.
    static bool IsPlain(std::string_view token);

    /// The hits of the query that ANDs the groups, each group matching any of its prefix tokens in any
    /// of the fields (the phrases in the order field by field, token by token within a field, as the
    /// names query writes them), best first and then by id, the first `limit` of the rows whose place in
    /// `stored` is true, as the index's page of rows with stored data gives them. None when a token is
    /// not plain.
    std::optional<std::vector<Ranked>> Rank(const std::vector<std::vector<std::string>>& groups,
                                            std::size_t limit, const std::vector<bool>& stored,
                                            std::stop_token stop) const;

    /// The ids of the index's rows, ascending.
    const std::vector<std::uint32_t>& Ids() const { return ids_; }

private:
    struct Posting {
        std::uint32_t Row = 0;
        std::uint32_t Count = 0;
    };
    /// One field: its weight, its terms in byte order, and each term's rows (ascending) with the
    /// number of its tokens there, side by side in one list.
    struct Field {
        double Weight = 1;
        std::vector<std::string> Terms;
        std::vector<std::size_t> Starts;
        std::vector<Posting> Postings;
    };
    struct Key {};

public:
    explicit WikiSearchNameIndex(Key) {}

private:
    std::int64_t rows_ = 0;
    std::int64_t tokens_ = 0;
    std::vector<std::uint32_t> ids_;
    std::vector<std::int32_t> sizes_;
    std::vector<Field> fields_;
};

} // namespace KAVIRON::Wiki::Client::Core::Search
