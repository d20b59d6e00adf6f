/*
 * Saves, finds and bins prescriptions as documents of one collection, with Abbildung converting
 * between record and BSON. Static functions build the filters and the pipeline, and the other
 * methods send them through sammlung_. The field "stand" counts versions: a save replaces only the
 * version its caller read, and moving a record into or out of the bin raises the number too, so
 * older copies no longer match. A write whose answer was lost is reported as uncertain; when it is
 * repeated, the stored content shows whether the first attempt arrived. Binning only sets
 * "geloescht", which the searches exclude but loading by id does not.
 */
#include "RezeptAblage.h"

#include "Abbildung.h"
#include "BsonHilfen.h"

#include <Velmora.Core/Record.h>
#include <Velmora.Core/Text.h>
#include <exception>
#include <stdexcept>

namespace Ordavin::Kern::Datenbank {
namespace {

namespace Text = Velmora::Core::Text;
using namespace std::chrono;

// A BSON date counts whole milliseconds, so anything finer is cut off here.
std::int64_t Millisekunden(Velmora::Core::Instant zeit) {
    return duration_cast<milliseconds>(zeit.time_since_epoch()).count();
}

// The server does not treat a text and an ObjectId with the same digits as equal, so lookups by id
// all take their value from this one conversion.
BsonDokument IdFilter(const std::string& id) {
    BsonDokument filter;
    BsonHilfen::Mit(filter, "_id", BsonHilfen::KennungWert(id));
    return filter;
}

void Regex(bson_t* d, const char* feld, const std::string& muster, const char* optionen) {
    BSON_APPEND_REGEX(d, feld, muster.c_str(), optionen);
}

std::vector<Modell::Rezept> Rezepte(const std::vector<BsonDokument>& dokumente) {
    std::vector<Modell::Rezept> rezepte;
    rezepte.reserve(dokumente.size());
    for (const auto& d : dokumente)
        rezepte.push_back(Abbildung::RezeptAusBson(*d.get()));
    return rezepte;
}

// Empty text is refused explicitly, since all_of is true for an empty range; otherwise a date with
// a missing part would read as 0.
bool NurZiffern(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only and does not check for overflow. The callers pass at most four: "1970" runs
// through 1, 19, 197 and 1970.
int Zahl(std::string_view ziffern) {
    int n = 0;
    for (const char c : ziffern)
        n = n * 10 + (c - '0');
    return n;
}

// Reads a day-first date, either as eight digits or with dots: "01021970" and "1.2.1970" both give
// day 1, month 2, year 1970. Anything else gives none, and the word stays ordinary search text.
std::optional<year_month_day> AlsDatum(std::string_view wort) {
    int t = 0, m = 0, j = 0;
    if (wort.size() == 8 && NurZiffern(wort)) {
        t = Zahl(wort.substr(0, 2));
        m = Zahl(wort.substr(2, 2));
        j = Zahl(wort.substr(4, 4));
    } else {
        const auto p1 = wort.find('.');
        const auto p2 = p1 == std::string_view::npos ? p1 : wort.find('.', p1 + 1);
        if (p2 == std::string_view::npos)
            return std::nullopt;
        const auto tag = wort.substr(0, p1);
        const auto monat = wort.substr(p1 + 1, p2 - p1 - 1);
        // Takes everything after the second dot, so a third dot lands in the year and fails the
        // digit test.
        const auto jahr = wort.substr(p2 + 1);
        if (!NurZiffern(tag) || tag.size() > 2 || !NurZiffern(monat) || monat.size() > 2 ||
            !NurZiffern(jahr) || jahr.size() != 4)
            return std::nullopt;
        t = Zahl(tag);
        m = Zahl(monat);
        j = Zahl(jahr);
    }
    // ok() refuses days the calendar does not have, such as 31.2.2000, or a month 13. Year 0 is
    // valid to chrono and therefore needs its own test.
    const year_month_day datum{year(j), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(t))};
    if (j < 1 || !datum.ok())
        return std::nullopt;
    return datum;
}

// The driver numbers its errors separately in each domain, so 11000 means a duplicate key only in
// the domains that carry the server's own errors.
bool DoppelterSchluessel(const MongoFehler& fehler) {
    const auto domaene = fehler.Domaene();
    return fehler.Code() == 11000 && (domaene == MONGOC_ERROR_SERVER || domaene == MONGOC_ERROR_COLLECTION ||
                                      domaene == MONGOC_ERROR_QUERY);
}

/// Whether the stored record holds what `versuch` would store, its change time aside: every attempt
/// takes that anew. Both sides are compared as the store reads them back.
bool GleicherInhalt(const Modell::Rezept& gespeichert, Modell::Rezept versuch) {
    versuch.Geaendert = gespeichert.Geaendert;
    return Abbildung::RezeptAusBson(*Abbildung::ZuBson(versuch).get()) == gespeichert;
}

/// Runs a write; a failure after which its outcome is not known becomes UngewissGespeichertFehler, with
/// the client's own failure nested in it.
template <typename Schreiben> Modell::Rezept Bestaetigt(Schreiben schreiben) {
    // The whole attempt runs in here, so a failure while reading back after the write is judged by
    // the same test as the write itself.
    try {
        return schreiben();
    } catch (const MongoFehler& fehler) {
        if (!fehler.AusgangUngewiss())
            throw;
        // Must be thrown inside the handler: throw_with_nested picks up the exception being
        // handled at that moment.
        std::throw_with_nested(UngewissGespeichertFehler());
    }
}

} // namespace

// Tests for the field's absence, not its value: a record whose "geloescht" is null would still
// count as binned.
BsonDokument RezeptAblage::NichtGeloescht() {
    return BsonDokument::AusJson(R"({"geloescht": {"$exists": false}})");
}

// Strength 2 tells accents apart but not upper and lower case.
BsonDokument RezeptAblage::DeutscheKollation() {
    return BsonDokument::AusJson(R"({"locale": "de", "strength": 2})");
}

std::string RezeptAblage::NeueId() {
    return NeueObjectId();
}

// Replaces exactly the version the caller read. With stand 3 in hand, the filter asks for the id
// and stand 3, and the new document carries 4. If another save came first, the record is already
// at 4 and nothing matches; its content then decides between an earlier attempt of this same
// change and a conflict. A record that no longer exists ends as a conflict too. The argument stays
// unchanged, so the caller must go on with the returned record, whose stand fits the next save.
Modell::Rezept RezeptAblage::Speichern(const Modell::Rezept& rezept,
                                       const std::optional<std::string>& arbeitsplatz,
                                       std::stop_token stop) const {
    // A new id is drawn on each call. An insert that is to be recognised when repeated has to go
    // through SpeichernNeu with the same id.
    if (!rezept.Id)
        return SpeichernNeu(rezept, NeueId(), arbeitsplatz, stop);
    return Bestaetigt([&] {
        auto kopie = rezept;
        kopie.Geaendert = Velmora::Core::UtcNow();
        if (arbeitsplatz)
            kopie.Arbeitsplatz = arbeitsplatz;
        kopie.Stand = rezept.Stand + 1;
        // The version condition and the replacement are one atomic operation on the server: a conflict is a
        // replacement that matched nothing, never something read back afterwards.
        auto filter = IdFilter(*rezept.Id);
        BSON_APPEND_INT32(filter.get(), "stand", rezept.Stand);
        // Without upsert, a record that has vanished is not created again by a late save.
        if (sammlung_.Ersetzen(filter, Abbildung::ZuBson(kopie), false, stop) != 0)
            return kopie;
        // Only this very change, sent before without an answer, may have taken the next version already.
        const auto gespeichert = Laden(*rezept.Id, stop);
        if (gespeichert && gespeichert->Stand == kopie.Stand && GleicherInhalt(*gespeichert, kopie))
            return *gespeichert;
        throw GleichzeitigGeaendertFehler();
    });
}

// Inserts under an id the caller keeps, so the call can be repeated after an uncertain failure. If
// the id is already taken, three cases follow. The same content is returned as stored, whatever
// its version. Different content still at stand 1 means the prescription was edited between the
// attempts, and it is replaced as stand 2. Different content at a later version is a conflict.
Modell::Rezept RezeptAblage::SpeichernNeu(const Modell::Rezept& rezept, const std::string& id,
                                          const std::optional<std::string>& arbeitsplatz,
                                          std::stop_token stop) const {
    if (rezept.Id)
        throw std::invalid_argument("Ein schon gespeichertes Rezept ist nicht neu.");
    return Bestaetigt([&] {
        const auto jetzt = Velmora::Core::UtcNow();
        auto kopie = rezept;
        kopie.Id = id;
        kopie.Geaendert = jetzt;
        if (arbeitsplatz)
            kopie.Arbeitsplatz = arbeitsplatz;
        // ZeroInstant marks a creation time not yet set; a time the caller brings along is kept.
        if (kopie.Angelegt == Velmora::Core::ZeroInstant)
            kopie.Angelegt = jetzt;
        kopie.Stand = 1;
        std::optional<MongoFehler> vergeben;
        try {
            sammlung_.Einfuegen(Abbildung::ZuBson(kopie), stop);
            return kopie;
        } catch (const MongoFehler& fehler) {
            if (!DoppelterSchluessel(fehler))
                throw;
            // The failure is copied out because the caught object ends with its handler, while it
            // may still have to be thrown after the lookup below.
            vergeben = fehler;
        }
        // The id was chosen for this prescription alone, so the record that holds it is an earlier attempt.
        const auto frueher = Laden(id, stop);
        // A unique index other than the one on _id can refuse an insert as well. Nothing is then
        // found under this id, and the server's first failure goes to the caller.
        if (!frueher)
            throw *vergeben;
        // Each attempt takes its times anew; the first that arrived set them. An attempt that replaced an
        // earlier one, its answer lost too, left the same content at the next version.
        if (rezept.Angelegt == Velmora::Core::ZeroInstant)
            kopie.Angelegt = frueher->Angelegt;
        // The version is borrowed for the comparison only, so that a difference in stand alone
        // does not hide equal content.
        auto gleich = kopie;
        gleich.Stand = frueher->Stand;
        if (GleicherInhalt(*frueher, gleich))
            return *frueher;
        if (frueher->Stand != 1)
            throw GleichzeitigGeaendertFehler();
        // The successor of version 1. The filter still demands stand 1, so a change made since the
        // lookup above leads to a conflict and is not overwritten.
        kopie.Stand = 2;
        auto filter = IdFilter(id);
        BSON_APPEND_INT32(filter.get(), "stand", 1);
        if (sammlung_.Ersetzen(filter, Abbildung::ZuBson(kopie), false, stop) == 0)
            throw GleichzeitigGeaendertFehler();
        return kopie;
    });
}

// Asks for the id alone, so binned records are found too. The saves rely on this to see the
// current version whatever its state.
std::optional<Modell::Rezept> RezeptAblage::Laden(const std::string& id, std::stop_token stop) const {
    const auto dokument = sammlung_.FindenEins(IdFilter(id), BsonDokument(), stop);
    if (!dokument)
        return std::nullopt;
    return Abbildung::RezeptAusBson(*dokument->get());
}

// Stores the records as they come: unlike the saves, it sets no id, change time or version. The
// insert is unordered, so one refused document does not hold back the others.
void RezeptAblage::Uebernehmen(const std::vector<Modell::Rezept>& rezepte, std::stop_token stop) const {
    std::vector<BsonDokument> dokumente;
    dokumente.reserve(rezepte.size());
    for (const auto& r : rezepte)
        dokumente.push_back(Abbildung::ZuBson(r));
    sammlung_.EinfuegenViele(dokumente, stop);
}

// Identifies the patient by the trimmed number, or by the derived key when the number is missing
// or blank. Day and absence from the bin are always required, the time only if the text yields
// one.
BsonDokument RezeptAblage::FindenFilter(const Modell::PatientDaten& patient, year_month_day datum,
                                        const std::optional<std::string>& zeittext) {
    BsonDokument filter;
    const auto tag = Velmora::Core::Json::DateText(datum);
    BSON_APPEND_UTF8(filter.get(), "datum", tag.c_str());
    BSON_APPEND_DOCUMENT(filter.get(), "geloescht", BsonDokument::AusJson(R"({"$exists": false})").get());
    const auto nummer = patient.Nummer ? std::string(Text::Trim(*patient.Nummer)) : std::string();
    if (nummer.empty())
        BSON_APPEND_UTF8(filter.get(), "patientSchluessel", patient.Schluessel().c_str());
    else
        BSON_APPEND_UTF8(filter.get(), "patient.nummer", nummer.c_str());

    // Only the digits count, whatever separates them. "14:05:09" becomes 140509 and must match
    // exactly; "14:05" becomes 1405 and matches by the beginning "14:05:". Any other number of
    // digits adds no condition, so every time of that day fits.
    std::string ziffern;
    for (const char c : zeittext.value_or(""))
        if (c >= '0' && c <= '9')
            ziffern += c;
    if (ziffern.size() == 6) {
        const auto zeit = ziffern.substr(0, 2) + ":" + ziffern.substr(2, 2) + ":" + ziffern.substr(4, 2);
        BSON_APPEND_UTF8(filter.get(), "uhrzeit", zeit.c_str());
    } else if (ziffern.size() == 4) {
        // Any seconds of that minute.
        Regex(filter.get(), "uhrzeit", "^" + ziffern.substr(0, 2) + ":" + ziffern.substr(2, 2) + ":", "");
    }
    return filter;
}

std::optional<Modell::Rezept> RezeptAblage::Finden(const Modell::PatientDaten& patient, year_month_day datum,
                                                   const std::optional<std::string>& zeittext,
                                                   std::stop_token stop) const {
    // Several records may match, above all without a time; the sort makes the one changed last the
    // result.
    const auto dokument = sammlung_.FindenEins(FindenFilter(patient, datum, zeittext),
                                               BsonDokument::AusJson(R"({"sort": {"geaendert": -1}})"), stop);
    if (!dokument)
        return std::nullopt;
    return Abbildung::RezeptAusBson(*dokument->get());
}

// Newest first. Date and time are stored as text of fixed width with the largest unit in front, so
// text order is also time order. A maximal of 0 means no limit to the server.
std::vector<Modell::Rezept> RezeptAblage::FuerPatient(const std::string& schluessel, std::int64_t maximal,
                                                      std::stop_token stop) const {
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "patientSchluessel", schluessel.c_str());
    BSON_APPEND_DOCUMENT(filter.get(), "geloescht", BsonDokument::AusJson(R"({"$exists": false})").get());
    auto optionen = BsonDokument::AusJson(R"({"sort": {"datum": -1, "uhrzeit": -1}})");
    BSON_APPEND_INT64(optionen.get(), "limit", maximal);
    return Rezepte(sammlung_.Finden(filter, optionen, stop));
}

