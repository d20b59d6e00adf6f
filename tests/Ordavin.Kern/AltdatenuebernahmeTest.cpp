/*
 * Checks the import of old data into the practice database in two stages. The Altdatenabbildung
 * tests call the mapping functions directly and work without either database. The
 * Altdatenuebernahme tests run the whole import from a PostgreSQL test database into a MongoDB
 * one, in part with a library that holds a test shelf. The central rule is that an import can be
 * repeated: old numbers stored with the new records tell a later run what is already there. The
 * runs therefore compare counts, stored old numbers and progress reports, also after a cancelled
 * first run.
 */
#include "TemporaererOrdner.h"
#include "TestAltdatenbank.h"
#include "TestDatenbank.h"

#include <Ordavin.Kern/Altdaten/Altdatenuebernahme.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Diagnose/Altdatenprobe.h>
#include <Ordavin.Kern/Diagnose/Testregal.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using Ordavin::Kern::Altdaten::AltArzt;
using Ordavin::Kern::Altdaten::Altdatenbank;
using Ordavin::Kern::Altdaten::Altdatenuebernahme;
using Ordavin::Kern::Altdaten::AltRezept;
using Ordavin::Kern::Altdaten::UebernahmeErgebnis;
using Ordavin::Kern::Altdaten::UebernahmeStand;
using Ordavin::Kern::Modell::Darreichungsform;
using Velmora::Core::LocalDateTime;
using Velmora::Core::TimeOfDay;
namespace Modell = Ordavin::Kern::Modell;

// Created once per program run and shared by all tests here. The mapping test needs the same key
// to decrypt what the import encrypted.
const std::string Schluessel = Ordavin::Kern::Sicherheit::Praxisschluessel::Neu();

// A local time without a zone, as the old database stores it. Turning it into an instant is a
// separate step with its own test.
LocalDateTime Ortszeit(int j, unsigned mo, unsigned t, int h, int mi, int s = 0) {
    return local_days{year{j} / mo / t} + hours(h) + minutes(mi) + seconds(s);
}

TEST(Altdatenabbildung, BehandlerPortsArtenUndKennwort) {
    // One combination of old mail settings and what should become of it. An empty erwarteterPort
    // means that no mail settings are created at all.
    struct Fall {
        std::int32_t modus, port;
        const char* server;
        std::optional<std::int32_t> erwarteterPort;
        Modell::SmtpSicherheit sicherheit;
    };
    // A port of 0 means not set and is filled in by mode: mode 1 gives 465 with TLS, mode 2 gives
    // 587 with STARTTLS. A port that is set, such as 25, is kept. A server name made of blanks
    // leaves the practitioner without mail settings.
    const Fall faelle[] = {
        {1, 0, "smtp.example", 465, Modell::SmtpSicherheit::Tls},
        {2, 0, "smtp.example", 587, Modell::SmtpSicherheit::StartTls},
        {0, 25, "smtp.example", 25, Modell::SmtpSicherheit::StartTls},
        {1, 0, "  ", std::nullopt, Modell::SmtpSicherheit::StartTls},
    };
    // Counts the requests for the key, to show that it is fetched just when there is a password to
    // encrypt.
    int gefragt = 0;
    // The mapping reaches neither database (neither connects before its first use); only the key supplier.
    Altdatenbank alte(Ordavin::Kern::Altdaten::AltZugang::Standard());
    const Ordavin::Kern::Datenbank::Datenbank praxis(Ordavin::Test::TestAngaben());
    Altdatenuebernahme uebernahme(
        alte, praxis, nullptr,
        [&] {
            ++gefragt;
            return Schluessel;
        },
        "PC1");
    for (const auto& f : faelle) {
        AltArzt arzt;
        arzt.Oid = 7;
        arzt.Name = "  Dr. Anna  ";
        arzt.SmtpServer = std::string(" ") + f.server + " ";
        arzt.SmtpPort = f.port;
        arzt.SmtpSslMode = f.modus;
        // The blanks around the password are deliberate: names, server and addresses are trimmed,
        // but in a password blanks may count and have to be kept.
        arzt.SmtpPasswort = " geheim ";
        arzt.SmtpEmail = " a@b.example ";
        arzt.Signatur = "Gruß\r\nAnna ";
        const auto b = uebernahme.BehandlerAbbilden(arzt, true);
        EXPECT_EQ(b.Name, "Dr. Anna");
        EXPECT_EQ(b.MailSignatur, "Gruß\nAnna");
        EXPECT_EQ(b.AltOid, 7);
        EXPECT_TRUE(b.Standard);
        ASSERT_EQ(b.Smtp.has_value(), f.erwarteterPort.has_value()) << f.modus << " " << f.port;
        // Without mail settings there is nothing more to compare, and the dereferences below would
        // be invalid.
        if (!b.Smtp)
            continue;
        EXPECT_EQ(b.Smtp->Server, "smtp.example");
        EXPECT_EQ(b.Smtp->Port, *f.erwarteterPort);
        EXPECT_EQ(b.Smtp->Sicherheit, f.sicherheit);
        EXPECT_EQ(b.Smtp->AbsenderAdresse, "a@b.example");
        EXPECT_EQ(Ordavin::Kern::Sicherheit::Praxisschluessel::Entschluesseln(b.Smtp->KennwortVerschluesselt,
                                                                              Schluessel),
                  " geheim ");
    }
    // Three of the four cases have a server. The fourth creates no mail settings, so the key
    // supplier must not be asked for it.
    EXPECT_EQ(gefragt, 3);
    AltArzt ohneName;
    // A practitioner without a name gets a substitute, so that the record does not end up with an
    // empty one.
    EXPECT_EQ(uebernahme.BehandlerAbbilden(ohneName, false).Name, "Behandler");
}

