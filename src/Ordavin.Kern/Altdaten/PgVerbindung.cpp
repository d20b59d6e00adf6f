/*
 * Opens PostgreSQL connections through libpq and runs commands on them, with results and
 * connections that free themselves. Oeffnen takes the settings as keyword and value pairs and
 * drives the non-blocking connect itself, so that a stop or the time limit can end it. Both forms
 * of Ausfuehren then run their blocking call inside MitAbbruch and hand the raw result to Pruefen,
 * which returns it as a PgErgebnis or throws. A result does not need the connection to stay
 * readable, but the texts it hands out live only as long as the result.
 */
#include "PgVerbindung.h"

#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <libpq-fe.h>
#include <new>
#include <poll.h>

namespace Ordavin::Kern::Altdaten {
namespace {

using namespace std::chrono_literals;

// Messages of the client usually end in a line break, which would otherwise end up in the
// exception text.
std::string OhneZeilenende(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The client's limit of a blocking connect: a value below 2 seconds counts as 2, 0 or none as no limit.
std::optional<std::chrono::seconds> Grenze(const PgVerbindungsangaben& angaben) {
    const auto* text = angaben.Wert("connect_timeout");
    if (!text)
        return std::nullopt;
    int sekunden = 0;
    const auto* ende = text->data() + text->size();
    // The whole text must be a number: "10s" stops at the "s" and gives no limit. A number too
    // large for int leaves sekunden at 0 and so gives none either.
    if (std::from_chars(text->data(), ende, sekunden).ptr != ende || sekunden <= 0)
        return std::nullopt;
    return std::chrono::seconds(std::max(sekunden, 2));
}

struct AbbruchFreigeben {
    void operator()(PGcancel* abbruch) const { PQfreeCancel(abbruch); }
};

// Runs a blocking call of the client; a stop meanwhile asks the server to cancel the running command.
template <typename F> PGresult* MitAbbruch(PGconn* verbindung, const std::stop_token& stop, F aufruf) {
    // The cancel handle is separate from the connection, so the stopping thread can use it while
    // this one is blocked in the call. It is declared before the callback and so destroyed after
    // it; the callback's destructor waits for a cancel still running on another thread.
    std::unique_ptr<PGcancel, AbbruchFreigeben> abbruch(PQgetCancel(verbindung));
    std::stop_callback beiAbbruch(stop, [&] {
        char puffer[256];
        // Only sends the request. The blocked call returns by itself once the server has ended the
        // command, usually with an error that Pruefen turns into a cancellation.
        if (abbruch)
            PQcancel(abbruch.get(), puffer, sizeof puffer);
    });
    return aufruf();
}

} // namespace

PgVerbindungsangaben::PgVerbindungsangaben(std::initializer_list<Eintrag> eintraege) {
    for (const auto& [schluessel, wert] : eintraege)
        Setzen(schluessel, wert);
}

PgVerbindungsangaben PgVerbindungsangaben::AusText(std::string_view text) {
    char* fehler = nullptr;
    const std::string kopie(text);
    PQconninfoOption* optionen = PQconninfoParse(kopie.c_str(), &fehler);
    if (!optionen) {
        // The client's message is copied before its memory is freed; no message at all means that
        // memory ran out.
        const std::string meldung = fehler ? OhneZeilenende(fehler) : "out of memory";
        PQfreemem(fehler);
        throw std::invalid_argument(meldung);
    }
    PgVerbindungsangaben angaben;
    for (const auto* option = optionen; option->keyword; ++option)
        if (option->val)
            angaben.Setzen(option->keyword, option->val);
    PQconninfoFree(optionen);
    return angaben;
}

void PgVerbindungsangaben::Setzen(std::string_view schluessel, std::string wert) {
    // Each keyword occurs at most once, and replacing keeps its position. The order counts when
    // two settings are compared.
    for (auto& eintrag : eintraege_)
        if (eintrag.first == schluessel) {
            eintrag.second = std::move(wert);
            return;
        }
    eintraege_.emplace_back(std::string(schluessel), std::move(wert));
}

const std::string* PgVerbindungsangaben::Wert(std::string_view schluessel) const {
    // The pointer reaches into the vector, so a later Setzen may invalidate it.
    for (const auto& eintrag : eintraege_)
        if (eintrag.first == schluessel)
            return &eintrag.second;
    return nullptr;
}

void PgErgebnis::Freigeben::operator()(pg_result* ergebnis) const {
    PQclear(ergebnis);
}

PgErgebnis::PgErgebnis(pg_result* ergebnis) : ergebnis_(ergebnis) {}

int PgErgebnis::Zeilen() const {
    return PQntuples(ergebnis_.get());
}

int PgErgebnis::Spalten() const {
    return PQnfields(ergebnis_.get());
}

bool PgErgebnis::IstNull(int zeile, int spalte) const {
    return PQgetisnull(ergebnis_.get(), zeile, spalte) != 0;
}

std::string_view PgErgebnis::Wert(int zeile, int spalte) const {
    // The view points into the result's own memory and must not outlive this object.
    return {PQgetvalue(ergebnis_.get(), zeile, spalte),
            static_cast<std::size_t>(PQgetlength(ergebnis_.get(), zeile, spalte))};
}

unsigned PgErgebnis::SpaltenTyp(int spalte) const {
    return PQftype(ergebnis_.get(), spalte);
}

void PgVerbindung::Schliessen::operator()(pg_conn* verbindung) const {
    PQfinish(verbindung);
}

PgVerbindung::PgVerbindung(pg_conn* verbindung) : verbindung_(verbindung) {}

std::optional<std::string> PgVerbindung::SqlStateIn(std::string_view meldung) {
    // "<severity>:  XXXXX: <message>": two blanks after the severity (which follows the server's
    // language), five digits or capitals, a colon.
    for (std::size_t at = meldung.find(":  "); at != std::string_view::npos;
         at = meldung.find(":  ", at + 1)) {
        // In "FATAL:  28P01: text" the match is at 5, the rest starts at 8 with "28P01:", and the
        // code is "28P01". A match followed by something else is passed over and the search goes
        // on one character later.
        const auto rest = meldung.substr(at + 3);
        if (rest.size() < 6 || rest[5] != ':')
            continue;
        const auto code = rest.substr(0, 5);
        if (std::all_of(code.begin(), code.end(),
                        [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }))
            return std::string(code);
    }
    return std::nullopt;
}

PgVerbindung PgVerbindung::Oeffnen(const PgVerbindungsangaben& angaben, std::stop_token stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    // Two parallel lists, each ended by a null pointer. They point into the strings of angaben,
    // which must stay unchanged until the client has read them.
    std::vector<const char*> schluessel;
    std::vector<const char*> werte;
    for (const auto& [s, w] : angaben.Eintraege()) {
        schluessel.push_back(s.c_str());
        werte.push_back(w.c_str());
    }
    schluessel.push_back(nullptr);
    werte.push_back(nullptr);
    // expand_dbname 0: a database name is a name, never read as a further connection text.
    PGconn* roh = PQconnectStartParams(schluessel.data(), werte.data(), 0);
    if (!roh)
        throw std::bad_alloc();
    // Owned from here on, so each throw below closes the connection; the client wants even a
    // failed one released.
    PgVerbindung verbindung(roh);
    // The verbose form puts the server's SQL state into the message, the only place the client
    // offers it for a refused connection.
    PQsetErrorVerbosity(roh, PQERRORS_VERBOSE);
    const auto fehler = [&] {
        const std::string meldung = OhneZeilenende(PQerrorMessage(roh));
        return PgFehler(meldung, SqlStateIn(meldung));
    };
    if (PQstatus(roh) == CONNECTION_BAD)
        throw fehler();

    // The client does not limit a connect it is polled for; the limit is kept here.
    const auto grenze = Grenze(angaben);
    // The limit covers the whole attempt, not each round. Without a limit this moment is never
    // looked at.
    const auto ende = std::chrono::steady_clock::now() + grenze.value_or(0s);
    // The client's protocol demands that the first wait be for writing, before PQconnectPoll has
    // been called at all.
    auto stand = PGRES_POLLING_WRITING;
    while (stand != PGRES_POLLING_OK) {
        if (stand == PGRES_POLLING_FAILED)
            throw fehler();
        // The socket is asked for again in each round, because the client may change it between
        // polls, for example when it tries the next address.
        pollfd warten{PQsocket(roh), static_cast<short>(stand == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                      0};
        for (;;) {
            Velmora::Core::ThrowIfStopRequested(stop);
            if (grenze && std::chrono::steady_clock::now() >= ende)
                throw PgFehler("timeout expired", std::nullopt);
            // Waits at most 100 milliseconds at a time, so a stop or the end of the limit is
            // noticed soon even when the server stays silent.
            const int bereit = ::poll(&warten, 1, 100);
            if (bereit != 0)
                break; // ready, or an error the next poll of the client reports
        }
        stand = PQconnectPoll(roh);
    }
    // The verbose form is needed only while connecting: for a failed command Pruefen reads the SQL
    // state from its own field.
    PQsetErrorVerbosity(roh, PQERRORS_DEFAULT);
    // The server's notices ("… does not exist, skipping") are no errors and nobody's to read.
    PQsetNoticeProcessor(
        roh, [](void*, const char*) {}, nullptr);
    return verbindung;
}

PgErgebnis PgVerbindung::Ausfuehren(std::string_view befehl, std::stop_token stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    const std::string text(befehl);
    // Of several statements only the last result comes back. The server runs them as one
    // transaction unless the text itself contains transaction commands.
    return Pruefen(
        MitAbbruch(verbindung_.get(), stop, [&] { return PQexec(verbindung_.get(), text.c_str()); }), stop);
}

PgErgebnis PgVerbindung::Ausfuehren(std::string_view befehl,
                                    const std::vector<std::optional<std::string>>& parameter,
                                    std::stop_token stop) {
    Velmora::Core::ThrowIfStopRequested(stop);
    const std::string text(befehl);
    std::vector<const char*> werte;
    for (const auto& wert : parameter)
        werte.push_back(wert ? wert->c_str() : nullptr);
    return Pruefen(MitAbbruch(verbindung_.get(), stop,
                              [&] {
                                  // Without given types the server infers each parameter's type
                                  // from the statement. The final 0 asks for the result in text
                                  // form, which PgErgebnis relies on.
                                  return PQexecParams(verbindung_.get(), text.c_str(),
                                                      static_cast<int>(werte.size()), nullptr, werte.data(),
                                                      nullptr, nullptr, 0);
                              }),
                   stop);
}

PgErgebnis PgVerbindung::Pruefen(pg_result* roh, const std::stop_token& stop) {
    // Without a result, as when memory runs out or the command could not be sent, only the
    // connection holds a message.
    if (!roh)
        throw PgFehler(OhneZeilenende(PQerrorMessage(verbindung_.get())), std::nullopt);
    // Takes ownership before any check, so the result is freed on each way out.
    PgErgebnis ergebnis(roh);
    const auto stand = PQresultStatus(roh);
    // A command that finished is returned even if a stop came meanwhile; the next call then
    // reports the stop. Other states, an empty command text among them, count as errors.
    if (stand == PGRES_COMMAND_OK || stand == PGRES_TUPLES_OK)
        return ergebnis;
    // Comes before the error is read, so a command cancelled by the stop ends as a cancellation
    // and not as a PgFehler.
    Velmora::Core::ThrowIfStopRequested(stop);
    const char* code = PQresultErrorField(roh, PG_DIAG_SQLSTATE);
    const char* text = PQresultErrorField(roh, PG_DIAG_MESSAGE_PRIMARY);
    if (!text) // the client's own failure, a broken connection for one
        throw PgFehler(OhneZeilenende(PQresultErrorMessage(roh)), std::nullopt);
    // "SQLSTATE: message", the form the server's errors have in the user's messages.
    const std::optional<std::string> sqlState = code ? std::optional<std::string>(code) : std::nullopt;
    // Gives for example "42P01: relation … does not exist". The texts belong to the result and are
    // copied into the exception before it is freed.
    throw PgFehler(sqlState ? *sqlState + ": " + text : std::string(text), sqlState);
}

// The name a"b becomes "a""b", so a quote inside cannot end the identifier early.
std::string PgBezeichner(std::string_view name) {
    std::string text = "\"";
    for (const char c : name) {
        if (c == '"')
            text += '"';
        text += c;
    }
    return text + "\"";
}

} // namespace Ordavin::Kern::Altdaten
