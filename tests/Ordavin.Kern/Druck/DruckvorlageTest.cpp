/*
 * Checks how a prescription, an optional practitioner and optional practice data turn into the
 * grouped print variables, and how a print layout is picked, named and proposed. The variable
 * tests mostly start from one sample prescription, change a few fields, run
 * Druckvariablen::Erstellen and read single values back through small lookup helpers. Some values
 * also go through LayoutScriptRenderer, which covers the path a placeholder or image name takes in
 * a real script. The layout tests need no prescription; they build layouts by hand or parse the
 * proposed scripts and compare their block structure.
 */
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/LayoutScriptRenderer.h>
#include <Velmora.Core/Record.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern;
using namespace Ordavin::Kern::Druck;
using Velmora::Scripting::ExpressionValue;
using Velmora::Scripting::Parameters;

namespace {

// Searches both levels by exact key, unlike the renderer, which ignores case. The result is a
// reference, so it must not outlive the Parameters passed in.
const ExpressionValue& Wert(const Parameters& alle, const std::string& gruppe, const std::string& name) {
    for (const auto& g : alle.Entries()) {
        if (g.Key != gruppe)
            continue;
        for (const auto& e : std::get<Parameters>(g.Item).Entries())
            if (e.Key == name)
                return std::get<ExpressionValue>(e.Item);
    }
    // Throwing keeps a misspelt group or name apart from a variable that exists without a text;
    // the test then fails instead of reading it as absent.
    throw std::out_of_range(gruppe + "." + name);
}

// Any value that is not a string gives the marker, so a number would read as absent too. The
// string is copied out, which is why callers may pass a temporary.
std::string TextVon(const Parameters& alle, const std::string& gruppe, const std::string& name) {
    const auto& w = Wert(alle, gruppe, name);
    return std::holds_alternative<std::string>(w) ? std::get<std::string>(w) : "<abwesend>";
}

// The renderer gets an empty script because the text goes straight to RenderTemplate; only its
// variables are needed.
std::string Vorlage(const Parameters& werte, const std::string& text) {
    LayoutScriptRenderer r("");
    r.Variables = std::make_shared<const Parameters>(werte);
    return r.RenderTemplate(text);
}

// The day and month, 8 and 12, differ, so a swapped date format shows up in the expected text.
// Tests that need a gap reset single fields on their own copy.
Modell::Rezept Beispiel() {
    Modell::Rezept r;
    Modell::PatientDaten p;
    p.Vorname = "Anna";
    p.Nachname = "Berger";
    p.Geschlecht = Modell::Geschlecht::Weiblich;
    p.Strasse = "Lindenweg 3";
    p.Postleitzahl = "10115";
    p.Ort = "Berlin";
    p.Telefon = "030 1234";
    r.Patient = p;
    r.Datum = std::chrono::year{2026} / 12 / 8;
    r.Uhrzeit = Velmora::Core::TimeOfDay(9, 30, 0);
    return r;
}

} // namespace