// One prescription filled with awkward values checks the whole mapping first. Small tables then
// vary one field at a time: time of day, telephone and the two numeric codes.
TEST(Altdatenabbildung, RezeptDatumUhrzeitTelefonUndCodes) {
    AltRezept alt;
    alt.Oid = 12;
    // A day this far back is not believed and becomes 0001-01-01, but its time of day, 10:15, is
    // still used.
    alt.Datum = Ortszeit(1849, 12, 31, 10, 15);
    alt.Ort = " 12345  Musterstadt ";
    // Equal to the postal code in the place field, so it is taken for a repeated postal code and
    // not kept as a telephone number.
    alt.Telefon = "12345";
    alt.Rezeptart = 7;
    alt.Darreichungsform = 4;
    alt.Geschlecht = 5;
    alt.Geburtsdatum = Ortszeit(1, 1, 1, 0, 0);
    alt.Signatur = "  morgens\r\nabends ";
    // The old text may be RTF. It is reduced to plain text, each \par becomes a line break, and
    // the one at the end is dropped, which leaves "a\nb".
    alt.Inhaltsstoffe = "{\\rtf1 a\\par b\\par}";
    auto r = Altdatenuebernahme::RezeptAbbilden(alt, "id1", "Dr. X");
    EXPECT_EQ(r.Datum, year{1} / 1 / 1);
    EXPECT_EQ(r.Uhrzeit, TimeOfDay(10, 15, 0));
    EXPECT_EQ(r.Herkunft, Modell::RezeptHerkunft::Altversion);
    EXPECT_EQ(r.AltOid, 12);
    EXPECT_EQ(r.Rezeptart, Modell::Rezeptart::Arzneimittel);
    EXPECT_EQ(r.Darreichungsform, Darreichungsform::Unbekannt);
    EXPECT_EQ(r.BehandlerId, "id1");
    EXPECT_EQ(r.BehandlerName, "Dr. X");
    EXPECT_EQ(r.AltText, "a\nb");
    EXPECT_EQ(r.Einnahmehinweis, "morgens\nabends");
    // The mapping just builds the record. It has no id yet and its Stand is 0; the full run below
    // finds Stand 1 after saving.
    EXPECT_EQ(r.Stand, 0);
    EXPECT_FALSE(r.Id);
    ASSERT_TRUE(r.Patient);
    EXPECT_EQ(r.Patient->Postleitzahl, "12345");
    EXPECT_EQ(r.Patient->Ort, "Musterstadt");
    EXPECT_EQ(r.Patient->Telefon, std::nullopt);
    EXPECT_EQ(r.Patient->Geburtsdatum, std::nullopt);
    EXPECT_EQ(r.Patient->Geschlecht, Modell::Geschlecht::Unbekannt);
    EXPECT_EQ(r.Patient->Nachname, "");

    struct Zeitfall {
        std::optional<LocalDateTime> datum;
        std::optional<std::string> abnahme;
        TimeOfDay erwartet;
    };
    // The time in the date column wins unless it is exactly midnight or the date is missing; then
    // Abnahmezeit is used. Half a second past midnight is no longer midnight, so "09:30" is
    // ignored there and cutting the fraction leaves 00:00:00. In the same way 14:22:07.9 becomes
    // 14:22:07 and is not rounded up.
    const Zeitfall zeiten[] = {
        {Ortszeit(2024, 3, 5, 0, 0), "09:30", TimeOfDay(9, 30, 0)},
        {Ortszeit(2024, 3, 5, 0, 0), "9:30", TimeOfDay()},
        {std::nullopt, "143015", TimeOfDay(14, 30, 15)},
        {Ortszeit(2024, 3, 5, 0, 0) + milliseconds(500), "09:30", TimeOfDay()},
        {Ortszeit(2024, 3, 5, 14, 22, 7) + milliseconds(900), "09:30", TimeOfDay(14, 22, 7)},
    };
    for (const auto& z : zeiten) {
        AltRezept a;
        a.Datum = z.datum;
        a.Abnahmezeit = z.abnahme;
        EXPECT_EQ(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Uhrzeit, z.erwartet)
            << z.abnahme.value_or("");
    }

    struct Telefonfall {
        const char* ort;
        const char* telefon;
        std::optional<std::string> erwartet;
    };
    // A number is dropped if it repeats the postal code of the place (1234) or looks like one by
    // itself (54321). A number with a blank and more digits, such as 0711 987654, stays.
    const Telefonfall telefone[] = {
        {"1234 Wien", "1234", std::nullopt},
        {"Wien", "54321", std::nullopt},
        {"Wien", "0711 987654", "0711 987654"},
        {"Wien", "\u0661\u0662\u0663\u0664\u0665", std::nullopt}, // Unicode digits are digits here
    };
    for (const auto& t : telefone) {
        AltRezept a;
        a.Ort = t.ort;
        a.Telefon = t.telefon;
        EXPECT_EQ(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Patient->Telefon, t.erwartet) << t.telefon;
    }
    // Codes outside the known range fall back to 1, here for -1 and 7, while 0 and 4 are kept. The
    // dosage form below falls back to 0 instead, so the two conversions are not interchangeable.
    for (const auto& [art, erwartet] : {std::pair{-1, 1}, {0, 0}, {4, 4}, {7, 1}}) {
        AltRezept a;
        a.Rezeptart = art;
        EXPECT_EQ(static_cast<int>(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Rezeptart), erwartet) << art;
    }
    for (const auto& [form, erwartet] : {std::pair{0, 0}, {1, 1}, {3, 3}, {4, 0}}) {
        AltRezept a;
        a.Darreichungsform = form;
        EXPECT_EQ(static_cast<int>(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Darreichungsform), erwartet);
    }
}

