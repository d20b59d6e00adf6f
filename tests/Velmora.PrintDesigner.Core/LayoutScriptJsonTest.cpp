/*
 * Pins down how layout scripts and copy envelopes are read from JSON and written back. Many cases
 * run a text through Deserialize and then Serialize and compare the characters, which checks
 * reading and the one written form together. A script that can't be read raises no error but
 * yields a document of version 1 without nodes, whereas the envelope reader throws on an unknown
 * kind name. Larger scripts come from the test data folder through Datei; the others are literals
 * that stand next to their expected output.
 */
#include "LayoutTestSupport.h"

#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJson.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace Velmora::PrintDesigner::Core::Dsl;
using LayoutTest::Datei;

namespace {

// This is the state the reader falls back to. A well-formed script of version 1 with an empty list
// looks the same, so telling a script that was read from one that was refused takes another
// version or at least one node.
bool IstLeer(const LayoutScriptDocument& document) {
    return document.Version == 1 && document.Nodes.empty();
}

} // namespace

TEST(LayoutScriptJson, HandWrittenScriptsRoundTripByteForByte) {
    // The flag has to match how the file itself is laid out, because the comparison covers line
    // breaks and indentation too.
    const struct {
        const char* datei;
        bool eingerueckt;
    } faelle[] = {{"kopf.json", true}, {"kompakt.json", false}, {"tiefe-64.json", false}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.datei);
        const auto text = Datei(fall.datei);
        // Datei gives an empty string when the file can't be opened, so this stops the test with a
        // clear cause instead of a misleading mismatch further down.
        ASSERT_FALSE(text.empty());
        auto document = LayoutScriptJsonSerializer::Deserialize(text);
        ASSERT_FALSE(document.Nodes.empty());
        EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(document, fall.eingerueckt), text);
    }
}

TEST(LayoutScriptJson, TheHandWrittenHeaderReadsAsWritten) {
    auto document = LayoutScriptJsonSerializer::Deserialize(Datei("kopf.json"));
    EXPECT_EQ(document.Version, 3);
    // The nodes are reached by position, so these index chains depend on the exact shape of
    // kopf.json. The size check guards the later access to slots[0] and slots[1].
    const auto& slots = document.Nodes[0]->Children[0]->Children[0]->Children;
    ASSERT_EQ(slots.size(), 3u);
    const auto& textBlock = slots[0]->Children[0]->Children[0]->Children;
    EXPECT_EQ(textBlock[3]->Type, LayoutCommandType::Text);
    // The text mixes umlauts, a character outside the basic plane, quotes, markup characters, line
    // breaks and a control character, so it covers both escaped and plain characters of a JSON
    // string.
    EXPECT_EQ(*textBlock[3]->TextValue,
              "Praxis Dr. Müller & Söhne <b>\"Grüße\"</b> 'a'+b `c` \\ € 😀\r\n\tZeile\a");
    const auto& bild = slots[0]->Children[0]->Children[1]->Children[1];
    EXPECT_EQ(bild->Type, LayoutCommandType::Image);
    ASSERT_TRUE(bild->ByteValue);
    EXPECT_EQ(bild->ByteValue->size(), 26u);
    EXPECT_EQ((*bild->ByteValue)[1], 'P');
    EXPECT_EQ(*slots[1]->NumberValue, 42.5);
    const auto& fremd = slots[1]->Children[0]->Children[1]->Children[2];
    // A type number without a name is kept as that number instead of making the script unreadable.
    EXPECT_EQ(static_cast<int>(fremd->Type), 99);
    // An empty text is a value of its own: the optional must be set and hold "", which differs
    // from an absent TextValue.
    EXPECT_EQ(fremd->TextValue, std::optional<std::string>(""));
}