TEST(Druckvariablen, GruppenHabenAlleNamenInIhrerOrdnung) {
    // No practitioner and no practice are given, yet both groups must still be there with all
    // their entries.
    const auto werte = Druckvariablen::Erstellen(Beispiel(), std::nullopt, std::nullopt);
    std::vector<std::pair<std::string, std::size_t>> gruppen;
    for (const auto& g : werte.Entries())
        gruppen.emplace_back(g.Key, std::get<Parameters>(g.Item).Entries().size());
    // Compares keys in order together with the number of entries, so a new variable in a group
    // means raising its number here.
    EXPECT_EQ(gruppen,
              (std::vector<std::pair<std::string, std::size_t>>{
                  {"Betriebstaette", 13}, {"Leistungserbringer", 11}, {"Patient", 23}, {"Akte", 2}}));
    // The same three parts, name, street, and postal code with place, are joined by line breaks
    // here and by commas in the inline form.
    EXPECT_EQ(TextVon(werte, "Patient", "Adresse"), "Anna Berger\nLindenweg 3\n10115 Berlin");
    EXPECT_EQ(TextVon(werte, "Patient", "AdresseInline"), "Anna Berger, Lindenweg 3, 10115 Berlin");
    EXPECT_EQ(TextVon(werte, "Patient", "KontaktlisteDruck"), "Telefon 030 1234");
    EXPECT_EQ(TextVon(werte, "Patient", "Anrede"), "Frau");
    EXPECT_EQ(TextVon(werte, "Akte", "Bezeichnung"), "Chinesisches Rezept");
    EXPECT_EQ(Vorlage(werte, "{[Patient.Fullname]}"), "Anna Berger");
    // Akte.Datum joins the separate date and time fields of the prescription into one value.
    EXPECT_EQ(Vorlage(werte, "{[Akte.Datum]}"), "08.12.2026 09:30:00");
}

TEST(Druckvariablen, FehlendeTexteSindAbwesend) {
    auto rezept = Beispiel();
    rezept.Patient->Strasse.reset();
    rezept.Patient->Postleitzahl.reset();
    rezept.Patient->Ort.reset();
    // A phone number made of blanks counts as missing, so all four contact lists below have
    // nothing to show.
    rezept.Patient->Telefon = "   ";
    const auto werte = Druckvariablen::Erstellen(rezept, std::nullopt, std::nullopt);
    for (const char* name : {"Fullname", "Nachname", "Initialien", "Praxiszeilen"})
        EXPECT_EQ(TextVon(werte, "Leistungserbringer", name), "<abwesend>") << name;
    for (const char* name :
         {"KontaktlisteDruck", "KontaktlisteVertikalDruck", "Kontaktliste", "KontaktlisteVertikal"})
        EXPECT_EQ(TextVon(werte, "Patient", name), "<abwesend>") << name;
    // With street, postal code and place gone, the address shrinks to the name and leaves no
    // trailing line break or comma.
    EXPECT_EQ(TextVon(werte, "Patient", "Adresse"), "Anna Berger");
    EXPECT_EQ(TextVon(werte, "Patient", "AdresseInline"), "Anna Berger");
    EXPECT_EQ(TextVon(werte, "Betriebstaette", "Land"), "<abwesend>");
    EXPECT_EQ(TextVon(werte, "Betriebstaette", "StrasseZusatz"), "<abwesend>");
    EXPECT_EQ(TextVon(werte, "Betriebstaette", "Ort"), "<abwesend>");
}

