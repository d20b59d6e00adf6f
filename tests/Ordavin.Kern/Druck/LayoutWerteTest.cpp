/*
 * Checks the value side of LayoutScriptRenderer without drawing a page: colours, text templates,
 * conditions, page number marks and image variables. The static functions are called directly,
 * while the others run on a renderer with an empty script that gets its values from Druckwerte.
 * The cases separate a name that is missing from one that is present without a value, because
 * templates, conditions and images treat the two differently.
 */
#include "LayoutSkript.h"

#include <Ordavin.Kern/Druck/LayoutScriptRenderer.h>
#include <Velmora.Scripting/ExpressionException.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Druck;
using Velmora::Scripting::Parameters;

namespace {

// Values in two nested groups, reached as "Patient.VollerName", and some at the top level. A
// monostate is a name that exists without a value. The logo is a data URI whose base64 text is
// broken by a line end, so decoding has to cope with that.
std::shared_ptr<const Parameters> Druckwerte() {
    Parameters patient;
    patient.Set("VollerName", std::string("Li Wei"));
    patient.Set("Geburtsdatum", std::monostate{});
    Parameters praxis;
    praxis.Set(
        "Logo",
        std::string("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4\r\n"
                    "2mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="));
    praxis.Set("Leer", std::string(""));
    praxis.Set("Kaputt", std::string("xyz"));
    Parameters p;
    p.Set("Patient", patient);
    p.Set("Betriebstaette", praxis);
    p.Set("Ja", std::string("ja"));
    p.Set("Nichts", std::monostate{});
    p.Set("Falsch", false);
    return std::make_shared<const Parameters>(p);
}

// The empty script gives a renderer without nodes, which is enough here: the tested methods need
// only Variables.
LayoutScriptRenderer Renderer() {
    LayoutScriptRenderer r("");
    r.Variables = Druckwerte();
    return r;
}

} // namespace