TEST(LayoutScriptJson, DamagedScriptsReadAsAnEmptyDocument) {
    for (const auto* datei : {"kaputt-abgeschnitten.json", "kaputt-falsche-art.json", "kaputt-tiefe-65.json",
                              "kaputt-unbekannte-operation.json"}) {
        SCOPED_TRACE(datei);
        const auto text = Datei(datei);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(IstLeer(LayoutScriptJsonSerializer::Deserialize(text)));
    }
    const char* texte[] = {
        "",
        "   \r\n\t ",
        "null",
        "[]",
        "{",
        "{\"Version\":1,\"Nodes\":[]",
        "\"text\"",
        "{\"Version\":\"1\",\"Nodes\":[]}",
        "{\"Version\":1.0,\"Nodes\":[]}",
        "{\"Version\":2147483648,\"Nodes\":[]}",
        "{\"Version\":null,\"Nodes\":[]}",
        "{\"Version\":1,\"Nodes\":{}}",
        "{\"Version\":1,\"Nodes\":[5]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"text\",\"Children\":{}}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":null}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":true}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":6.0}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"6\"}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"\"}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"text\",\"TextValue\":5}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"line\",\"NumberValue\":\"1\"}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"line\",\"NumberValue\":1e400}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"image\",\"ByteValue\":\"AQID AQ==\"}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"image\",\"ByteValue\":[1,2]}]}",
        "{\"Version\":1,\"Nodes\":[]} // Kommentar",
        "{\"Version\":1,\"Nodes\":[/* x */]}",
        "{\"Version\":1,\"Nodes\":[],}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"text\",\"Children\":[],}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"text\",\"TextValue\":\"\\uD800\"}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"text\",\"TextValue\":\"\xC3\"}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"text\",\"Children\":[{\"Type\":\"ShowWhen\"}]}]}",
        "{\"Version\":1,\"Nodes\":[{\"Type\":\"text\"}]} x",
    };
    for (const auto* text : texte) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(IstLeer(LayoutScriptJsonSerializer::Deserialize(text)));
    }
}

TEST(LayoutScriptJson, NestingIsReadUpTo64JsonLevels) {
    EXPECT_FALSE(LayoutScriptJsonSerializer::Deserialize(Datei("tiefe-64.json")).Nodes.empty());
    EXPECT_TRUE(LayoutScriptJsonSerializer::Deserialize(Datei("kaputt-tiefe-65.json")).Nodes.empty());
    // Depth counts for members nobody reads as well.
    std::string tief = "{\"Version\":1,\"Nodes\":[],\"X\":";
    // The outer object is level 1, so 63 nested arrays reach exactly level 64.
    tief += std::string(63, '[') + std::string(63, ']') + "}";
    EXPECT_EQ(LayoutScriptJsonSerializer::Deserialize(tief).Version, 1);
    // One more array makes 65 levels. A successful read would give version 7, so the 1 shows that
    // the fallback was returned.
    auto zuTief = "{\"Version\":7,\"Nodes\":[],\"X\":" + std::string(64, '[') + std::string(64, ']') + "}";
    EXPECT_EQ(LayoutScriptJsonSerializer::Deserialize(zuTief).Version, 1);
    // With 63 arrays the same kind of script is accepted, and version 7 proves that it was really
    // read, because the fallback has version 1.
    EXPECT_EQ(LayoutScriptJsonSerializer::Deserialize("{\"Version\":7,\"X\":" + std::string(63, '[') +
                                                      std::string(63, ']') + "}")
                  .Version,
              7);
}

