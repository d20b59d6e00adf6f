/*
 * Shows that one member list per record type drives both its printable text and its JSON. The
 * RecordDescription specialisations name the members in output order and mark some as Secret or
 * Derived, and the two forms treat those marks differently. The tests fill a sample record and
 * compare whole strings, so reordering or renaming a list entry changes the expected texts as
 * well.
 */
#include <Velmora.Core/Record.h>
#include <gtest/gtest.h>

namespace Beispiel {

enum class Farbe { Rot = 0, Gruen = 1 };

struct Innen {
    int Zahl = 0;
    bool operator==(const Innen&) const = default;
};

struct Zugang {
    std::string Benutzer;
    std::string Kennwort;
    std::optional<Velmora::Core::Dezimal> Menge;
    std::optional<std::chrono::year_month_day> Datum;
    // The type is qualified because the member has the same name, which would otherwise change its
    // meaning within the class.
    Beispiel::Farbe Farbe = Beispiel::Farbe::Rot;
    std::optional<Innen> Unter;
    std::vector<int> Liste;

    std::string Anzeige() const { return Benutzer + "@"; }
    bool operator==(const Zugang&) const = default;
};

} // namespace Beispiel

template <> struct Velmora::Core::EnumNames<Beispiel::Farbe> {
    // The array size is written out, so a new enumerator needs both another pair and a larger
    // count.
    static constexpr std::array<std::pair<Beispiel::Farbe, std::string_view>, 2> Values{
        {{Beispiel::Farbe::Rot, "Rot"}, {Beispiel::Farbe::Gruen, "Gruen"}}};
};
template <> struct Velmora::Core::RecordDescription<Beispiel::Innen> {
    static constexpr std::string_view Name = "Innen";
    static constexpr auto Members = std::tuple{Member("Zahl", &Beispiel::Innen::Zahl)};
};
template <> struct Velmora::Core::RecordDescription<Beispiel::Zugang> {
    using Z = Beispiel::Zugang;
    static constexpr std::string_view Name = "Zugang";
    // Secret members print as *** but are written in full to JSON; Derived members are printed but
    // left out of JSON.
    static constexpr auto Members = std::tuple{
        Member("Benutzer", &Z::Benutzer), Secret("Kennwort", &Z::Kennwort), Member("Menge", &Z::Menge),
        Member("Datum", &Z::Datum),       Member("Farbe", &Z::Farbe),       Member("Unter", &Z::Unter),
        Member("Liste", &Z::Liste),       Derived("Anzeige", &Z::Anzeige)};
};

TEST(Record, PrintableFormComesFromTheMemberDescription) {
    using namespace std::chrono;
    Beispiel::Zugang z;
    z.Benutzer = "praxis";
    z.Kennwort = "geheim";
    // Empty optionals print as nothing after the equals sign, and the vector prints as a word, not
    // as its elements.
    EXPECT_EQ(Velmora::Core::ToPrintable(z),
              "Zugang { Benutzer = praxis, Kennwort = ***, Menge = , Datum = , "
              "Farbe = Rot, Unter = , Liste = Liste, Anzeige = praxis@ }");
    z.Menge = Velmora::Core::Dezimal::Parse("1.50");
    z.Datum = 2024y / May / 1d;
    // The enumeration has int as its fixed underlying type, so 7 is a legal value without a name;
    // it is printed as its number.
    z.Farbe = static_cast<Beispiel::Farbe>(7);
    z.Unter = Beispiel::Innen{12};
    // The printable form is meant for German readers: decimal comma and day before month, where
    // the JSON form has 1.50 and 2024-05-01. A nested record prints in the same pattern, inside
    // its own braces.
    EXPECT_EQ(Velmora::Core::ToPrintable(z),
              "Zugang { Benutzer = praxis, Kennwort = ***, Menge = 1,50, Datum = 01.05.2024, Farbe = 7, "
              "Unter = Innen { Zahl = 12 }, Liste = Liste, Anzeige = praxis@ }");
}

TEST(Record, EnumerationNumbersThatAreNoMemberReadAsNothing) {
    EXPECT_EQ(Velmora::Core::EnumFromNumber<Beispiel::Farbe>(1), Beispiel::Farbe::Gruen);
    // An unlisted number gives an empty optional instead of an enumeration value without a name.
    EXPECT_EQ(Velmora::Core::EnumFromNumber<Beispiel::Farbe>(5), std::nullopt);
}

TEST(Record, JsonFormComesFromTheSameDescription) {
    using namespace std::chrono;
    Beispiel::Zugang z;
    z.Benutzer = "a+b";
    z.Kennwort = "dpapi:xyz";
    z.Menge = Velmora::Core::Dezimal::Parse("1.50");
    z.Datum = 2024y / May / 1d;
    z.Liste = {1, 2};
    Velmora::Core::JsonWriter w;
    // The enumeration is written as its number, so Rot becomes 0, and the empty optional becomes
    // null instead of being dropped.
    Velmora::Core::WriteJson(w, z);
    // Secrets are stored in their protected form, so the JSON carries them; derived members are left out.
    EXPECT_EQ(w.Text(), R"({"Benutzer":"a\u002Bb","Kennwort":"dpapi:xyz","Menge":1.50,"Datum":"2024-05-01",)"
                        R"("Farbe":0,"Unter":null,"Liste":[1,2]})");
    // Trailing zeros of the fraction are cut, so 500 ms becomes .5, and a whole second has no
    // fraction at all.
    EXPECT_EQ(Velmora::Core::Json::InstantText(sys_days(2024y / May / 1d) + 12h + 500ms),
              "2024-05-01T12:00:00.5Z");
    EXPECT_EQ(Velmora::Core::Json::InstantText(Velmora::Core::ZeroInstant), "0001-01-01T00:00:00Z");
}

TEST(Record, AReadingWithoutTimeZoneKeepsItsFractionInJsonAndPrintsToTheSecond) {
    using namespace std::chrono;
    // 250000 microseconds are a quarter second, written as .25; no Z follows, because the reading
    // belongs to no time zone.
    const Velmora::Core::LocalDateTime reading{local_days{2024y / March / 5d} + 9h + 30min + 15s + 250000us};
    EXPECT_EQ(Velmora::Core::Json::LocalDateTimeText(reading), "2024-03-05T09:30:15.25");
    EXPECT_EQ(Velmora::Core::Json::LocalDateTimeText(Velmora::Core::LocalDateTime{local_days{1y / 1 / 1d}}),
              "0001-01-01T00:00:00");
    std::string text;
    Velmora::Core::Printing::PrintValue(text, reading);
    EXPECT_EQ(text, "05.03.2024 09:30:15");
}
