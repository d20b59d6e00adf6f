// The prescription as a page of the page-layout model.
#include "RezeptDokument.h"

#include "Elemente.h"
#include "LayoutScriptRenderer.h"
#include "PdfEinrichtung.h"

#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <QTimeZone>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Scripting/ExpressionException.h>

namespace Ordavin::Kern::Druck {

namespace Text_ = Velmora::Core::Text;
using Dokumente::RezeptText;

namespace {

// Stored texts may hold bytes that are no UTF-8 (a layout script edited elsewhere): such a text is not
// blank, and judging it must not fail.
bool Leer(const std::optional<std::string>& text) {
    return !text || Text_::Trim(Text_::ToValidUtf8(*text)).empty();
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// An argument left out stays without a value in the style, so a caller can set one property alone:
// Schnitt({}, 700) fixes the weight and says nothing about size or slant.
TextStil Schnitt(std::optional<double> groesse, std::optional<int> gewicht = {},
                 std::optional<bool> kursiv = {}) {
    TextStil s;
    s.Groesse = groesse;
    s.Gewicht = gewicht;
    s.Kursiv = kursiv;
    return s;
}

// Like the two helpers below, it wraps what follows and returns the inner container. Content must
// go into that return value, which lets calls nest: Rechts(Oben(x, 1.5)) puts the space outside
// and the alignment inside.
Behaelter& Oben(Behaelter& ziel, double mm) {
    return ziel.Setze<Abstand>(0, Mm(mm), 0, 0).Innen;
}

Behaelter& Rechts(Behaelter& ziel) {
    return ziel.Setze<Ausrichtung>(Ausrichtung::Waagrecht::Rechts, Ausrichtung::Senkrecht::Keine).Innen;
}

Behaelter& Mitte(Behaelter& ziel) {
    return ziel.Setze<Ausrichtung>(Ausrichtung::Waagrecht::Mitte, Ausrichtung::Senkrecht::Keine).Innen;
}

} // namespace

// Filled in the constructor and from then on reachable only through a pointer to const. Copies of
// a RezeptDokument share one instance, so the drawing methods must stay const and keep no state
// between pages.
struct RezeptDokument::Daten {
    Modell::Rezept Rezept;
    std::optional<Modell::Behandler> Behandler;
    Druckvorlage Vorlage;
    std::shared_ptr<const Velmora::Scripting::Parameters> Variablen;
    std::string BehandlerName;
    // May hold an empty string as well as no value, so a reader has to check for both.
    std::optional<std::string> Ort;
    // Decides where the patient block goes: if false, Inhalt appends it after the sections.
    bool PatientImFuss = true;

