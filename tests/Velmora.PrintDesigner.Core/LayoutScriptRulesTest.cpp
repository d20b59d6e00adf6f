/*
 * Checks which node types may stand under which parent, and the messages a violation produces.
 * Short helpers build scripts as JSON text, the serializer turns them into documents, and Validate
 * walks these and collects issues with path, parent, child and a German message. The second test
 * reads the same rules directly through GetRule, BuildOverview and BuildRuleMap. Expected messages
 * are compared word for word, so a change to the rules or to the order of the allowed types shows
 * up in both tests.
 */
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Velmora::PrintDesigner::Core::Dsl;
using enum LayoutCommandType;

namespace {

// Scripts in a short form: each node as {"Type":…,"Children":[…]}.
std::string N(std::string_view typ, std::string_view kinder = "") {
    // The type goes in as it stands, so a name has to come quoted from Q while a bare 99 becomes a
    // numeric type. N(Q("item"), N(Q("text"))) gives
    // {"Type":"item","Children":[{"Type":"text","Children":[]}]}. Several children are joined with
    // commas by the caller.
    return "{\"Type\":" + std::string(typ) + ",\"Children\":[" + std::string(kinder) + "]}";
}
std::string Q(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}
std::string Doc(std::string_view nodes) {
    return "{\"Version\":1,\"Nodes\":[" + std::string(nodes) + "]}";
}

// These are the 38 types allowed at the root and in a slot, in the order the message lists them.
// Item and the three row slots are absent, as they belong under Column and Row only. The list has
// to follow the rule for the root, since it is part of the expected messages.
const std::string AlleAmWurzelrand =
    "Column, Row, Text, Image, Line, Baustein, Padding, PaddingTop, PaddingBottom, PaddingLeft, "
    "PaddingRight, "
    "PaddingVertical, PaddingHorizontal, Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight, AlignLeft, "
    "AlignRight, AlignCenter, AlignTop, AlignBottom, AlignMiddle, Background, Border, BorderColor, "
    "FontFamily, "
    "FontSize, FontColor, Bold, Italic, SemiBold, ShowOnce, SkipOnce, CollapseIfEmpty, ShowIf";

} // namespace

TEST(LayoutScriptRules, IssuesCarryPathParentChildAndMessageInTheOrderOfTheWalk) {
    const auto text = Q("text");
    // A path starts at $ and adds the type and the index among all siblings, so a text after an
    // item is /Text[1]. The root and slots need exactly one content node. If it is missing, the
    // issue names the first child; if there are two, it names the second content node. That issue
    // comes before the ones for the children. The walk goes on below a node that isn't allowed, so
    // one mistake can lead to several issues. A document without nodes has none.
    const struct {
        const char* name;
        std::string script;
        std::vector<LayoutScriptValidationIssue> issues;
    } faelle[] = {
        {"empty", Doc(""), {}},
        {"column with item holding a size and a text",
         Doc(N(Q("column"), N(Q("item"), N(Q("fontSize")) + "," + N(text)))),
         {}},
        {"designer shape with all three slots",
         Doc(N(Q("column"), N(Q("item"), N(Q("row"), N(Q("relativeItem"), N(text)) + "," +
                                                         N(Q("constantItem"), N(Q("line"))) + "," +
                                                         N(Q("autoItem"), N(Q("image"))))))),
         {}},
        {"only modifiers at the top",
         Doc(N(Q("bold")) + "," + N(Q("padding"))),
         {{"$", std::nullopt, Bold,
           "Ungueltige Struktur bei $: Es fehlt ein Content-Node (column, row, text, image oder line)."}}},
        {"two texts in an item",
         Doc(N(Q("column"), N(Q("item"), N(Q("bold")) + "," + N(text) + "," + N(Q("baustein"))))),
         {{"$/Column[0]/Item[0]", Item, Baustein,
           "Ungueltige Struktur bei $/Column[0]/Item[0]: Es ist nur ein Content-Node erlaubt (column, row, "
           "text, "
           "image oder line)."}}},
        {"text directly under a column",
         Doc(N(Q("column"), N(Q("item"), N(text)) + "," + N(text))),
         {{"$/Column[0]/Text[1]", Column, Text,
           "Ungueltige Struktur bei $/Column[0]/Text[1]: 'Text' ist unter 'Column' nicht erlaubt. Erlaubt: "
           "Item."}}},
        {"padding under a text",
         Doc(N(text, N(Q("padding")))),
         {{"$/Text[0]/Padding[0]", Text, Padding,
           "Ungueltige Struktur bei $/Text[0]/Padding[0]: 'Padding' ist unter 'Text' nicht erlaubt. Erlaubt: "
           "keine."}}},
        {"item at the top",
         Doc(N(Q("item"), N(text))),
         {{"$", std::nullopt, Item,
           "Ungueltige Struktur bei $: Es fehlt ein Content-Node (column, row, text, image oder line)."},
          {"$/Item[0]", std::nullopt, Item,
           "Ungueltige Struktur bei $/Item[0]: 'Item' ist unter 'Root' nicht erlaubt. Erlaubt: " +
               AlleAmWurzelrand + "."}}},
        {"text in a row and a slot in a slot",
         Doc(N(Q("row"), N(text) + "," + N(Q("autoItem"), N(Q("relativeItem"), N(text))))),
         {{"$/Row[0]/Text[0]", Row, Text,
           "Ungueltige Struktur bei $/Row[0]/Text[0]: 'Text' ist unter 'Row' nicht erlaubt. Erlaubt: "
           "RelativeItem, "
           "ConstantItem, AutoItem."},
          {"$/Row[0]/AutoItem[1]", AutoItem, RelativeItem,
           "Ungueltige Struktur bei $/Row[0]/AutoItem[1]: Es fehlt ein Content-Node (column, row, text, "
           "image oder "
           "line)."},
          {"$/Row[0]/AutoItem[1]/RelativeItem[0]", AutoItem, RelativeItem,
           "Ungueltige Struktur bei $/Row[0]/AutoItem[1]/RelativeItem[0]: 'RelativeItem' ist unter "
           "'AutoItem' nicht "
           "erlaubt. Erlaubt: " +
               AlleAmWurzelrand.substr(0) + "."}}},
        {"unknown number under a column, with children",
         Doc(N(Q("column"), N("99", N(text) + "," + N("99")))),
         {{"$/Column[0]/99[0]", Column, LayoutCommandType{99},
           "Ungueltige Struktur bei $/Column[0]/99[0]: '99' ist unter 'Column' nicht erlaubt. Erlaubt: "
           "Item."},
          {"$/Column[0]/99[0]/Text[0]", LayoutCommandType{99}, Text,
           "Ungueltige Struktur bei $/Column[0]/99[0]/Text[0]: 'Text' ist unter '99' nicht erlaubt. Erlaubt: "
           "keine."},
          {"$/Column[0]/99[0]/99[1]", LayoutCommandType{99}, LayoutCommandType{99},
           "Ungueltige Struktur bei $/Column[0]/99[0]/99[1]: '99' ist unter '99' nicht erlaubt. Erlaubt: "
           "keine."}}},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto document = LayoutScriptJsonSerializer::Deserialize(fall.script);
        // A script with a typing error would be read as an empty document and then pass as valid.
        // So each case must yield nodes, except the one that is empty on purpose.
        if (fall.script != Doc("")) {
            ASSERT_FALSE(document.Nodes.empty());
        }
        const auto result = LayoutScriptRules::Validate(document);
        // The counts must agree before the loop indexes both lists. The issues are compared in
        // printed form, so a mismatch shows all printed fields at once.
        ASSERT_EQ(result.Issues.size(), fall.issues.size());
        for (std::size_t i = 0; i < fall.issues.size(); ++i)
            EXPECT_EQ(Velmora::Core::ToPrintable(result.Issues[i]),
                      Velmora::Core::ToPrintable(fall.issues[i]));
        EXPECT_EQ(result.IsValid(), fall.issues.empty());
    }
    // A null document counts as valid, just like an empty one.
    EXPECT_TRUE(LayoutScriptRules::Validate(nullptr).IsValid());
}

