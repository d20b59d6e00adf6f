/*
 * Wraps the MongoDB C driver so that its handles have owners and failed requests become
 * MongoFehler. A MongoVerbindung holds one URI and one client pool; an operation borrows a client
 * as a Sitzung, opens a collection or database on it, and releases both afterwards, the client
 * last. Durchlaufen lets them outlive the call, inside a MongoCursor. A stop request is noticed
 * before a request is sent and between documents read, not while the driver waits for an answer.
 * BefehleBeobachten must come before the first borrowed client.
 */
#include "MongoVerbindung.h"

#include "Verbindungsangaben.h"
#include "Warnung.h"

#include <Velmora.Core/Cancellation.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace Ordavin::Kern::Datenbank {
namespace {

/// Clients whose close still runs in the background.
std::atomic<int>& OffeneSchliessungen() {
    static std::atomic<int> anzahl{0};
    return anzahl;
}

/// At the process's end the driver's own memory goes, unless a client still closes with it: then the
/// system takes it back with the process.
void Aufraeumen() {
    if (OffeneSchliessungen().load() == 0)
        mongoc_cleanup();
}

void Initialisieren() {
    // The driver must be initialised once per process and before its first use. call_once also
    // makes other threads wait until the first one is through.
    static std::once_flag einmal;
    std::call_once(einmal, [] {
        mongoc_init();
        std::atexit(Aufraeumen);
        MongoProtokollEinrichten();
    });
}

struct SammlungSchliessen {
    void operator()(mongoc_collection_t* s) const { mongoc_collection_destroy(s); }
};
struct CursorSchliessen {
    void operator()(mongoc_cursor_t* c) const { mongoc_cursor_destroy(c); }
};
using Cursor = std::unique_ptr<mongoc_cursor_t, CursorSchliessen>;

std::vector<BsonDokument> AlleLesen(Cursor cursor, const std::stop_token& stop) {
    std::vector<BsonDokument> dokumente;
    const bson_t* dokument = nullptr;
    while (mongoc_cursor_next(cursor.get(), &dokument)) {
        Velmora::Core::ThrowIfStopRequested(stop);
        // The driver owns the document and may reuse its memory at the next step, so it is copied.
        dokumente.push_back(BsonDokument::Kopie(dokument));
    }
    bson_error_t fehler;
    // mongoc_cursor_next gives false both at the end and on a failure; only this question tells
    // them apart. A failed find also shows up here first, because the driver sends the request
    // with the cursor's first step.
    if (mongoc_cursor_error(cursor.get(), &fehler))
        throw MongoFehler(fehler);
    return dokumente;
}

std::int64_t Zahl(const bson_t* antwort, const char* feld) {
    bson_iter_t it;
    if (bson_iter_init_find(&it, antwort, feld))
        return bson_iter_as_int64(&it);
    return 0;
}

} // namespace

MongoVerbindung::MongoVerbindung(const mongoc_uri_t* uri) {
    Initialisieren();
    uri_ = mongoc_uri_copy(uri);
    pool_ = mongoc_client_pool_new(uri_);
    if (pool_ == nullptr) {
        // The destructor does not run for an object whose constructor throws, so the URI copy is
        // freed here.
        mongoc_uri_destroy(uri_);
        throw std::invalid_argument("Die Datenbankverbindung konnte nicht angelegt werden.");
    }
    // Version 2 reports server errors under MONGOC_ERROR_SERVER with the server's own code, which
    // Satz depends on. It has to be set before the first client leaves the pool.
    mongoc_client_pool_set_error_api(pool_, MONGOC_ERROR_API_VERSION_2);
}

