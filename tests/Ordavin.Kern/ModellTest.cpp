/*
 * Checks what the model types derive from their own fields: a patient's key and names, address
 * lines, flags, equality, printed text, and the choice of a default practitioner. The tests fill
 * values in memory, call the method and compare with literals, so no database or file is needed.
 * The patient tests belong together, since the names inside a key have the same cleaned form that
 * Normal returns. The printed texts are compared exactly in places, so a renamed, added or
 * reordered field, or another date format, shows up here.
 */
#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/PraxisEinstellungen.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <gtest/gtest.h>

using namespace Ordavin::Kern::Modell;
using namespace std::chrono;
using Velmora::Core::ToPrintable;

namespace {

PatientDaten Patient(std::optional<std::string> nummer, std::string nachname,
                     std::optional<std::string> vorname, std::optional<year_month_day> geburt) {
    PatientDaten p;
    p.Nummer = std::move(nummer);
    p.Nachname = std::move(nachname);
    p.Vorname = std::move(vorname);
    p.Geburtsdatum = geburt;
    return p;
}

} // namespace

TEST(PatientDaten, SchluesselNachNummerOderName) {
    // A number wins over the name: "  4711 " is trimmed and gives P|4711, while a number of blanks
    // and tabs counts as none and the key falls back to N with both names. A missing first name
    // leaves its place empty but keeps the separator, so the parts stay in position. A missing
    // birth date becomes "-", and so does 31.12.1849, whereas 01.01.1850 is the earliest date
    // shown to be kept.
    const struct {
        PatientDaten patient;
        const char* schluessel;
    } faelle[] = {
        {Patient("4711", "Muster", "Eva", 1970y / May / 1d), "P|4711|1970-05-01"},
        {Patient("  4711 ", "Muster", "Eva", std::nullopt), "P|4711|-"},
        {Patient(" \t", "Muster", "Eva", std::nullopt), "N|MUSTER|EVA|-"},
        {Patient(std::nullopt, " ab  cd ", "ef", std::nullopt), "N|AB CD|EF|-"},
        {Patient(std::nullopt, "Weiß", "Jürgen", 1849y / December / 31d), "N|WEIß|JÜRGEN|-"},
        {Patient(std::nullopt, "Weiß", std::nullopt, 1850y / January / 1d), "N|WEIß||1850-01-01"},
        {Patient(std::nullopt, "", std::nullopt, std::nullopt), "N|||-"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(f.patient.Schluessel(), f.schluessel) << ToPrintable(f.patient);
}

TEST(PatientDaten, NormalUndVerbinden) {
    EXPECT_EQ(PatientDaten::Normal(" ab  cd "), "AB CD");
    // Umlauts and accented letters are raised, but ß stays as it is and does not become SS; keys
    // built from such names depend on that.
    EXPECT_EQ(PatientDaten::Normal("Weiß"), "WEIß");
    EXPECT_EQ(PatientDaten::Normal("éa\tb"), "ÉA\tB") << "only blanks split; a tab inside a word stays";
    EXPECT_EQ(PatientDaten::Normal(std::nullopt), "");
    // Verbinden trims the parts and drops missing and blank ones before it sets separators, so " a
    // ", nothing, "  " and "b" give "a, b" with a single comma.
    EXPECT_EQ(PatientDaten::Verbinden(", ", {" a ", std::nullopt, "  ", "b"}), "a, b");
    EXPECT_EQ(PatientDaten::Verbinden(" ", {std::nullopt, ""}), "");
}

TEST(PatientDaten, NamenFuerAnzeigeUndListe) {
    PatientDaten p;
    p.Titel = " ";
    p.Vorname = " Eva";
    p.Nachname = "Muster ";
    EXPECT_EQ(p.VollerName(), "Eva Muster");
    p.Titel = "Dr.";
    p.Namenszusatz = "von";
    EXPECT_EQ(p.VollerName(), "Dr. Eva von Muster");
    EXPECT_EQ(p.ListenName(), "Muster, Eva");
    // A blank first name drops the comma as well, but an empty surname keeps it: the result ",
    // Eva" shows that the surname is missing.
    p.Vorname = "  ";
    EXPECT_EQ(p.ListenName(), "Muster");
    p.Nachname = "";
    p.Vorname = "Eva";
    EXPECT_EQ(p.ListenName(), ", Eva");

    // With neither part filled the result is absent, not an empty text, and a blank postcode
    // counts as not filled. Adresszeile, tested below, returns "" in the same situation.
    EXPECT_EQ(p.PlzOrt(), std::nullopt);
    p.Postleitzahl = " ";
    p.Ort = std::nullopt;
    EXPECT_EQ(p.PlzOrt(), std::nullopt);
    p.Postleitzahl = "12345";
    EXPECT_EQ(p.PlzOrt(), "12345");
    p.Ort = "Berlin";
    EXPECT_EQ(p.PlzOrt(), "12345 Berlin");
}

TEST(Modell, AbgeleiteteWerte) {
    Position p;
    // Zero is a present id, not a missing one. The two states checked here differ in both
    // DokumentId and AusRezeptur, so they pin the combinations and not which field decides.
    p.DokumentId = 0;
    EXPECT_FALSE(p.AusBibliothek());
    p.DokumentId = std::nullopt;
    p.AusRezeptur = 3;
    EXPECT_TRUE(p.AusBibliothek());

    Rezept r;
    EXPECT_FALSE(r.IstAltrezept());
    r.Herkunft = RezeptHerkunft::Altversion;
    EXPECT_TRUE(r.IstAltrezept());

    // Missing parts take their separators with them: the town alone stands without a leading dot
    // or blank, and the middle dot appears once there is a street before it.
    Praxisdaten d;
    EXPECT_EQ(d.Adresszeile(), "");
    d.Ort = "Berlin";
    EXPECT_EQ(d.Adresszeile(), "Berlin");
    d.Strasse = "Hauptstr. 1";
    d.Plz = "10115";
    EXPECT_EQ(d.Adresszeile(), "Hauptstr. 1 · 10115 Berlin");

    const PraxisEinstellungen standard;
    EXPECT_EQ(standard.StandardDarreichungsform, Darreichungsform::Granulat);
    EXPECT_EQ(standard.Praxis, Praxisdaten{});
}

TEST(Modell, GleichheitNachWert) {
    Rezept a;
    a.Geaendert = sys_days(2024y / May / 1d) + 10h;
    a.Positionen = {Position{.DokumentId = 1,
                             .Name = "Dang Gui",
                             .Menge = Velmora::Core::Dezimal::Parse("1.5"),
                             .Einheit = "g",
                             .Rolle = {},
                             .Hinweis = {},
                             .AusRezeptur = {}}};
    // The copy has its own list of positions, so changing b below leaves a untouched and the
    // comparison is between two separate values.
    auto b = a;
    EXPECT_EQ(a, b);
    b.Positionen[0].Menge = Velmora::Core::Dezimal::Parse("1.50");
    EXPECT_EQ(a, b) << "decimals compare by value";
    b.Stand = 1;
    EXPECT_NE(a, b);
    auto c = a;
    c.Patient = PatientDaten{};
    EXPECT_NE(a, c) << "an absent patient differs from an empty one";
}

TEST(Modell, DruckformZeigtKeineGeheimnisse) {
    SmtpZugang smtp;
    smtp.Server = "mail.example.org";
    smtp.KennwortVerschluesselt = "v1:AAAA";
    smtp.AbsenderAdresse = "praxis@example.org";
    // The encrypted password is masked too, not just a plain one. Unset texts print as nothing
    // after the equals sign, and the port and the security mode show their defaults, since the
    // test sets neither.
    EXPECT_EQ(ToPrintable(smtp), "SmtpZugang { Server = mail.example.org, Port = 587, Sicherheit = StartTls, "
                                 "Benutzer = , KennwortVerschluesselt = ***, AbsenderName = , "
                                 "AbsenderAdresse = praxis@example.org }");
    Behandler b;
    b.Name = "Dr. Li";
    b.Smtp = smtp;
    // The mask has to hold when the mail access is printed as part of its owner, so the search is
    // for the start of the stored password.
    EXPECT_EQ(ToPrintable(b).find("v1:"), std::string::npos);

    RezepturVerweis v{12, "Si Wu Tang"};
    EXPECT_EQ(ToPrintable(v), "RezepturVerweis { DokumentId = 12, Name = Si Wu Tang }");

    Rezept r;
    r.Datum = 2024y / May / 1d;
    r.Uhrzeit = Velmora::Core::TimeOfDay(9, 30, 0);
    r.Angelegt = sys_days(2024y / May / 1d) + 7h + 30min;
    // Lists print as the word Liste and not with their contents. The unset Geaendert prints as the
    // first day of year 1, while an unset optional prints as nothing. The derived IstAltrezept is
    // part of the text although it is no stored field.
    EXPECT_EQ(
        ToPrintable(r),
        "Rezept { Id = , Art = rezept, Herkunft = Ordavin, Patient = , Datum = 01.05.2024, Uhrzeit = 09:30, "
        "BehandlerId = , BehandlerName = , Rezeptart = Arzneimittel, Darreichungsform = Granulat, "
        "Positionen = Liste, Rezepturen = Liste, AnzahlTagesdosen = , Einnahmehinweis = , "
        "Zubereitungshinweis = , AltText = , AltOid = , DrucklayoutId = , "
        "Angelegt = 01.05.2024 07:30:00 +00:00, Geaendert = 01.01.0001 00:00:00 +00:00, Arbeitsplatz = , "
        "Stand = 0, Geloescht = , IstAltrezept = False }");

    Drucklayout d;
    // The printed number has a decimal comma, and 12.3f appears as 12,3 without the digits a float
    // adds when widened.
    d.RandOben = 12.3f;
    EXPECT_NE(ToPrintable(d).find("RandOben = 12,3, "), std::string::npos) << ToPrintable(d);
    Versandeintrag e;
    EXPECT_NE(ToPrintable(e).find("Status = 0, "), std::string::npos)
        << "a number that is no member prints as such";
    Praxisdaten p;
    p.Logo = std::vector<std::uint8_t>{1, 2, 3};
    EXPECT_NE(ToPrintable(p).find("Logo = Bytes, "), std::string::npos);
}

// The two readings of the default practitioner: the settings pages show what is stored, a new
// prescription and a layout's sample need somebody.
TEST(Standardbehandler, DieSeitenZeigenDasGespeicherteUndEinNeuesRezeptNimmtJemanden) {
    const auto behandler = [](const char* id, bool standard) {
        Behandler b;
        b.Id = id;
        b.Name = id;
        b.Standard = standard;
        return b;
    };
    // Two entries are flagged, so the cases can tell the first flagged one (b) from a named one
    // (c).
    const std::vector alle{behandler("a", false), behandler("b", true), behandler("c", true)};
    struct Fall {
        const char* name;
        std::optional<std::string> gespeichert;
        std::vector<Behandler> liste;
        std::optional<std::string> seite;
        std::optional<std::string> vorschlag;
    };
    // seite is the id the settings show and vorschlag the practitioner offered. A stored text,
    // even "" or the unknown "x", is shown unchanged, but a proposal must exist in the list: "x"
    // falls back to b. With nobody flagged the page shows nothing and the proposal is the first
    // entry, a; an empty list gives no proposal at all.
    for (const auto& fall : std::vector<Fall>{
             {"named", "c", alle, "c", "c"},
             {"none named: the first flagged", std::nullopt, alle, "b", "b"},
             {"named but deleted", "x", alle, "x", "b"},
             {"an empty text", "", alle, "", "b"},
             {"nobody flagged",
              std::nullopt,
              {behandler("a", false), behandler("d", false)},
              std::nullopt,
              "a"},
             {"nobody", "a", {}, "a", std::nullopt},
         }) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(StandardBehandlerId(fall.gespeichert, fall.liste), fall.seite);
        const auto vorschlag = VorgeschlagenerBehandler(fall.gespeichert, fall.liste);
        EXPECT_EQ(vorschlag ? vorschlag->Id : std::nullopt, fall.vorschlag);
    }
}