TEST(LayoutWerte, FarbenWerdenZuAlphaZuerst) {
    // Alpha moves to the front. 0.5 times 255 is 127.5 and is cut to 127, hex 7F; an alpha above 1
    // or one that is no number becomes FF. Short forms double their digits: "#1234" is 11 22 33
    // 44, and 44 goes first. What is not recognised, such as "red", comes back unchanged.
    const std::pair<const char*, const char*> faelle[] = {
        {"rgb(255, 0, 0)", "#FFFF0000"},
        {"rgba(0,0,0,0.5)", "#7F000000"},
        {"RGBA(0,0,0,2)", "#FF000000"},
        {"rgba(0,0,0,1.2.3)", "#FF000000"},
        {"#abc", "#FFaabbcc"},
        {"#1234", "#44112233"},
        {"#11223344", "#44112233"},
        {" #102030 ", "#FF102030"},
        {"red", "red"},
        {"#12345", "#12345"},
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(LayoutScriptRenderer::ConvertHtmlColor(ein), aus) << ein;
    // A colour channel beyond 255 is an error, unlike a too large alpha, which is limited.
    EXPECT_THROW(LayoutScriptRenderer::ConvertHtmlColor("rgb(256,0,0)"), std::out_of_range);
    // Eight digits with "#" carry alpha last, without it first.
    EXPECT_EQ(LayoutScriptRenderer::Farbe(LayoutScriptRenderer::ConvertHtmlColor("#11223344")),
              QColor(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(LayoutScriptRenderer::Farbe("11223344"), QColor(0x22, 0x33, 0x44, 0x11));
    EXPECT_EQ(LayoutScriptRenderer::Farbe("#F00"), QColor(255, 0, 0));
    // Names and wrong digits that ConvertHtmlColor lets through are refused here at the latest.
    for (const char* falsch : {"red", "#12345", "#GGGGGG", ""})
        EXPECT_THROW(LayoutScriptRenderer::Farbe(falsch), std::invalid_argument) << falsch;
}

TEST(LayoutWerte, VorlagenUndFehlendePlatzhalter) {
    const auto r = Renderer();
    // Blanks around the template are cut off. The next case keeps its trailing blank, because
    // there it arises only when the value is filled in.
    EXPECT_EQ(r.RenderTemplate("  {[Patient.VollerName]}  "), "Li Wei");
    EXPECT_EQ(r.RenderTemplate("Geb. {[Patient.Geburtsdatum]}"), "Geb. "); // absent: empty, not an error
    EXPECT_EQ(r.RenderTemplate(std::nullopt), "");
    EXPECT_EQ(r.RenderTemplate(" \r\n"), "");
    try {
        (void)r.RenderTemplate("Nr. {[Rechnung.Nummer]}");
        FAIL();
    } catch (const LayoutScriptFehler& e) {
        // In the message the dot of the name has become a blank.
        EXPECT_EQ(
            std::string(e.what()),
            "Die Druckvorlage enthält den Platzhalter „Rechnung Nummer“, für den es bei diesem Druck keinen "
            "Wert gibt. Vermutlich ist die Vorlage für einen anderen Zweck gedacht (Akte, Rechnung, Mahnung "
            "oder Vertrag). Wählen Sie eine passende Druckvorlage oder entfernen Sie den Platzhalter im "
            "Layout-Designer unter Stammdaten / Drucklayouts.");
    }
    // Other errors of the evaluator pass on as they are.
    EXPECT_THROW((void)r.RenderTemplate("{Len()}"), Velmora::Scripting::ExpressionException);
}

TEST(LayoutWerte, BedingungenZeigenImZweifel) {
    const auto r = Renderer();
    // Only a readable condition with a negative result hides something. A missing name and a
    // syntax error such as "1 +" count as true, while a name that exists without a value counts as
    // false.
    EXPECT_TRUE(r.EvaluateCondition("[Fehlt.Ganz]"));
    EXPECT_TRUE(r.EvaluateCondition("[Ja]"));
    EXPECT_FALSE(r.EvaluateCondition("[Nichts]"));
    EXPECT_FALSE(r.EvaluateCondition(" [Falsch] "));
    EXPECT_TRUE(r.EvaluateCondition("1 +"));
}

TEST(LayoutWerte, SeitenzahlmarkenTeilenDenText) {
    // The marks stay in the result as parts of their own. A text that ends with a mark yields an
    // empty last part.
    EXPECT_EQ(LayoutScriptRenderer::SplitByPageNumberSentinels("Seite #CurrentPageNumber von #TotalPages"),
              (std::vector<std::string>{"Seite ", "#CurrentPageNumber", " von ", "#TotalPages", ""}));
    EXPECT_TRUE(LayoutScriptRenderer::ContainsPageNumberPlaceholder("#currentpagenumber"));
    EXPECT_FALSE(LayoutScriptRenderer::ContainsPageNumberPlaceholder("#Seite"));
    Text block;
    // Placeholders are filled in around the marks, whose case does not matter. The four spans are
    // the name with colon and blank, the page number, the slash and the total.
    Renderer().RenderTextWithPageNumbers(block, "{[Patient.VollerName]}: #currentpagenumber/#TOTALPAGES");
    ASSERT_EQ(block.Spannen.size(), 4u);
    EXPECT_EQ(block.Spannen[0].Inhalt, QStringLiteral("Li Wei: "));
    EXPECT_EQ(block.Spannen[1].Art, Text::Teilart::Seitennummer);
    EXPECT_EQ(block.Spannen[3].Art, Text::Teilart::Seitenzahl);
}

TEST(LayoutWerte, BildvariablenFindenBytesOderMeldenLeere) {
    const auto r = Renderer();
    // The name is trimmed and its case ignored.
    const auto logo = r.EvaluateImage(" betriebstaette.logo ");
    ASSERT_FALSE(logo.Bytes.empty());
    EXPECT_EQ(logo.Bytes[1], 'P'); // PNG signature
    EXPECT_FALSE(QImage::fromData(logo.Bytes.data(), static_cast<int>(logo.Bytes.size())).isNull());
    // VorhandenAberLeer lets a caller tell an image that was left empty from a wrong name.
    const auto leer = r.EvaluateImage("Betriebstaette.Leer");
    EXPECT_TRUE(leer.Bytes.empty());
    EXPECT_TRUE(leer.VorhandenAberLeer);
    // Text that is no image, an unknown name, a group instead of a value, and no name: none of
    // them counts as present but empty.
    for (const char* name : {"Betriebstaette.Kaputt", "Betriebstaette.Fehlt", "Patient", ""}) {
        const auto w = r.EvaluateImage(name);
        EXPECT_TRUE(w.Bytes.empty()) << name;
        EXPECT_FALSE(w.VorhandenAberLeer) << name;
    }
}