TEST(Druckvariablen, BehandlerUndPraxisort) {
    Modell::Behandler b;
    // Written in lower case on purpose: the initials must drop "Dr." and "med." and raise the rest
    // to "LW".
    b.Name = "Dr. med. lena wu";
    b.Ort = "Potsdam";
    b.Praxiszeilen = "Naturheilpraxis";
    Modell::Praxisdaten praxis;
    praxis.Name = "Praxis am Park";
    const auto werte = Druckvariablen::Erstellen(Beispiel(), b, praxis);
    EXPECT_EQ(TextVon(werte, "Leistungserbringer", "Initialien"), "LW");
    EXPECT_EQ(TextVon(werte, "Leistungserbringer", "Praxiszeilen"), "Naturheilpraxis");
    EXPECT_EQ(TextVon(werte, "Betriebstaette", "Ort"), "Potsdam"); // the practice has no place
    {
        // Image paths find the groups and names in any case.
        praxis.Logo = std::vector<std::uint8_t>{1, 2, 3};
        LayoutScriptRenderer r("");
        r.Variables = std::make_shared<const Parameters>(Druckvariablen::Erstellen(Beispiel(), b, praxis));
        EXPECT_EQ(r.EvaluateImage("betriebstaette.LOGO").Bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    }
    // Once the practice has its own place, it wins over the practitioner's "Potsdam".
    praxis.Ort = "Berlin";
    EXPECT_EQ(TextVon(Druckvariablen::Erstellen(Beispiel(), b, praxis), "Betriebstaette", "Ort"), "Berlin");
    auto rezept = Beispiel();
    // Without a practitioner record, the name stored in the prescription fills the full name.
    rezept.BehandlerName = "Tom Li";
    EXPECT_EQ(TextVon(Druckvariablen::Erstellen(rezept, std::nullopt, std::nullopt), "Leistungserbringer",
                      "Fullname"),
              "Tom Li");
}

TEST(Druckvariablen, InitialienNehmenJeWortEinenGrossgeschriebenenBuchstaben) {
    // Initials are whole characters, not bytes, as the Chinese name shows. Titles give no letter,
    // repeated blanks give no empty word, and ß stays ß instead of growing to two letters. A name
    // of titles alone gives no value, just like an empty one.
    const std::vector<std::pair<std::string, std::optional<std::string>>> faelle{
        {"Lena Wu", "LW"},   {"Dr. med. ßabine élise", "ßÉ"}, {"  anna   berger ", "AB"},
        {"王 小明", "王小"}, {"Dr. Prof.", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [name, initialien] : faelle)
        EXPECT_EQ(Druckvariablen::Initialien(name), initialien) << name;
}

TEST(Druckvariablen, Anredeformel) {
    Modell::PatientDaten p;
    p.Nachname = "Berger";
    p.Vorname = "Anna";
    // The title is trimmed before use, and only the female and male forms use it with the surname
    // alone. Unknown and diverse fall back to a neutral greeting with first name and surname.
    const std::vector<std::tuple<Modell::Geschlecht, std::optional<std::string>, std::string>> faelle{
        {Modell::Geschlecht::Weiblich, "Dr.", "Sehr geehrte Frau Dr. Berger"},
        {Modell::Geschlecht::Weiblich, std::nullopt, "Sehr geehrte Frau Berger"},
        {Modell::Geschlecht::Maennlich, "  Prof.  ", "Sehr geehrter Herr Prof. Berger"},
        {Modell::Geschlecht::Unbekannt, std::nullopt, "Guten Tag Anna Berger"},
        {Modell::Geschlecht::Divers, std::nullopt, "Guten Tag Anna Berger"},
    };
    for (const auto& [geschlecht, titel, erwartet] : faelle) {
        p.Geschlecht = geschlecht;
        p.Titel = titel;
        EXPECT_EQ(Druckvariablen::Anredeformel(p), erwartet);
    }
    p.Geschlecht = Modell::Geschlecht::Weiblich;
    p.Titel.reset();
    p.Nachname.clear();
    // An empty surname leaves the blank after "Frau" in place; the expected text includes it.
    EXPECT_EQ(Druckvariablen::Anredeformel(p), "Sehr geehrte Frau ");
}

TEST(Druckvorlage, WahlFormatUndFesteVorlage) {
    Modell::Drucklayout a, b, c;
    a.Id = "a";
    a.Name = "A";
    b.Id = "b";
    b.Name = "B";
    b.Standard = true;
    c.Id = "c";
    // The choice goes by id first, then by the standard layout. An unknown or blank id therefore
    // gives b, and without a standard layout the result is empty.
    EXPECT_EQ(Druckvorlage::Waehle({a, b, c}, "c")->Id, "c");
    EXPECT_EQ(Druckvorlage::Waehle({a, b, c}, "x")->Id, "b");
    EXPECT_EQ(Druckvorlage::Waehle({a, b, c}, " ")->Id, "b");
    EXPECT_FALSE(Druckvorlage::Waehle({a, c}, "x"));
    EXPECT_EQ(Druckvorlage::Fest().FormatName(), "A5");
    Druckvorlage quer;
    quer.Layout = a;
    quer.Layout->Format = Modell::Papierformat::A4;
    quer.Layout->Querformat = true;
    EXPECT_EQ(quer.FormatName(), "A4 quer");
    // A value outside the enum falls back to 148 by 210 mm, which is A5 upright.
    EXPECT_EQ(Papierformate::Millimeter(static_cast<Modell::Papierformat>(9)), (std::pair{148.0f, 210.0f}));
    EXPECT_EQ(Papierformate::Name(Modell::Papierformat::A6), "A6");
}

TEST(Drucklayouts, VorschlagMitStandardskriptenUndEnthaelt) {
    const auto layout = Drucklayouts::Vorschlag("Neu");
    EXPECT_EQ(layout.Name, "Neu");
    EXPECT_EQ(layout.Schriftart, "Arial");
    // A proposal carries no id, since it has not been stored yet.
    EXPECT_FALSE(layout.Id);
    EXPECT_FALSE(layout.Hintergrund);
    // The trailing dot asks for any variable of the group; the search ignores case. Without a
    // layout the answer is false.
    EXPECT_TRUE(Drucklayouts::Enthaelt(layout, "patient."));
    EXPECT_TRUE(Drucklayouts::Enthaelt(layout, "LEISTUNGSERBRINGER.PRAXISZEILEN"));
    EXPECT_FALSE(Drucklayouts::Enthaelt(layout, "Akte.Datum"));
    EXPECT_FALSE(Drucklayouts::Enthaelt(std::nullopt, "Patient."));

    // The blocks in their order, modifiers first, as the designer writes them.
    using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
    using Typ = Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
    // Turns a script into the command types of each block, after checking that it holds one row
    // with one relative column. EXPECT is used because ASSERT needs a function that returns void.
    const auto typen = [](const std::string& json) {
        auto dokument = Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize(json);
        LayoutScriptBearbeitung b(dokument);
        const auto zeilen = b.Wurzel()->Children;
        EXPECT_EQ(zeilen.size(), 1u);
        const auto spalten = LayoutScriptBearbeitung::Spalten(zeilen.front());
        EXPECT_EQ(spalten.size(), 1u);
        EXPECT_EQ(spalten.front()->Type, Typ::RelativeItem);
        std::vector<std::vector<Typ>> bloecke;
        for (const auto& block : LayoutScriptBearbeitung::Bloecke(spalten.front())) {
            bloecke.emplace_back();
            for (const auto& kind : block->Children)
                bloecke.back().push_back(kind->Type);
        }
        return bloecke;
    };
    // Order counts inside a block as well as between blocks: the modifiers come before the Text or
    // Line they apply to. Both header texts collapse when empty, while the closing line stays.
    EXPECT_EQ(
        typen(*layout.Kopf),
        (std::vector<std::vector<Typ>>{
            {Typ::FontColor, Typ::FontSize, Typ::AlignCenter, Typ::Bold, Typ::CollapseIfEmpty, Typ::Text},
            {Typ::FontColor, Typ::FontSize, Typ::AlignCenter, Typ::CollapseIfEmpty, Typ::Text},
            {Typ::PaddingTop, Typ::Line}}));
    // Only the third text block collapses when empty; the last block, below the line, is the one
    // set to the right.
    EXPECT_EQ(typen(*layout.Fuss),
              (std::vector<std::vector<Typ>>{
                  {Typ::AlignLeft, Typ::FontColor, Typ::FontSize, Typ::Bold, Typ::Text},
                  {Typ::AlignLeft, Typ::FontColor, Typ::FontSize, Typ::Text},
                  {Typ::AlignLeft, Typ::FontColor, Typ::FontSize, Typ::CollapseIfEmpty, Typ::Text},
                  {Typ::PaddingTop, Typ::Line},
                  {Typ::FontColor, Typ::FontSize, Typ::AlignRight, Typ::PaddingTop, Typ::Text}}));
}
