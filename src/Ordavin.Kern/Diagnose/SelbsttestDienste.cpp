// The self-test's checks against the medicine library, the practice database and the predecessor's
// database. Each works in a scratch place with a random name and clears it away as it goes.
#include "Altdatenprobe.h"
#include "Probeordner.h"
#include "Selbsttest.h"
#include "SelbsttestFehler.h"
#include "Testregal.h"

#include <Ordavin.Kern/Altdaten/Altdatenbank.h>
#include <Ordavin.Kern/Altdaten/Altdatenuebernahme.h>
#include <Ordavin.Kern/Altdaten/PgVerbindung.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Datenbank/BsonDokument.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Datenbank/Verbindungsangaben.h>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.Search/SqliteConnectionPool.h>
#include <array>
#include <charconv>
#include <exception>
#include <openssl/rand.h>

namespace Ordavin::Kern::Diagnose {
namespace {

using Datenbank::BsonDokument;

/// 32 lower-case hexadecimal digits of 16 random bytes, as a new GUID writes them.
std::string NeueKennung() {
    std::array<unsigned char, 16> bytes{};
    // `RAND_bytes` reports success by 1 alone; with any other result the array must not be used,
    // since the name would no longer be random.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("Der Zufallsgenerator des Systems liefert nichts.");
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    // The high half of the byte comes first: 0x4F becomes "4f".
    for (const unsigned char byte : bytes)
        text += {Hex[byte >> 4], Hex[byte & 0xF]};
    return text;
}

/// Runs `schritte`, then `aufraeumen` in any case; a failure of the clean-up replaces an earlier one.
template <typename Schritte, typename Aufraeumen>
std::string MitAufraeumen(Schritte schritte, Aufraeumen aufraeumen) {
    std::string ergebnis;
    try {
        ergebnis = schritte();
    } catch (...) {
        // Called inside the handler on purpose: `std::current_exception()` then still yields the
        // failure, which the clean-up of `MongoPruefen` asks for. After the steps have succeeded
        // it yields null.
        aufraeumen();
        throw;
    }
    // Stands outside the `try`, so a clean-up that fails after successful steps is not run a
    // second time.
    aufraeumen();
    return ergebnis;
}

/// The check never reached a server: nothing was made there, and a clean-up would wait as long again.
bool KeinServer(const std::exception_ptr& fehler) {
    // Null means the steps succeeded. It must be sorted out here, because rethrowing a null
    // pointer is undefined.
    if (!fehler)
        return false;
    try {
        // Rethrowing is the way to learn the type of a stored exception; both handlers below end
        // it again, so nothing leaves this function.
        std::rethrow_exception(fehler);
    } catch (const Datenbank::MongoFehler& mongo) {
        return mongo.Domaene() == MONGOC_ERROR_SERVER_SELECTION;
    } catch (...) {
        return false;
    }
}

/// The element of that name in the document, which must have that BSON type.
bson_iter_t Feld(const bson_t& dokument, const char* pfad, bson_type_t typ, const char* typname) {
    bson_iter_t iter;
    // The path may be dotted, and array elements are addressed by index, as in
    // "positionen.1.menge". A missing element counts as a deviation of the values, while a wrong
    // type below gets a message naming the field and the expected type.
    if (!bson_iter_init(&iter, &dokument) || !bson_iter_find_descendant(&iter, pfad, &iter))
        throw SelbsttestFehler("Gelesene Werte weichen ab");
    if (bson_iter_type(&iter) != typ)
        throw Datenbank::MongoFehler(
            0, 0, std::string("Das Feld „") + pfad + "“ ist kein " + typname + " im gelesenen Dokument.");
    // The iterator points into the document's memory, so the document must outlive it.
    return iter;
}

} // namespace

// Runs the medicine library in a scratch folder: start it, build a small shelf, play it in, then
// search, draft a prescription and open an article. The expected ids, counts and amounts below are
// those of the shelf from `Testregal`, so a change there must be followed here.
std::string Selbsttest::BibliothekPruefen(std::stop_token stop) {
    Probeordner ordner("ordavin-selbsttest-bibliothek-");
    Bibliothek::BibliotheksOptionen optionen;
    optionen.Datenordner = (ordner.Pfad() / "daten").string();
    // Empty at first, so that construction happens inside the steps and its failure is cleaned up
    // too. It also lets the clean-up destroy the library before the folder is deleted.
    std::optional<Bibliothek::WikiBibliothek> bibliothek;
    return MitAufraeumen(
        [&]() -> std::string {
            bibliothek.emplace(optionen);
            bibliothek->Starten(stop);
            // The shelf is built in "bau", apart from the library's own folder "daten".
            const auto regal = Testregal::Bauen((ordner.Pfad() / "bau").string(), 1);
            // A refused shelf comes back as a text and not as an exception, so it has to be turned
            // into a failure here.
            if (const auto fehler = bibliothek->RegalEinspielen(regal, stop))
                throw SelbsttestFehler(*fehler);
            const auto pinyin = bibliothek->Suchen("danggui", 20, stop);
            const auto hanzi = bibliothek->Suchen("当归", 20, stop);
            // Pinyin without tone marks and Chinese characters must lead to the same document, and
            // as the first hit. The tests for empty lists come first because `front()` needs an
            // element.
            if (pinyin.empty() || hanzi.empty() || pinyin.front().DokumentId != 1001 ||
                hanzi.front().DokumentId != 1001)
                throw SelbsttestFehler("Suche fand " + std::to_string(pinyin.size()) + " bzw. " +
                                       std::to_string(hanzi.size()) + " Treffer, nicht Dāngguī");
            const auto rezeptur = bibliothek->FuerRezept(2001, Modell::Darreichungsform::Rohdroge, true);
            if (!rezeptur)
                throw SelbsttestFehler("Rezeptur nicht gefunden");
            // The count is tested before `front()`, so an empty draft fails as a deviation. The
            // single warning shows that the warnings of the prescription were worked out as well.
            if (rezeptur->Positionen.size() != 5 ||
                rezeptur->Positionen.front().Menge != Velmora::Core::Dezimal(9) ||
                rezeptur->Warnungen.size() != 1)
                throw SelbsttestFehler("Rezeptentwurf weicht ab");
            const auto artikel = bibliothek->Artikel(1001);
            if (!artikel || artikel->Dosen.size() != 2)
                throw SelbsttestFehler("Artikel weicht ab");
            return "Regal eingespielt, Suche (Pinyin, Hanzi), Rezeptur mit Warnung, Artikel gelungen";
        },
        [&] {
            // The order matters: end the library, destroy it, close the pooled connections, and
            // delete the folder last. The library is missing here if its constructor threw.
            if (bibliothek)
                bibliothek->Dispose();
            bibliothek.reset();
            // No idle connection may keep a shelf file of the folder open.
            Velmora::Search::SqliteConnectionPool::Shared().ClearAll();
            ordner.EntfernenWennMoeglich();
        });
}

// Takes one prescription document through insert, index, update, find and delete in a collection
// of its own. Raw BSON is used, so the check covers the driver, the connection and the value types
// without the program's stores.
std::string Selbsttest::MongoPruefen(const std::string& verbindungstext, std::stop_token stop) {
    bson_error_t fehler;
    const Datenbank::MongoUri uri(mongoc_uri_new_with_error(verbindungstext.c_str(), &fehler));
    // An unreadable connection text yields null, and the reason then stands in `fehler`.
    if (!uri)
        throw std::invalid_argument(fehler.message);
    // Both waits are set to eight seconds, whatever the connection text says, so a missing server
    // ends the check soon. This has to happen before the client is made from the URI.
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 8000);
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, 8000);
    const Datenbank::MongoVerbindung client(uri.get());
    // The database name is fixed and the collection name random. Runs at the same time therefore
    // do not meet, and the clean-up drops just this collection.
    const auto sammlung =
        Datenbank::MongoDatenbank(client, "ordavin_selbsttest").Sammlung("probe_" + NeueKennung());
    const auto filter = [] { return BsonDokument::AusJson(R"({"patientId": "4711"})"); };
    return MitAufraeumen(
        [&] {
            // The types are spelled out because they are what is tested. The date is in
            // milliseconds: 1796688000000 / 86400000 = 20795 days after 1 January 1970, which is 8
            // December 2026, midnight UTC.
            sammlung.Einfuegen(BsonDokument::AusJson(R"({
                "patientId": "4711",
                "datum": {"$date": {"$numberLong": "1796688000000"}},
                "darreichung": {"$numberInt": "2"},
                "positionen": [
                    {"dokumentId": {"$numberLong": "1001"}, "name": "Dāng Guī", "menge": {"$numberDecimal": "9"}, "einheit": "g"},
                    {"dokumentId": {"$numberLong": "1002"}, "name": "Bái Sháo", "menge": {"$numberDecimal": "12.5"}, "einheit": "g"}
                ]})"),
                               stop);
            sammlung.IndizesAnlegen(
                BsonDokument::AusJson(
                    R"([{"key": {"patientId": 1, "datum": -1}, "name": "patientId_1_datum_-1"}])"),
                stop);
            // Adds a field the inserted document lacks; finding `tage` = 7 below proves that the
            // update arrived.
            sammlung.Aktualisieren(
                filter(), BsonDokument::AusJson(R"({"$set": {"tage": {"$numberInt": "7"}}})"), false, stop);
            const auto gefunden =
                sammlung.FindenEins(filter(), BsonDokument::AusJson(R"({"sort": {"datum": -1}})"), stop);
            if (!gefunden)
                throw SelbsttestFehler("Geschriebenes Rezept nicht gefunden");
            // Refers into `gefunden`, which must stay alive while the iterators below are in use.
            const bson_t& dokument = *gefunden->get();
            // Index 1 is the second position, the one with a fractional amount. A server or driver
            // path that turned it into a double would fail on the type here.
            auto menge = Feld(dokument, "positionen.1.menge", BSON_TYPE_DECIMAL128, "decimal128");
            bson_decimal128_t wert;
            bson_iter_decimal128(&menge, &wert);
            char text[BSON_DECIMAL128_STRING];
            bson_decimal128_to_string(&wert, text);
            auto tage = Feld(dokument, "tage", BSON_TYPE_INT32, "int32");
            auto name = Feld(dokument, "positionen.0.name", BSON_TYPE_UTF8, "string");
            // The amounts are compared as decimal numbers and not as texts, so the way the driver
            // writes the number does not matter.
            if (Velmora::Core::Dezimal::Parse(text) != Velmora::Core::Dezimal::Parse("12.5") ||
                bson_iter_int32(&tage) != 7 || std::string_view(bson_iter_utf8(&name, nullptr)) != "Dāng Guī")
                throw SelbsttestFehler("Gelesene Werte weichen ab");

            // The command's name must be the first key of a MongoDB command, so "delete" is
            // appended before "deletes".
            BsonDokument befehl;
            BSON_APPEND_UTF8(befehl.get(), "delete", sammlung.Name().c_str());
            // A limit of 0 deletes all matching documents. BSON keeps an array as a document with
            // the keys "0", "1" and so on, which is the form the append below expects.
            const auto loeschen = BsonDokument::AusJson(R"([{"q": {"patientId": "4711"}, "limit": 0}])");
            BSON_APPEND_ARRAY(befehl.get(), "deletes", loeschen.get());
            const auto antwort = client.Befehl(sammlung.Datenbankname(), befehl, stop);
            bson_iter_t n;
            // "n" is the server's count of deleted documents; it may be a 32 or 64 bit number, so
            // it is read with conversion. Without it 0 goes into the result text.
            const std::int64_t geloescht =
                bson_iter_init_find(&n, antwort.get(), "n") ? bson_iter_as_int64(&n) : 0;
            return "Schreiben, Index, Ändern, Lesen, Löschen (" + std::to_string(geloescht) + ") gelungen";
        },
        [&] {
            // Without a server there is no collection to drop, and trying would wait the eight
            // seconds again. After success or any other failure the collection is dropped.
            if (!KeinServer(std::current_exception()))
                sammlung.Verwerfen(stop);
        });
}