TEST(Altdatenabbildung, GruppenAbnahmezeitenOrteUndLeeres) {
    // Group names are matched regardless of case and by parts of the text. If both granules and
    // raw herbs are named, raw herbs win. A name that matches nothing gives no form instead of a
    // guess.
    const std::pair<std::optional<std::string>, std::optional<Darreichungsform>> gruppen[] = {
        {"Dekokte", Darreichungsform::Rohdroge},
        {"GRANULATE", Darreichungsform::Granulat},
        {"Tinkturen", Darreichungsform::Tropfen},
        {"Granulat und Rohdroge", Darreichungsform::Rohdroge},
        {std::nullopt, std::nullopt},
        {"Kapseln", std::nullopt},
    };
    for (const auto& [gruppe, form] : gruppen)
        EXPECT_EQ(Altdatenuebernahme::FormAusGruppe(gruppe), form) << gruppe.value_or("-");

    // The digits are collected and read as hours, minutes and seconds. "9:30" has three digits and
    // is rejected, since it cannot be split reliably. "23595" has five: the lone last digit is
    // ignored, giving 23:59:00. Minute 60 and second 60 are out of range. The last entry spells
    // 1030 in Arabic-Indic digits, which count in a telephone number but not here.
    const std::pair<std::optional<std::string>, std::optional<TimeOfDay>> zeiten[] = {
        {"10:30", TimeOfDay(10, 30, 0)},
        {"9:30", std::nullopt},
        {"14.30.15 Uhr", TimeOfDay(14, 30, 15)},
        {"2560", std::nullopt},
        {"23595", TimeOfDay(23, 59, 0)},
        {"235960", std::nullopt},
        {std::nullopt, std::nullopt},
        {"\u0661\u0660\u0663\u0660", std::nullopt},
    };
    for (const auto& [text, zeit] : zeiten)
        EXPECT_EQ(Altdatenuebernahme::Abnahmezeit(text), zeit) << text.value_or("-");

    using Paar = std::pair<std::optional<std::string>, std::optional<std::string>>;
    // Long enough that a splitting method which backtracks over the blanks would become noticeably
    // slow.
    const std::string blanks(5000, ' ');
    // A postal code is four or five digits at the start, followed by a blank; otherwise the whole
    // trimmed text is the place. The ideographic space U+3000 counts as a blank. A line break
    // inside the place prevents the split, and a text made of blanks gives neither part.
    const struct {
        std::optional<std::string> text;
        Paar erwartet;
    } orte[] = {
        {"12345 Musterstadt", {"12345", "Musterstadt"}},
        {"  1234   Bad Beispiel  ", {"1234", "Bad Beispiel"}},
        {"12345\u3000Musterstadt", {"12345", "Musterstadt"}},
        {" Beispielheim ", {std::nullopt, "Beispielheim"}},
        {" \u3000", {}},
        {std::nullopt, {}},
        {"123456 Musterstadt", {std::nullopt, "123456 Musterstadt"}},
        {"123 Musterstadt", {std::nullopt, "123 Musterstadt"}},
        {"12345Musterstadt", {std::nullopt, "12345Musterstadt"}},
        {"12345 Nord\nSüd", {std::nullopt, "12345 Nord\nSüd"}},
        // Thousands of blanks in a place field: split at once, with the blanks inside kept.
        {"12345 a" + blanks + "b" + blanks, {"12345", "a" + blanks + "b"}},
        {"12345" + blanks + "Musterstadt" + blanks, {"12345", "Musterstadt"}},
        {blanks + "x" + blanks + "12345", {std::nullopt, "x" + blanks + "12345"}},
    };
    for (const auto& [text, erwartet] : orte)
        EXPECT_EQ(Altdatenuebernahme::OrtZerlegen(text), erwartet) << text.value_or("-").substr(0, 40);
    // Trimming covers Unicode blanks such as the no-break space and the em space. If nothing is
    // left, the result is empty and not an empty string, so later code has one way to see a
    // missing value.
    EXPECT_EQ(Altdatenuebernahme::Leer("\u00A0 x \u2003"), "x");
    EXPECT_EQ(Altdatenuebernahme::Leer("\u2003"), std::nullopt);
}

