#pragma once

#include "BsonDokument.h"
#include "BsonHilfen.h"
#include "MongoVerbindung.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Ordavin::Kern::Datenbank {

/// The options of a master-data list: sorted by one member under the German collation (umlauts and
/// accents count, case does not); documents without the member come first.
BsonDokument SortiertDeutsch(std::string_view sortierfeld);

/// One store for each kind of master data: practitioners, recipients, text blocks, favourites, print
/// layouts. The last save wins; there is no version counter.
template <typename T> class StammdatenAblage {
public:
    using Schreiber = BsonDokument (*)(const T&);
    using Leser = T (*)(const bson_t&);
    using IdLeser = std::optional<std::string> (*)(const T&);
    using IdSetzer = T (*)(const T&, std::string);

    StammdatenAblage(MongoSammlung sammlung, Schreiber zuBson, Leser ausBson, IdLeser idLesen,
                     IdSetzer idSetzen, std::string sortierfeld)
        : sammlung_(std::move(sammlung)), zuBson_(zuBson), ausBson_(ausBson), idLesen_(idLesen),
          idSetzen_(idSetzen), sortierfeld_(std::move(sortierfeld)) {}

    const MongoSammlung& Sammlung() const { return sammlung_; }
    const std::string& Sortierfeld() const { return sortierfeld_; }

    std::vector<T> Alle(std::stop_token stop) const {
        std::vector<T> alle;
        for (const auto& d : sammlung_.Finden(BsonDokument(), SortiertDeutsch(sortierfeld_), stop))
            alle.push_back(ausBson_(*d.get()));
        return alle;
    }

    /// A record without id gets a new one and is inserted; one with an id replaces (or creates) the
    /// document of that id.
    T Speichern(const T& eintrag, std::stop_token stop) const {
        const auto id = idLesen_(eintrag);
        if (!id) {
            auto kopie = idSetzen_(eintrag, NeueObjectId());
            sammlung_.Einfuegen(zuBson_(kopie), stop);
            return kopie;
        }
        BsonDokument filter;
        BsonHilfen::Mit(filter, "_id", BsonHilfen::KennungWert(*id));
        sammlung_.Ersetzen(filter, zuBson_(eintrag), true, stop);
        return eintrag;
    }

private:
    MongoSammlung sammlung_;
    Schreiber zuBson_;
    Leser ausBson_;
    IdLeser idLesen_;
    IdSetzer idSetzen_;
    std::string sortierfeld_;
};

} // namespace Ordavin::Kern::Datenbank
