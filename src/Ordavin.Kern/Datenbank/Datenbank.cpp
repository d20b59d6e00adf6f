/*
 * Opens a MongoDB database and makes it ready for use: a connection string becomes a client, and
 * client plus database name become one store per collection. All stores work through the one
 * client held in verbindung_. PruefenUndEinrichten sends a ping, then lets Einrichten create the
 * indexes and the schema document, and turns a MongoFehler into a German sentence through Meldung
 * and Satz. Client rejects a malformed connection string before any connection is made.
 */
#include "Datenbank.h"

#include "Abbildung.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <chrono>
#include <initializer_list>
#include <stdexcept>

namespace Ordavin::Kern::Datenbank {
namespace {

template <typename T> std::optional<std::string> IdVon(const T& eintrag) {
    return eintrag.Id;
}

template <typename T> T MitNeuerId(const T& eintrag, std::string id) {
    auto kopie = eintrag;
    kopie.Id = std::move(id);
    return kopie;
}

// T follows from the reader passed as ausBson. The writer and the two Id helpers are then chosen
// for the same T, so one collection cannot be read as one type and written as another.
template <typename T>
StammdatenAblage<T> Stammdaten(const Datenbank& db, const char* sammlung, T (*ausBson)(const bson_t&),
                               const char* sortierfeld) {
    return StammdatenAblage<T>(db.Sammlung(sammlung), &Abbildung::ZuBson, ausBson, &IdVon<T>, &MitNeuerId<T>,
                               sortierfeld);
}

// BSON date-times count whole milliseconds since 1970. The cast cuts toward zero: 1500
// microseconds give 1, and -1500 give -1.
std::int64_t Millisekunden(Velmora::Core::Instant zeit) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(zeit.time_since_epoch()).count();
}

// Only the text is lowered, so the words must be given in lower case. They also match inside
// longer words.
bool Enthaelt(std::string_view text, std::initializer_list<std::string_view> woerter) {
    const auto klein = Velmora::Core::Text::AsciiLower(text);
    for (const auto wort : woerter)
        if (klein.find(wort) != std::string::npos)
            return true;
    return false;
}

// What was wrong with a connection string, in our words. The parser's own text may quote the password,
// so it only chooses among these texts and never reaches a message or a log.
std::string VerbindungsangabeFalsch(std::string_view parserText) {
    const std::string anfang = "Ungültige Verbindungsangabe der Datenbank: ";
    // The first matching group decides: a text that names both a password and an option is
    // answered as a credentials problem.
    if (Enthaelt(parserText, {"password", "username", "user name", "credential"}))
        return anfang +
               "Benutzer oder Kennwort sind nicht richtig geschrieben (Sonderzeichen wie @ : / % als "
               "%-Folge schreiben).";
    if (Enthaelt(parserText, {"schema", "scheme"}))
        return anfang + "Sie muss mit „mongodb://“ oder „mongodb+srv://“ beginnen.";
    if (Enthaelt(parserText, {"database name"}))
        return anfang + "Der Name der Datenbank ist ungültig.";
    // Options first: "unsupported" holds "port".
    if (Enthaelt(parserText, {"option", "mechanism", "value"}))
        return anfang + "Eine Option nach „?“ ist ungültig.";
    if (Enthaelt(parserText, {"host", "port", "service name", "srv"}))
        return anfang + "Server oder Port sind ungültig.";
    return anfang + "Sie lässt sich nicht lesen.";
}

} // namespace

Datenbank::Datenbank(const Verbindungsangaben& angaben)
    : Datenbank(std::make_unique<MongoVerbindung>(angaben.Einstellungen().get()), angaben.Datenbankname) {}

