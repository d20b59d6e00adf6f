// What the header and footer of the standard print layouts cost per page: their texts evaluated as
// templates against the full print variables of a prescription, with the parse cache already warm.
// Run by hand:
//   build-rel/bench/velmora_expression_bench
// items_per_second is template evaluations per second.
#include <Velmora.Scripting/VelmoraExpression.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace Velmora::Scripting;

// Builds one named group of variables. The templates reach its entries as "[Group.Key]", so the
// keys here must match the names in the texts below.
Parameters Group(std::initializer_list<std::pair<const char*, ExpressionValue>> entries) {
    Parameters group;
    for (const auto& [key, value] : entries)
        group.Set(key, value);
    return group;
}

// All 49 print variables of a prescription, absent where a real one is absent.
Parameters PrintVariables() {
    using namespace std::chrono;
    // A default-constructed value. Its keys are still set in their groups, so the groups keep
    // their full number of entries.
    const ExpressionValue none;
    // Midnight of the day; the file date below adds 9 hours and 5 minutes to it, which gives
    // 09:05.
    const DateTime date{local_days{2026y / December / 8}};
    Parameters all;
    // 13 entries here, then 11, 23 and 2 in the groups that follow, together the 49 named above.
    // Only Name and Ort of this group are read by the benchmarks.
    all.Set("Betriebstaette", Group({{"Name", "Praxis am Markt"},
                                     {"Namenszusatz", none},
                                     {"Strasse", "Markt 1"},
                                     {"StrasseZusatz", none},
                                     {"Plz", "10115"},
                                     {"Ort", "Berlin"},
                                     {"Land", none},
                                     {"Telefon", "030 123456"},
                                     {"Fax", none},
                                     {"Email", "praxis@example.org"},
                                     {"Web", none},
                                     {"Adresszeile", "Markt 1, 10115 Berlin"},
                                     {"Logo", Bytes(2048, 7)}}));
    // Full name, initials and practice lines are finished texts. Nothing here composes them from
    // the single parts, so a changed name has to be changed in each entry.
    all.Set("Leistungserbringer",
            Group({{"Fullname", "Dr. Mei Lin Wagner"},
                   {"NameMitBerufsbezeichnung", "Dr. Mei Lin Wagner"},
                   {"Titel", none},
                   {"Vorname", none},
                   {"Nachname", "Dr. Mei Lin Wagner"},
                   {"Namenszusatz", none},
                   {"Vorsatzwort", none},
                   {"Berufsbezeichnung", none},
                   {"Kuerzel", none},
                   {"Initialien", "MLW"},
                   {"Praxiszeilen", "Heilpraktikerin · Chinesische Medizin\nMarkt 1 · 10115 Berlin"}}));
    // The address stands here both with line breaks and inline, again as finished texts. Condition
    // below needs Nummer to be set, as it tests it with isNull.
    all.Set("Patient", Group({{"Fullname", "Anna Schmidt"},
                              {"Anrede", "Frau"},
                              {"Anredeformel", "Sehr geehrte Frau Schmidt"},
                              {"Titel", none},
                              {"Vorname", "Anna"},
                              {"Nachname", "Schmidt"},
                              {"Namenszusatz", none},
                              {"Vorsatzwort", none},
                              {"Geburtsdatum", DateTime{local_days{1980y / March / 4}}},
                              {"Geburtsname", none},
                              {"Strasse", "Lindenweg 3"},
                              {"StrasseZusatz", none},
                              {"Plz", "10117"},
                              {"Ort", "Berlin"},
                              {"Adresse", "Anna Schmidt\nLindenweg 3\n10117 Berlin"},
                              {"AdresseInline", "Anna Schmidt, Lindenweg 3, 10117 Berlin"},
                              {"FullAnschrift", "Anna Schmidt\nLindenweg 3\n10117 Berlin"},
                              {"FullAnschriftInline", "Anna Schmidt, Lindenweg 3, 10117 Berlin"},
                              {"KontaktlisteDruck", "Telefon 030 987654"},
                              {"KontaktlisteVertikalDruck", "Telefon 030 987654"},
                              {"Kontaktliste", "030 987654"},
                              {"KontaktlisteVertikal", "030 987654"},
                              {"Nummer", "4711"}}));
    all.Set("Akte", Group({{"Datum", date + 9h + 5min}, {"Bezeichnung", "Chinesisches Rezept"}}));
    return all;
}

// The text nodes of the default header (two) and footer (four).
const std::vector<std::string> Texts = {
    "{[Leistungserbringer.Fullname]}", "{[Leistungserbringer.Praxiszeilen]}", "Für", "{[Patient.Adresse]}",
    "{[Patient.KontaktlisteDruck]}",   "{[Leistungserbringer.Fullname]}"};

// Measures all six texts as one iteration. The variables are built before the loop and do not
// count towards the time.
void HeaderAndFooterOfAPage(benchmark::State& state) {
    const auto variables = PrintVariables();
    const VelmoraExpression warm;
    // Evaluates each text once untimed. The evaluator used here is not the one in the timed loop,
    // so the warm-up helps there only through what evaluators share.
    for (const auto& text : Texts)
        warm.EvaluateTemplate(text, variables);
    for (auto _ : state) {
        for (const auto& text : Texts) {
            // The renderer makes one evaluator per text.
            const VelmoraExpression expression;
            // DoNotOptimize keeps the compiler from dropping an evaluation whose result nobody
            // uses.
            benchmark::DoNotOptimize(expression.EvaluateTemplate(text, variables));
        }
    }
    // Counts texts, not pages: each iteration adds six, so the pages per second are the reported
    // rate divided by six. The plain "Für" counts like the others, though it has no placeholder.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Texts.size()));
}
BENCHMARK(HeaderAndFooterOfAPage);

// The self-test's template: a parameter and a custom function in one text.
void PracticeAndDate(benchmark::State& state) {
    const auto variables = PrintVariables();
    // One evaluator serves the warm-up and all iterations, so unlike in the page benchmark its
    // construction is not part of the time.
    const VelmoraExpression expression;
    const std::string text = "{[Betriebstaette.Name]}, {FormatDate([Akte.Datum])}";
    // The first evaluation stays outside the loop, so that the loop does not pay for parsing the
    // text the first time.
    expression.EvaluateTemplate(text, variables);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.EvaluateTemplate(text, variables));
    // One template per iteration, so the rate is directly evaluations per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PracticeAndDate);

// A ShowIf condition.
void Condition(benchmark::State& state) {
    const auto variables = PrintVariables();
    const VelmoraExpression expression;
    // Joins a comparison and a negated function call, so one text covers operators, a literal and
    // two parameters from different groups. The literal is in lower case while the variable holds
    // "Berlin".
    const std::string text = "[Betriebstaette.Ort] = 'berlin' and not isNull([Patient.Nummer])";
    // Calls Evaluate, not EvaluateTemplate: the whole text is one expression, without the braces
    // that mark expressions inside a template. This first call is the untimed warm-up.
    expression.Evaluate(text, variables);
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.Evaluate(text, variables));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Condition);

} // namespace

// Supplies main, so it has to stand outside the unnamed namespace; inside it, the linker would
// find no entry point.
BENCHMARK_MAIN();