// Tests the program's own stores for prescriptions and practitioners, in contrast to
// `MongoPruefen`, which stays at the level of documents.
std::string Selbsttest::AblagenPruefen(const std::string& verbindungstext, std::stop_token stop) {
    using namespace std::chrono;
    // The whole database belongs to this run. That is why exact counts can be expected below, two
    // patients and one practitioner, and why the clean-up may drop it entirely.
    const std::string name = "ordavin_selbsttest_" + NeueKennung();
    const Datenbank::Datenbank datenbank(Datenbank::Datenbank::Client(verbindungstext), name);
    return MitAufraeumen(
        [&] {
            // Done inside the steps, so a database that was set up halfway is dropped as well.
            datenbank.Einrichten(stop);
            Modell::PatientDaten a;
            a.Nummer = "4711";
            a.Vorname = "Erika";
            a.Nachname = "Äbersold";
            a.Geburtsdatum = year{1970} / January / 1;
            // The second patient is a copy and keeps the birth date; the search for that date
            // further down relies on it and expects both.
            auto b = a;
            b.Nummer = "1";
            b.Nachname = "Abel";

            Modell::Rezept erstes;
            erstes.Patient = a;
            erstes.Datum = year{2026} / December / 8;
            erstes.Uhrzeit = Velmora::Core::TimeOfDay(9, 30, 0);
            erstes.Positionen = {Modell::Position{1001, "Dāng Guī", Velmora::Core::Dezimal::Parse("9.5"), "g",
                                                  std::nullopt, std::nullopt, std::nullopt}};
            Modell::Rezept zweites;
            zweites.Patient = b;
            zweites.Datum = year{2026} / January / 1;
            zweites.Uhrzeit = Velmora::Core::TimeOfDay(8, 0, 0);

            const auto& rezepte = datenbank.Rezepte();
            // The stored record comes back from `Speichern` and carries the id. The second save
            // has to start from it, or it would not change the same prescription.
            auto gespeichert = rezepte.Speichern(erstes, "Selbsttest", stop);
            gespeichert.AnzahlTagesdosen = 7;
            gespeichert = rezepte.Speichern(gespeichert, "Selbsttest", stop);
            rezepte.Speichern(zweites, std::nullopt, stop);

            const auto geladen = rezepte.Laden(*gespeichert.Id, stop);
            if (!geladen)
                throw SelbsttestFehler("Rezept nicht geladen");
            // Two saves of one prescription must lead to `Stand` 2, and the changed number of
            // daily doses must be the one loaded. 9.5 shows that the fraction of an amount
            // survives.
            if (geladen->Positionen.empty() ||
                geladen->Positionen.front().Menge != Velmora::Core::Dezimal::Parse("9.5") ||
                geladen->AnzahlTagesdosen != 7 || geladen->Stand != 2)
                throw SelbsttestFehler("Rezept weicht ab");
            // Looks the prescription up as a GDT request would, by patient, date and time; "0930"
            // is the 09:30:00 set above, as hours and minutes without a colon.
            const auto gefunden = rezepte.Finden(a, year{2026} / December / 8, "0930", stop);
            if (!gefunden || gefunden->Id != gespeichert.Id)
                throw SelbsttestFehler("6311-Suche fand das Rezept nicht");
            const auto liste = rezepte.Patienten(std::nullopt, 500, stop);
            // The list goes by surname and not by the order of saving: Äbersold was saved first
            // but must come second. German sorting treats Ä like A, so the fourth letters decide,
            // l before r.
            if (liste.size() != 2 || liste[0].Patient.Nachname != b.Nachname ||
                liste[1].Patient.Nachname != a.Nachname)
                throw SelbsttestFehler("Patientenliste falsch sortiert");
            if (rezepte.Patienten("1.1.1970", 500, stop).size() != 2)
                throw SelbsttestFehler("Suche nach Geburtsdatum falsch");

            Modell::Behandler behandler;
            behandler.Name = "Dr. Probe";
            Modell::SmtpZugang smtp;
            smtp.Server = "smtp.selbsttest.invalid";
            behandler.Smtp = smtp;
            datenbank.Behandler().Speichern(behandler, stop);
            const auto alle = datenbank.Behandler().Alle(stop);
            // Tested before `front()` is used; it also shows that setting up the database left no
            // practitioner behind.
            if (alle.size() != 1)
                throw SelbsttestFehler("Es gibt " + std::to_string(alle.size()) +
                                       " Behandler statt genau einem");
            if (!alle.front().Smtp || alle.front().Smtp->Server != smtp.Server)
                throw SelbsttestFehler("Behandler weicht ab");
            return std::string(
                "Speichern, Ändern, 6311-Suche, Patientenliste (deutsch sortiert), Behandler gelungen");
        },
        [&] { Datenbank::MongoDatenbank(datenbank.Verbindung(), name).Verwerfen(stop); });
}