TEST(LayoutScriptJson, NamesAreReadInAnyLetterCaseAndTypesAsNumbers) {
    const struct {
        const char* text;
        const char* geschrieben;
    } faelle[] = {
        {R"({"nodes":[{"type":"TEXT","textValue":"a"}]})",
         R"({"Version":1,"Nodes":[{"Type":"text","TextValue":"a","Children":[]}]})"},
        {R"({"VERSION":3,"NODES":[{"TYPE":6,"CHILDREN":null}]})",
         R"({"Version":3,"Nodes":[{"Type":"text","Children":[]}]})"},
        {R"({"Nodes":[{"Type":"RELATIVEITEM"},{"Type":"paddinghorizontal","NumberValue":2}]})",
         R"({"Version":1,"Nodes":[{"Type":"relativeItem","Children":[]},{"Type":"paddingHorizontal","NumberValue":2,"Children":[]}]})"},
        // The id is never read; unknown members are skipped; a later duplicate wins.
        {R"({"Version":1,"Nodes":[{"NodeId":"abc","Type":"row","Farbe":{"a":[1,2]},"type":"column"}]})",
         R"({"Version":1,"Nodes":[{"Type":"column","Children":[]}]})"},
        // Absent arguments and null entries of a list.
        {R"({"Nodes":[null,{"Type":-1,"TextValue":null,"NumberValue":null,"ByteValue":null,"Children":[null]}]})",
         R"({"Version":1,"Nodes":[{"Type":-1,"Children":[]}]})"},
        {R"({"Version":1,"Nodes":null})", R"({"Version":1,"Nodes":[]})"},
        {R"({"Version":-5})", R"({"Version":-5,"Nodes":[]})"},
        {R"({"Nodes":[{"Type":"line","NumberValue":0}]})",
         R"({"Version":1,"Nodes":[{"Type":"line","NumberValue":0,"Children":[]}]})"},
        {R"({"Nodes":[{"Type":"line","NumberValue":10.0}]})",
         R"({"Version":1,"Nodes":[{"Type":"line","NumberValue":10,"Children":[]}]})"},
        {R"({"Nodes":[{"Type":"line","NumberValue":1e-400}]})",
         R"({"Version":1,"Nodes":[{"Type":"line","NumberValue":0,"Children":[]}]})"},
        {R"({"Nodes":[{"Type":"line","NumberValue":-0.0}]})",
         R"({"Version":1,"Nodes":[{"Type":"line","NumberValue":-0,"Children":[]}]})"},
        {R"({"Nodes":[{"Type":"image","ByteValue":""}]})",
         R"({"Version":1,"Nodes":[{"Type":"image","ByteValue":"","Children":[]}]})"},
        {R"({"Nodes":[{"Type":"text","TextValue":"\u00fc\/\"<>&'+`"}]})",
         R"({"Version":1,"Nodes":[{"Type":"text","TextValue":"\u00FC/\u0022\u003C\u003E\u0026\u0027\u002B\u0060","Children":[]}]})"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.text);
        auto document = LayoutScriptJsonSerializer::Deserialize(fall.text);
        EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(document, false), fall.geschrieben);
    }
}

// The indented form uses CRLF and two spaces per level, and an empty list stays on one line. A
// null document is written like a default one.
TEST(LayoutScriptJson, AnAbsentOrEmptyDocumentIsWrittenWithItsVersionAndAnEmptyList) {
    EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(nullptr, true),
              "{\r\n  \"Version\": 1,\r\n  \"Nodes\": []\r\n}");
    LayoutScriptDocument leer;
    EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(leer, false), R"({"Version":1,"Nodes":[]})");
}

