// Print variables of a prescription, the choice of the print layout and the standard scripts.
#include "Druckvorlage.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <QString>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <Velmora.Scripting/ExpressionValue.h>
#include <algorithm>
#include <cctype>
#include <chrono>

namespace Ordavin::Kern::Druck {

namespace Text = Velmora::Core::Text;
using Velmora::Scripting::ExpressionValue;
using Velmora::Scripting::Parameters;

namespace {

// White space alone counts as blank. The trimming serves this test only; Wert passes the text on
// as stored.
bool Leer(const std::optional<std::string>& text) {
    return !text || Text::Trim(*text).empty();
}

// Blank texts are stored as absent, so templates and conditions see no value at all.
ExpressionValue Wert(const std::optional<std::string>& text) {
    if (Leer(text))
        return std::monostate{};
    return *text;
}

ExpressionValue Nichts() {
    return std::monostate{};
}

// Name, street and town on lines of their own. A break is added only in front of a further line,
// so a patient without a street gets two lines and no gap.
std::string Adresse(const Modell::PatientDaten& p) {
    std::string ergebnis;
    for (const auto& zeile : {std::optional<std::string>(p.VollerName()), p.Strasse, p.PlzOrt()}) {
        if (Leer(zeile))
            continue;
        if (!ergebnis.empty())
            ergebnis += '\n';
        ergebnis += *zeile;
    }
    return ergebnis;
}

std::string Inline(std::string text) {
    std::string ergebnis;
    for (const char c : text) {
        if (c == '\n')
            ergebnis += ", ";
        else
            ergebnis += c;
    }
    return ergebnis;
}

// A single pass that writes one blank for each pair and moves past it: two blanks become one,
// three or four become two.
std::string ErsetzeDoppelteLeerzeichen(const std::string& text) {
    std::string ergebnis;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ergebnis += text[i];
        if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ')
            ++i;
    }
    return ergebnis;
}

} // namespace

std::string Papierformate::Name(Modell::Papierformat format) {
    switch (format) {
    case Modell::Papierformat::A4:
        return "A4";
    case Modell::Papierformat::A6:
        return "A6";
    // Any value other than A4 and A6 counts as A5, here and in Millimeter. Both must choose alike,
    // or a page's name and size would disagree.
    default:
        return "A5";
    }
}

std::pair<float, float> Papierformate::Millimeter(Modell::Papierformat format) {
    switch (format) {
    case Modell::Papierformat::A4:
        return {210.0f, 297.0f};
    case Modell::Papierformat::A6:
        return {105.0f, 148.0f};
    default:
        return {148.0f, 210.0f};
    }
}

// Takes the first letter of each part between blanks. Parts ending in a full stop are left out as
// titles or abbreviations, so "Prof. Dr. Vorname Nachname" gives "VN". If no part remains there
// are no initials, and the variable gets no value.
std::optional<std::string> Druckvariablen::Initialien(std::string_view name) {
    std::string ergebnis;
    std::size_t start = 0;
    while (start < name.size()) {
        auto ende = name.find(' ', start);
        if (ende == std::string_view::npos)
            ende = name.size();
        const auto stueck = name.substr(start, ende - start);
        start = ende + 1;
        if (stueck.empty() || stueck.back() == '.')
            continue;
        // The first character, whole even when it takes several bytes, upper-cased as one character:
        // the simple case mapping keeps "ß" one letter where the full one would make it "SS".
        const std::u16string teil = Text::ToUtf16(stueck);
        // A character outside the basic plane takes two UTF-16 units. They are joined before the
        // case mapping, since half a pair is no character.
        char32_t erstes = teil[0];
        if (QChar::isHighSurrogate(erstes) && teil.size() > 1 && QChar::isLowSurrogate(teil[1]))
            erstes = QChar::surrogateToUcs4(teil[0], teil[1]);
        Text::AppendUtf8(ergebnis, QChar::toUpper(erstes));
    }
    if (ergebnis.empty())
        return std::nullopt;
    return ergebnis;
}

// The title brings its own trailing blank, so leaving it out leaves no gap: "Sehr geehrte Frau Dr.
// Nachname" or "Sehr geehrte Frau Nachname". For any other value of Geschlecht the greeting stays
// neutral and uses the full name.
std::string Druckvariablen::Anredeformel(const Modell::PatientDaten& p) {
    const std::string titel = Leer(p.Titel) ? std::string() : std::string(Text::Trim(*p.Titel)) + " ";
    switch (p.Geschlecht) {
    case Modell::Geschlecht::Weiblich:
        return ErsetzeDoppelteLeerzeichen("Sehr geehrte Frau " + titel + p.Nachname);
    case Modell::Geschlecht::Maennlich:
        return ErsetzeDoppelteLeerzeichen("Sehr geehrter Herr " + titel + p.Nachname);
    default:
        return "Guten Tag " + p.VollerName();
    }
}

