/*
 * Checks the mapping between the records of a practice and their BSON documents in both
 * directions. Builder functions supply filled records, and KommtGleichZurueck sends a record
 * through Abbildung::ZuBson and the matching reader. Another test compares the written bytes with
 * documents kept in a fixture file, where Fall ties each record to a check of how the kept bytes
 * read back. The remaining tests feed hand-written JSON with absent, foreign or out-of-range
 * members and watch for warnings on stderr. Some values change on the way, such as empty texts or
 * fractions of a millisecond, so their expected reading is given separately.
 */
#include <Ordavin.Kern/Datenbank/Abbildung.h>
#include <Ordavin.Kern/Datenbank/BsonHilfen.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <stdexcept>

using namespace Ordavin::Kern::Datenbank;
using namespace Ordavin::Kern::Modell;
using namespace std::chrono;
using Velmora::Core::Dezimal;
using Velmora::Core::Instant;
using Velmora::Core::TimeOfDay;
using Velmora::Core::ToPrintable;
using Velmora::Core::ZeroInstant;

namespace {

// A record from its defaults with some members changed.
template <typename T, typename F> T Gebaut(F aendern) {
    // Starting from the defaults of the type keeps each test down to the members it is about, and
    // a changed default reaches every record built this way.
    T wert;
    aendern(wert);
    return wert;
}

Behandler MitLeeremMailkonto() {
    // A mail account that is present but holds nothing except defaults differs from none at all:
    // it is written as an `smtp` member with port and security, whereas a missing account writes
    // no member.
    return Gebaut<Behandler>([](auto& b) { b.Smtp = SmtpZugang{}; });
}

// With an empty vector the result counts as practice data without content, for which ZuBson
// returns no document; several cases below rely on that.
Praxisdaten MitLogo(std::vector<std::uint8_t> logo) {
    return Gebaut<Praxisdaten>([&](auto& p) { p.Logo = std::move(logo); });
}

std::string Normalisiert(std::string_view json) {
    // Reading and printing again gives expected JSON the same spacing and number notation as the
    // output under test. The order of the members survives this, so a test that compares the texts
    // also checks the order.
    return BsonDokument::AusJson(json).AlsJson();
}

std::string Fixture(const char* name) {
    // ORDAVIN_TESTDATEN has to be set by the build to the folder with the test data. Binary mode
    // keeps line ends as they are in the file.
    std::ifstream datei(std::string(ORDAVIN_TESTDATEN) + "/" + name, std::ios::binary);
    // EXPECT does not end the function, so an absent file gives an empty text and the caller fails
    // as well, with the file name already reported.
    EXPECT_TRUE(datei.good()) << name;
    std::ostringstream inhalt;
    inhalt << datei.rdbuf();
    return inhalt.str();
}

PatientDaten VollerPatient() {
    // These values are part of the stored documents `patient-voll` and `rezept-voll`; changing one
    // here makes the byte comparison fail until the fixtures agree.
    PatientDaten p;
    p.Nummer = "4711";
    p.Titel = "Dr.";
    p.Vorname = "Eva";
    p.Nachname = "Muster";
    p.Namenszusatz = "von";
    p.Geburtsdatum = 1970y / May / 1d;
    p.Geschlecht = Geschlecht::Weiblich;
    p.Strasse = "Hauptstraße 1";
    p.Postleitzahl = "12345";
    p.Ort = "Berlin";
    p.Telefon = "030 1234567";
    return p;
}

Rezept VollesRezept() {
    // The filled prescription is compared with two fixtures, the hex line `rezept-voll` and
    // `rezept-voll.json`, so both depend on each value set here.
    Rezept r;
    r.Id = "65a1b2c3d4e5f60718293a4b";
    r.Art = "rezept";
    r.Herkunft = RezeptHerkunft::Altversion;
    r.Patient = VollerPatient();
    r.Datum = 2024y / March / 15d;
    r.Uhrzeit = TimeOfDay(10, 15, 30);
    r.BehandlerId = "65a1b2c3d4e5f60718293a00";
    r.BehandlerName = "Dr. Kraut";
    r.Rezeptart = Rezeptart::Akupunktur;
    r.Darreichungsform = Darreichungsform::Tropfen;
    // The first position sets many members and the second just a name, so one document covers both
    // a rich entry and one whose absent members must stay absent. AusRezeptur carries the same
    // number 7 as the formula listed below.
    r.Positionen = {Gebaut<Position>([](auto& p) {
                        p.DokumentId = 101;
                        p.Name = "Ginseng";
                        p.Menge = Dezimal::Parse("1.50");
                        p.Einheit = "g";
                        p.Rolle = "Kaiser";
                        p.Hinweis = "zuletzt zugeben";
                        p.AusRezeptur = 7;
                    }),
                    Gebaut<Position>([](auto& p) { p.Name = "Freie Zeile"; })};
    r.Rezepturen = {RezepturVerweis{7, "Si Jun Zi Tang"}};
    r.AnzahlTagesdosen = 7;
    r.Einnahmehinweis = "2x täglich";
    r.Zubereitungshinweis = "20 Minuten kochen";
    r.AltText = "Alter Rezepttext";
    r.AltOid = 42;
    r.DrucklayoutId = "kompakt";
    // BSON dates hold whole milliseconds, so 123 ms survives the round trip, while a finer
    // fraction would be cut off and the comparison would fail.
    r.Angelegt = sys_days{2024y / March / 15d} + 10h + 15min + 30s + 123ms;
    r.Geaendert = sys_days{2024y / March / 16d} + 8h;
    r.Arbeitsplatz = "EMPFANG-1";
    r.Stand = 3;
    r.Geloescht = sys_days{2024y / April / 1d} + 12h;
    return r;
}

Behandler VollerBehandler() {
    Behandler b;
    b.Id = "65a1b2c3d4e5f60718293a00";
    b.Name = "Dr. Kraut";
    b.Praxiszeilen = "Praxis für Naturheilkunde\nHauptstraße 1";
    b.Ort = "Berlin";
    b.MailSignatur = "Mit freundlichen Grüßen";
    // The members are filled by position. A member inserted or moved in SmtpZugang would shift the
    // values, and between neighbouring texts the compiler would not object.
    b.Smtp = SmtpZugang{"smtp.example.org",  465, SmtpSicherheit::Tls, "kraut", "v1:QUJD", "Praxis Kraut",
                        "praxis@example.org"};
    b.Standard = true;
    b.AltOid = 5;
    return b;
}

Drucklayout VollesDrucklayout() {
    Drucklayout l;
    l.Id = "kompakt";
    l.Name = "Kompakt";
    l.Format = Papierformat::A4;
    l.Querformat = true;
    // 12.3F and 25.4F have no exact binary value. They show that the decimal number written to the
    // document leads back to the very same float.
    l.RandOben = 12.3F;
    l.RandUnten = 10;
    l.RandLinks = 25.4F;
    l.RandRechts = 7.5F;
    l.Schriftart = "DejaVu Sans";
    l.Schriftgroesse = 10.5F;
    l.Kopf = "Text(Praxis.Name)";
    l.Fuss = "Text(Seite)";
    l.Hintergrund = "Bild(Logo)";
    l.Standard = true;
    return l;
}

Favorit VollerFavorit() {
    Favorit f;
    f.Id = "fav-1";
    f.Bezeichnung = "Erkältung";
    f.Gruppe = "Atemwege";
    f.Kommentar = "bewährt";
    f.Darreichungsform = Darreichungsform::Granulat;
    // Position members that are not named here stay at their defaults, so the stored favourite
    // contains no trace of them.
    f.Positionen = {Gebaut<Position>([](auto& p) {
        p.DokumentId = 3;
        p.Name = "Ingwer";
        p.Menge = Dezimal::Parse("0.25");
    })};
    f.Rezepturen = {RezepturVerweis{9, "Gui Zhi Tang"}};
    f.Einnahmehinweis = "morgens";
    f.AltText = "alt";
    f.MussGeprueftWerden = true;
    f.AltOid = 17;
    return f;
}

Versandeintrag VollerVersandeintrag() {
    Versandeintrag v;
    v.Id = "65a1b2c3d4e5f60718293a77";
    v.RezeptId = "65a1b2c3d4e5f60718293a4b";
    v.Zeit = sys_days{2024y / May / 2d} + 9h + 30min;
    v.Empfaenger = "apotheke@example.org; zweite@example.org";
    v.Patient = "Muster, Eva";
    v.Betreff = "Rezept";
    v.Nachricht = "Guten Tag";
    v.Status = VersandStatus::Gesendet;
    v.Fehler = "Zeitüberschreitung beim ersten Versuch";
    v.AltOid = 8;
    return v;
}

PraxisEinstellungen VolleEinstellungen() {
    PraxisEinstellungen e;
    e.StandardBehandlerId = "65a1b2c3d4e5f60718293a00";
    e.StandardDarreichungsform = Darreichungsform::Rohdroge;
    e.GdtBefundzeilen = true;
    e.GdtPdfVerweis = true;
    e.PdfOrdner = "/srv/rezepte";
    // The logo holds a byte above 0x7F and ends in a zero byte, so code that treated it as text or
    // stopped at a zero would change it and be noticed.
    e.Praxis = Praxisdaten{"Praxis Kraut",  "Naturheilkunde",
                           "Hauptstraße 1", "12345",
                           "Berlin",        "030 1",
                           "030 2",         "praxis@example.org",
                           "example.org",   std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0}};
    return e;
}