// verbindung_ and datenbankname_ must stay declared before the stores: members are set up in
// declaration order, and Sammlung(), called here for the stores, already reads both.
Datenbank::Datenbank(std::unique_ptr<MongoVerbindung> verbindung, std::string datenbankname)
    : verbindung_(std::move(verbindung)), datenbankname_(std::move(datenbankname)),
      rezepte_(Sammlung("rezepte")),
      behandler_(Stammdaten(*this, "behandler", &Abbildung::BehandlerAusBson, "name")),
      empfaenger_(Stammdaten(*this, "empfaenger", &Abbildung::EmpfaengerAusBson, "name")),
      textbausteine_(Stammdaten(*this, "textbausteine", &Abbildung::TextbausteinAusBson, "text")),
      favoriten_(Stammdaten(*this, "favoriten", &Abbildung::FavoritAusBson, "bezeichnung")),
      versand_(Sammlung("versand")), notizen_(Sammlung("notizen")), einstellungen_(Sammlung("einstellungen")),
      praxisschluessel_(Sammlung(std::string(PraxisschluesselAblage::Sammlung))),
      drucklayouts_(Stammdaten(*this, "drucklayouts", &Abbildung::DrucklayoutAusBson, "name")) {}

Datenbank::~Datenbank() = default;

std::unique_ptr<MongoVerbindung> Datenbank::Client(const std::string& verbindungstext) {
    bson_error_t fehler;
    MongoUri uri(mongoc_uri_new_with_error(verbindungstext.c_str(), &fehler));
    if (!uri)
        throw std::invalid_argument(VerbindungsangabeFalsch(fehler.message));
    // The name has to be set now, since MongoVerbindung copies the URI and builds its pool from
    // that copy.
    if (mongoc_uri_get_appname(uri.get()) == nullptr)
        mongoc_uri_set_appname(uri.get(), "Ordavin");
    return std::make_unique<MongoVerbindung>(uri.get());
}

// The outer JSON array becomes the indexes list of createIndexes. 1 sorts ascending and -1
// descending, so patient_datum yields the entries of one patientSchluessel with the highest datum
// first, while gdt_kennung runs the other way. The sparse index holds only documents that have
// altOid. The server refuses a known index name with other keys, so changed keys need a new name.
BsonDokument Datenbank::RezeptIndizes() {
    return BsonDokument::AusJson(R"([
        {"key": {"patientSchluessel": 1, "datum": -1, "uhrzeit": -1}, "name": "patient_datum"},
        {"key": {"patient.nummer": 1, "datum": 1, "uhrzeit": 1}, "name": "gdt_kennung"},
        {"key": {"altOid": 1}, "name": "altversion", "sparse": true}
    ])");
}

BsonDokument Datenbank::VersandIndizes() {
    return BsonDokument::AusJson(R"([{"key": {"rezeptId": 1, "zeit": -1}, "name": "rezept_zeit"}])");
}

BsonDokument Datenbank::SchemaFilter() {
    return BsonDokument::AusJson(R"({"_id": "schema"})");
}

// $max only raises stand: a document without it gets 1, one holding 3 keeps 3, so a higher mark
// survives this set-up. $set renews geprueft on each run.
BsonDokument Datenbank::SchemaAenderung(Velmora::Core::Instant jetzt) {
    BsonDokument aenderung;
    bson_t max;
    BSON_APPEND_DOCUMENT_BEGIN(aenderung.get(), "$max", &max);
    BSON_APPEND_INT32(&max, "stand", 1);
    // The parent takes no further member while a sub-document is open, so $max is ended before
    // $set begins.
    bson_append_document_end(aenderung.get(), &max);
    bson_t set;
    BSON_APPEND_DOCUMENT_BEGIN(aenderung.get(), "$set", &set);
    BSON_APPEND_DATE_TIME(&set, "geprueft", Millisekunden(jetzt));
    bson_append_document_end(aenderung.get(), &set);
    return aenderung;
}

// Asks first with the usual answer time and repeats the request only when its outcome is unknown;
// a definite refusal goes straight to the caller. Repeating is possible because createIndexes
// leaves an index that already exists with the same definition as it is.
void Datenbank::IndizesAnlegen(const std::string& sammlung, const BsonDokument& indizes,
                               std::stop_token stop) const {
    try {
        Sammlung(sammlung).IndizesAnlegen(indizes, stop);
    } catch (const MongoFehler& fehler) {
        if (!fehler.AusgangUngewiss())
            throw;
        // The server goes on building when the answer time runs out; the same request through a client
        // that waits longer waits for that build to end, and answers at once when it has.
        const auto geduldig = verbindung_->MitAntwortzeit(IndexAntwortzeit);
        MongoSammlung(*geduldig, datenbankname_, sammlung).IndizesAnlegen(indizes, stop);
    }
}

