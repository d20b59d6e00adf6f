/*
 * Opens a shelf file read-only, refuses it unless its format, layout and meta records fit, and
 * then answers queries by mapping SQLite rows to records. Oeffnen runs LiesMeta on a fresh
 * connection and hands out a reader only once that has passed; the meta records then stay in the
 * reader and need no further query. The list and count queries go through Lesen, which holds the
 * lock from the open check to the last row. Suche stands apart: it works from the path alone and
 * touches neither the lock nor the connection. A failed Oeffnen and Dispose end the same way,
 * discarding the connection and clearing the pool for the path.
 */
#include "RegalReader.h"

#include "KAVIRON.Wiki.Client.Core/Search/WikiSearchSchema.h"
#include "RegalAufbau.h"
#include "RegalException.h"
#include "RegalFormat.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <Velmora.Core/JsonReader.h>
#include <Velmora.Search/Builders/SearcherBuilder.h>
#include <Velmora.Search/SqliteConnectionPool.h>
#include <Velmora.Search/SqliteError.h>
#include <Velmora.Search/UsageErrors.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <filesystem>

namespace KAVIRON::Wiki::Client::Core::Regale {

using Contracts::ContractsJsonContext;
using Contracts::JsonDocumentType;
using Velmora::Search::SqliteConnection;
using Velmora::Search::SqliteOpenMode;

namespace {

/// The record of one meta row; none without a row, for a value that is no text, and for JSON null.
template <typename T>
std::optional<T> Meta(const SqliteConnection& verbindung, std::string_view schluessel,
                      JsonDocumentType<T> typ) {
    auto abfrage = verbindung.Prepare("SELECT value, typeof(value) FROM regal_meta WHERE key = $a");
    RegalDatei::Binden(abfrage, {RegalDatei::Wert(std::string(schluessel))});
    if (!abfrage.Step() || abfrage.Text(1) != "text")
        return std::nullopt;
    // typeof "text" rules out SQL NULL, so the optional has a value here.
    return ContractsJsonContext::Read(typ, *abfrage.Text(0));
}

/// The record of a row's JSON; JSON null is an empty entry. An entry whose JSON does not read is damaged
/// like a page SQLite cannot read; the parser's own words stay inside for the log.
template <typename T> T Eintrag(const std::optional<std::string>& json, JsonDocumentType<T> typ) {
    std::optional<T> wert;
    try {
        // A NULL column is read as JSON null, so both end as LeererEintrag below instead of as
        // damage.
        wert = ContractsJsonContext::Read(typ, json.value_or("null"));
    } catch (const Contracts::ContractsJsonError&) {
        throw RegalException(RegalException::Beschaedigt, std::current_exception());
    }
    if (!wert)
        throw RegalException(RegalException::LeererEintrag);
    return std::move(*wert);
}

/// The three meta records of a shelf release.
struct MetaDaten {
    Contracts::Regale::ShelfManifest Manifest;
    Contracts::Settings::WikiCatalog Katalog;
    Contracts::Dto::ChangelogDto Aenderungen;
};

// Shared by the early look and the check in LiesMeta, so a newer release gives the same message on
// either path.
[[noreturn]] void Neuer(const Contracts::Regale::ShelfManifest& manifest) {
    throw RegalException("Die Regalausgabe hat das neuere Format " + std::to_string(manifest.FormatVersion) +
                         "; bitte die Bibliothek aktualisieren.");
}

/// A release of a newer format says so in its manifest, which its meta table still holds; whatever else
/// that format changed, the user reads that the library needs an update. Anything unreadable here is
/// left to the layout check.
void PruefeNeueresFormat(const SqliteConnection& verbindung) {
    std::optional<Contracts::Regale::ShelfManifest> manifest;
    try {
        manifest = Meta(verbindung, "manifest", ContractsJsonContext::ShelfManifest());
    } catch (const Velmora::Search::SqliteError&) {
        // A file without a regal_meta table ends up here too. Returning quietly lets
        // RegalAufbau::Pruefen, which LiesMeta calls next, decide what is wrong.
        return;
    } catch (const Contracts::ContractsJsonError&) {
        return;
    }
    // The version counts only under the expected format name; a foreign manifest with a high
    // number must not be reported as a newer release.
    if (manifest && manifest->Format == RegalFormat::Format &&
        manifest->FormatVersion > RegalFormat::FormatVersion)
        Neuer(*manifest);
}

/// Looks for a newer format first, then checks the layout strictly, then reads the meta records in the
/// order that decides the message.
MetaDaten LiesMeta(const SqliteConnection& verbindung) {
    PruefeNeueresFormat(verbindung);
    RegalAufbau::Pruefen(verbindung);
    MetaDaten meta;
    // Read again because the early look keeps no result and swallows errors; here a record that
    // does not parse reaches Oeffnen and is reported as damage.
    const auto manifest = Meta(verbindung, "manifest", ContractsJsonContext::ShelfManifest());
    if (!manifest || manifest->Format != RegalFormat::Format)
        throw RegalException(RegalException::KeineRegalausgabe);
    if (manifest->FormatVersion > RegalFormat::FormatVersion)
        Neuer(*manifest);
    meta.Manifest = *manifest;
    auto katalog = Meta(verbindung, "catalog", ContractsJsonContext::WikiCatalog());
    if (!katalog)
        throw RegalException(RegalException::EinstellungenFehlen);
    meta.Katalog = std::move(*katalog);
    // Unlike the manifest and the catalog, the change list may be missing; the member then keeps
    // its default.
    if (auto aenderungen = Meta(verbindung, "changelog", ContractsJsonContext::ChangelogDto()))
        meta.Aenderungen = std::move(*aenderungen);
    return meta;
}

// `quelle` must be the very text `wert` was parsed from, because the name set is read from that
// value's part of it. Anything but an object, such as null for an article without names, gives an
// empty set.
Contracts::Names::NameSet NamenOderLeer(const Velmora::Core::JsonValue& wert, std::string_view quelle) {
    if (!wert.IsObject())
        return {};
    return ContractsJsonContext::Read(ContractsJsonContext::NameSet(), wert.Source(quelle))
        .value_or(Contracts::Names::NameSet{});
}

/// The four leading columns that both kinds of head share: number, article id, kind and title.
template <typename K> K Kopf(const Velmora::Search::SqliteStatement& zeile) {
    // Reads by position, so the SELECTs in ArtikelKoepfe and VerweisNamen must begin with these
    // four columns in this order.
    K kopf;
    kopf.DokumentId = zeile.Int64(0);
    kopf.ArticleId = zeile.Text(1);
    kopf.Kind = zeile.Text(2);
    kopf.Title = zeile.Text(3);
    return kopf;
}

} // namespace

std::unique_ptr<RegalReader> RegalReader::Oeffnen(const std::string& pfad) {
    std::error_code fehler;
    // This overload reports no exception: a path that cannot be examined also yields false and is
    // refused as missing. The message carries the file name without its folder.
    if (!std::filesystem::exists(pfad, fehler))
        throw RegalException("Die Regaldatei " + std::filesystem::path(pfad).filename().string() + " fehlt.");

    const auto einstellungen = RegalDatei::Verbindung(pfad, SqliteOpenMode::ReadOnly);
    // Declared outside the try so that the handlers can still reach it; it is unopened when Open
    // itself throws.
    SqliteConnection verbindung;
    const auto schliessen = [&] {
        verbindung.Discard();
        Velmora::Search::SqliteConnectionPool::Shared().Clear(pfad);
    };
    try {
        verbindung = SqliteConnection::Open(einstellungen);
        auto meta = LiesMeta(verbindung);
        // The constructor is private, which std::make_unique could not reach.
        std::unique_ptr<RegalReader> reader(
            new RegalReader(pfad, std::move(verbindung), std::move(meta.Manifest)));
        reader->katalog_ = std::move(meta.Katalog);
        reader->aenderungen_ = std::move(meta.Aenderungen);
        return reader;
    } catch (const Velmora::Search::SqliteError&) {
        schliessen();
        throw RegalException(RegalException::Beschaedigt, std::current_exception());
    } catch (const Contracts::ContractsJsonError&) {
        // A meta record that does not read is as damaged as a page SQLite cannot read.
        schliessen();
        throw RegalException(RegalException::Beschaedigt, std::current_exception());
    } catch (...) {
        // RegalExceptions from the checks pass through here with their own message; only the
        // SQLite and JSON errors above are turned into Beschaedigt.
        schliessen();
        throw;
    }
}

std::string RegalReader::Sha256(const std::string& pfad) {
    return Velmora::Selbstupdate::Paket::Sha256HexOfFile(pfad);
}

// `abbildung` runs while sperre_ is held, and std::mutex is not recursive: a mapping that calls
// another query method of this reader would deadlock. That is why ArtikelKoepfe and VerweisNamen
// call HatSpalte before they enter Lesen. An exception from a mapping drops the rows gathered so
// far, so callers get the whole list or none.
template <typename T>
std::vector<T> RegalReader::Lesen(std::string_view anweisung, const std::function<T(const Zeile&)>& abbildung,
                                  const std::vector<RegalDatei::Wert>& werte) const {
    const std::lock_guard lock(sperre_);
    // Checked under the lock; tested before it, a Dispose on another thread could still close the
    // connection in between.
    if (!verbindung_.IsOpen())
        throw Velmora::Search::ObjectDisposed("RegalReader");
    auto abfrage = verbindung_.Prepare(anweisung);
    RegalDatei::Binden(abfrage, werte);
    std::vector<T> liste;
    while (abfrage.Step())
        liste.push_back(abbildung(abfrage));
    return liste;
}

// One book whose JSON is null or does not parse makes the whole call throw; no entry is skipped.
std::vector<Contracts::Dto::BookDto> RegalReader::Buecher() const {
    return Lesen<Contracts::Dto::BookDto>(
        "SELECT json FROM regal_books ORDER BY sort, id",
        [](const Zeile& zeile) { return Eintrag(zeile.Text(0), ContractsJsonContext::BookDto()); });
}

std::optional<Contracts::Dto::ArticleDto> RegalReader::Artikel(std::int64_t dokumentId) const {
    auto liste = Lesen<Contracts::Dto::ArticleDto>(
        "SELECT json FROM regal_articles WHERE dokument_id = $a",
        [](const Zeile& zeile) { return Eintrag(zeile.Text(0), ContractsJsonContext::ArticleDto()); },
        {RegalDatei::Wert(dokumentId)});
    // An unknown id is an ordinary empty result, whereas a row that exists but holds damaged JSON
    // has already thrown in the mapping.
    if (liste.empty())
        return std::nullopt;
    return std::move(liste.front());
}

std::int32_t RegalReader::ArtikelAnzahl() const {
    const auto liste = Lesen<std::int64_t>("SELECT COUNT(*) FROM regal_articles",
                                           [](const Zeile& zeile) { return zeile.Int64(0); });
    return liste.empty() ? 0 : static_cast<std::int32_t>(liste.front());
}

bool RegalReader::HatSpalte(std::string_view tabelle, std::string_view spalte) const {
    // The table name travels as a value too, so no name can change the statement.
    const auto liste =
        Lesen<std::int64_t>("SELECT COUNT(*) FROM pragma_table_info($b) WHERE name = $a",
                            [](const Zeile& zeile) { return zeile.Int64(0); },
                            {RegalDatei::Wert(std::string(spalte)), RegalDatei::Wert(std::string(tabelle))});
    return !liste.empty() && liste.front() >= 1;
}

std::vector<RegalArtikelKopf> RegalReader::ArtikelKoepfe() const {
    // Both alternatives are fixed texts, so joining them into the statement brings in no outside
    // input. Without the column the id comes from the article's JSON.
    const std::string artikelId =
        HatSpalte("regal_articles", "article_id") ? "article_id" : "json_extract(json, '$.Id')";
    // Asked for several paths at once, json_extract returns one JSON array in path order, with
    // null for a path that is absent. An article with only IsCaution set gives
    // [null,null,true,null]: the names stay empty, IsImportant is false, IsCaution is true and
    // CautionText stays unset. This also spares reading each full article record.
    return Lesen<RegalArtikelKopf>(
        "SELECT dokument_id, " + artikelId +
            ", kind, title, json_extract(json, '$.Names', '$.IsImportant', '$.IsCaution', '$.CautionText') "
            "FROM regal_articles ORDER BY dokument_id",
        [](const Zeile& zeile) {
            auto kopf = Kopf<RegalArtikelKopf>(zeile);
            const auto quelle = zeile.Text(4).value_or("[]");
            const auto werte = Velmora::Core::ReadJson(quelle);
            // Returns a pointer into `werte`, valid only while this row is mapped; a position
            // beyond the array gives null, which the callers below treat as absent.
            const auto element = [&](std::size_t i) -> const Velmora::Core::JsonValue* {
                return werte.IsArray() && i < werte.elements.size() ? &werte.elements[i] : nullptr;
            };
            if (const auto* namen = element(0))
                kopf.Names = NamenOderLeer(*namen, quelle);
            // Only a JSON true counts. The array form above matters here: with a single path,
            // json_extract would return true as the number 1.
            const auto wahr = [](const Velmora::Core::JsonValue* wert) {
                return wert && wert->IsBool() && wert->boolean;
            };
            kopf.IsImportant = wahr(element(1));
            kopf.IsCaution = wahr(element(2));
            if (const auto* text = element(3); text && text->IsString())
                kopf.CautionText = text->text;
            return kopf;
        });
}

std::vector<RegalNamenKopf> RegalReader::VerweisNamen() const {
    // The JSON in regal_names is a bare name set with no id to extract, so NULL fills the column
    // and keeps the positions Kopf relies on.
    const std::string artikelId = HatSpalte("regal_names", "article_id") ? "article_id" : "NULL";
    return Lesen<RegalNamenKopf>("SELECT dokument_id, " + artikelId +
                                     ", kind, title, json FROM regal_names ORDER BY dokument_id",
                                 [](const Zeile& zeile) {
                                     auto kopf = Kopf<RegalNamenKopf>(zeile);
                                     // Stricter than ArtikelKoepfe: null or unreadable names throw
                                     // here instead of becoming an empty set.
                                     kopf.Names = Eintrag(zeile.Text(4), ContractsJsonContext::NameSet());
                                     return kopf;
                                 });
}

// The index must be opened with the same WikiSearchSchema that RegalWriter configures when it
// builds it, so a schema change affects both sides.
std::shared_ptr<Velmora::Search::SearchEngine> RegalReader::Suche() const {
    Velmora::Search::Builders::SearcherBuilder builder;
    builder.WithDatabaseFile(pfad_);
    Search::WikiSearchSchema::Configure(builder);
    return builder.Build();
}

// Taking the lock first lets a running Lesen finish its rows before the connection goes; later
// queries then throw ObjectDisposed. The destructor calls this as well, and a second call stops at
// the open check.
void RegalReader::Dispose() {
    const std::lock_guard lock(sperre_);
    if (!verbindung_.IsOpen())
        return;
    verbindung_.Discard();
    Velmora::Search::SqliteConnectionPool::Shared().Clear(pfad_);
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