// Builds the four groups that scripts address by group and name, as in Patient.Adresse. Absent
// practice or patient data are replaced by default records, and names without a source here get
// Nichts, so the same names are set for every prescription.
Parameters Druckvariablen::Erstellen(const Modell::Rezept& rezept,
                                     const std::optional<Modell::Behandler>& behandler,
                                     const std::optional<Modell::Praxisdaten>& praxisdaten) {
    const Modell::Praxisdaten praxis = praxisdaten.value_or(Modell::Praxisdaten{});
    Parameters betrieb;
    betrieb.Set("Name", Wert(praxis.Name));
    betrieb.Set("Namenszusatz", Wert(praxis.Namenszusatz));
    betrieb.Set("Strasse", Wert(praxis.Strasse));
    betrieb.Set("StrasseZusatz", Nichts());
    betrieb.Set("Plz", Wert(praxis.Plz));
    // The practice's own town comes first; the practitioner's stands in when the practice has
    // none.
    betrieb.Set("Ort", Wert(praxis.Ort ? praxis.Ort : behandler ? behandler->Ort : std::nullopt));
    betrieb.Set("Land", Nichts());
    betrieb.Set("Telefon", Wert(praxis.Telefon));
    betrieb.Set("Fax", Wert(praxis.Fax));
    betrieb.Set("Email", Wert(praxis.Email));
    betrieb.Set("Web", Wert(praxis.Web));
    betrieb.Set("Adresszeile", Wert(praxis.Adresszeile()));
    betrieb.Set("Logo", praxis.Logo ? ExpressionValue(Velmora::Scripting::Bytes(*praxis.Logo)) : Nichts());

    // The practitioner's record wins; the name kept on the prescription is used when there is no
    // record or its name is empty.
    std::optional<std::string> name;
    if (behandler && !behandler->Name.empty())
        name = behandler->Name;
    else
        name = rezept.BehandlerName;
    Parameters leister;
    // The name is known only as a whole. It therefore fills Fullname, NameMitBerufsbezeichnung and
    // Nachname alike, while Titel and Vorname stay without a value.
    leister.Set("Fullname", Wert(name));
    leister.Set("NameMitBerufsbezeichnung", Wert(name));
    leister.Set("Titel", Nichts());
    leister.Set("Vorname", Nichts());
    leister.Set("Nachname", Wert(name));
    leister.Set("Namenszusatz", Nichts());
    leister.Set("Vorsatzwort", Nichts());
    leister.Set("Berufsbezeichnung", Nichts());
    leister.Set("Kuerzel", Nichts());
    leister.Set("Initialien", Wert(Initialien(name.value_or(""))));
    leister.Set("Praxiszeilen", Wert(behandler ? behandler->Praxiszeilen : std::nullopt));

    const Modell::PatientDaten p = rezept.Patient.value_or(Modell::PatientDaten{});
    const std::string adresse = Adresse(p);
    // The variables for printing put "Telefon" before the trimmed number, while Kontaktliste and
    // KontaktlisteVertikal carry the number as stored.
    const std::optional<std::string> kontakt =
        Leer(p.Telefon) ? std::nullopt
                        : std::optional<std::string>("Telefon " + std::string(Text::Trim(*p.Telefon)));
    Parameters patient;
    patient.Set("Fullname", Wert(p.VollerName()));
    patient.Set("Anrede", p.Geschlecht == Modell::Geschlecht::Maennlich ? ExpressionValue(std::string("Herr"))
                          : p.Geschlecht == Modell::Geschlecht::Weiblich
                              ? ExpressionValue(std::string("Frau"))
                              : Nichts());
    patient.Set("Anredeformel", Wert(Anredeformel(p)));
    patient.Set("Titel", Wert(p.Titel));
    patient.Set("Vorname", Wert(p.Vorname));
    patient.Set("Nachname", Wert(p.Nachname));
    patient.Set("Namenszusatz", Wert(p.Namenszusatz));
    patient.Set("Vorsatzwort", Nichts());
    // local_days has no time zone, so the value is midnight of the birthday itself and no offset
    // can move it to a neighbouring day.
    patient.Set("Geburtsdatum",
                p.Geburtsdatum
                    ? ExpressionValue(Velmora::Scripting::DateTime(std::chrono::local_days(*p.Geburtsdatum)))
                    : Nichts());
    patient.Set("Geburtsname", Nichts());
    patient.Set("Strasse", Wert(p.Strasse));
    patient.Set("StrasseZusatz", Nichts());
    patient.Set("Plz", Wert(p.Postleitzahl));
    patient.Set("Ort", Wert(p.Ort));
    patient.Set("Adresse", Wert(adresse));
    patient.Set("AdresseInline", Wert(Inline(adresse)));
    patient.Set("FullAnschrift", Wert(adresse));
    patient.Set("FullAnschriftInline", Wert(Inline(adresse)));
    patient.Set("KontaktlisteDruck", Wert(kontakt));
    patient.Set("KontaktlisteVertikalDruck", Wert(kontakt));
    patient.Set("Kontaktliste", Wert(p.Telefon));
    patient.Set("KontaktlisteVertikal", Wert(p.Telefon));
    patient.Set("Nummer", Wert(p.Nummer));

    Parameters akte;
    // Day and time of day become one point in time: 14:30 adds 870 minutes to midnight.
    akte.Set("Datum", Velmora::Scripting::DateTime(std::chrono::local_days(rezept.Datum) +
                                                   rezept.Uhrzeit.SinceMidnight()));
    akte.Set("Bezeichnung", std::string("Chinesisches Rezept"));

    Parameters alle;
    // These group names are written into scripts, among them StandardKopf and StandardFuss, so
    // renaming one here would cut those scripts off from their values.
    alle.Set("Betriebstaette", std::move(betrieb));
    alle.Set("Leistungserbringer", std::move(leister));
    alle.Set("Patient", std::move(patient));
    alle.Set("Akte", std::move(akte));
    return alle;
}