// Local times become instants by the zone's rules; a skipped or repeated hour takes standard time.
TEST(Altdatenabbildung, OrtszeitWirdMitDenRegelnDerZoneZumZeitpunkt) {
    const char* alt = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> vorher = alt ? std::optional<std::string>(alt) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const auto utc = [](int j, unsigned mo, unsigned t, int h, int mi) {
        return Velmora::Core::Instant(sys_days{year{j} / mo / t} + hours(h) + minutes(mi));
    };
    // Berlin is one hour ahead of UTC in winter and two in summer, so 09:35 in March becomes 08:35
    // and 12:00 in July becomes 10:00.
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 3, 5, 9, 35)), utc(2024, 3, 5, 8, 35));
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 7, 1, 12, 0)), utc(2024, 7, 1, 10, 0));
    // On this night the clocks jump from 02:00 to 03:00, so 02:30 does not exist. With the
    // standard offset of one hour it becomes 01:30 UTC.
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 3, 31, 2, 30)), utc(2024, 3, 31, 1, 30));
    // 02:30 happens twice on this night, at 00:30 UTC in summer time and at 01:30 UTC in standard
    // time. The later one is taken.
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 10, 27, 2, 30)),
              utc(2024, 10, 27, 1, 30));
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 10, 27, 3, 30)),
              utc(2024, 10, 27, 2, 30));
    // The time zone belongs to the whole process, so the former state is restored for the tests
    // that follow, including the case that TZ was not set. The checks above are EXPECT and not
    // ASSERT, so this part is reached even if one of them fails.
    if (vorher)
        ::setenv("TZ", vorher->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace

namespace {

using Ordavin::Kern::Bibliothek::WikiBibliothek;
using Ordavin::Kern::Datenbank::Altnummern;
using Ordavin::Kern::Datenbank::BsonDokument;

/// The library in one of its states: never started, started without a shelf, or with the test shelf.
class Regalbibliothek {
public:
    enum class Zustand { NichtGeladen, Leer, MitTestregal };

    // The order matters: the library gets a data folder of its own, is started, and just then
    // receives the shelf. An empty result of RegalEinspielen means that it reported no error.
    explicit Regalbibliothek(Zustand zustand) {
        Ordavin::Kern::Bibliothek::BibliotheksOptionen optionen;
        optionen.Datenordner = (ordner_.Pfad() / "Bibliothek").string();
        bibliothek_ = std::make_unique<WikiBibliothek>(std::move(optionen));
        if (zustand != Zustand::NichtGeladen)
            bibliothek_->Starten({});
        if (zustand == Zustand::MitTestregal) {
            const auto regal =
                Ordavin::Kern::Diagnose::Testregal::Bauen((ordner_.Pfad() / "bau").string(), 1);
            EXPECT_EQ(bibliothek_->RegalEinspielen(regal, {}), std::nullopt);
        }
    }
    ~Regalbibliothek() { bibliothek_->Dispose(); }
    WikiBibliothek* operator->() { return bibliothek_.get(); }
    WikiBibliothek* Zeiger() { return bibliothek_.get(); }

private:
    // Declared before the library, so it is destroyed after it: the folder must still exist while
    // the library shuts down.
    Ordavin::Kern::Test::TemporaererOrdner ordner_;
    std::unique_ptr<WikiBibliothek> bibliothek_;
};

// Fetches the whole collection with empty documents as arguments and counts the result. That is
// fine for the few hundred records used here.
std::size_t Anzahl(const Ordavin::Kern::Datenbank::MongoSammlung& sammlung) {
    return sammlung.Finden(BsonDokument(), BsonDokument(), {}).size();
}

// The result of an import together with its progress reports in the order they arrived.
struct Lauf {
    UebernahmeErgebnis Ergebnis;
    std::vector<UebernahmeStand> Staende;
};

// Builds a new reader and a new import for each call, so two calls share nothing but the databases
// and the library passed in. What a second run knows about the first must therefore come from
// stored data. The library pointer may be null.
Lauf Uebernehmen(const Ordavin::Test::TestAltdatenbank& alt,
                 const Ordavin::Kern::Datenbank::Datenbank& praxis,
                 Ordavin::Kern::Bibliothek::IBibliothek* bibliothek) {
    Altdatenbank altdatenbank(alt.Zugang());
    Altdatenuebernahme uebernahme(
        altdatenbank, praxis, bibliothek, [] { return Schluessel; }, "PC-Empfang");
    Lauf lauf;
    lauf.Ergebnis = uebernahme.Ausfuehren([&](const UebernahmeStand& s) { lauf.Staende.push_back(s); }, {});
    return lauf;
}

std::vector<std::int32_t> Prozente(const std::vector<UebernahmeStand>& staende) {
    std::vector<std::int32_t> prozente;
    for (const auto& s : staende)
        prozente.push_back(s.Prozent);
    return prozente;
}

// The first run must bring all the sample rows and the second none, although nothing in the old
// database marks a row as done.
TEST(Altdatenuebernahme, ZweiLaeufeBringenJedeAlteZeileGenauEinmal) {
    ORDAVIN_BRAUCHT_POSTGRES();
    ORDAVIN_BRAUCHT_MONGO();
    const Ordavin::Test::TestAltdatenbank alt;
    Ordavin::Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    Ordavin::Test::TestDatenbank praxis;
    Regalbibliothek bibliothek(Regalbibliothek::Zustand::MitTestregal);

    const auto erster = Uebernehmen(alt, *praxis, bibliothek.Zeiger());
    const auto& e = erster.Ergebnis;
    EXPECT_EQ(e.Rezepte, 3);
    EXPECT_EQ(e.Behandler, 2);
    EXPECT_EQ(e.Empfaenger, 2);
    EXPECT_EQ(e.Textbausteine, 2);
    EXPECT_EQ(e.Favoriten, 2);
    EXPECT_EQ(e.Versand, 2);
    EXPECT_EQ(e.Notizen, 1);
    EXPECT_EQ(e.NotizenOhneArtikel, 1);
    EXPECT_EQ(e.SchonDa, 0);
    EXPECT_EQ(e.Hinweise,
              std::vector<std::string>{"1 Notiz gehört zu einem Artikel, den es in der neuen Bibliothek "
                                       "nicht (mehr) gibt; sie wurde nicht übernommen."});
    // Prescriptions cover the range from 10 to 70 percent in proportion to their number, so 3 of 3
    // ends at 70. Index 4 is therefore the report made after the block of prescriptions.
    EXPECT_EQ(Prozente(erster.Staende), (std::vector<std::int32_t>{2, 6, 8, 10, 70, 72, 80, 92, 100}));
    EXPECT_EQ(erster.Staende[4].Schritt, "Rezepte (3 von 3)");
    EXPECT_EQ(erster.Staende[1].Schritt, "Empfänger");

    // Maps the old number to the id of the new record. The tests use it to find a record by the
    // number it had in the old database.
    const auto rezeptIds = Altnummern::Lesen(praxis->Rezepte().Sammlung(), {});
    const auto rezept = praxis->Rezepte().Laden(rezeptIds.at(1), {});
    ASSERT_TRUE(rezept);
    EXPECT_EQ(rezept->AltText,
              "Angelicae sinensis radix (Dāngguī) 9 g\nPaeoniae radix alba (Báisháo) 12 g später "
              "zugeben");
    EXPECT_EQ(rezept->Arbeitsplatz, "PC-Empfang");
    EXPECT_EQ(rezept->Stand, 1);
    EXPECT_EQ(rezept->Uhrzeit, TimeOfDay(9, 30, 15));
    // The old row refers to its practitioner by number. The import replaces that with the new id
    // and also stores the name.
    EXPECT_EQ(rezept->BehandlerName, "Dr. Anna Beispiel");
    EXPECT_EQ(rezept->BehandlerId, Altnummern::Lesen(praxis->Behandler().Sammlung(), {}).at(1));
    // Practitioner 3 of prescription 2 is deleted in Sorvenic: neither id nor name.
    EXPECT_EQ(praxis->Rezepte().Laden(rezeptIds.at(2), {})->BehandlerName, std::nullopt);
    for (const auto& v : praxis->Versand().FuerRezept(rezeptIds.at(1), {}))
        EXPECT_EQ(v.Fehler, v.Status == Modell::VersandStatus::Gesendet
                                ? std::nullopt
                                : std::optional<std::string>("In Sorvenic nicht gesendet."));
    // This check gives the loop above its weight, because the loop would pass on an empty list
    // too.
    EXPECT_EQ(praxis->Versand().FuerRezept(rezeptIds.at(1), {}).size(), 2u);
    const auto behandler = praxis->Behandler().Alle({});
    EXPECT_EQ(std::count_if(behandler.begin(), behandler.end(), [](const auto& b) { return b.Standard; }), 1);
    // Exactly one practitioner becomes the default, the one with old number 1.
    for (const auto& b : behandler)
        EXPECT_EQ(b.Standard, b.AltOid == 1) << b.Name;
    const auto notiz = praxis->Notizen().Laden(1001, {});
    ASSERT_TRUE(notiz);
    EXPECT_EQ(notiz->Text, "Nicht länger als vier Wochen geben.");

    const auto zweiter = Uebernehmen(alt, *praxis, bibliothek.Zeiger());
    EXPECT_EQ(zweiter.Ergebnis.Neu(), 0);
    // The sum of the first run: 3 prescriptions, 2 each of practitioners, recipients, text blocks,
    // favourites and history entries, and 1 note make 14. The note without an article is not part
    // of it and is reported again.
    EXPECT_EQ(zweiter.Ergebnis.SchonDa, 14);
    EXPECT_EQ(zweiter.Ergebnis.NotizenOhneArtikel, 1);
    // The 70 is missing compared with the first run: no prescription was left to write, so no
    // report for a block appears.
    EXPECT_EQ(Prozente(zweiter.Staende), (std::vector<std::int32_t>{2, 6, 8, 10, 72, 80, 92, 100}));
    const std::pair<const Ordavin::Kern::Datenbank::MongoSammlung*, std::size_t> sammlungen[] = {
        {&praxis->Behandler().Sammlung(), 2},     {&praxis->Empfaenger().Sammlung(), 2},
        {&praxis->Textbausteine().Sammlung(), 2}, {&praxis->Rezepte().Sammlung(), 3},
        {&praxis->Versand().Sammlung(), 2},       {&praxis->Favoriten().Sammlung(), 2}};
    // Counting both documents and distinct old numbers shows that no row was stored twice and that
    // none lost its number.
    for (const auto& [sammlung, zahl] : sammlungen) {
        EXPECT_EQ(Anzahl(*sammlung), zahl) << sammlung->Name();
        EXPECT_EQ(Altnummern::Lesen(*sammlung, {}).size(), zahl) << sammlung->Name();
    }
    EXPECT_EQ(Anzahl(praxis->Notizen().Sammlung()), 1u);
}

// The old databases can hold bytes that do not fit their encoding. Such a row must neither stop
// the import nor be skipped: the bad bytes are replaced and the report lists the OIDs concerned.
TEST(Altdatenuebernahme, BytesOhneZeichenWerdenErsetztJedeZeileKommtUndDerBerichtNenntSie) {
    ORDAVIN_BRAUCHT_POSTGRES();
    ORDAVIN_BRAUCHT_MONGO();
    struct Fall {
        const char* kodierung;
        // What the bytes "Stra\xc3\x9fe" read as: UTF-8 kept where the database has no encoding.
        const char* strasse;
    };
    // In SQL_ASCII the server knows no encoding, so valid UTF-8 is kept as such and other bytes
    // are read as Windows-1252. In a WIN1252 database the encoding is fixed, and the two bytes c3
    // 9f become the two characters Ã and Ÿ.
    for (const auto& fall : {Fall{"SQL_ASCII", "Straße"}, Fall{"WIN1252", "StraÃŸe"}}) {
        SCOPED_TRACE(fall.kodierung);
        const Ordavin::Test::TestAltdatenbank alt(fall.kodierung);
        // Written unconverted, as Sorvenic's Windows code page left them.
        auto roh = alt.Angaben();
        roh.Setzen("client_encoding", "SQL_ASCII");
        // Byte fc is ü in Windows-1252, while 81, 8d and 9d are unassigned there and end up as
        // U+FFFD. Row 2 has a bad first name and a valid surname, so under SQL_ASCII the decision
        // has to be made for each value and not for the whole row.
        Ordavin::Kern::Altdaten::PgVerbindung::Oeffnen(roh, {}).Ausfuehren(
            R"sql(CREATE TABLE "Rezept" ("OID" integer, "Vorname" text, "Nachname" text, "Datum" timestamp);
INSERT INTO "Rezept" VALUES (1, 'Anna', E'M\xfcller', '2024-03-05'), (2, E'Gr\x81n', E'Stra\xc3\x9fe', '2024-03-06'),
    (3, 'Otto', 'Plain', '2024-03-07'), (4, E'\x8d', E'\x81\x9d', '2024-03-08');)sql",
            {});
        // A new practice database for each encoding. In a shared one, the second pass would find
        // the old numbers already present and import nothing.
        Ordavin::Test::TestDatenbank praxis;
        Regalbibliothek bibliothek(Regalbibliothek::Zustand::NichtGeladen);

        const auto lauf = Uebernehmen(alt, *praxis, bibliothek.Zeiger());
        EXPECT_EQ(lauf.Ergebnis.Rezepte, 4);
        // Needed before back(), which is undefined on an empty vector.
        ASSERT_FALSE(lauf.Ergebnis.Hinweise.empty());
        EXPECT_EQ(lauf.Ergebnis.Hinweise.back(),
                  "In der Tabelle „Rezept“ von Sorvenic standen Bytes, die kein "
                  "Zeichen sind; sie wurden als „\uFFFD“ übernommen (OID 2, 4). "
                  "Bitte diese Einträge prüfen.");
        const auto ids = Altnummern::Lesen(praxis->Rezepte().Sammlung(), {});
        // Joins first name and surname for a compact comparison. A prescription that cannot be
        // loaded reads "fehlt", while an old number that was not imported makes at() throw.
        const auto name = [&](std::int32_t oid) {
            const auto rezept = praxis->Rezepte().Laden(ids.at(oid), {});
            return rezept ? rezept->Patient->Vorname.value_or("") + "|" + rezept->Patient->Nachname
                          : std::string("fehlt");
        };
        EXPECT_EQ(name(1), "Anna|Müller");
        EXPECT_EQ(name(2), std::string("Gr\uFFFDn|") + fall.strasse);
        EXPECT_EQ(name(3), "Otto|Plain");
        EXPECT_EQ(name(4), "\uFFFD|\uFFFD\uFFFD");
    }
}

// Favourites and notes depend on the library. Without it, favourites are still imported, but as
// plain text and marked for checking, while notes wait for a later run. A library that was never
// started and one without a shelf must behave alike.
TEST(Altdatenuebernahme, OhneBibliothekFavoritenZumPruefenUndNotizenSpaeter) {
    ORDAVIN_BRAUCHT_POSTGRES();
    ORDAVIN_BRAUCHT_MONGO();
    const Ordavin::Test::TestAltdatenbank alt;
    Ordavin::Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    for (const auto zustand : {Regalbibliothek::Zustand::NichtGeladen, Regalbibliothek::Zustand::Leer}) {
        Ordavin::Test::TestDatenbank praxis;
        {
            Regalbibliothek ohne(zustand);
            const auto lauf = Uebernehmen(alt, *praxis, ohne.Zeiger());
            EXPECT_EQ(lauf.Ergebnis.Favoriten, 2);
            EXPECT_EQ(lauf.Ergebnis.FavoritenZuPruefen, 2);
            EXPECT_EQ(lauf.Ergebnis.Notizen, 0);
            // Without a shelf nobody can tell whether an article exists, so the notes must not be
            // counted as lost either.
            EXPECT_EQ(lauf.Ergebnis.NotizenOhneArtikel, 0);
            ASSERT_EQ(lauf.Ergebnis.Hinweise.size(), 1u);
            EXPECT_TRUE(lauf.Ergebnis.Hinweise[0].starts_with("Die Bibliothek war noch nicht geladen"));
            for (const auto& f : praxis->Favoriten().Alle({})) {
                EXPECT_TRUE(f.MussGeprueftWerden);
                EXPECT_TRUE(f.Positionen.empty());
                EXPECT_TRUE(f.AltText && f.AltText->starts_with("Angelicae sinensis radix (Dāngguī) 9 g\n"))
                    << f.AltText.value_or("-");
            }
        }
        // Kept to show that the later run with a library leaves the imported favourites exactly as
        // they are and does not match them anew.
        const auto vorher = praxis->Favoriten().Alle({});
        Regalbibliothek mit(Regalbibliothek::Zustand::MitTestregal);
        const auto spaeter = Uebernehmen(alt, *praxis, mit.Zeiger());
        EXPECT_EQ(spaeter.Ergebnis.Notizen, 1);
        EXPECT_EQ(spaeter.Ergebnis.Favoriten, 0);
        // All 14 imported rows of the sample except the note, which is new in this run.
        EXPECT_EQ(spaeter.Ergebnis.SchonDa, 13);
        EXPECT_EQ(praxis->Favoriten().Alle({}), vorher);
    }
    // Without any library the run is the same as with one never loaded.
    Ordavin::Test::TestDatenbank praxis;
    EXPECT_EQ(Uebernehmen(alt, *praxis, nullptr).Ergebnis.FavoritenZuPruefen, 2);
}

// Cancels a run in the middle of the prescriptions and checks that the next one continues without
// gaps or duplicates.
TEST(Altdatenuebernahme, EinAbgebrochenerLaufWirdVomNaechstenFortgesetzt) {
    ORDAVIN_BRAUCHT_POSTGRES();
    ORDAVIN_BRAUCHT_MONGO();
    const Ordavin::Test::TestAltdatenbank alt;
    Ordavin::Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    // 600 prescriptions are more than one block of 500. The two history entries point to number 7
    // from the first block and number 550 from the second. The sample rows are deleted first so
    // that their numbers do not clash.
    alt.Sql(R"sql(DELETE FROM "Emailverlauf"; DELETE FROM "Rezept";
        INSERT INTO "Rezept" ("OID", "Nachname", "Inhaltsstoffe", "Datum", "Arzt")
            SELECT n, 'Patient ' || n, 'Zeile ' || n, '2024-01-02 10:00:00', 1 FROM generate_series(1, 600) n;
        INSERT INTO "Emailverlauf" ("OID", "Datum", "Status", "Recipient", "Rezept") VALUES
            (1, '2024-01-02 11:00:00', 1, 'a@b.example', 7), (2, '2024-01-02 11:00:00', 1, 'a@b.example', 550);)sql");
    Ordavin::Test::TestDatenbank praxis;
    Regalbibliothek bibliothek(Regalbibliothek::Zustand::MitTestregal);

    std::vector<UebernahmeStand> staende;
    {
        Altdatenbank altdatenbank(alt.Zugang());
        Altdatenuebernahme uebernahme(
            altdatenbank, *praxis, bibliothek.Zeiger(), [] { return Schluessel; }, "PC");
        std::stop_source stopp;
        EXPECT_THROW(uebernahme.Ausfuehren(
                         [&](const UebernahmeStand& s) {
                             staende.push_back(s);
                             // 500 of 600 prescriptions give 10 + 60 * 500 / 600 = 60 percent. The
                             // stop request thus comes from inside the progress report, after the
                             // first block.
                             if (s.Prozent == 60)
                                 stopp.request_stop();
                         },
                         stopp.get_token()),
                     Velmora::Core::OperationCanceled);
    }
    // No report may follow the stop request. The 500 records of the finished block are stored, and
    // the history, which comes after the prescriptions, has not begun.
    EXPECT_EQ(staende.back(), (UebernahmeStand{"Rezepte (500 von 600)", 60}));
    // Read before the second run, so that the ids of the first block can be used later to show
    // that they stayed valid.
    const auto erste = Altnummern::Lesen(praxis->Rezepte().Sammlung(), {});
    EXPECT_EQ(erste.size(), 500u);
    EXPECT_EQ(Anzahl(praxis->Versand().Sammlung()), 0u);

    const auto zweiter = Uebernehmen(alt, *praxis, bibliothek.Zeiger());
    EXPECT_EQ(zweiter.Ergebnis.Rezepte, 100);
    EXPECT_EQ(zweiter.Ergebnis.Versand, 2);
    // The first run stopped before the favourites, so only the first four kinds were there.
    EXPECT_EQ(zweiter.Ergebnis.SchonDa, 2 + 2 + 2 + 500);
    const auto alle = Altnummern::Lesen(praxis->Rezepte().Sammlung(), {});
    // As many distinct old numbers as documents: the continued run filled the gap from 501 to 600
    // and repeated nothing.
    EXPECT_EQ(alle.size(), 600u);
    EXPECT_EQ(Anzahl(praxis->Rezepte().Sammlung()), 600u);
    // The history of the second run links to a prescription of the first and to one of its own.
    EXPECT_EQ(praxis->Versand().FuerRezept(erste.at(7), {}).size(), 1u);
    EXPECT_EQ(praxis->Versand().FuerRezept(alle.at(550), {}).size(), 1u);
}

TEST(Altdatenuebernahme, NotizenGruppiertVorhandeneBleibenUndGeloeschteRezepteOhneVerweis) {
    ORDAVIN_BRAUCHT_POSTGRES();
    ORDAVIN_BRAUCHT_MONGO();
    const Ordavin::Test::TestAltdatenbank alt;
    Ordavin::Kern::Diagnose::Altdatenprobe::Anlegen(alt.Angaben(), {});
    // Three notes for article 1003: the second is RTF and the third equals the first except for
    // blanks around it. The history entry has no date and no recipient, its status is 0, and it
    // points to prescription 4, which is not among those imported.
    alt.Sql(R"sql(INSERT INTO "Bibliotheknotiz" ("OID", "Notiz", "DokumentId") VALUES
            (5, 'Erste Notiz', 1003), (6, '{\rtf1 Zweite\par Notiz}', 1003), (7, ' Erste Notiz ', 1003);
        INSERT INTO "Emailverlauf" ("OID", "Datum", "Status", "Recipient", "Rezept") VALUES
            (3, NULL, 0, NULL, 4);)sql");
    Ordavin::Test::TestDatenbank praxis;
    // Data the practice entered itself before the import. It has no old number and takes
    // precedence over what comes from the old database.
    Modell::Behandler vorhanden;
    vorhanden.Name = "Dr. Schon Da";
    vorhanden.Standard = true;
    praxis->Behandler().Speichern(vorhanden, {});
    Modell::Notiz eigene;
    eigene.DokumentId = 1001;
    eigene.Text = "Eigene Notiz";
    praxis->Notizen().Speichern(eigene, {});
    Regalbibliothek bibliothek(Regalbibliothek::Zustand::MitTestregal);

    const auto lauf = Uebernehmen(alt, *praxis, bibliothek.Zeiger());
    EXPECT_EQ(lauf.Ergebnis.Notizen, 1);
    // The note on article 1001. The practice already has one of its own there, so the old text is
    // counted as present and not written.
    EXPECT_EQ(lauf.Ergebnis.SchonDa, 1);
    EXPECT_EQ(lauf.Ergebnis.Versand, 3);
    // Notes on one article are joined in the order of their numbers with an empty line between
    // them. RTF is converted, and a text that repeats an earlier one after trimming is left out.
    EXPECT_EQ(praxis->Notizen().Laden(1003, {})->Text, "Erste Notiz\n\nZweite\nNotiz");
    EXPECT_EQ(praxis->Notizen().Laden(1001, {})->Text, "Eigene Notiz");
    // The practice's own default stays, so imported practitioners must not be the default: the
    // flag is set exactly where there is no old number.
    for (const auto& b : praxis->Behandler().Alle({}))
        EXPECT_EQ(b.Standard, !b.AltOid) << b.Name;

    const auto versandIds = Altnummern::Lesen(praxis->Versand().Sammlung(), {});
    const auto eintraege = praxis->Versand().Neueste(10, {});
    const auto ohne =
        std::find_if(eintraege.begin(), eintraege.end(), [](const auto& v) { return v.AltOid == 3; });
    // Must stop the test on failure, since the lines below dereference the iterator.
    ASSERT_NE(ohne, eintraege.end());
    // A reference to a prescription that was not imported is left empty, but the entry itself is
    // kept. The missing date becomes ZeroInstant and the missing recipient an empty string.
    EXPECT_EQ(ohne->RezeptId, std::nullopt);
    EXPECT_EQ(ohne->Zeit, Velmora::Core::ZeroInstant);
    EXPECT_EQ(ohne->Empfaenger, "");
    EXPECT_EQ(ohne->Status, Modell::VersandStatus::Fehler);
    EXPECT_EQ(ohne->Fehler, "In Sorvenic nicht gesendet.");
}

} // namespace
