#include "Standardlayout.h"

#include "BsonHilfen.h"
#include "Datenbank.h"

namespace Ordavin::Kern::Datenbank {

namespace {

BsonDokument Flagge(const char* befehl, bool wert) {
    BsonDokument aenderung;
    bson_t felder;
    BSON_APPEND_DOCUMENT_BEGIN(aenderung.get(), befehl, &felder);
    BSON_APPEND_BOOL(&felder, "standard", wert);
    bson_append_document_end(aenderung.get(), &felder);
    return aenderung;
}

BsonDokument IdFilter(const std::string& id) {
    BsonDokument filter;
    BsonHilfen::Mit(filter, "_id", BsonHilfen::KennungWert(id));
    return filter;
}

} // namespace

bool StandardlayoutSetzen(const Datenbank& db, const std::string& id, std::stop_token stop) {
    const auto& sammlung = db.Drucklayouts().Sammlung();
    // A layout that has the flag already is not written at all.
    auto ohneFlagge = IdFilter(id);
    bson_t ungleich;
    BSON_APPEND_DOCUMENT_BEGIN(ohneFlagge.get(), "standard", &ungleich);
    BSON_APPEND_BOOL(&ungleich, "$ne", true);
    bson_append_document_end(ohneFlagge.get(), &ungleich);
    if (sammlung.Aktualisieren(ohneFlagge, Flagge("$set", true), false, stop) == 0 &&
        sammlung.Finden(IdFilter(id), BsonDokument(), stop).empty())
        return false;
    BsonDokument mitFlagge;
    BSON_APPEND_BOOL(mitFlagge.get(), "standard", true);
    for (const auto& anderes : sammlung.Finden(mitFlagge, BsonDokument(), stop)) {
        const auto andereId = BsonHilfen::Kennung(*anderes.get());
        if (!andereId || *andereId == id)
            continue;
        // A layout without the flag is stored without the member, as a save of it would store it.
        auto filter = IdFilter(*andereId);
        BSON_APPEND_BOOL(filter.get(), "standard", true);
        sammlung.Aktualisieren(filter, Flagge("$unset", true), false, stop);
    }
    return true;
}

} // namespace Ordavin::Kern::Datenbank
