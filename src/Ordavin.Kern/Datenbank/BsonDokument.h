#pragma once

#include <bson/bson.h>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Datenbank {

/// Owns one BSON document. (A std::unique_ptr<bson_t> would drop bson_t's alignment attribute.)
class BsonDokument {
public:
    /// An empty document.
    BsonDokument();
    /// Takes ownership of a document from bson_new() and the like.
    explicit BsonDokument(bson_t* dokument);
    /// A copy of the bytes of a borrowed document (a cursor's, an iterator's).
    static BsonDokument Kopie(const bson_t* dokument);
    /// From canonical or relaxed extended JSON; throws std::invalid_argument on bad JSON.
    static BsonDokument AusJson(std::string_view json);

    BsonDokument(BsonDokument&& andere) noexcept;
    BsonDokument& operator=(BsonDokument&& andere) noexcept;
    BsonDokument(const BsonDokument&) = delete;
    BsonDokument& operator=(const BsonDokument&) = delete;
    ~BsonDokument();

    bson_t* get() { return dokument_; }
    const bson_t* get() const { return dokument_; }

    /// Canonical extended JSON: keeps every type visible (Int32 vs Int64, Decimal128, dates).
    std::string AlsJson() const;

private:
    bson_t* dokument_;
};

} // namespace Ordavin::Kern::Datenbank