// Writes the record and reads it back with the given reader.
template <typename T, typename Leser> void KommtGleichZurueck(const T& wert, Leser lesen) {
    // The document has to outlive the call of the reader, which gets just a reference to its
    // bson_t. On a mismatch both the record and the JSON are printed, which shows whether writing
    // or reading went wrong.
    const auto dokument = Abbildung::ZuBson(wert);
    EXPECT_EQ(lesen(*dokument.get()), wert) << ToPrintable(wert) << "\n" << dokument.AlsJson();
}

} // namespace

TEST(Abbildung, JederDatensatzKommtMitAllenMitgliedernUndMitVorgabenGleichZurueck) {
    // These two readers take a pointer because their document may be absent; the lambdas give them
    // the same shape as the readers that take a reference.
    const auto patient = [](const bson_t& d) { return Abbildung::PatientAusBson(&d); };
    const auto einstellungen = [](const bson_t& d) { return Abbildung::EinstellungenAusBson(&d); };
    KommtGleichZurueck(VollesRezept(), Abbildung::RezeptAusBson);
    KommtGleichZurueck(VollerPatient(), patient);
    KommtGleichZurueck(VollerBehandler(), Abbildung::BehandlerAusBson);
    KommtGleichZurueck(Empfaenger{"e1", "Apotheke", "a@example.org", "Notdienst", 3},
                       Abbildung::EmpfaengerAusBson);
    KommtGleichZurueck(Textbaustein{"t1", "Bitte nüchtern einnehmen.", "Einnahme", 4},
                       Abbildung::TextbausteinAusBson);
    KommtGleichZurueck(VollerFavorit(), Abbildung::FavoritAusBson);
    KommtGleichZurueck(VollerVersandeintrag(), Abbildung::VersandAusBson);
    KommtGleichZurueck(VollesDrucklayout(), Abbildung::DrucklayoutAusBson);
    KommtGleichZurueck(
        Notiz{1234567890123LL, "Vorsicht in der Schwangerschaft", sys_days{2024y / May / 2d} + 1ms},
        Abbildung::NotizAusBson);
    KommtGleichZurueck(VolleEinstellungen(), einstellungen);

    // A prescription always reads back with a patient, so its default is compared with an empty one.
    Rezept leeresRezept;
    // An absent patient is not kept apart from an empty one: writing leaves the member out, and
    // reading puts empty patient data in its place.
    leeresRezept.Patient = PatientDaten{};
    KommtGleichZurueck(leeresRezept, Abbildung::RezeptAusBson);
    KommtGleichZurueck(PatientDaten{}, patient);
    KommtGleichZurueck(Behandler{}, Abbildung::BehandlerAusBson);
    // A default account must come back as an account and not as nullopt, even though each of its
    // values is a default.
    KommtGleichZurueck(MitLeeremMailkonto(), Abbildung::BehandlerAusBson);
    KommtGleichZurueck(Empfaenger{}, Abbildung::EmpfaengerAusBson);
    KommtGleichZurueck(Textbaustein{}, Abbildung::TextbausteinAusBson);
    KommtGleichZurueck(Favorit{}, Abbildung::FavoritAusBson);
    KommtGleichZurueck(Versandeintrag{}, Abbildung::VersandAusBson);
    KommtGleichZurueck(Drucklayout{}, Abbildung::DrucklayoutAusBson);
    KommtGleichZurueck(Notiz{}, Abbildung::NotizAusBson);
    KommtGleichZurueck(PraxisEinstellungen{}, einstellungen);
}