void Datenbank::Einrichten(std::stop_token stop) const {
    IndizesAnlegen("rezepte", RezeptIndizes(), stop);
    IndizesAnlegen("versand", VersandIndizes(), stop);
    const auto jetzt =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // Written last, so geprueft moves on only after both index requests succeeded. With upsert the
    // first run creates the document, taking its _id from the filter.
    Sammlung("einstellungen").Aktualisieren(SchemaFilter(), SchemaAenderung(jetzt), true, stop);
}

std::string MongoFehler::Satz() const {
    const auto domaene = Domaene();
    const auto code = Code();
    // The same code number can occur in several domains, so 13, 11000 and 14031 count only when
    // the failure came from the server.
    const bool vomServer = domaene == MONGOC_ERROR_SERVER || domaene == MONGOC_ERROR_QUERY ||
                           domaene == MONGOC_ERROR_WRITE_CONCERN;
    // A failed login shows up as a client authentication error, or as the server's AuthenticationFailed
    // (18) when the handshake itself was refused; SCRAM errors come before the server answers at all
    // (a user without a password, for one).
    if ((domaene == MONGOC_ERROR_CLIENT && code == MONGOC_ERROR_CLIENT_AUTHENTICATE) ||
        (domaene == MONGOC_ERROR_SERVER && code == 18))
        return "Benutzer oder Kennwort der Datenbank stimmen nicht. Bitte prüfen (Groß- und "
               "Kleinschreibung).";
    if (domaene == MONGOC_ERROR_SCRAM)
        return "Die Anmeldung an der Datenbank ging nicht. Bitte Benutzer und Kennwort in den Einstellungen "
               "prüfen.";
    if (vomServer && code == 13)
        return "Der Benutzer darf diese Datenbank nicht benutzen. Bitte einen Benutzer mit Lese- und "
               "Schreibrecht "
               "eintragen.";
    if (domaene == MONGOC_ERROR_SERVER_SELECTION)
        return "Die Datenbank ist nicht erreichbar. Läuft der Datenbankdienst auf dem Praxisrechner, und ist "
               "der "
               "Rechner im Netz erreichbar?";
    // This narrower case must stand before the general one for the stream domain, or an unknown
    // host name would read as a broken connection.
    if (domaene == MONGOC_ERROR_STREAM && code == MONGOC_ERROR_STREAM_NAME_RESOLUTION)
        return "Der Name des Datenbankrechners ist im Netz nicht bekannt. Bitte den Namen prüfen.";
    if (domaene == MONGOC_ERROR_STREAM)
        return "Die Verbindung zur Datenbank ist abgebrochen. Bitte noch einmal versuchen.";
    if (vomServer && code == 11000)
        return "Diesen Eintrag gibt es in der Datenbank schon.";
    // The server's OutOfDiskSpace (14031).
    if (vomServer && code == 14031)
        return "Auf dem Datenbankrechner ist kein Platz mehr frei.";
    return "Die Datenbank meldet einen Fehler (Bereich " + std::to_string(domaene) + ", Code " +
           std::to_string(code) + ").";
}

// Host and port are at hand here, so the unreachable server can be named; Satz knows only domain
// and code.
std::string Datenbank::Meldung(const MongoFehler& fehler, const MongoVerbindung& verbindung) {
    if (fehler.Domaene() == MONGOC_ERROR_SERVER_SELECTION)
        return "Keine Verbindung zu " + verbindung.Host() + ":" + std::to_string(verbindung.Port()) +
               ". Läuft der Datenbankdienst auf dem Praxisrechner, und ist der Rechner im Netz erreichbar?";
    return fehler.Satz();
}

// The ping comes first, so an unreachable server or a failed login shows before anything is
// written. Only a MongoFehler becomes a sentence; other exceptions pass through to the caller.
std::optional<std::string> Datenbank::PruefenUndEinrichten(std::stop_token stop) const {
    try {
        verbindung_->Befehl(datenbankname_, BsonDokument::AusJson(R"({"ping": 1})"), stop);
        Einrichten(stop);
        return std::nullopt;
    } catch (const MongoFehler& fehler) {
        return Meldung(fehler, *verbindung_);
    }
}

} // namespace Ordavin::Kern::Datenbank
