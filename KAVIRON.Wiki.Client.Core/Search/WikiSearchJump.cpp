/*
 * Runs the matcher over an article's parts in order, keeps the best match so far and cuts the
 * snippet from that part alone.
 */
#include "WikiSearchJump.h"

namespace KAVIRON::Wiki::Client::Core::Search {

WikiSearchJump::Best WikiSearchJump::BestPart(const std::vector<WikiSearchTextPart>& parts,
                                              const WikiSearchMatcher& matcher) {
    if (matcher.Groups().empty())
        return {};
    const WikiSearchTextPart* best = nullptr;
    WikiSearchTextMatch bestMatch;
    for (const auto& part : parts) {
        auto match = matcher.Match(part.Text);
        // The strict comparison keeps the earlier part on a tie: with 1, 2 and 2 matched terms the
        // second part wins.
        if (match.Terms > 0 && (best == nullptr || match.Terms > bestMatch.Terms)) {
            best = &part;
            bestMatch = std::move(match);
        }
        // Every term found: the rest of a long article need not be read.
        if (best != nullptr && bestMatch.Terms == matcher.TermCount())
            break;
    }
    if (best == nullptr)
        return {};
    // The part is copied, so the result does not depend on the caller's vector staying alive.
    return Best{true, *best, WikiSearchMatcher::Snippet(best->Text, bestMatch, 16)};
}

} // namespace KAVIRON::Wiki::Client::Core::Search