namespace {

// The stored documents, byte for byte, as "name hex" lines: what documents in practices hold today.
std::map<std::string, std::string> FestgehalteneDokumente() {
    std::map<std::string, std::string> dokumente;
    std::istringstream zeilen(Fixture("abbildung-dokumente.hex"));
    std::string zeile;
    while (std::getline(zeilen, zeile)) {
        // Blank lines and lines that begin with `#` are skipped, so the fixture may carry remarks.
        if (zeile.empty() || zeile.front() == '#')
            continue;
        const auto leer = zeile.find(' ');
        // Without a blank the position is npos, so the whole line becomes the name and the hex
        // text stays empty. emplace keeps the first entry when a name occurs twice.
        dokumente.emplace(zeile.substr(0, leer), leer == std::string::npos ? "" : zeile.substr(leer + 1));
    }
    return dokumente;
}

std::string Hex(const bson_t& d) {
    static constexpr char ziffern[] = "0123456789abcdef";
    std::string hex;
    const std::uint8_t* daten = bson_get_data(&d);
    // Writes two lower-case digits for each byte, the upper four bits first, so 0x1F becomes `1f`.
    // The result is compared as text, so the fixture has to use lower case too.
    for (std::uint32_t i = 0; i < d.len; ++i) {
        hex += ziffern[daten[i] >> 4];
        hex += ziffern[daten[i] & 0xF];
    }
    return hex;
}

BsonDokument AusHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // Takes the digits in pairs; a single digit left at the end is ignored, and stoi throws when a
    // pair does not begin with a hex digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    bson_t* d = bson_new_from_data(bytes.data(), bytes.size());
    // bson_new_from_data copies the bytes, so the vector may go away afterwards. It returns null
    // when the length stored in the document does not fit the number of bytes, and then the test
    // ends with an exception.
    if (d == nullptr)
        throw std::invalid_argument("kein BSON-Dokument");
    return BsonDokument(d);
}

// One stored document: the record written, and whether the document reads back as the record.
struct Festgehalten {
    // Has to equal the name at the beginning of a line in the hex fixture; the two are matched by
    // it.
    std::string name;
    BsonDokument dokument;
    std::function<std::string(const BsonDokument&)> abweichung; // empty when it reads back as expected
};

template <typename T, typename Leser>
Festgehalten Fall(std::string name, const T& wert, Leser lesen,
                  const std::optional<T>& gelesen = std::nullopt) {
    auto dokument = [&] {
        // For Praxisdaten ZuBson returns an optional, which is empty when there is nothing to
        // write. Dereferencing it needs a record with content, so an empty Praxisdaten must not be
        // passed to Fall.
        if constexpr (std::is_same_v<T, Praxisdaten>)
            return std::move(*Abbildung::ZuBson(wert));
        else
            return Abbildung::ZuBson(wert);
    }();
    // `gelesen` is given when the document cannot carry the record unchanged; otherwise the
    // reading has to equal what was written.
    const T erwartet = gelesen.value_or(wert);
    // The check is called after Fall has returned, so the expected record and the reader are
    // captured by value.
    return {std::move(name), std::move(dokument), [erwartet, lesen](const BsonDokument& d) {
                const T wieder = lesen(*d.get());
                return wieder == erwartet ? std::string()
                                          : ToPrintable(wieder) + "\nstatt\n" + ToPrintable(erwartet);
            }};
}

} // namespace