// Splits at blanks and commas and brings dates into their stored form. "abc, 1.2.1970" gives
// "abc", then an empty piece between comma and blank, which is dropped, then "1970-02-01".
std::vector<std::string> RezeptAblage::Suchwoerter(std::string_view suchtext) {
    std::vector<std::string> woerter;
    while (!suchtext.empty()) {
        const auto ende = suchtext.find_first_of(" ,");
        const auto stueck = Text::Trim(suchtext.substr(0, ende));
        if (!stueck.empty()) {
            if (const auto datum = AlsDatum(stueck))
                woerter.push_back(Velmora::Core::Json::DateText(*datum));
            else
                woerter.emplace_back(stueck);
        }
        // Needed to end the loop: npos + 1 wraps round to 0, so the step below would remove
        // nothing and the last word would repeat forever.
        if (ende == std::string_view::npos)
            break;
        suchtext.remove_prefix(ende + 1);
    }
    return woerter;
}

std::string RezeptAblage::RegexWoertlich(std::string_view wort) {
    // A backslash before any ASCII character that is neither letter nor digit always stands for that
    // character itself, so escaping all of them is safe and complete.
    std::string muster;
    for (const char c : wort) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and must stay together, so they
        // get no backslash. The unsigned value also matters to isalnum, which is undefined for
        // negative ones.
        if (u < 0x80 && !std::isalnum(u))
            muster += '\\';
        muster += c;
    }
    return muster;
}

