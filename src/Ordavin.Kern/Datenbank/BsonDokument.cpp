/*
 * Ties a libbson document to the lifetime of a C++ object, which frees it exactly once. Documents
 * come in by creation, takeover, copy or JSON parsing, and ownership moves on but is never shared.
 */
#include "BsonDokument.h"

#include <stdexcept>
#include <utility>

namespace Ordavin::Kern::Datenbank {

BsonDokument::BsonDokument() : dokument_(bson_new()) {}

// Refuses nullptr, which libbson returns when a document cannot be built, so a constructed object
// always holds one.
BsonDokument::BsonDokument(bson_t* dokument) : dokument_(dokument) {
    if (dokument_ == nullptr)
        throw std::invalid_argument("Kein BSON-Dokument");
}

BsonDokument BsonDokument::Kopie(const bson_t* dokument) {
    return BsonDokument(bson_copy(dokument));
}

BsonDokument BsonDokument::AusJson(std::string_view json) {
    bson_error_t fehler;
    bson_t* dokument = bson_new_from_json(reinterpret_cast<const uint8_t*>(json.data()),
                                          static_cast<ssize_t>(json.size()), &fehler);
    if (dokument == nullptr)
        throw std::invalid_argument(std::string("Kein gültiges JSON für BSON: ") + fehler.message);
    return BsonDokument(dokument);
}

// The source is left with nullptr and may then only be destroyed or assigned to.
BsonDokument::BsonDokument(BsonDokument&& andere) noexcept
    : dokument_(std::exchange(andere.dokument_, nullptr)) {}

BsonDokument& BsonDokument::operator=(BsonDokument&& andere) noexcept {
    if (this != &andere) {
        // Frees the document held so far, which would otherwise leak.
        if (dokument_ != nullptr)
            bson_destroy(dokument_);
        dokument_ = std::exchange(andere.dokument_, nullptr);
    }
    return *this;
}

BsonDokument::~BsonDokument() {
    if (dokument_ != nullptr)
        bson_destroy(dokument_);
}

std::string BsonDokument::AlsJson() const {
    char* text = bson_as_canonical_extended_json(dokument_, nullptr);
    std::string json = text;
    // The text belongs to libbson's allocator, hence bson_free after copying.
    bson_free(text);
    return json;
}

} // namespace Ordavin::Kern::Datenbank