TEST(Abbildung, JederDatensatzErgibtByteGenauDasFestgehalteneDokumentUndLiestEsZurueck) {
    const auto patient = [](const bson_t& d) { return Abbildung::PatientAusBson(&d); };
    const auto praxis = [](const bson_t& d) { return Abbildung::PraxisdatenAusBson(&d); };
    const auto einstellungen = [](const bson_t& d) { return Abbildung::EinstellungenAusBson(&d); };

    Rezept leeresRezept;
    leeresRezept.Patient = PatientDaten{};
    Rezept leereWerte;
    leereWerte.Art = "";
    leereWerte.Patient = Gebaut<PatientDaten>([](auto& p) {
        p.Vorname = "";
        p.Geschlecht = Geschlecht::Weiblich;
    });
    // An empty text is left out of the document and so reads back as nullopt, but a single blank
    // is content and stays. That is why Zubereitungshinweis is not changed in the expected
    // reading.
    leereWerte.Einnahmehinweis = "";
    leereWerte.Zubereitungshinweis = " ";
    leereWerte.Geloescht = ZeroInstant;
    auto leereWerteGelesen = leereWerte;
    // With `art` left out, the reader falls back to its default `rezept`, so the empty text does
    // not come back either.
    leereWerteGelesen.Art = "rezept";
    leereWerteGelesen.Patient->Vorname = std::nullopt;
    leereWerteGelesen.Einnahmehinweis = std::nullopt;
    leereWerteGelesen.Geloescht = std::nullopt;
    // Numbers of a newer version, kept as they are.
    Rezept fremdeZahlen = leeresRezept;
    fremdeZahlen.Herkunft = static_cast<RezeptHerkunft>(17);
    fremdeZahlen.Rezeptart = static_cast<Rezeptart>(19);
    fremdeZahlen.Darreichungsform = static_cast<Darreichungsform>(-8);
    // The patient set above is needed here: leeresRezept carries empty patient data, without which
    // the arrow would reach into an empty optional.
    fremdeZahlen.Patient->Geschlecht = static_cast<Geschlecht>(15);
    Drucklayout krummeMasse;
    krummeMasse.RandOben = 0.1F;
    krummeMasse.RandUnten = -3.25F;
    krummeMasse.RandLinks = 1234567.8F;
    krummeMasse.RandRechts = 1e-8F;
    krummeMasse.Schriftgroesse = 1e20F;
    auto krummeMasseGelesen = krummeMasse;
    // 1234567.8F is held as 1234567.75 and comes back as 1234568, rounded to seven significant
    // digits. The other dimensions, from 1e-8 to 1e20, need no more than seven digits and return
    // unchanged.
    krummeMasseGelesen.RandLinks = 1234568.0F;
    // Times before 1970 are negative counts of milliseconds. The extra 500 µs must be dropped
    // toward the earlier millisecond, giving 20:17:40 exactly; cutting toward zero would give
    // 20:17:40.001.
    const Notiz vor1970{-1, "", sys_days{1969y / July / 20d} + 20h + 17min + 40s + 500us};
    auto vor1970Gelesen = vor1970;
    vor1970Gelesen.Geaendert = sys_days{1969y / July / 20d} + 20h + 17min + 40s;
    Versandeintrag versandOhneAusgang;
    // The reference to the prescription is plain text here that could not be an ObjectId, and it
    // must return just the same. The status stays at its default, which is written as 0.
    versandOhneAusgang.RezeptId = "kein-objectid";
    const Praxisdaten nurLogo = MitLogo({1, 2, 3});

    // Each entry needs exactly one line of the same name in the fixture, and each name may be used
    // once, because its line is removed from the map when it has been compared.
    Festgehalten faelle[] = {
        Fall("patient-voll", VollerPatient(), patient),
        Fall("patient-leer", PatientDaten{}, patient),
        Fall("position-voll", VollesRezept().Positionen[0], Abbildung::PositionAusBson),
        Fall("position-leer", Position{}, Abbildung::PositionAusBson),
        Fall("rezepturverweis-voll", RezepturVerweis{7, "Si Jun Zi Tang"}, Abbildung::RezepturAusBson),
        Fall("rezepturverweis-leer", RezepturVerweis{}, Abbildung::RezepturAusBson),
        Fall("rezept-voll", VollesRezept(), Abbildung::RezeptAusBson),
        Fall("rezept-leer", Rezept{}, Abbildung::RezeptAusBson, std::optional(leeresRezept)),
        Fall("rezept-leere-werte", leereWerte, Abbildung::RezeptAusBson, std::optional(leereWerteGelesen)),
        Fall("rezept-fremde-zahlen", fremdeZahlen, Abbildung::RezeptAusBson),
        Fall("behandler-voll", VollerBehandler(), Abbildung::BehandlerAusBson),
        Fall("behandler-leer", Behandler{}, Abbildung::BehandlerAusBson),
        Fall("behandler-leeres-mailkonto", MitLeeremMailkonto(), Abbildung::BehandlerAusBson),
        Fall("empfaenger-voll", Empfaenger{"e1", "Apotheke", "a@example.org", "Notdienst", 3},
             Abbildung::EmpfaengerAusBson),
        Fall("empfaenger-leer", Empfaenger{}, Abbildung::EmpfaengerAusBson),
        Fall("empfaenger-leere-id", Gebaut<Empfaenger>([](auto& e) { e.Id = ""; }),
             Abbildung::EmpfaengerAusBson),
        Fall("textbaustein-voll", Textbaustein{"t1", "Bitte nüchtern einnehmen.", "Einnahme", 4},
             Abbildung::TextbausteinAusBson),
        Fall("textbaustein-leer", Textbaustein{}, Abbildung::TextbausteinAusBson),
        Fall("favorit-voll", VollerFavorit(), Abbildung::FavoritAusBson),
        Fall("favorit-leer", Favorit{}, Abbildung::FavoritAusBson),
        Fall("versandeintrag-voll", VollerVersandeintrag(), Abbildung::VersandAusBson),
        Fall("versandeintrag-leer", Versandeintrag{}, Abbildung::VersandAusBson),
        Fall("versandeintrag-ohne-ausgang", versandOhneAusgang, Abbildung::VersandAusBson),
        Fall("drucklayout-voll", VollesDrucklayout(), Abbildung::DrucklayoutAusBson),
        Fall("drucklayout-leer", Drucklayout{}, Abbildung::DrucklayoutAusBson),
        Fall("drucklayout-krumme-masse", krummeMasse, Abbildung::DrucklayoutAusBson,
             std::optional(krummeMasseGelesen)),
        Fall("notiz-voll",
             Notiz{1234567890123LL, "Vorsicht in der Schwangerschaft", sys_days{2024y / May / 2d} + 1ms},
             Abbildung::NotizAusBson),
        Fall("notiz-leer", Notiz{}, Abbildung::NotizAusBson),
        Fall("notiz-vor-1970", vor1970, Abbildung::NotizAusBson, std::optional(vor1970Gelesen)),
        Fall("einstellungen-voll", VolleEinstellungen(), einstellungen),
        Fall("einstellungen-leer", PraxisEinstellungen{}, einstellungen),
        Fall("einstellungen-leeres-logo",
             Gebaut<PraxisEinstellungen>([](auto& e) { e.Praxis = MitLogo({}); }), einstellungen,
             std::optional(PraxisEinstellungen{})),
        Fall("praxisdaten-voll", *VolleEinstellungen().Praxis, praxis),
        Fall("praxisdaten-nur-logo", nurLogo, praxis),
    };

    // The map shrinks with each compared case, so whatever is left after the loop is a stored
    // document that no case covers any more.
    auto festgehalten = FestgehalteneDokumente();
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string hex = Hex(*f.dokument.get());
        const auto gefunden = festgehalten.find(f.name);
        if (gefunden == festgehalten.end()) {
            // The message has the form of a fixture line, name and hex, so a new case can be added
            // to the file from the output. The loop then goes on to the remaining cases.
            ADD_FAILURE() << "nicht festgehalten:\n" << f.name << ' ' << hex;
            continue;
        }
        // Compares bytes and not JSON, so a changed order of members or number type fails even
        // where the readable text looks alike; the message decodes both sides to help find the
        // difference.
        EXPECT_EQ(hex, gefunden->second) << "geschrieben:   " << f.dokument.AlsJson()
                                         << "\nfestgehalten: " << AusHex(gefunden->second).AlsJson();
        // Reads the stored bytes and not those just written, so that a change made to writer and
        // reader together cannot hide a document that no longer reads as before.
        EXPECT_EQ(f.abweichung(AusHex(gefunden->second)), "");
        festgehalten.erase(gefunden);
    }
    for (const auto& [name, hex] : festgehalten)
        ADD_FAILURE() << "kein Fall mehr für " << name;
}