// Lists patients by grouping their prescriptions. Each search word must occur in at least one of
// the four fields, but different words may match different fields, so surname and birth date can
// be given in either order. maximal must be positive, since the server refuses a $limit of 0.
BsonDokument RezeptAblage::PatientenPipeline(const std::optional<std::string>& suchtext,
                                             std::int64_t maximal) {
    BsonDokument match = NichtGeloescht();
    const auto woerter = suchtext ? Suchwoerter(*suchtext) : std::vector<std::string>();
    // The server rejects an empty $and, so the condition is left out altogether when there are no
    // words.
    if (!woerter.empty()) {
        bson_t und;
        BSON_APPEND_ARRAY_BEGIN(match.get(), "$and", &und);
        for (std::size_t i = 0; i < woerter.size(); ++i) {
            const auto muster = RegexWoertlich(woerter[i]);
            bson_t eintrag, oder;
            // BSON arrays are documents whose keys are "0", "1" and so on. While an inner document
            // is open nothing may be appended to its parent, so they are closed in reverse order.
            const auto schluessel = std::to_string(i);
            BSON_APPEND_DOCUMENT_BEGIN(&und, schluessel.c_str(), &eintrag);
            BSON_APPEND_ARRAY_BEGIN(&eintrag, "$or", &oder);
            int n = 0;
            for (const char* feld :
                 {"patient.nachname", "patient.vorname", "patient.nummer", "patient.geburtsdatum"}) {
                bson_t bedingung;
                const auto k = std::to_string(n++);
                BSON_APPEND_DOCUMENT_BEGIN(&oder, k.c_str(), &bedingung);
                // Matches anywhere in the field. Regular expressions ignore the collation, so case
                // has to be switched off here with "i".
                Regex(&bedingung, feld, muster, "i");
                bson_append_document_end(&oder, &bedingung);
            }
            bson_append_array_end(&eintrag, &oder);
            bson_append_document_end(&und, &eintrag);
        }
        bson_append_array_end(match.get(), &und);
    }

    BsonDokument pipeline;
    bson_t stufe;
    BSON_APPEND_DOCUMENT_BEGIN(pipeline.get(), "0", &stufe);
    BSON_APPEND_DOCUMENT(&stufe, "$match", match.get());
    bson_append_document_end(pipeline.get(), &stufe);
    // Must come before the grouping, whose $first and $last depend on this order: newest first
    // makes $first the latest date and the most recent patient data, $last the earliest date.
    BSON_APPEND_DOCUMENT(pipeline.get(), "1",
                         BsonDokument::AusJson(R"({"$sort": {"datum": -1, "uhrzeit": -1}})").get());
    BSON_APPEND_DOCUMENT(pipeline.get(), "2",
                         BsonDokument::AusJson(R"({"$group": {"_id": "$patientSchluessel",
        "patient": {"$first": "$patient"}, "anzahl": {"$sum": 1}, "letztes": {"$first": "$datum"},
        "erstes": {"$last": "$datum"}}})")
                             .get());
    // Grouping leaves no defined order, so the patients are sorted again. The key at the end
    // separates equal names and birth dates, which keeps the cut made by the limit stable.
    BSON_APPEND_DOCUMENT(pipeline.get(), "3",
                         BsonDokument::AusJson(R"({"$sort": {"patient.nachname": 1,
        "patient.vorname": 1, "patient.geburtsdatum": 1, "_id": 1}})")
                             .get());
    // Stands last so that it counts patients; before the grouping it would cut off prescriptions
    // and falsify "anzahl" and "erstes".
    BsonDokument limit;
    BSON_APPEND_INT64(limit.get(), "$limit", maximal);
    BSON_APPEND_DOCUMENT(pipeline.get(), "4", limit.get());
    return pipeline;
}

