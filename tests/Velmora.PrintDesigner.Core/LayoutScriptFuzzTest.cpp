/*
 * Feeds random and partly damaged script texts to the layout script reader and checks that
 * whatever it reads can be written and read again without change. ScriptGenerator assembles the
 * JSON text from pools of values, with one random source behind every choice. The test then takes
 * each document through validation, clipboard reading, normalising, copying and pasting. Two
 * counters make sure that enough rounds got past the reader for the result to mean something.
 */
#include "LayoutTestSupport.h"

#include <Beschaedigung.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <Velmora.PrintDesigner.Core/LayoutZwischenablage.h>
#include <array>
#include <gtest/gtest.h>
#include <random>

using namespace Velmora::PrintDesigner::Core;
using namespace Velmora::PrintDesigner::Core::Dsl;

namespace {

// Random scripts that look like layout scripts often enough to reach every branch of the reader: real
// operation and member names in any letter case, numbers at the edges of their types, escapes, nulls,
// unknown members, deep nesting; then some of them damaged.
class ScriptGenerator {
public:
    // The same seed gives the same scripts on each run with the same standard library; the
    // distribution used in Below may differ between libraries.
    explicit ScriptGenerator(std::uint32_t seed) : random_(seed) {}

    std::string Script() {
        std::string out = "{";
        if (Below(8) != 0)
            out += Name("Version") + ":" + Wahl(Ganzzahlen, GuteGanzzahlen) + ",";
        if (Below(6) == 0)
            out += "\"velmoraLayout\":" + Wahl(Ganzzahlen, GuteGanzzahlen) + ",\"Art\":" + Art() + ",";
        out += Name("Nodes") + ":" + Liste(0);
        if (Below(5) == 0)
            out += ",\"Fremd\":" + Wert(0);
        return out + "}";
    }

    std::string Damaged(std::string text) {
        static constexpr std::string_view Noise = "[]{}\",:\\ 0-.eE\xff\xc3\x80nultrf";
        // The damage draws its numbers from Below as well, so it repeats along with the script.
        return Testhilfe::Beschaedigt(
            std::move(text), [this](std::size_t n) { return Below(n); }, Noise);
    }

    std::size_t Below(std::size_t n) {
        // Gives a number from 0 to n - 1. For n = 0 the subtraction would wrap round to the
        // largest size_t, so that case returns 0.
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }

private:
    // Each pool lists the values a reader takes first, then those it must refuse.
    static constexpr std::array<std::string_view, 12> Ganzzahlen{
        "1", "0", "-1", "3", "2147483647", "-2147483648", "99", "2147483648", "1.0", "1e2", "\"1\"", "null"};
    // The number of leading entries the reader takes; it has to move with the array. Indexes 0 to
    // 6 end at "99", and the next entry, 2147483648, no longer fits a 32-bit int.
    static constexpr std::size_t GuteGanzzahlen = 7;
    static constexpr std::array<std::string_view, 14> Zahlen{"0",        "-0",
                                                             "0.5",      "10",
                                                             "1E+20",    "1e-400",
                                                             "-1E-05",   "123456789012345678901234567890",
                                                             "4.9e-324", "1.7976931348623157e308",
                                                             "null",     "1e400",
                                                             "\"10\"",   "true"};
    // Here null still counts as accepted, as does 1e-400, which is too small for a double; 1e400
    // is too large and is the first one refused.
    static constexpr std::size_t GuteZahlen = 11;
    static constexpr std::array<std::string_view, 12> Texte{"\"\"",
                                                            "\"Praxis {[Betriebstaette.Name]}\"",
                                                            "\"\\u00fc\\u00FC<>&'+`\\\"\"",
                                                            "\"\\uD83D\\uDE00\"",
                                                            "\"Zeile\\r\\nZwei\\t\\u0007\"",
                                                            "\"\\/\\\\\"",
                                                            "\"\xC3\xBC\"",
                                                            "null",
                                                            "\"\\uD800\"",
                                                            "\"\xC3\"",
                                                            "5",
                                                            "[]"};
    // Refused from here on are half of a surrogate pair, a UTF-8 sequence that breaks off, and
    // values that are not strings.
    static constexpr std::size_t GuteTexte = 8;
    static constexpr std::array<std::string_view, 10> Bytes{
        "\"\"",         "\"AQID\"", "\"AQI=\"",  "\"AQ==\"", "null",
        "\"AQIDBA==\"", "\"AQ=\"",  "\"A Q==\"", "\"_-8=\"", "1"};
    // The refused ones have wrong padding, a space inside, letters from the URL form of Base64, or
    // are no string.
    static constexpr std::size_t GuteBytes = 6;
    static constexpr std::array<std::string_view, 16> Typen{
        "column", "row",      "item",     "relativeItem", "constantItem", "autoItem", "text",  "image",
        "line",   "baustein", "fontSize", "alignLeft",    "showIf",       "Padding",  "blink", ""};
    static constexpr std::size_t GuteTypen = 14;