TEST(Abbildung, VollesRezeptHatGenauDasFestgelegteDokument) {
    // The same record as in the hex fixture, but against readable JSON, where a difference can be
    // seen by member name.
    EXPECT_EQ(Abbildung::ZuBson(VollesRezept()).AlsJson(), Normalisiert(Fixture("rezept-voll.json")));
}

TEST(Abbildung, DrucklayoutUndBehandlerHabenGenauDieFestgelegtenDokumente) {
    EXPECT_EQ(Abbildung::ZuBson(VollesDrucklayout()).AlsJson(),
              Normalisiert(Fixture("drucklayout-voll.json")));
    EXPECT_EQ(Abbildung::ZuBson(VollerBehandler()).AlsJson(), Normalisiert(Fixture("behandler-voll.json")));
}

TEST(Abbildung, LeereWerteFehlenUndPflichtmitgliederStehenImmerDa) {
    // Sets members to empty or zero values. Empty texts, the empty list of positions and both zero
    // times must vanish from the document, while origin, date, time, kinds and `stand` are written
    // even when they are zero.
    Rezept nullen;
    nullen.Art = "";
    nullen.Rezeptart = Rezeptart::Neutral;
    nullen.Darreichungsform = Darreichungsform::Unbekannt;
    // The first name is empty, so just the sex is left and the patient member holds a single
    // number. `patientSchluessel` is the same as without any patient, so the sex has no part in
    // it.
    nullen.Patient = Gebaut<PatientDaten>([](auto& p) {
        p.Vorname = "";
        p.Geschlecht = Geschlecht::Weiblich;
    });
    nullen.Einnahmehinweis = "";
    nullen.Zubereitungshinweis = " ";
    nullen.Positionen = {};
    nullen.Angelegt = ZeroInstant;
    nullen.Geloescht = ZeroInstant;

    PraxisEinstellungen nurLeeresLogo;
    // An empty logo does not count as content, so the settings must be written without a `praxis`
    // member, exactly as the default settings are.
    nurLeeresLogo.Praxis = MitLogo({});

    // The empty recipient id is an exception among the empty texts: it is written as an empty
    // `_id`, whereas an id that is not set writes none. The expected documents also pin the
    // default values, such as port 587 and margins of 10.
    const struct {
        const char* was;
        BsonDokument dokument;
        const char* erwartet;
    } faelle[] = {
        {"Rezept mit Vorgaben, ohne Patient", Abbildung::ZuBson(Rezept{}),
         R"({"art": "rezept", "herkunft": {"$numberInt": "0"}, "patientSchluessel": "N|||-",
             "datum": "0001-01-01", "uhrzeit": "00:00:00", "rezeptart": {"$numberInt": "1"},
             "darreichungsform": {"$numberInt": "2"}, "stand": {"$numberInt": "0"}})"},
        {"Rezept mit Nullwerten", Abbildung::ZuBson(nullen),
         R"({"herkunft": {"$numberInt": "0"}, "patient": {"geschlecht": {"$numberInt": "2"}},
             "patientSchluessel": "N|||-", "datum": "0001-01-01", "uhrzeit": "00:00:00",
             "rezeptart": {"$numberInt": "0"}, "darreichungsform": {"$numberInt": "0"},
             "zubereitungshinweis": " ", "stand": {"$numberInt": "0"}})"},
        {"Favorit mit Vorgaben", Abbildung::ZuBson(Favorit{}), "{}"},
        {"Favorit mit Darreichungsform und Pruefung", Abbildung::ZuBson(Gebaut<Favorit>([](auto& f) {
             f.Darreichungsform = Darreichungsform::Granulat;
             f.MussGeprueftWerden = true;
         })),
         R"({"darreichungsform": {"$numberInt": "2"}, "pruefen": true})"},
        {"Versandeintrag mit Vorgaben", Abbildung::ZuBson(Versandeintrag{}),
         R"({"status": {"$numberInt": "0"}})"},
        {"Notiz mit Vorgaben", Abbildung::ZuBson(Notiz{}), R"({"_id": {"$numberLong": "0"}})"},
        {"Einstellungen mit Vorgaben", Abbildung::ZuBson(PraxisEinstellungen{}),
         R"({"_id": "praxis", "standardDarreichungsform": {"$numberInt": "2"}})"},
        {"Einstellungen mit leerem Logo", Abbildung::ZuBson(nurLeeresLogo),
         R"({"_id": "praxis", "standardDarreichungsform": {"$numberInt": "2"}})"},
        {"Behandler mit leerem Mailkonto", Abbildung::ZuBson(MitLeeremMailkonto()),
         R"({"smtp": {"port": {"$numberInt": "587"}, "sicherheit": {"$numberInt": "0"}}})"},
        {"Drucklayout mit Vorgaben", Abbildung::ZuBson(Drucklayout{}),
         R"({"format": {"$numberInt": "0"}, "randOben": {"$numberDecimal": "10"},
             "randUnten": {"$numberDecimal": "10"}, "randLinks": {"$numberDecimal": "10"},
             "randRechts": {"$numberDecimal": "10"}, "schriftart": "Arial",
             "schriftgroesse": {"$numberDecimal": "10"}})"},
        {"Empfaenger mit leerer Id", Abbildung::ZuBson(Gebaut<Empfaenger>([](auto& e) { e.Id = ""; })),
         R"({"_id": ""})"},
        {"Position mit Vorgaben", Abbildung::ZuBson(Position{}), "{}"},
        {"Rezepturverweis mit Vorgaben", Abbildung::ZuBson(RezepturVerweis{}),
         R"({"dokumentId": {"$numberLong": "0"}})"},
        {"Patient mit Vorgaben", Abbildung::ZuBson(PatientDaten{}), "{}"},
        {"Praxisdaten nur mit Logo", *Abbildung::ZuBson(MitLogo({1, 2, 3})),
         R"({"logo": {"$binary": {"base64": "AQID", "subType": "00"}}})"},
        {"MitId ohne Id", Abbildung::MitId(std::nullopt), "{}"},
    };
    // The expected JSON is spread over several lines for reading, so it is normalised before the
    // texts are compared.
    for (const auto& f : faelle)
        EXPECT_EQ(f.dokument.AlsJson(), Normalisiert(f.erwartet)) << f.was;
    // Practice data without content give no document at all instead of an empty one.
    EXPECT_FALSE(Abbildung::ZuBson(Praxisdaten{}).has_value());
    EXPECT_FALSE(Abbildung::ZuBson(MitLogo({})).has_value());
}