std::vector<PatientEintrag> RezeptAblage::Patienten(const std::optional<std::string>& suchtext,
                                                    std::int64_t maximal, std::stop_token stop) const {
    BsonDokument optionen;
    // Puts the names in German order, without regard to case, in the pipeline's sort.
    BSON_APPEND_DOCUMENT(optionen.get(), "collation", DeutscheKollation().get());
    std::vector<PatientEintrag> eintraege;
    for (const auto& d : sammlung_.Aggregieren(PatientenPipeline(suchtext, maximal), optionen, stop)) {
        PatientEintrag e;
        e.Schluessel = BsonHilfen::Kennung(*d.get()).value_or("");
        const auto patient = BsonHilfen::Unterdokument(*d.get(), "patient");
        e.Patient = Abbildung::PatientAusBson(patient ? patient->get() : nullptr);
        e.Anzahl = BsonHilfen::Ganzzahl(*d.get(), "anzahl").value_or(0);
        e.Erstes = BsonHilfen::Tag(*d.get(), "erstes");
        e.Letztes = BsonHilfen::Tag(*d.get(), "letztes");
        eintraege.push_back(std::move(e));
    }
    return eintraege;
}

// Marks the record with the current time and leaves its content in place. Raising stand shuts out
// older copies: one read at 3 finds the record at 4 after this. The number of matches is not
// looked at, so an unknown id changes nothing and raises no failure.
void RezeptAblage::InPapierkorb(const std::string& id, std::stop_token stop) const {
    BsonDokument aenderung;
    bson_t set;
    BSON_APPEND_DOCUMENT_BEGIN(aenderung.get(), "$set", &set);
    BSON_APPEND_DATE_TIME(&set, "geloescht", Millisekunden(Velmora::Core::UtcNow()));
    bson_append_document_end(aenderung.get(), &set);
    BSON_APPEND_DOCUMENT(aenderung.get(), "$inc", BsonDokument::AusJson(R"({"stand": 1})").get());
    sammlung_.Aktualisieren(IdFilter(id), aenderung, false, stop);
}