    /// Mostly a value the reader takes, now and then one it refuses.
    std::string Wahl(const auto& pool, std::size_t gute) {
        // One pick in twelve draws from the whole pool and may still hit a good value. For
        // Ganzzahlen, with 5 of 12 refused, about 3.5 percent of the picks are bad, few enough for
        // whole scripts to survive.
        return std::string(pool[Below(12) == 0 ? Below(pool.size()) : Below(gute)]);
    }

    std::string_view Pick(const auto& pool) { return pool[Below(pool.size())]; }

    std::string Name(std::string_view name) {
        std::string out(name);
        // One name in four has its letters raised at random, since member names must be read in
        // any case.
        if (Below(4) == 0)
            for (auto& c : out)
                if (Below(2) == 0)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return "\"" + out + "\"";
    }

    std::string Art() {
        static constexpr std::array<std::string_view, 8> Arten{
            "\"block\"", "\"SPALTE\"", "\"zeile\"", "\"layout\"", "3", "7", "\"tabelle\"", "null"};
        return std::string(Pick(Arten));
    }

    std::string Typ() {
        switch (Below(6)) {
        case 0:
            // Numbers from -3 to 46, so negative ones occur too.
            return std::to_string(static_cast<int>(Below(50)) - 3);
        case 1: {
            std::string name = Wahl(Typen, GuteTypen);
            for (auto& c : name)
                if (Below(3) == 0)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return "\"" + name + "\"";
        }
        default:
            // The cut at 40 leaves the name whole, as none is that long; one time in forty just
            // two letters remain, such as "co" for "column".
            return "\"" + Wahl(Typen, GuteTypen).substr(0, Below(40) == 0 ? 2 : 40) + "\"";
        }
    }

    std::string Liste(std::size_t tiefe) {
        if (Below(30) == 0)
            return "null";
        std::string out = "[";
        // Up to three children near the top, up to two further down, and none beyond depth 40,
        // which ends the recursion.
        const auto anzahl = tiefe > 40 ? 0 : Below(tiefe < 3 ? 4 : 3);
        for (std::size_t i = 0; i < anzahl; ++i) {
            if (i > 0)
                out += ",";
            out += Below(25) == 0 ? "null" : Knoten(tiefe + 1);
        }
        return out + "]";
    }

    std::string Knoten(std::size_t tiefe) {
        std::string out = "{";
        bool erstes = true;
        // Every member is optional, so the comma depends on whether one has been written before,
        // not on a fixed position.
        const auto member = [&](std::string text) {
            if (!erstes)
                out += ",";
            erstes = false;
            out += text;
        };
        if (Below(10) != 0)
            member(Name("Type") + ":" + Typ());
        if (Below(3) == 0)
            member(Name("TextValue") + ":" + Wahl(Texte, GuteTexte));
        if (Below(3) == 0)
            member(Name("NumberValue") + ":" + Wahl(Zahlen, GuteZahlen));
        if (Below(8) == 0)
            member(Name("ByteValue") + ":" + Wahl(Bytes, GuteBytes));
        if (Below(12) == 0)
            member("\"NodeId\":\"abc\"");
        if (Below(15) == 0)
            member("\"Unbekannt\":" + Wert(0));
        // Deep chains now and then, to cross the nesting limit.
        const bool kette = tiefe > 2 && Below(3) == 0;
        // A chain calls Knoten directly and so gets past the depth limit in Liste. It ends by
        // chance, as a node continues it one time in three.
        if (kette || Below(4) != 0)
            member(Name("Children") + ":" + (kette ? "[" + Knoten(tiefe + 1) + "]" : Liste(tiefe)));
        return out + "}";
    }