TEST(Abbildung, RezeptLiestFehlendeUndFremdeMitgliederAlsVorgabe) {
    // What a prescription document without any member reads as.
    Rezept leer;
    // These three members differ from Rezept{}. A new prescription has kinds with the numbers 1
    // and 2, but a document in which they are absent reads as 0 for both, and the patient is set
    // though the document has none.
    leer.Patient = PatientDaten{};
    leer.Rezeptart = Rezeptart::Neutral;
    leer.Darreichungsform = Darreichungsform::Unbekannt;

    // A member of the wrong type reads as if it were absent, such as the text `5` for `stand`.
    // Numbers of another width are converted: 5.9 is cut to 5, and 4294967297, which is 2^32 + 1,
    // leaves 1 in the 32 bits of AltOid.
    const struct {
        const char* dokument;
        std::function<void(Rezept&)> erwartet; // the changes against `leer`
    } faelle[] = {
        {"{}", [](Rezept&) {}},
        {R"({"patient": "Muster", "positionen": {"name": "x"}, "stand": "5", "art": 5})", [](Rezept&) {}},
        {R"({"datum": "2024-3-5", "uhrzeit": "10:15"})", [](Rezept&) {}},
        {R"({"datum": {"$date": {"$numberLong": "1710497730123"}}})", [](Rezept&) {}},
        {R"({"datum": "2024-03-05", "uhrzeit": "10:15:30"})",
         [](Rezept& r) {
             // Date and time are read just in the full form with leading zeros. `2024-3-5` and
             // `10:15` in the case above give the default instead of a guess.
             r.Datum = 2024y / March / 5d;
             r.Uhrzeit = TimeOfDay(10, 15, 30);
         }},
        {R"({"stand": {"$numberLong": "5"}})", [](Rezept& r) { r.Stand = 5; }},
        {R"({"stand": {"$numberDouble": "5.9"}})", [](Rezept& r) { r.Stand = 5; }},
        {R"({"altOid": {"$numberLong": "4294967297"}})", [](Rezept& r) { r.AltOid = 1; }},
        {R"({"positionen": [{"$numberInt": "5"}, {"name": "Ginseng"}]})",
         [](Rezept& r) { r.Positionen = {Gebaut<Position>([](auto& p) { p.Name = "Ginseng"; })}; }},
        {R"({"positionen": [{"menge": {"$numberInt": "12"}}, {"menge": "12"}]})",
         [](Rezept& r) {
             // The text `12` is no number, so the amount stays unset, but the position itself is
             // kept. An array element that is no document, like the 5 in the case before, is
             // dropped entirely.
             r.Positionen = {Gebaut<Position>([](auto& p) { p.Menge = Dezimal(12); }), Position{}};
         }},
        {R"({"positionen": [{"dokumentId": {"$numberInt": "3"}, "ausRezeptur": {"$numberDouble": "4.0"}}]})",
         [](Rezept& r) {
             // An int32 is accepted for the wider document id, and a double for the number of the
             // formula.
             r.Positionen = {Gebaut<Position>([](auto& p) {
                 p.DokumentId = 3;
                 p.AusRezeptur = 4;
             })};
         }},
        {R"({"rezepturen": [{"name": "Gui Zhi Tang"}, null]})",
         [](Rezept& r) {
             // The null element is passed over, and a formula without `dokumentId` gets the id 0.
             r.Rezepturen = {RezepturVerweis{0, "Gui Zhi Tang"}};
         }},
        {R"({"patient": {"nachname": "Muster", "geschlecht": {"$numberInt": "3"}, "plz": 12345}})",
         [](Rezept& r) {
             // The numeric `plz` is ignored by itself; the other members of the same patient are
             // still read.
             r.Patient->Nachname = "Muster";
             r.Patient->Geschlecht = Geschlecht::Divers;
         }},
        {R"({"_id": {"$numberInt": "5"}, "geloescht": "2024-04-01", "angelegt": {"$numberLong": "1"}})",
         [](Rezept&) {}},
        {R"({"art": "", "einnahmehinweis": ""})",
         [](Rezept& r) {
             // Reading keeps an empty text as it stands. Leaving it out is a matter of writing, so
             // an older document with empty texts loses them when it is next written.
             r.Art = "";
             r.Einnahmehinweis = "";
         }},
    };
    for (const auto& f : faelle) {
        // Each case starts from a fresh copy, so that the changes of one do not reach the next.
        auto erwartet = leer;
        f.erwartet(erwartet);
        EXPECT_EQ(Abbildung::RezeptAusBson(*BsonDokument::AusJson(f.dokument).get()), erwartet) << f.dokument;
    }
}