    QStringList Schriften() const;
    void Skript(Behaelter& ziel, const std::optional<std::string>& skript, const std::string& bereich) const;
    void Kopf(Behaelter& ziel) const;
    void Inhalt(Behaelter& ziel) const;
    void Tabelle(Behaelter& ziel) const;
    void Abschnitt(Spalte& spalte, const std::string& titel, const std::optional<std::string>& text) const;
    void Fuer(Behaelter& ziel) const;
};

RezeptDokument::RezeptDokument(Modell::Rezept rezept, std::optional<Modell::Behandler> behandler,
                               std::optional<Druckvorlage> vorlage) {
    PdfEinrichtung::Einrichten();
    auto d = std::make_shared<Daten>();
    d->Rezept = std::move(rezept);
    d->Behandler = std::move(behandler);
    d->Vorlage = vorlage ? std::move(*vorlage) : Druckvorlage::Fest();
    // Built from the members, not the parameters, which have been moved from by now. Recipe,
    // practitioner and template must therefore be in place before this call.
    d->Variablen = std::make_shared<const Velmora::Scripting::Parameters>(
        Druckvariablen::Erstellen(d->Rezept, d->Behandler, d->Vorlage.Praxis));
    // The practitioner's record wins over the name stored with the prescription; with neither, the
    // name is empty and Kopf leaves out its line.
    if (d->Behandler && !d->Behandler->Name.empty())
        d->BehandlerName = d->Behandler->Name;
    else
        d->BehandlerName = d->Rezept.BehandlerName.value_or("");
    // A blank place of the practitioner falls through to the practice's place. That one is trimmed
    // without a blank check, so " " ends up as an empty string.
    if (d->Behandler && !Leer(d->Behandler->Ort))
        d->Ort = std::string(Text_::Trim(*d->Behandler->Ort));
    else if (d->Vorlage.Praxis.Ort)
        d->Ort = std::string(Text_::Trim(*d->Vorlage.Praxis.Ort));
    const auto& layout = d->Vorlage.Layout;
    // False only for a layout with a footer script of its own while the search for "Patient."
    // finds nothing. The blank test has to match the one in Compose: if they disagreed, the
    // patient block could print twice or not at all.
    d->PatientImFuss = !layout || Leer(layout->Fuss) || Drucklayouts::Enthaelt(layout, "Patient.");
    daten_ = std::move(d);
}

const std::optional<Modell::Drucklayout>& RezeptDokument::Layout() const {
    return daten_->Vorlage.Layout;
}
const std::string& RezeptDokument::BehandlerName() const {
    return daten_->BehandlerName;
}
const std::optional<std::string>& RezeptDokument::Ort() const {
    return daten_->Ort;
}
bool RezeptDokument::PatientImFuss() const {
    return daten_->PatientImFuss;
}

Metadaten RezeptDokument::GetMetadata() const {
    const auto& r = daten_->Rezept;
    Metadaten m;
    // A prescription without a patient uses a default PatientDaten, so the title is still formed.
    m.Titel = Q("Rezept für " + r.Patient.value_or(Modell::PatientDaten{}).VollerName());
    m.Autor = Q(daten_->BehandlerName);
    m.Ersteller = m.Produzent = QStringLiteral("Ordavin");
    // Month and day convert explicitly to unsigned only, hence the two casts on the way to the int
    // that QDate takes.
    const QDate datum(static_cast<int>(r.Datum.year()),
                      static_cast<int>(static_cast<unsigned>(r.Datum.month())),
                      static_cast<int>(static_cast<unsigned>(r.Datum.day())));
    const QTime zeit(r.Uhrzeit.Hours(), r.Uhrzeit.Minutes(), r.Uhrzeit.Seconds());
    // Both stamps come from the prescription, not from the clock, so rendering it again later
    // yields the same times. They are read as local time of this machine.
    m.Erstellt = m.Geaendert = QDateTime(datum, zeit, QTimeZone::systemTimeZone());
    // The filing tells the prescription's own earlier PDF from another one of the same name by it.
    if (const auto kennung = Dokumente::Rezeptdateien::PdfKennung(r))
        m.Zusatz = QByteArray::fromStdString(*kennung);
    return m;
}

Druck::Dokument RezeptDokument::Dokument() const {
    // The lambda holds a copy of this object, which costs just one more reference to the shared
    // data. Capturing the bare pointer would leave it dangling once the RezeptDokument is gone.
    // The metadata is computed here at once, the pages only when the lambda runs.
    return Druck::Dokument([selbst = *this](Seitenvorlage& seite) { selbst.Compose(seite); }, GetMetadata());
}

// Without a layout the page is A5 upright with margins of 10 mm. It writes only into the given
// page and reads shared constant data, which is what allows several calls at a time.
void RezeptDokument::Compose(Seitenvorlage& seite) const {
    const auto& d = *daten_;
    const auto& layout = d.Vorlage.Layout;
    auto [breite, hoehe] = Papierformate::Millimeter(layout ? layout->Format : Modell::Papierformat::A5);
    if (layout && layout->Querformat)
        std::swap(breite, hoehe);
    seite.BreiteMm = breite;
    seite.HoeheMm = hoehe;
    seite.RandObenMm = layout ? layout->RandOben : 10;
    seite.RandUntenMm = layout ? layout->RandUnten : 10;
    seite.RandLinksMm = layout ? layout->RandLinks : 10;
    seite.RandRechtsMm = layout ? layout->RandRechts : 10;
    seite.Farbe = Qt::white;
    // A layout size of zero or less counts as not set and gives 10.
    seite.Stil.Groesse = layout && layout->Schriftgroesse > 0 ? layout->Schriftgroesse : 10.0;
    seite.Stil.Familien = d.Schriften();
    seite.Stil.Farbe = QColor(Qt::black);
    seite.Stil.Zeilenhoehe = 1.15;
    if (layout)
        d.Skript(seite.Hintergrund, layout->Hintergrund, "Hintergrund");
    d.Kopf(seite.Kopf);
    // The 4 mm above and below keep the contents clear of header and footer.
    d.Inhalt(seite.Inhalt.Setze<Abstand>(0, Mm(4), 0, Mm(4)).Innen);
    // A blank footer script selects the built-in patient block, whereas a blank background script
    // above simply draws nothing.
    if (layout && !Leer(layout->Fuss))
        d.Skript(seite.Fuss, layout->Fuss, "Fuß");
    else
        d.Fuer(seite.Fuss);
}

// Puts the layout's family ahead of the fallbacks and drops its duplicate, ignoring case. "arial"
// gives "arial", "Helvetica" and so on, eight entries; a family outside the list gives nine.
QStringList RezeptDokument::Daten::Schriften() const {
    const auto& ersatz = PdfEinrichtung::Ersatzschriften();
    const auto& layout = Vorlage.Layout;
    if (!layout || Text_::Trim(layout->Schriftart).empty())
        return ersatz;
    const auto erste = Q(std::string(Text_::Trim(layout->Schriftart)));
    QStringList familien{erste};
    for (const auto& f : ersatz)
        if (f.compare(erste, Qt::CaseInsensitive) != 0)
            familien.append(f);
    return familien;
}

// Runs one of the layout's scripts into the container; a blank one leaves it untouched. Callers
// must have a layout, because the error message reads its name.
void RezeptDokument::Daten::Skript(Behaelter& ziel, const std::optional<std::string>& skript,
                                   const std::string& bereich) const {
    if (Leer(skript))
        return;
    const auto melden = [&](const std::exception& fehler) {
        // The caught exception travels along as the cause. std::current_exception() is empty
        // outside a handler, so melden may only be called from within a catch block.
        return DruckFehler("Der " + bereich + " der Druckvorlage „" + Vorlage.Layout->Name +
                               "“ lässt sich nicht drucken: " + fehler.what() + " " +
                               "Bitte die Vorlage unter Stammdaten / Druckvorlagen prüfen.",
                           std::current_exception());
    };
    // Failures of the script itself become the user's message; anything else passes unchanged.
    try {
        // Constructing the renderer belongs inside the try as well, so that an error thrown while
        // it takes in the script gets the same message as one thrown while drawing.
        LayoutScriptRenderer renderer(*skript);
        renderer.Variables = Variablen;
        renderer.RenderContainer(ziel, renderer.Document.Nodes, false, "$");
    } catch (const LayoutScriptFehler& fehler) {
        throw melden(fehler);
    } catch (const DruckFehler& fehler) {
        // An image of the script that is no image.
        throw melden(fehler);
    } catch (const Velmora::Scripting::ExpressionException& fehler) {
        throw melden(fehler);
    } catch (const std::invalid_argument& fehler) {
        throw melden(fehler);
    } catch (const std::out_of_range& fehler) {
        throw melden(fehler);
    }
}

void RezeptDokument::Daten::Kopf(Behaelter& ziel) const {
    auto& spalte = ziel.Setze<Spalte>();
    const auto& layout = Vorlage.Layout;
    // The script replaces the letterhead and its rule only; the "Rp.:" line below follows in both
    // cases.
    if (!layout || Leer(layout->Kopf)) {
        if (!BehandlerName.empty())
            Mitte(spalte.Eintrag()).Setze<Text>(Q(BehandlerName), Schnitt(17, 700));
        for (const auto& zeile : RezeptDokument::Zeilen(Behandler ? Behandler->Praxiszeilen : std::nullopt))
            Mitte(spalte.Eintrag()).Setze<Text>(Q(zeile), Schnitt(9.5));
        Oben(spalte.Eintrag(), 2.5).Setze<Linie>(1);
    } else {
        Skript(spalte.Eintrag(), layout->Kopf, "Kopf");
    }
    auto& rp = Oben(spalte.Eintrag(), 3).Setze<Zeile>();
    rp.Auto().Setze<Text>(QStringLiteral("Rp.:"), Schnitt({}, 700));
    // A layout that already places the date itself would otherwise show it twice.
    if (!Drucklayouts::Enthaelt(layout, "Akte.Datum")) {
        const auto datum = Velmora::Core::GermanFormat::Date(Rezept.Datum);
        // With the place "Köln" the text is "Köln, den " plus the date; a missing or empty place
        // leaves the date alone.
        Rechts(rp.Relativ(1)).Setze<Text>(Q(Ort && !Ort->empty() ? *Ort + ", den " + datum : datum));
    }
}

void RezeptDokument::Daten::Inhalt(Behaelter& ziel) const {
    auto& spalte = ziel.Setze<Spalte>();
    if (Rezept.Herkunft == Modell::RezeptHerkunft::Altversion) {
        // The old text exactly as it was written, line by line, empty lines kept.
        const std::string text = Rezept.AltText.value_or("");
        // Zeilen is not used here, since it would drop empty lines at both ends and trailing
        // spaces. "a\n\nb\n" gives four entries: "a", an empty one, "b" and an empty one; an empty
        // text gives one empty entry.
        std::size_t start = 0;
        for (;;) {
            const auto ende = text.find('\n', start);
            std::string zeile =
                text.substr(start, ende == std::string::npos ? std::string::npos : ende - start);
            while (!zeile.empty() && zeile.back() == '\r')
                zeile.pop_back();
            spalte.Eintrag().Setze<Text>(Q(zeile));
            if (ende == std::string::npos)
                break;
            start = ende + 1;
        }
    } else {
        Tabelle(spalte.Eintrag());
        std::vector<std::string> teile;
        if (const auto summe = RezeptText::Summe(Rezept.Positionen))
            teile.push_back("je Tagesdosis " + *summe);
        const int n = Rezept.AnzahlTagesdosen.value_or(0);
        if (n > 0)
            teile.push_back(n == 1 ? std::string("1 Tagesdosis") : std::to_string(n) + " Tagesdosen");
        // For a single daily dose the total would merely repeat the sum per dose. The amounts are
        // multiplied in a copy, because the prescription is shared and must stay unchanged;
        // positions without an amount stay without one.
        if (n > 1) {
            auto gesamt = Rezept.Positionen;
            try {
                for (auto& p : gesamt)
                    if (p.Menge)
                        p.Menge = *p.Menge * Velmora::Core::Dezimal(n);
            } catch (const Velmora::Core::DezimalFehler&) {
                throw DruckFehler("Die Gesamtmenge für " + std::to_string(n) +
                                      " Tagesdosen ist zu groß, um sie auszurechnen. Bitte die Mengen der "
                                      "Positionen und die Anzahl der Tagesdosen prüfen.",
                                  std::current_exception());
            }
            if (const auto summe = RezeptText::Summe(gesamt))
                teile.push_back("gesamt " + *summe);
        }
        // With n = 3 and sums available the line reads "je Tagesdosis … · 3 Tagesdosen · gesamt
        // …". If no part applies, no line and no gap is added.
        if (!teile.empty()) {
            std::string zeile;
            for (const auto& teil : teile)
                zeile += (zeile.empty() ? "" : " · ") + teil;
            Rechts(Oben(spalte.Eintrag(), 1.5)).Setze<Text>(Q(zeile), Schnitt(9));
        }
        // Two spans of one text, so that the bold label and the plain value run on together.
        auto& darreichung = Oben(spalte.Eintrag(), 4).Setze<Text>();
        darreichung.Spannen.push_back(
            {Text::Teilart::Text, QStringLiteral("Darreichung: "), Schnitt({}, 700)});
        darreichung.Spannen.push_back(
            {Text::Teilart::Text, Q(RezeptText::Darreichung(Rezept.Darreichungsform)), {}});
    }
    // These sections and the patient block follow both kinds of content, the old text as well as
    // the table.
    Abschnitt(spalte, "Zubereitung", Rezept.Zubereitungshinweis);
    Abschnitt(spalte, "Einnahme", Rezept.Einnahmehinweis);
    if (!PatientImFuss)
        Fuer(Oben(spalte.Eintrag(), 6));
}

void RezeptDokument::Daten::Tabelle(Behaelter& ziel) const {
    auto& tabelle = ziel.Setze<Druck::Tabelle>();
    // Name, amount and unit: the name takes the width the two fixed columns leave over.
    tabelle.RelativeSpalte(1);
    tabelle.KonstanteSpalte(Mm(16));
    tabelle.KonstanteSpalte(Mm(9));
    std::optional<std::int64_t> gruppe;
    std::size_t i = 0;
    for (const auto& p : Rezept.Positionen) {
        const bool erste = i == 0;
        // Headings follow changes between neighbours. For the recipes 5, 5, none the first row
        // gets a heading, the second nothing, the third a 2 mm spacer; 5, none, 5 would print the
        // heading twice.
        if (erste || p.AusRezeptur != gruppe) {
            if (p.AusRezeptur) {
                // Stays as the heading if no recipe of the prescription has this id.
                std::string name = "Rezeptur";
                for (const auto& r : Rezept.Rezepturen) {
                    if (r.DokumentId == *p.AusRezeptur) {
                        name = r.Name;
                        break;
                    }
                }
                tabelle.Zelle(3)
                    .Setze<Abstand>(0, Mm(erste ? 0 : 2), 0, Mm(0.5))
                    .Innen.Setze<Text>(Q(name), Schnitt({}, 600, true));
                // Keeps the heading from standing alone at the foot of a page.
                tabelle.MitNaechsterZeile();
            } else if (!erste) {
                tabelle.Zelle(3).Setze<Groesse>().Hoehe = Mm(2);
            }
        }
        gruppe = p.AusRezeptur;
        // The stripes follow the positions; headings and spacers do not count.
        const auto zelle = [&](double links, double rechts) -> Behaelter& {
            // Each call takes the next cell of the table, so it must run exactly three times per
            // position, in column order. The tint falls on the second, fourth and later even
            // positions, black at 10 of 255 opacity.
            auto& kasten = tabelle.Zelle().Setze<Kasten>();
            if (i % 2 == 1)
                kasten.Hintergrund = QColor(0, 0, 0, 10);
            return kasten.Innen.Setze<Abstand>(Mm(links), Mm(0.6), Mm(rechts), Mm(0.6)).Innen;
        };
        auto& name = zelle(p.AusRezeptur ? 3 : 0, 0).Setze<Spalte>();
        name.Eintrag().Setze<Text>(Q(p.Name));
        if (!Leer(p.Hinweis))
            name.Eintrag()
                .Setze<Abstand>(Mm(3), 0, 0, 0)
                .Innen.Setze<Text>(Q(std::string(Text_::Trim(*p.Hinweis))), Schnitt(9, {}, true));
        Rechts(zelle(0, 1)).Setze<Text>(Q(p.Menge ? Velmora::Core::GermanFormat::Amount(*p.Menge) : ""));
        zelle(0, 0).Setze<Text>(Q(p.Einheit.value_or("")));
        tabelle.Zeilenname("Position " + std::to_string(i + 1));
        ++i;
    }
}

void RezeptDokument::Daten::Abschnitt(Spalte& spalte, const std::string& titel,
                                      const std::optional<std::string>& text) const {
    // A blank text leaves out the heading too.
    if (Leer(text))
        return;
    Oben(spalte.Eintrag(), 2.5).Setze<Text>(Q(titel + ":"), Schnitt({}, 700));
    for (const auto& zeile : RezeptDokument::Zeilen(text))
        spalte.Eintrag().Setze<Text>(Q(zeile));
}

// Serves both the page footer and the end of the contents. Without a patient, the heading, the
// rule and the practitioner's name still print.
void RezeptDokument::Daten::Fuer(Behaelter& ziel) const {
    const auto patient = Rezept.Patient.value_or(Modell::PatientDaten{});
    auto& spalte = ziel.Setze<Spalte>();
    spalte.Eintrag().Setze<Text>(QStringLiteral("Für"), Schnitt({}, 700));
    spalte.Eintrag().Setze<Text>(Q(patient.VollerName()));
    if (!Leer(patient.Strasse))
        spalte.Eintrag().Setze<Text>(Q(std::string(Text_::Trim(*patient.Strasse))));
    if (const auto plzOrt = patient.PlzOrt())
        spalte.Eintrag().Setze<Text>(Q(*plzOrt));
    if (!Leer(patient.Telefon))
        spalte.Eintrag().Setze<Text>(Q("Telefon " + std::string(Text_::Trim(*patient.Telefon))));
    Oben(spalte.Eintrag(), 9).Setze<Linie>(0.5);
    Rechts(Oben(spalte.Eintrag(), 1)).Setze<Text>(Q(BehandlerName), Schnitt(9));
}

std::vector<std::string> RezeptDokument::Zeilen(const std::optional<std::string>& eingabe) {
    if (Leer(eingabe))
        return {};
    std::string text;
    // Every carriage return goes, even inside a line; the old text in Inhalt loses them at line
    // ends only.
    for (const char c : *eingabe)
        if (c != '\r')
            text += c;
    // "\n\na\n\nb\n" is cut from index 2 to 5 and becomes "a\n\nb", so the result is "a", "" and
    // "b". The npos check matters because substr throws on a start beyond the end.
    if (text.starts_with('\n') || text.ends_with('\n')) {
        const auto anfang = text.find_first_not_of('\n');
        const auto ende = text.find_last_not_of('\n');
        text = anfang == std::string::npos ? std::string() : text.substr(anfang, ende - anfang + 1);
    }
    std::vector<std::string> zeilen;
    std::size_t start = 0;
    for (;;) {
        const auto ende = text.find('\n', start);
        std::string zeile = text.substr(start, ende == std::string::npos ? std::string::npos : ende - start);
        // The cast is needed because std::isspace is undefined for negative values, which bytes of
        // UTF-8 umlauts have where char is signed.
        while (!zeile.empty() && std::isspace(static_cast<unsigned char>(zeile.back())))
            zeile.pop_back();
        // Stored before the end test, so that the last line, which has no line feed after it, is
        // kept.
        zeilen.push_back(std::move(zeile));
        if (ende == std::string::npos)
            break;
        start = ende + 1;
    }
    return zeilen;
}

} // namespace Ordavin::Kern::Druck