    std::string Wert(std::size_t tiefe) {
        // Beyond depth 3 the choice is limited to the three plain values, so nested lists and
        // objects come to an end.
        switch (tiefe > 3 ? Below(3) : Below(5)) {
        case 0:
            return Wahl(Zahlen, GuteZahlen);
        case 1:
            return Wahl(Texte, GuteTexte);
        case 2:
            return "true";
        case 3:
            return "[" + Wert(tiefe + 1) + "," + Wert(tiefe + 1) + "]";
        default:
            return "{\"a\":" + Wert(tiefe + 1) + "}";
        }
    }

    std::mt19937 random_;
};

} // namespace

TEST(LayoutScriptFuzz, WhatTheReaderReadsWritesBackAndReadsTheSame) {
    ScriptGenerator generator(20261217);
    std::size_t gelesen = 0;
    std::size_t eingefuegt = 0;
    for (int runde = 0; runde < 1200; ++runde) {
        auto text = generator.Script();
        if (generator.Below(3) == 0)
            text = generator.Damaged(text);
        SCOPED_TRACE(text);

        auto document = LayoutScriptJsonSerializer::Deserialize(text);
        // A document without nodes is not counted, whether the text was refused or simply had
        // none.
        if (!document.Nodes.empty())
            ++gelesen;
        // Both the compact and the indented form must survive the round trip. Comparing the nodes
        // shows that nothing was lost, and comparing the texts shows that writing is stable.
        for (const bool eingerueckt : {false, true}) {
            const auto geschrieben = LayoutScriptJsonSerializer::Serialize(document, eingerueckt);
            auto wieder = LayoutScriptJsonSerializer::Deserialize(geschrieben);
            ASSERT_EQ(wieder.Version, document.Version);
            ASSERT_TRUE(LayoutTest::GleicheListe(wieder.Nodes, document.Nodes)) << geschrieben;
            ASSERT_EQ(LayoutScriptJsonSerializer::Serialize(wieder, eingerueckt), geschrieben);
        }

        // What reads also checks and edits without harm.
        LayoutScriptRules::Validate(document);
        LayoutKopieArt art{};
        LayoutScriptNodeList nodes;
        // The result is not looked at: the text may or may not be a clipboard text, and the call
        // just has to get through it.
        LayoutZwischenablage::TryLesen(text, art, nodes);
        LayoutScriptBearbeitung bearbeitung(document);
        // Taken before normalising and compared after it, so Skript must already return the
        // normalised form.
        const auto skript = bearbeitung.Skript();
        bearbeitung.Normalisieren();
        ASSERT_EQ(bearbeitung.Skript(), skript);
        // Some documents give no copy; the paste is skipped for those.
        if (const auto kopie = LayoutZwischenablage::Kopieren(document, "")) {
            // A refused paste (an operation number that names nothing) leaves the document as it was.
            const auto vorher = LayoutScriptJsonSerializer::Serialize(document, false);
            if (!LayoutZwischenablage::Einfuegen(document, "", kopie->Text).Erfolg)
                ASSERT_EQ(LayoutScriptJsonSerializer::Serialize(document, false), vorher);
            else
                ++eingefuegt;
        }
    }
    // The generator must reach past the reader's refusals often enough to mean something.
    EXPECT_GT(gelesen, 250u);
    // Of 1200 rounds more than 250 must yield nodes and more than 150 a successful paste. If a
    // change to the pools or the odds pushes them below that, the checks above would pass without
    // testing much.
    EXPECT_GT(eingefuegt, 150u);
}