TEST(Abbildung, UebrigeDatensaetzeLesenFehlendeUndFremdeMitgliederAlsVorgabe) {
    // The returned document is a temporary that lasts to the end of the full expression, so its
    // get() has to be used within the same statement; `logo` below is a named variable and is not
    // bound by that.
    const auto lesen = [](const char* json) { return BsonDokument::AusJson(json); };

    EXPECT_EQ(Abbildung::PatientAusBson(nullptr), PatientDaten{});
    EXPECT_EQ(Abbildung::PraxisdatenAusBson(nullptr), Praxisdaten{});
    const PraxisEinstellungen vorgabe; // Granulat and empty practice data
    EXPECT_EQ(Abbildung::EinstellungenAusBson(nullptr), vorgabe);
    EXPECT_EQ(Abbildung::EinstellungenAusBson(lesen("{}").get()), vorgabe);
    EXPECT_EQ(Abbildung::EinstellungenAusBson(lesen(R"({"praxis": "x", "gdtPdfVerweis": 1})").get()),
              vorgabe);

    // An entry without a status reads as failed, unlike a new Versandeintrag, whose status is
    // written as 0.
    EXPECT_EQ(Abbildung::VersandAusBson(*lesen("{}").get()).Status, VersandStatus::Fehler);
    EXPECT_EQ(Abbildung::DrucklayoutAusBson(*lesen("{}").get()), Drucklayout{});
    // Reads one margin from a short document, so that the lines below show nothing but the number
    // types that are accepted.
    const auto rand = [&](const char* json) {
        return Abbildung::DrucklayoutAusBson(*lesen(json).get()).RandOben;
    };
    // 12.25 has an exact binary value, so decimal and double have to give precisely the same float
    // and no tolerance is needed.
    EXPECT_EQ(rand(R"({"randOben": {"$numberDecimal": "12.25"}})"), 12.25F);
    EXPECT_EQ(rand(R"({"randOben": {"$numberDouble": "12.25"}})"), 12.25F);
    EXPECT_EQ(rand(R"({"randOben": {"$numberInt": "12"}})"), 12.0F);
    EXPECT_EQ(Abbildung::DrucklayoutAusBson(*lesen(R"({"randOben": "12.25", "querformat": "ja"})").get()),
              Drucklayout{});

    // A text in place of the account counts as no account, while an empty document gives an
    // account with the default values.
    EXPECT_EQ(Abbildung::BehandlerAusBson(*lesen(R"({"smtp": "smtp.example.org"})").get()).Smtp,
              std::nullopt);
    EXPECT_EQ(Abbildung::BehandlerAusBson(*lesen(R"({"smtp": {}})").get()).Smtp, SmtpZugang{});

    EXPECT_EQ(Abbildung::NotizAusBson(*lesen(R"({"_id": {"$numberInt": "12"}})").get()).DokumentId, 12);
    // An id given as text is not converted, so the note gets the default id 0.
    EXPECT_EQ(Abbildung::NotizAusBson(*lesen(R"({"_id": "12"})").get()), Notiz{});

    // The subtype of the binary value plays no part: 80 is read like the 00 that is written.
    const auto logo = lesen(R"({"logo": {"$binary": {"base64": "AQID", "subType": "80"}}})");
    EXPECT_EQ(Abbildung::PraxisdatenAusBson(logo.get()).Logo, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(Abbildung, UnbekannteAufzaehlungszahlBleibtBeimLesenUndSchreibenErhalten) {
    // Each round trip reads a document into its record and writes the record back.
    using Umlauf = BsonDokument (*)(const bson_t&);
    // Lambdas without captures convert to plain function pointers, so round trips over different
    // record types fit into the same table column.
    const Umlauf rezept = [](const bson_t& d) { return Abbildung::ZuBson(Abbildung::RezeptAusBson(d)); };
    const Umlauf layout = [](const bson_t& d) { return Abbildung::ZuBson(Abbildung::DrucklayoutAusBson(d)); };
    const Umlauf behandler = [](const bson_t& d) {
        return Abbildung::ZuBson(Abbildung::BehandlerAusBson(d));
    };
    const Umlauf versand = [](const bson_t& d) { return Abbildung::ZuBson(Abbildung::VersandAusBson(d)); };
    const Umlauf favorit = [](const bson_t& d) { return Abbildung::ZuBson(Abbildung::FavoritAusBson(d)); };
    const Umlauf praxis = [](const bson_t& d) {
        return Abbildung::ZuBson(Abbildung::EinstellungenAusBson(&d));
    };
    // Follows a dotted path such as `patient.geschlecht` into subdocuments. Another type than
    // int32 gives nullopt, so a number that was written back in a different width fails as well.
    const auto zahlBei = [](const bson_t& d, const char* pfad) -> std::optional<int> {
        bson_iter_t it;
        bson_iter_t wert;
        if (bson_iter_init(&it, &d) && bson_iter_find_descendant(&it, pfad, &wert) &&
            BSON_ITER_HOLDS_INT32(&wert))
            return bson_iter_int32(&wert);
        return std::nullopt;
    };

    const struct {
        const char* dokument;
        Umlauf umlauf;
        const char* pfad;
        int erwartet;
        // Tells whether the first round trip must name the member on stderr; when it is false the
        // output has to be empty.
        bool warnung;
    } faelle[] = {
        {R"({"herkunft": 7})", rezept, "herkunft", 7, true},
        {R"({"herkunft": -1})", rezept, "herkunft", -1, true},
        {R"({"rezeptart": 9})", rezept, "rezeptart", 9, true},
        {R"({"darreichungsform": 8})", rezept, "darreichungsform", 8, true},
        {R"({"patient": {"nachname": "Muster", "geschlecht": 5}})", rezept, "patient.geschlecht", 5, true},
        {R"({"format": 4})", layout, "format", 4, true},
        {R"({"smtp": {"sicherheit": 2}})", behandler, "smtp.sicherheit", 2, true},
        {R"({"status": 7})", versand, "status", 7, true},
        {R"({"darreichungsform": 6})", favorit, "darreichungsform", 6, true},
        {R"({"_id": "praxis", "standardDarreichungsform": 9})", praxis, "standardDarreichungsform", 9, true},
        // Known numbers, the entry's own "no outcome yet" and missing members as before, without a word.
        {R"({"rezeptart": 3})", rezept, "rezeptart", 3, false},
        {R"({"status": 0})", versand, "status", 0, false},
        {R"({})", versand, "status", 2, false},
        {R"({"_id": "praxis"})", praxis, "standardDarreichungsform", 2, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.dokument);
        const auto dokument = BsonDokument::AusJson(f.dokument);
        // Just the round trip runs under the capture. Taking the text also ends the capture, which
        // must happen before the next one is started.
        testing::internal::CaptureStderr();
        const auto geschrieben = f.umlauf(*dokument.get());
        const std::string ausgabe = testing::internal::GetCapturedStderr();
        EXPECT_EQ(zahlBei(*geschrieben.get(), f.pfad), f.erwartet) << geschrieben.AlsJson();
        // The warning names the last part of the path. For `patient.geschlecht` the dot is at 7
        // and the rest begins at 8; without a dot rfind gives npos, and adding 1 wraps to 0, so
        // the whole path is used.
        const auto letzterTeil = std::string_view(f.pfad).substr(std::string_view(f.pfad).rfind('.') + 1);
        if (f.warnung)
            EXPECT_NE(ausgabe.find("\"" + std::string(letzterTeil) + "\""), std::string::npos) << ausgabe;
        else
            EXPECT_EQ(ausgabe, "");

        // Once is enough: the same number read again says nothing more.
        testing::internal::CaptureStderr();
        // What was reported is remembered between calls, so a case that expects a warning needs a
        // number not read earlier for that member in the same process. The byte comparison above
        // uses 17, 19, -8 and 15, which do not occur here.
        EXPECT_EQ(zahlBei(*f.umlauf(*dokument.get()).get(), f.pfad), f.erwartet);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(Abbildung, ZahlOhneDezimalwertLaesstDasLesenScheitern) {
    // A number that Dezimal cannot represent, being no finite value or too large, must stop the
    // reading. This differs from a member of the wrong type, which is passed over: an amount that
    // was stored must not silently turn into none.
    for (const char* json : {R"({"positionen": [{"menge": {"$numberDecimal": "NaN"}}]})",
                             R"({"positionen": [{"menge": {"$numberDouble": "-Infinity"}}]})",
                             R"({"positionen": [{"menge": {"$numberDecimal": "1E+40"}}]})"})
        EXPECT_THROW(Abbildung::RezeptAusBson(*BsonDokument::AusJson(json).get()),
                     Velmora::Core::DezimalFehler)
            << json;
    // The margins go through the same conversion although they end up as float, so an infinite one
    // is refused too.
    EXPECT_THROW(Abbildung::DrucklayoutAusBson(
                     *BsonDokument::AusJson(R"({"randLinks": {"$numberDecimal": "Infinity"}})").get()),
                 Velmora::Core::DezimalFehler);
}

TEST(Abbildung, ZeitpunkteBehaltenGanzeMillisekunden) {
    // In the first case 123456 µs become 123 ms. In the second, half a millisecond before 1970
    // becomes -1 ms, where cutting toward zero would give 0. One millisecond above ZeroInstant is
    // already a real time and must survive.
    const struct {
        Instant zeitpunkt;
        Instant gelesen;
    } faelle[] = {
        {sys_days{2024y / March / 15d} + 10h + 15min + 30s + 123456us,
         sys_days{2024y / March / 15d} + 10h + 15min + 30s + 123ms},
        // Before 1970 the part below a millisecond is dropped toward the earlier millisecond too.
        {sys_days{1970y / January / 1d} - 500us, sys_days{1970y / January / 1d} - 1ms},
        {ZeroInstant + 1ms, ZeroInstant + 1ms},
    };
    for (const auto& f : faelle) {
        // A note serves as the carrier because it holds a time and little else; reader and writer
        // of the time are what is tested.
        const Notiz notiz{0, "", f.zeitpunkt};
        EXPECT_EQ(Abbildung::NotizAusBson(*Abbildung::ZuBson(notiz).get()).Geaendert, f.gelesen)
            << Velmora::Core::Json::InstantText(f.zeitpunkt);
    }
    Rezept imPapierkorb;
    // ZeroInstant stands for no time even inside an optional, so a prescription marked this way
    // reads back as not deleted.
    imPapierkorb.Geloescht = ZeroInstant;
    EXPECT_EQ(Abbildung::RezeptAusBson(*Abbildung::ZuBson(imPapierkorb).get()).Geloescht, std::nullopt);
}