// Removes the field instead of emptying it, because the filters test for its existence. The
// version goes up again, never back: a record binned from 3 to 4 returns as 5, so copies from
// before and from the bin are both outdated.
void RezeptAblage::Zuruecklegen(const std::string& id, std::stop_token stop) const {
    sammlung_.Aktualisieren(IdFilter(id),
                            BsonDokument::AusJson(R"({"$unset": {"geloescht": ""}, "$inc": {"stand": 1}})"),
                            false, stop);
}

// Sorted by the time of binning, latest first, and without a limit.
std::vector<Modell::Rezept> RezeptAblage::Papierkorb(std::stop_token stop) const {
    return Rezepte(sammlung_.Finden(BsonDokument::AusJson(R"({"geloescht": {"$exists": true}})"),
                                    BsonDokument::AusJson(R"({"sort": {"geloescht": -1}})"), stop));
}

// Maps each old number to the record's present id, binned records included. The projection fetches
// just these two fields. Records whose number or id cannot be read are skipped, and if two share a
// number, the one read last stays.
std::map<std::int32_t, std::string> Altnummern::Lesen(const MongoSammlung& sammlung, std::stop_token stop) {
    std::map<std::int32_t, std::string> nummern;
    const auto dokumente =
        sammlung.Finden(BsonDokument::AusJson(R"({"altOid": {"$exists": true}})"),
                        BsonDokument::AusJson(R"({"projection": {"altOid": 1, "_id": 1}})"), stop);
    for (const auto& d : dokumente) {
        const auto alt = BsonHilfen::Ganzzahl(*d.get(), "altOid");
        const auto id = BsonHilfen::Kennung(*d.get());
        if (alt && id)
            nummern[*alt] = *id;
    }
    return nummern;
}

} // namespace Ordavin::Kern::Datenbank
