/*
 * Runs VelmoraExpression from several threads and drives one small ExpressionCache past its
 * capacity. In the first test the workers wait on a shared flag, then evaluate the same kinds of
 * template against their own parameters and count mismatches in an atomic, which the main thread
 * checks after joining them. The second test compares what repeated requests return to tell a
 * stored tree from a newly parsed one.
 */
#include "PrintVariables.h"

#include <Velmora.Scripting/ExpressionCache.h>
#include <Velmora.Scripting/ExpressionException.h>
#include <Velmora.Scripting/VelmoraExpression.h>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora::Scripting;

namespace {

// Eight threads render the header and footer texts of the standard layouts at the same time, each
// with its own patient, while the shared function table and parse cache are first built.
TEST(VelmoraExpression, EightThreadsEvaluateTemplatesAtOnce) {
    constexpr int threads = 8;
    constexpr int rounds = 300;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it; the rest may be captured by
        // reference since every worker is joined before those locals go.
        workers.emplace_back([&, t] {
            auto parameters = Testing::PrintVariables();
            Parameters patient;
            patient.Set("Adresse", "Patient " + std::to_string(t))
                .Set("KontaktlisteDruck", ExpressionValue{});
            parameters.Set("Patient", patient);
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < rounds; ++i) {
                const VelmoraExpression expression;
                const bool right =
                    expression.EvaluateTemplate("{[Leistungserbringer.Fullname]}", parameters) ==
                        "Dr. Mei Lin Wagner" &&
                    expression.EvaluateTemplate("{[Patient.Adresse]}", parameters) ==
                        "Patient " + std::to_string(t) &&
                    expression.EvaluateTemplate("{[Patient.KontaktlisteDruck]}", parameters).empty() &&
                    expression.EvaluateTemplate("{PadLeft('" + std::to_string(i) + "', 4, '0')}",
                                                parameters) ==
                        std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) &&
                    std::get<bool>(expression.Evaluate("[Betriebstaette.Ort] = 'BERLIN'", parameters));
                // A round adds at most one, whichever of its five checks failed first.
                if (!right)
                    ++wrong;
            }
        });
    }
    // Released only after the last worker exists, so early ones cannot finish before later ones
    // start.
    go = true;
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(wrong, 0);
}

TEST(ExpressionCache, KeepsAtMostItsCapacityAndSharesParsedTrees) {
    ExpressionCache cache(3);
    const auto first = cache.Get("1 + 1");
    EXPECT_EQ(cache.Get("1 + 1"), first);
    // With "1 + 1" already stored, these make five texts for three places, so two must go.
    for (const char* text : {"2", "3", "4", "5"})
        cache.Get(text);
    EXPECT_EQ(cache.Size(), 3u);
    // The oldest made room; asking again parses anew.
    EXPECT_NE(cache.Get("1 + 1"), first);
    EXPECT_THROW(cache.Get("1 +"), ExpressionException);
    EXPECT_EQ(cache.Size(), 3u);
}

} // namespace