std::string Druckvorlage::FormatName() const {
    return Papierformate::Name(Format()) + (Querformat() ? " quer" : "");
}

// One shared, constant instance without a chosen layout, created on first use. Laden hands out
// copies of it.
const Druckvorlage& Druckvorlage::Fest() {
    static const Druckvorlage fest;
    return fest;
}

// Reads the layouts and the practice data, then picks the layout. When the reading succeeds but
// Waehle finds nothing, the result has no layout but still carries the list and the practice data,
// unlike the copy of Fest returned without a database.
Druckvorlage Druckvorlage::Laden(const Datenbank::Datenbank* db,
                                 const std::optional<std::string>& drucklayoutId, std::stop_token stop) {
    if (!db)
        return Fest();
    Velmora::Core::ThrowIfStopRequested(stop);
    Druckvorlage vorlage;
    try {
        vorlage.Alle = db->Drucklayouts().Alle(stop);
        vorlage.Praxis = db->Einstellungen().Laden(stop).Praxis.value_or(Modell::Praxisdaten{});
    } catch (const Velmora::Core::OperationCanceled&) {
        // Has to stand before the general handler, which would otherwise answer a cancelled load
        // with the fixed page.
        throw;
    } catch (...) {
        // A print must not fail because the layouts cannot be read: the fixed page always works.
        Velmora::Core::ThrowIfStopRequested(stop);
        // The stop request was looked at once more because a cancelled read may surface as a
        // different exception. The half-filled object is dropped, as it may hold layouts but no
        // practice data.
        return Fest();
    }
    vorlage.Layout = Waehle(vorlage.Alle, drucklayoutId);
    return vorlage;
}

// The layout with the given id, else the first one marked Standard, else none. An id that is no
// longer in the list is not an error and falls through to the standard. A blank id is not compared
// at all, so a layout that has no id yet cannot match a missing one.
std::optional<Modell::Drucklayout> Druckvorlage::Waehle(const std::vector<Modell::Drucklayout>& alle,
                                                        const std::optional<std::string>& id) {
    if (!Leer(id)) {
        const auto treffer =
            std::ranges::find_if(alle, [&](const Modell::Drucklayout& l) { return l.Id == id; });
        if (treffer != alle.end())
            return *treffer;
    }
    const auto standard = std::ranges::find_if(alle, [](const Modell::Drucklayout& l) { return l.Standard; });
    if (standard != alle.end())
        return *standard;
    return std::nullopt;
}