// Creates a database in the predecessor's form, fills it through `Altdatenprobe` and reads it back
// with the code that takes over old data. The expected counts below are those of that sample and
// must change together with it.
std::string Selbsttest::UebernahmePruefen(const std::string& verbindungstext, std::stop_token stop) {
    auto angaben = Altdaten::PgVerbindungsangaben::AusText(verbindungstext);
    // "selbsttest_" has 11 characters, so cutting at 24 keeps 13 of the 32 random digits.
    const std::string name = ("selbsttest_" + NeueKennung()).substr(0, 24);
    {
        // Uses the database named in the connection text, since the new one does not exist yet.
        // The block ends the life of this connection before the next one is opened.
        auto verbindung = Altdaten::PgVerbindung::Oeffnen(angaben, stop);
        // The name is ours: lower-case letters, digits and one underscore, so it needs no quotes.
        verbindung.Ausfuehren("CREATE DATABASE " + name + " ENCODING 'UTF8'", stop);
    }
    // From here on the settings point to the new database; the sample must not be created before
    // this.
    angaben.Setzen("dbname", name);
    Altdatenprobe::Anlegen(angaben, stop);

    // A setting that is missing reads as an empty text, so the callers need no test for null.
    const auto wert = [&](std::string_view schluessel) {
        const std::string* w = angaben.Wert(schluessel);
        return w ? *w : std::string();
    };
    Altdaten::AltZugang zugang;
    zugang.Server = wert("host");
    const std::string port = wert("port");
    // 5432 is PostgreSQL's standard port; it stays when the connection text names none.
    zugang.Port = 5432;
    if (!port.empty() &&
        std::from_chars(port.data(), port.data() + port.size(), zugang.Port).ec != std::errc())
        throw std::invalid_argument("Der Port „" + port + "“ der PostgreSQL-Verbindung ist keine Zahl.");
    zugang.Datenbank = name;
    zugang.Benutzer = wert("user");
    // Set only when the connection text has a password, so that none at all stays different from
    // an empty one.
    if (const std::string* kennwort = angaben.Wert("password"))
        zugang.Kennwort = *kennwort;
    Altdaten::Altdatenbank alt(zugang);
    return MitAufraeumen(
        [&] {
            if (const auto meldung = alt.Pruefen(stop))
                throw SelbsttestFehler(*meldung);
            const auto bestand = alt.Bestand(stop);
            const auto rezepte = alt.Rezepte(stop);
            // The six remaining kinds of rows are counted in one sum; the sample must yield 14 in
            // total.
            const std::size_t weitere = alt.Behandler(stop).size() + alt.Empfaenger(stop).size() +
                                        alt.Textbausteine(stop).size() + alt.Favoriten(stop).size() +
                                        alt.Versand(stop).size() + alt.Notizen(stop).size();
            // `front()` needs an element. With no prescriptions the mapping stays empty, and the
            // check ends with the counts in its message below.
            const auto abgebildet = rezepte.empty() ? std::optional<Modell::Rezept>()
                                                    : Altdaten::Altdatenuebernahme::RezeptAbbilden(
                                                          rezepte.front(), std::nullopt, std::nullopt);
            const std::string text = abgebildet ? abgebildet->AltText.value_or("") : std::string();
            const auto n = std::to_string(rezepte.size());
            const auto w = std::to_string(weitere);
            // `abgebildet` may be read at the end of the condition because three prescriptions
            // were found by then. The name in the text shows that the old RTF was converted, and
            // 09:30:15 that the seconds of the time were kept.
            if (bestand.Rezepte == 3 && rezepte.size() == 3 && weitere == 14 &&
                text.find("Dāngguī") != std::string::npos &&
                abgebildet->Uhrzeit == Velmora::Core::TimeOfDay(9, 30, 15))
                return n + " Rezepte und " + w + " weitere Zeilen gelesen, RTF in Text gelungen";
            throw SelbsttestFehler(n + " Rezepte, " + w + " weitere Zeilen, Text „" + text +
                                   "“ – nicht wie erwartet");
        },
        [&] { alt.Dispose(); });
}

} // namespace Ordavin::Kern::Diagnose