TEST(LayoutScriptJson, EveryReadingGivesNewIdsAndWritingStaysTheSame) {
    const auto text = Datei("kopf.json");
    auto a = LayoutScriptJsonSerializer::Deserialize(text);
    auto b = LayoutScriptJsonSerializer::Deserialize(text);
    EXPECT_NE(a.Nodes[0]->NodeId, b.Nodes[0]->NodeId);
    // An id consists of 32 lower-case hex digits; the search below finds no other character.
    EXPECT_EQ(a.Nodes[0]->NodeId.size(), 32u);
    EXPECT_EQ(a.Nodes[0]->NodeId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(LayoutScriptJsonSerializer::Serialize(a, true), LayoutScriptJsonSerializer::Serialize(a, true));

    std::set<std::string> ids;
    std::size_t knoten = 0;
    // A lambda can't name itself, so it is handed to itself as selbst. The explicit void return
    // type is needed because the recursive call comes before a return type could be deduced.
    const auto sammle = [&](const auto& selbst, const LayoutScriptNodeList& liste) -> void {
        for (const auto& node : liste) {
            ++knoten;
            ids.insert(node->NodeId);
            selbst(selbst, node->Children);
        }
    };
    sammle(sammle, a.Nodes);
    // The set drops duplicates, so equal counts mean that no two nodes of the tree share an id.
    EXPECT_EQ(ids.size(), knoten);
}

TEST(LayoutScriptJson, EnsureNodeIdsFillsOnlyMissingIds) {
    auto oben = LayoutScriptNode::Neu(LayoutCommandType::Column);
    auto unten = LayoutScriptNode::Neu(LayoutCommandType::Item);
    oben->NodeId = "fest";
    // An id of nothing but whitespace counts as missing. The node lies below another one, which
    // shows that the children are visited too, even where the parent keeps its id.
    unten->NodeId = " \t";
    oben->Children.push_back(unten);
    LayoutScriptNodeList liste{oben};
    LayoutScriptJsonSerializer::EnsureNodeIds(liste);
    EXPECT_EQ(oben->NodeId, "fest");
    EXPECT_EQ(unten->NodeId.size(), 32u);
}

TEST(LayoutScriptJson, ImageBytesSurviveWritingAndReading) {
    LayoutScriptDocument document;
    auto bild = LayoutScriptNode::Neu(LayoutCommandType::Image);
    // Seven bytes leave one over after two groups of three: 00 01 02 gives AAEC, FF FE 80 gives
    // //6A, and 7F gives fw==. The padding and the plain slashes must both survive.
    bild->ByteValue = std::vector<std::uint8_t>{0, 1, 2, 0xFF, 0xFE, 0x80, 0x7F};
    document.Nodes.push_back(bild);
    const auto text = LayoutScriptJsonSerializer::Serialize(document, true);
    EXPECT_NE(text.find("\"ByteValue\": \"AAEC//6Afw==\""), std::string::npos);
    EXPECT_EQ(LayoutScriptJsonSerializer::Deserialize(text).Nodes[0]->ByteValue, bild->ByteValue);
}

TEST(LayoutScriptJson, TheEnvelopeIsCompactWithMarkerKindAndNodes) {
    const auto text = Datei("umschlag-zeile.json");
    const auto umschlag = LayoutScriptJson::LeseUmschlag(text, LayoutScriptJson::Umschlag());
    ASSERT_TRUE(umschlag);
    EXPECT_EQ(umschlag->Version, 1);
    EXPECT_EQ(umschlag->Art, LayoutKopieArt::Zeile);
    ASSERT_EQ(umschlag->Nodes.size(), 1u);
    EXPECT_EQ(LayoutScriptJson::Schreibe(*umschlag, LayoutScriptJson::Umschlag()), text);

    // The first three kinds are written by name; 9 has none and is written as a bare number. The
    // envelope is otherwise left at its defaults, which supply version 1 and the empty list.
    for (const auto& [art, name] : {std::pair{LayoutKopieArt::Block, "\"block\""},
                                    {LayoutKopieArt::Spalte, "\"spalte\""},
                                    {LayoutKopieArt::Layout, "\"layout\""},
                                    {LayoutKopieArt{9}, "9"}}) {
        LayoutUmschlag u;
        u.Art = art;
        EXPECT_EQ(LayoutScriptJson::Schreibe(u, LayoutScriptJson::Umschlag()),
                  std::string("{\"velmoraLayout\":1,\"Art\":") + name + ",\"Nodes\":[]}");
    }
    // Member and kind names are matched in any letter case here, and Nodes may be absent.
    const auto gross =
        LayoutScriptJson::LeseUmschlag(R"({"VELMORALAYOUT":2,"art":"SPALTE"})", LayoutScriptJson::Umschlag());
    ASSERT_TRUE(gross);
    EXPECT_EQ(gross->Version, 2);
    EXPECT_EQ(gross->Art, LayoutKopieArt::Spalte);
    // An unknown kind name is reported by an exception, so callers of LeseUmschlag have to handle
    // it themselves.
    EXPECT_THROW(LayoutScriptJson::LeseUmschlag(R"({"velmoraLayout":1,"Art":"tabelle"})",
                                                LayoutScriptJson::Umschlag()),
                 LayoutScriptJsonFehler);
}