TEST(LayoutScriptRules, RulesAndLabelsForEveryParent) {
    // No parent type stands for the root. Its rule and the one for Item allow the same 38 child
    // types.
    const auto wurzel = LayoutScriptRules::GetRule(std::nullopt);
    EXPECT_EQ(wurzel.AllowedChildTypes.size(), 38u);
    EXPECT_TRUE(wurzel.AllowsMultipleChildren);
    EXPECT_EQ(LayoutScriptRules::GetRule(Item).AllowedChildTypes, wurzel.AllowedChildTypes);
    // The parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(LayoutScriptRules::GetRule(Row).AllowedChildTypes,
              (std::vector{RelativeItem, ConstantItem, AutoItem}));
    EXPECT_EQ(LayoutScriptRules::GetRule(Column).AllowedChildTypes, std::vector{Item});
    const auto text = LayoutScriptRules::GetRule(Text);
    EXPECT_TRUE(text.AllowedChildTypes.empty());
    EXPECT_FALSE(text.AllowsMultipleChildren);
    // A number without a name still gets a rule: it carries that number as parent and allows no
    // children, which is where the "keine" in the messages above comes from.
    const auto fremd = LayoutScriptRules::GetRule(LayoutCommandType{-3});
    EXPECT_EQ(fremd.ParentType, LayoutCommandType{-3});
    EXPECT_TRUE(fremd.AllowedChildTypes.empty());

    const auto uebersicht = LayoutScriptRules::BuildOverview();
    // The overview has one entry more than the map, namely the root rule at index 0. The size is
    // asserted first because index 42 is the last valid one.
    ASSERT_EQ(uebersicht.size(), 43u);
    EXPECT_EQ(uebersicht[0], wurzel);
    EXPECT_EQ(uebersicht[42].ParentType, Baustein);
    EXPECT_EQ(LayoutScriptRules::BuildRuleMap().size(), 42u);

    // Slot parents are the four item types and the root; Column and Row hold slots but aren't
    // slots themselves.
    for (const auto typ : {Item, RelativeItem, ConstantItem, AutoItem})
        EXPECT_TRUE(LayoutScriptRules::IsSlotParent(typ));
    EXPECT_TRUE(LayoutScriptRules::IsSlotParent(std::nullopt));
    EXPECT_FALSE(LayoutScriptRules::IsSlotParent(Column));
    EXPECT_FALSE(LayoutScriptRules::IsSlotParent(Row));
    EXPECT_EQ(LayoutScriptRules::GetParentLabel(std::nullopt), "Root");
    EXPECT_EQ(LayoutScriptRules::GetParentLabel(RelativeItem), "RelativeItem");
    EXPECT_EQ(LayoutScriptRules::GetParentLabel(LayoutCommandType{99}), "99");
}