MongoVerbindung::~MongoVerbindung() {
    // The driver's server monitor notices a close only at its next half-second tick, and nothing waits
    // for the connections to close: neither a window nor the program's end stands still for it.
    if (beobachtung_) {
        // Taking the lock waits for a callback in progress. Commands that the closing pool still
        // sends then find no observer, so whatever the observer refers to may go.
        const std::lock_guard sperre(beobachtung_->sperre);
        beobachtung_->beobachter = nullptr;
    }
    // Counted before the thread starts, so Aufraeumen sees the pending close even if the thread
    // has not run yet.
    ++OffeneSchliessungen();
    try {
        // The thread works on copies of the pointers, since this object may be gone by then. It
        // also holds beobachtung, because the pool's callbacks keep a bare pointer to it until the
        // pool is destroyed.
        std::thread([pool = pool_, uri = uri_, beobachtung = beobachtung_] {
            mongoc_client_pool_destroy(pool);
            mongoc_uri_destroy(uri);
            --OffeneSchliessungen();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the close waits here instead of ending the program.
        mongoc_client_pool_destroy(pool_);
        mongoc_uri_destroy(uri_);
        --OffeneSchliessungen();
    }
}

std::string MongoVerbindung::Host() const {
    return mongoc_uri_get_hosts(uri_)->host;
}

std::uint16_t MongoVerbindung::Port() const {
    return mongoc_uri_get_hosts(uri_)->port;
}

std::chrono::milliseconds MongoVerbindung::Antwortzeit() const {
    return std::chrono::milliseconds(
        mongoc_uri_get_option_as_int32(uri_, MONGOC_URI_SOCKETTIMEOUTMS, MONGOC_DEFAULT_SOCKETTIMEOUTMS));
}

// Opens a separate pool from a changed copy of the URI; this connection and its clients keep their
// own time. The option is an Int32 in milliseconds: five minutes become 300000.
std::unique_ptr<MongoVerbindung>
MongoVerbindung::MitAntwortzeit(std::chrono::milliseconds antwortzeit) const {
    const MongoUri uri(mongoc_uri_copy(uri_));
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SOCKETTIMEOUTMS,
                                   static_cast<std::int32_t>(antwortzeit.count()));
    return std::make_unique<MongoVerbindung>(uri.get());
}

// Waits while all clients of the pool are lent out, so a thread should not hold one session while
// asking for another.
MongoVerbindung::Sitzung::Sitzung(mongoc_client_pool_t* pool)
    : pool_(pool), client_(mongoc_client_pool_pop(pool)) {}

MongoVerbindung::Sitzung::~Sitzung() {
    if (client_ != nullptr)
        mongoc_client_pool_push(pool_, client_);
}

void MongoVerbindung::BefehleBeobachten(Beobachter beobachter) {
    auto beobachtung = std::make_shared<Beobachtung>();
    beobachtung->beobachter = std::move(beobachter);
    mongoc_apm_callbacks_t* rueckrufe = mongoc_apm_callbacks_new();
    mongoc_apm_set_command_started_cb(rueckrufe, [](const mongoc_apm_command_started_t* ereignis) {
        auto* b = static_cast<Beobachtung*>(mongoc_apm_command_started_get_context(ereignis));
        // Clients of one pool can run commands on several threads at once. The lock allows one
        // observer call at a time and keeps it apart from the destructor's reset.
        const std::lock_guard sperre(b->sperre);
        if (b->beobachter)
            b->beobachter(mongoc_apm_command_started_get_command_name(ereignis),
                          BsonDokument::Kopie(mongoc_apm_command_started_get_command(ereignis)));
    });
    const bool ok = mongoc_client_pool_set_apm_callbacks(pool_, rueckrufe, beobachtung.get());
    // The pool now holds the bare address, so the object must live as long as the pool does.
    if (ok)
        beobachtung_ = std::move(beobachtung);
    // The pool keeps its own copy of the callbacks, so this one is freed on both paths, before the
    // throw.
    mongoc_apm_callbacks_destroy(rueckrufe);
    if (!ok)
        throw std::logic_error(
            "Die Befehle eines Clients lassen sich nur vor seiner ersten Verbindung beobachten.");
}

BsonDokument MongoVerbindung::Befehl(std::string_view datenbank, const BsonDokument& befehl,
                                     std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const auto sitzung = Ausleihen();
    BsonDokument antwort;
    bson_error_t fehler;
    const bool ok = mongoc_client_command_simple(sitzung.Client(), std::string(datenbank).c_str(),
                                                 befehl.get(), nullptr, antwort.get(), &fehler);
    if (!ok)
        throw MongoFehler(fehler);
    return antwort;
}

// The order of the members matters: the collection handle comes from the client in sitzung, so
// sitzung is built first and destroyed last.
struct MongoSammlung::Handle {
    MongoVerbindung::Sitzung sitzung;
    std::unique_ptr<mongoc_collection_t, SammlungSchliessen> sammlung;

    explicit Handle(const MongoSammlung& s)
        : sitzung(s.verbindung_->Ausleihen()),
          sammlung(mongoc_client_get_collection(sitzung.Client(), s.datenbank_.c_str(), s.name_.c_str())) {}
    mongoc_collection_t* get() const { return sammlung.get(); }
};

std::vector<BsonDokument> MongoSammlung::Finden(const BsonDokument& filter, const BsonDokument& optionen,
                                                std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    return AlleLesen(Cursor(mongoc_collection_find_with_opts(h.get(), filter.get(), optionen.get(), nullptr)),
                     stop);
}

std::optional<BsonDokument> MongoSammlung::FindenEins(const BsonDokument& filter, BsonDokument optionen,
                                                      std::stop_token stop) const {
    // optionen is a copy taken by value, so the limit does not reach the caller's document. It
    // must not bring a limit of its own, as this would add a second one.
    BSON_APPEND_INT64(optionen.get(), "limit", 1);
    auto dokumente = Finden(filter, optionen, stop);
    if (dokumente.empty())
        return std::nullopt;
    return std::move(dokumente.front());
}

std::vector<BsonDokument> MongoSammlung::Aggregieren(const BsonDokument& pipeline,
                                                     const BsonDokument& optionen,
                                                     std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    return AlleLesen(Cursor(mongoc_collection_aggregate(h.get(), MONGOC_QUERY_NONE, pipeline.get(),
                                                        optionen.get(), nullptr)),
                     stop);
}

MongoCursor::MongoCursor(MongoVerbindung::Sitzung sitzung, mongoc_collection_t* sammlung,
                         mongoc_cursor_t* cursor)
    : sitzung_(std::move(sitzung)), sammlung_(sammlung), cursor_(cursor) {}

MongoCursor::MongoCursor(MongoCursor&& andere) noexcept
    : sitzung_(std::move(andere.sitzung_)), sammlung_(std::exchange(andere.sammlung_, nullptr)),
      cursor_(std::exchange(andere.cursor_, nullptr)), ende_(andere.ende_) {}

// The cursor goes first, then the collection; only after this body does the member sitzung_ hand
// back the client that both depend on.
MongoCursor::~MongoCursor() {
    if (cursor_ != nullptr)
        mongoc_cursor_destroy(cursor_);
    if (sammlung_ != nullptr)
        mongoc_collection_destroy(sammlung_);
}

// The returned document belongs to the cursor and is valid only until the next call or the
// cursor's end; whoever keeps it longer must copy it.
const bson_t* MongoCursor::Naechstes(const std::stop_token& stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    // The driver refuses to advance a cursor that has ended; the end stays the end.
    if (ende_)
        return nullptr;
    const bson_t* dokument = nullptr;
    if (mongoc_cursor_next(cursor_, &dokument))
        return dokument;
    // Set before the error is looked at, so a call after a thrown failure gives nullptr instead of
    // touching the cursor again.
    ende_ = true;
    bson_error_t fehler;
    if (mongoc_cursor_error(cursor_, &fehler))
        throw MongoFehler(fehler);
    return nullptr;
}

// Unlike Finden, this collects nothing: the session moves into the MongoCursor, which occupies a
// pooled client until it is destroyed. The request goes out with the first Naechstes, so a failed
// query is reported there.
MongoCursor MongoSammlung::Durchlaufen(const BsonDokument& filter, const BsonDokument& optionen,
                                       std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    auto sitzung = verbindung_->Ausleihen();
    auto* sammlung = mongoc_client_get_collection(sitzung.Client(), datenbank_.c_str(), name_.c_str());
    auto* cursor = mongoc_collection_find_with_opts(sammlung, filter.get(), optionen.get(), nullptr);
    return MongoCursor(std::move(sitzung), sammlung, cursor);
}

void MongoSammlung::Einfuegen(const BsonDokument& dokument, std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    bson_error_t fehler;
    if (!mongoc_collection_insert_one(h.get(), dokument.get(), nullptr, nullptr, &fehler))
        throw MongoFehler(fehler);
}

// Unordered: the server goes on past a document it rejects, such as one with a duplicate _id, and
// the failure is thrown after the rest was tried.
void MongoSammlung::EinfuegenViele(const std::vector<BsonDokument>& dokumente, std::stop_token stop) const {
    VieleEinfuegen(dokumente, BsonDokument::AusJson(R"({"ordered": false})"), stop);
}

// Without options the driver inserts in order and stops at the first rejected document; earlier
// ones stay stored, later ones are not tried.
void MongoSammlung::EinfuegenGeordnet(const std::vector<BsonDokument>& dokumente,
                                      std::stop_token stop) const {
    VieleEinfuegen(dokumente, BsonDokument(), stop);
}

void MongoSammlung::VieleEinfuegen(const std::vector<BsonDokument>& dokumente, const BsonDokument& optionen,
                                   std::stop_token stop) const {
    // The driver treats an empty list as an error. Here it counts as done, even if a stop was
    // requested.
    if (dokumente.empty())
        return;
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    // A vector of bson_t pointers would drop the type's alignment attribute; the driver only reads them.
    std::vector<const void*> zeiger;
    zeiger.reserve(dokumente.size());
    for (const auto& d : dokumente)
        zeiger.push_back(d.get());
    bson_error_t fehler;
    if (!mongoc_collection_insert_many(h.get(), reinterpret_cast<const bson_t**>(zeiger.data()),
                                       zeiger.size(), optionen.get(), nullptr, &fehler))
        throw MongoFehler(fehler);
}

void MongoSammlung::Verwerfen(std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    bson_error_t fehler;
    // 26 is the server's "namespace not found": the collection is already gone.
    if (!mongoc_collection_drop_with_opts(h.get(), nullptr, &fehler) && fehler.code != 26)
        throw MongoFehler(fehler);
}

std::vector<std::string> MongoDatenbank::Sammlungsnamen(std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const auto sitzung = verbindung_->Ausleihen();
    auto* db = mongoc_client_get_database(sitzung.Client(), name_.c_str());
    bson_error_t fehler;
    char** namen = mongoc_database_get_collection_names_with_opts(db, nullptr, &fehler);
    // Freed before the result is judged, so the handle goes on the failure path too.
    mongoc_database_destroy(db);
    if (namen == nullptr)
        throw MongoFehler(fehler);
    std::vector<std::string> ergebnis;
    for (char** n = namen; *n != nullptr; ++n)
        ergebnis.emplace_back(*n);
    bson_strfreev(namen);
    return ergebnis;
}

void MongoDatenbank::Verwerfen(std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const auto sitzung = verbindung_->Ausleihen();
    auto* db = mongoc_client_get_database(sitzung.Client(), name_.c_str());
    bson_error_t fehler;
    const bool ok = mongoc_database_drop_with_opts(db, nullptr, &fehler);
    mongoc_database_destroy(db);
    if (!ok)
        throw MongoFehler(fehler);
}

namespace {

// replace_one and update_one take the same arguments and answer alike; the number is "matchedCount".
using Einzelschreiben = bool (*)(mongoc_collection_t*, const bson_t*, const bson_t*, const bson_t*, bson_t*,
                                 bson_error_t*);

// Returns how many documents the filter matched. An upsert that had to insert gives 0, just like a
// plain update that found nothing.
std::int64_t Schreiben(mongoc_collection_t* sammlung, Einzelschreiben schreiben, const BsonDokument& filter,
                       const BsonDokument& dokument, bool upsert) {
    BsonDokument optionen;
    BSON_APPEND_BOOL(optionen.get(), "upsert", upsert);
    BsonDokument antwort;
    bson_error_t fehler;
    if (!schreiben(sammlung, filter.get(), dokument.get(), optionen.get(), antwort.get(), &fehler))
        throw MongoFehler(fehler);
    return Zahl(antwort.get(), "matchedCount");
}

} // namespace

std::int64_t MongoSammlung::Ersetzen(const BsonDokument& filter, const BsonDokument& dokument, bool upsert,
                                     std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    return Schreiben(h.get(), &mongoc_collection_replace_one, filter, dokument, upsert);
}

// aenderung must consist of update operators such as $set, whereas Ersetzen takes a whole
// document; the driver refuses the wrong kind.
std::int64_t MongoSammlung::Aktualisieren(const BsonDokument& filter, const BsonDokument& aenderung,
                                          bool upsert, std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    return Schreiben(h.get(), &mongoc_collection_update_one, filter, aenderung, upsert);
}

void MongoSammlung::LoeschenEins(const BsonDokument& filter, std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Handle h(*this);
    bson_error_t fehler;
    if (!mongoc_collection_delete_one(h.get(), filter.get(), nullptr, nullptr, &fehler))
        throw MongoFehler(fehler);
}

// Builds the command {createIndexes: name, indexes: [...]}. indizes must be an array at its top
// level, because its members become the elements of the list. The stop request is checked in
// Befehl.
void MongoSammlung::IndizesAnlegen(const BsonDokument& indizes, std::stop_token stop) const {
    BsonDokument befehl;
    BSON_APPEND_UTF8(befehl.get(), "createIndexes", name_.c_str());
    BSON_APPEND_ARRAY(befehl.get(), "indexes", indizes.get());
    verbindung_->Befehl(datenbank_, befehl, stop);
}

// The id is made on this machine, without asking the server. The buffer holds 24 hexadecimal
// digits and the closing null.
std::string NeueObjectId() {
    bson_oid_t oid;
    bson_oid_init(&oid, nullptr);
    char text[25];
    bson_oid_to_string(&oid, text);
    return text;
}

} // namespace Ordavin::Kern::Datenbank
