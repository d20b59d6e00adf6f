#include "Standardlayout.h"

#include "BsonHilfen.h"
#include "Datenbank.h"

#include <openssl/rand.h>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace Ordavin::Kern::Datenbank {

namespace {

// When a flag was set, so that of two workstations choosing at once the later choice stays: the server's
// time of the write (one clock for every workstation), and a random number between two choices of the
// same millisecond. A flag without them was set before they were written, or by a save of the layout
// itself, and counts as the oldest.
constexpr const char* Seit = "standardSeit";
constexpr const char* Los = "standardLos";

struct Marke {
    std::int64_t seit = 0;
    std::int64_t los = 0;
    bool vorhanden = false;

    auto Rang() const { return std::tuple(vorhanden, seit, los); }
    bool operator<(const Marke& andere) const { return Rang() < andere.Rang(); }
};

Marke MarkeVon(const bson_t& dokument) {
    Marke marke;
    bson_iter_t it;
    if (bson_iter_init_find(&it, &dokument, Seit) && BSON_ITER_HOLDS_DATE_TIME(&it)) {
        marke.seit = bson_iter_date_time(&it);
        marke.vorhanden = true;
        if (bson_iter_init_find(&it, &dokument, Los) && BSON_ITER_HOLDS_INT64(&it))
            marke.los = bson_iter_int64(&it);
    }
    return marke;
}

BsonDokument IdFilter(const std::string& id) {
    BsonDokument filter;
    BsonHilfen::Mit(filter, "_id", BsonHilfen::KennungWert(id));
    return filter;
}

/// Matches the layout only while its flag is still the one that was read, so that a flag set again
/// meanwhile is never cleared.
BsonDokument MitFlagge(const std::string& id, const Marke& marke) {
    auto filter = IdFilter(id);
    BSON_APPEND_BOOL(filter.get(), "standard", true);
    if (marke.vorhanden) {
        BSON_APPEND_DATE_TIME(filter.get(), Seit, marke.seit);
        BSON_APPEND_INT64(filter.get(), Los, marke.los);
    } else {
        bson_t fehlt;
        BSON_APPEND_DOCUMENT_BEGIN(filter.get(), Seit, &fehlt);
        BSON_APPEND_BOOL(&fehlt, "$exists", false);
        bson_append_document_end(filter.get(), &fehlt);
    }
    return filter;
}

void FlaggeLoeschen(const MongoSammlung& sammlung, const std::string& id, const Marke& marke,
                    std::stop_token stop) {
    // A layout without the flag is stored without the member, as a save of it would store it.
    BsonDokument aenderung;
    bson_t felder;
    BSON_APPEND_DOCUMENT_BEGIN(aenderung.get(), "$unset", &felder);
    BSON_APPEND_BOOL(&felder, "standard", true);
    BSON_APPEND_BOOL(&felder, Seit, true);
    BSON_APPEND_BOOL(&felder, Los, true);
    bson_append_document_end(aenderung.get(), &felder);
    sammlung.Aktualisieren(MitFlagge(id, marke), aenderung, false, stop);
}

struct Geflaggt {
    std::string id;
    Marke marke;
};

std::vector<Geflaggt> AlleGeflaggten(const MongoSammlung& sammlung, std::stop_token stop) {
    BsonDokument filter;
    BSON_APPEND_BOOL(filter.get(), "standard", true);
    std::vector<Geflaggt> geflaggt;
    for (const auto& dokument : sammlung.Finden(filter, BsonDokument(), stop))
        if (const auto id = BsonHilfen::Kennung(*dokument.get()))
            geflaggt.push_back({*id, MarkeVon(*dokument.get())});
    return geflaggt;
}

std::int64_t Zufallszahl() {
    std::int64_t zahl = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&zahl), sizeof zahl) != 1)
        throw std::runtime_error("Der Zufallsgenerator des Systems lieferte keine Zahl.");
    return zahl;
}

} // namespace

bool StandardlayoutSetzen(const Datenbank& db, const std::string& id, std::stop_token stop) {
    const auto& sammlung = db.Drucklayouts().Sammlung();
    const auto vorher = AlleGeflaggten(sammlung, stop);
    // The only default chosen again: nothing to write.
    if (vorher.size() == 1 && vorher.front().id == id)
        return true;

    // The chosen one first: a failure midway leaves it the default and at most others beside it.
    BsonDokument setzen;
    bson_t felder;
    BSON_APPEND_DOCUMENT_BEGIN(setzen.get(), "$set", &felder);
    BSON_APPEND_BOOL(&felder, "standard", true);
    BSON_APPEND_INT64(&felder, Los, Zufallszahl());
    bson_append_document_end(setzen.get(), &felder);
    BSON_APPEND_DOCUMENT_BEGIN(setzen.get(), "$currentDate", &felder);
    BSON_APPEND_BOOL(&felder, Seit, true);
    bson_append_document_end(setzen.get(), &felder);
    if (sammlung.Aktualisieren(IdFilter(id), setzen, false, stop) == 0 &&
        sammlung.Finden(IdFilter(id), BsonDokument(), stop).empty())
        return false;

    // Each flag older than this one goes, each only while it is still as read. A run that chose another
    // layout at the same time clears this flag if its own is newer; whichever flag is newest stays.
    const auto geflaggt = AlleGeflaggten(sammlung, stop);
    Marke eigene;
    for (const auto& g : geflaggt)
        if (g.id == id)
            eigene = g.marke;
    for (const auto& g : geflaggt)
        if (g.id != id && g.marke < eigene)
            FlaggeLoeschen(sammlung, g.id, g.marke, stop);

    // A newer choice whose run cleared before this flag was set left it standing: it goes now, so that
    // exactly the newest remains.
    for (const auto& g : AlleGeflaggten(sammlung, stop))
        if (g.id != id && eigene < g.marke) {
            FlaggeLoeschen(sammlung, id, eigene, stop);
            break;
        }
    return true;
}

} // namespace Ordavin::Kern::Datenbank
