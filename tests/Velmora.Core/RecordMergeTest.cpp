/*
 * Tests a three-way merge of records, used when two writers started from the same state.
 * MergeChanges gets the common base, the own version and the other version; a member that differs
 * between base and own keeps the own value, and the rest comes from the other side.
 * RecordDescription specialisations supply the member lists for this, and they must be declared
 * before the merge is instantiated for their type.
 */
#include <Velmora.Core/RecordMerge.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace Zusammenfuehren {

struct Innen {
    std::string Pfad;
    int Zahl = 0;
    bool operator==(const Innen&) const = default;
};

// This type has no RecordDescription, so there is no member list to merge it by; equality decides
// whether it changed.
struct Zugang {
    std::string Server;
    std::optional<std::string> Kennwort;
    bool operator==(const Zugang&) const = default;
};

struct Satz {
    std::optional<std::string> Name;
    std::optional<Zugang> Datenbank;
    Innen Gdt;
    std::optional<std::string> Schluessel;
    // Computed from Name and without storage of its own, so there is nothing to merge; the
    // description lists it as Derived.
    std::string Gross() const { return Name.value_or("") + "!"; }
    bool operator==(const Satz&) const = default;
};

} // namespace Zusammenfuehren

template <> struct Velmora::Core::RecordDescription<Zusammenfuehren::Innen> {
    static constexpr std::string_view Name = "Innen";
    static constexpr auto Members = std::tuple{Member("Pfad", &Zusammenfuehren::Innen::Pfad),
                                               Member("Zahl", &Zusammenfuehren::Innen::Zahl)};
};
template <> struct Velmora::Core::RecordDescription<Zusammenfuehren::Satz> {
    using S = Zusammenfuehren::Satz;
    static constexpr std::string_view Name = "Satz";
    static constexpr auto Members =
        std::tuple{Member("Name", &S::Name), Member("Datenbank", &S::Datenbank), Member("Gdt", &S::Gdt),
                   Secret("Schluessel", &S::Schluessel), Derived("Gross", &S::Gross)};
};

namespace {

using Zusammenfuehren::Satz;
using Zusammenfuehren::Zugang;

TEST(RecordMerge, KeepsWhatTheWriterChangedAndTakesEverythingElseFromTheOtherSide) {
    Satz basis;
    basis.Name = "Empfang";
    basis.Datenbank = Zugang{"alt", "probe:alt"};
    basis.Gdt = {"/gdt/ein", 1};

    // What the other writer saved meanwhile: the key, another path, another password.
    auto andere = basis;
    // None of these three changes touches what the base shares with the own version, so each must
    // survive unless a row changes the same member.
    andere.Schluessel = "probe:schluessel";
    andere.Gdt.Pfad = "/gdt/anders";
    andere.Datenbank->Kennwort = "probe:neu";

    // aendern is applied to a copy of the base and erwartet to a copy of the other version, so a
    // row states just how the result differs from what the other writer saved.
    struct Fall {
        const char* name;
        std::function<void(Satz&)> aendern;
        std::function<void(Satz&)> erwartet;
    };
    const std::vector<Fall> faelle = {
        {"nichts geändert", [](Satz&) {}, [](Satz&) {}},
        {"ein eigenes Feld gewinnt", [](Satz& s) { s.Name = "Labor"; }, [](Satz& s) { s.Name = "Labor"; }},
        {"auch gegen das des anderen", [](Satz& s) { s.Schluessel = "probe:eigen"; },
         [](Satz& s) { s.Schluessel = "probe:eigen"; }},
        {"entfernt ist geändert", [](Satz& s) { s.Name.reset(); }, [](Satz& s) { s.Name.reset(); }},
        {"ein Teil des inneren Satzes, der andere bleibt", [](Satz& s) { s.Gdt.Zahl = 2; },
         [](Satz& s) { s.Gdt.Zahl = 2; }},
        {"ein optionaler Satz geht ganz", [](Satz& s) { s.Datenbank->Server = "neu"; },
         [](Satz& s) {
             // Only Server was changed, but the optional moves as one value: the own "probe:alt"
             // comes along and the other writer's "probe:neu" is dropped. The plain member Gdt
             // behaves differently, as the row above keeps "/gdt/anders" beside the own Zahl.
             s.Datenbank = Zugang{"neu", "probe:alt"};
         }},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto eigene = basis;
        fall.aendern(eigene);
        auto erwartet = andere;
        fall.erwartet(erwartet);
        EXPECT_EQ(Velmora::Core::MergeChanges(basis, eigene, andere), erwartet);
    }
}

} // namespace