// Searches the script text of header, footer and background as it is stored, so names of variables
// are found as well as plain words. QString compares without regard to case beyond ASCII too, so
// "für" also finds "FÜR". Scripts that are not set are passed over.
bool Drucklayouts::Enthaelt(const std::optional<Modell::Drucklayout>& layout, std::string_view text) {
    if (!layout)
        return false;
    const auto gesucht = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const auto* skript : {&layout->Kopf, &layout->Fuss, &layout->Hintergrund}) {
        if (*skript && QString::fromStdString(**skript).contains(gesucht, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

namespace {

using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
using Typ = Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;

// Both standard scripts are one row with one flexible column, built the way the designer builds them.
template <class Bloecke> std::string Standardskript(Bloecke bloecke) {
    auto dokument = Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Deserialize("");
    LayoutScriptBearbeitung b(dokument);
    const auto zeile = b.ZeileHinzufuegen();
    const auto spalte = LayoutScriptBearbeitung::Spalten(zeile).front();
    // The caller's blocks must be in the column before the document is normalised and written out.
    bloecke(b, spalte);
    b.Normalisieren();
    return b.Skript();
}

// Returns the block so that the caller can add settings such as bold or an alignment to it.
LayoutScriptBearbeitung::Node Textblock(LayoutScriptBearbeitung& b,
                                        const LayoutScriptBearbeitung::Node& spalte, const std::string& text,
                                        double groesse) {
    auto block = b.BlockHinzufuegen(spalte, Typ::Text);
    LayoutScriptBearbeitung::Inhalt(block)->TextValue = text;
    LayoutScriptBearbeitung::Einstellung(block, Typ::FontSize)->NumberValue = groesse;
    return block;
}

// Alignments exclude one another, so the whole group is handed over along with the one to set.
void Ausrichten(const LayoutScriptBearbeitung::Node& block, Typ art) {
    LayoutScriptBearbeitung::SetzeEine(block, art, LayoutScriptBearbeitung::Ausrichtungen());
}

void Linienblock(LayoutScriptBearbeitung& b, const LayoutScriptBearbeitung::Node& spalte, double abstand,
                 double dicke) {
    auto block = b.BlockHinzufuegen(spalte, Typ::Line);
    LayoutScriptBearbeitung::SetzeLinienstaerke(LayoutScriptBearbeitung::Inhalt(block), dicke);
    LayoutScriptBearbeitung::Einstellung(block, Typ::PaddingTop)->NumberValue = abstand;
}

} // namespace

std::string Drucklayouts::StandardKopf() {
    return Standardskript([](LayoutScriptBearbeitung& b, const LayoutScriptBearbeitung::Node& spalte) {
        auto name = Textblock(b, spalte, "{[Leistungserbringer.Fullname]}", 17);
        Ausrichten(name, Typ::AlignCenter);
        // The returned setting is not needed: the call alone puts Bold on the block, and the same
        // holds for CollapseIfEmpty, as neither is given a value here.
        LayoutScriptBearbeitung::Einstellung(name, Typ::Bold);
        LayoutScriptBearbeitung::Einstellung(name, Typ::CollapseIfEmpty);
        auto zeilen = Textblock(b, spalte, "{[Leistungserbringer.Praxiszeilen]}", 9.5);
        Ausrichten(zeilen, Typ::AlignCenter);
        // Praxiszeilen has no value when the practitioner is missing or has no such lines; the
        // block then collapses and the line below moves up.
        LayoutScriptBearbeitung::Einstellung(zeilen, Typ::CollapseIfEmpty);
        Linienblock(b, spalte, 2.5, 1);
    });
}

// The recipient's block, a thin line and the practitioner's name below it on the right. The
// contact block may collapse because Erstellen sets no value for a patient without a telephone
// number.
std::string Drucklayouts::StandardFuss() {
    return Standardskript([](LayoutScriptBearbeitung& b, const LayoutScriptBearbeitung::Node& spalte) {
        LayoutScriptBearbeitung::Einstellung(Textblock(b, spalte, "Für", 10), Typ::Bold);
        Textblock(b, spalte, "{[Patient.Adresse]}", 10);
        LayoutScriptBearbeitung::Einstellung(Textblock(b, spalte, "{[Patient.KontaktlisteDruck]}", 10),
                                             Typ::CollapseIfEmpty);
        Linienblock(b, spalte, 9, 0.5);
        auto name = Textblock(b, spalte, "{[Leistungserbringer.Fullname]}", 9);
        Ausrichten(name, Typ::AlignRight);
        // Unlike Bold, this setting needs a number, which is written through the returned setting.
        LayoutScriptBearbeitung::Einstellung(name, Typ::PaddingTop)->NumberValue = 1;
    });
}

// A starting point for a new layout: A5 upright, margins of 10 on all sides and the two standard
// scripts, with no background.
Modell::Drucklayout Drucklayouts::Vorschlag(const std::string& name) {
    Modell::Drucklayout layout;
    layout.Name = name;
    layout.Format = Modell::Papierformat::A5;
    layout.Querformat = false;
    layout.RandOben = layout.RandUnten = layout.RandLinks = layout.RandRechts = 10;
    layout.Schriftart = "Arial";
    layout.Schriftgroesse = 10;
    layout.Kopf = StandardKopf();
    layout.Fuss = StandardFuss();
    layout.Hintergrund = std::nullopt;
    // A suggestion is never the standard, so adding it to a list does not change which layout
    // Waehle falls back to. Without an id it cannot be chosen by id either.
    layout.Standard = false;
    layout.Id = std::nullopt;
    return layout;
}

} // namespace Ordavin::Kern::Druck
