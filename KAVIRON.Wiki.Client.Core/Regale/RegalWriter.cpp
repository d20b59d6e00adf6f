/*
 * Builds a shelf file in two stages: rows inside one SQLite transaction, then a full-text index
 * through a separate index writer on the same path. The order of calls is Erstellen, any number of
 * SchreibeBuch and SchreibeArtikel, then Abschliessen once. Written books and articles are also
 * kept in memory, because the index is built from those copies after the connection has closed. An
 * empty transaktion_ marks the release as completed, and further writes throw. If Abschliessen is
 * never reached, Dispose rolls the rows back.
 */
#include "RegalWriter.h"

#include "KAVIRON.Wiki.Client.Core/Search/WikiSearchDocumentFactory.h"
#include "KAVIRON.Wiki.Client.Core/Search/WikiSearchSchema.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Search/Builders/IndexWriterBuilder.h>
#include <Velmora.Search/SqliteConnectionPool.h>
#include <Velmora.Search/UsageErrors.h>
#include <filesystem>

namespace KAVIRON::Wiki::Client::Core::Regale {

using Contracts::ContractsJsonContext;
using Velmora::Search::SqliteConnection;

namespace {

constexpr const char* Abgeschlossen = "Die Ausgabe ist schon abgeschlossen.";

} // namespace

std::unique_ptr<RegalWriter> RegalWriter::Erstellen(const std::string& pfad) {
    if (Velmora::Search::IsBlank(pfad))
        throw Velmora::Search::BlankArgument("pfad");
    std::error_code fehler;
    // symlink_status looks at the link itself, so a link whose target is missing also counts as
    // taken; following it would report nothing there, and SQLite would then create the file at the
    // link's target.
    if (std::filesystem::exists(std::filesystem::symlink_status(pfad, fehler)))
        throw RegalIoError("Die Datei " + pfad + " gibt es schon; eine Ausgabe wird nie überschrieben.");
    // Owned before anything is opened, so a failure in the steps below closes the connection
    // through the destructor.
    std::unique_ptr<RegalWriter> writer(new RegalWriter(pfad));
    writer->verbindung_ = SqliteConnection::Open(
        RegalDatei::Verbindung(pfad, Velmora::Search::SqliteOpenMode::ReadWriteCreate));
    RegalDatei::Ausfuehren(writer->verbindung_,
                           {RegalDatei::Tabellen[0], RegalDatei::Tabellen[1], RegalDatei::Tabellen[2],
                            RegalDatei::Tabellen[3], RegalDatei::Tabellen[4]});
    // The tables are created before this point, so a rollback covers only the rows. Immediate
    // takes SQLite's write lock now rather than at the first insert.
    writer->transaktion_.emplace(writer->verbindung_, Velmora::Search::SqliteTransaction::Mode::Immediate);
    return writer;
}

void RegalWriter::Einfuegen(std::string_view anweisung, const std::vector<RegalDatei::Wert>& werte) {
    // Both parts are needed: Schliessen called on its own closes the connection but leaves
    // transaktion_ set.
    if (!verbindung_.IsOpen() || !transaktion_)
        throw Velmora::Search::InvalidOperation(Abgeschlossen);
    auto befehl = verbindung_.Prepare(anweisung);
    RegalDatei::Binden(befehl, werte);
    befehl.Run();
}

void RegalWriter::SchreibeBuch(const Contracts::Dto::BookDto& buch, std::int32_t position) {
    Einfuegen("INSERT INTO regal_books (id, sort, json) VALUES ($a, $b, $c)",
              {RegalDatei::Text(buch.Id), std::int64_t{position},
               ContractsJsonContext::Write(ContractsJsonContext::BookDto(), buch)});
    // Kept only after the insert succeeded, so a book refused for a duplicate id does not reach
    // the index either.
    buecher_.push_back(buch);
}

void RegalWriter::SchreibeArtikel(const Contracts::Dto::ArticleDto& artikel) {
    // An empty id is stored as NULL, the same as a missing one; the JSON column still holds the
    // article as it was given.
    const bool ohneId = !artikel.Id || artikel.Id->empty();
    Einfuegen(
        "INSERT INTO regal_articles (dokument_id, kind, title, json, article_id) VALUES ($a, $b, $c, $d, $e)",
        {artikel.DokumentId, RegalDatei::Text(artikel.Kind), RegalDatei::Text(artikel.Title),
         ContractsJsonContext::Write(ContractsJsonContext::ArticleDto(), artikel),
         ohneId ? RegalDatei::Wert() : RegalDatei::Wert(*artikel.Id)});
    artikel_.push_back(artikel);
}

void RegalWriter::Abschliessen(const Contracts::Regale::ShelfManifest& manifest,
                               const Contracts::Settings::WikiCatalog& katalog,
                               const Contracts::Dto::ChangelogDto& aenderungen,
                               const Search::WikiSearchDocumentContext& suchkontext, std::stop_token stop) {
    if (!verbindung_.IsOpen() || !transaktion_)
        throw Velmora::Search::InvalidOperation(Abgeschlossen);
    // The file describes itself: its own name, size and digest are not known inside it.
    auto kopie = *ContractsJsonContext::Read(
        ContractsJsonContext::ShelfManifest(),
        ContractsJsonContext::Write(ContractsJsonContext::ShelfManifest(), manifest));
    // The resets touch only the copy made through JSON; the caller's manifest keeps its values.
    kopie.FileName.reset();
    kopie.Size.reset();
    kopie.Sha256.reset();

    const auto meta = "INSERT INTO regal_meta (key, value) VALUES ($a, $b)";
    // The three keys must match those that LiesMeta in RegalReader asks for; without a manifest or
    // catalog row the file is refused on opening.
    Einfuegen(meta, {std::string("manifest"),
                     ContractsJsonContext::Write(ContractsJsonContext::ShelfManifest(), kopie)});
    Einfuegen(meta, {std::string("catalog"),
                     ContractsJsonContext::Write(ContractsJsonContext::WikiCatalog(), katalog)});
    Einfuegen(meta, {std::string("changelog"),
                     ContractsJsonContext::Write(ContractsJsonContext::ChangelogDto(), aenderungen)});
    // The order matters: the open transaction holds the write lock, which the index writer needs
    // on the same file, so commit and close come first. If Commit throws, transaktion_ is still
    // set and Dispose can roll back.
    transaktion_->Commit();
    transaktion_.reset();
    Schliessen();

    Velmora::Core::ThrowIfStopRequested(stop);
    SchreibeIndex(suchkontext, stop);
}

void RegalWriter::SchreibeIndex(const Search::WikiSearchDocumentContext& suchkontext,
                                const std::stop_token& stop) {
    Velmora::Search::Builders::IndexWriterBuilder builder;
    builder.WithDatabaseFile(pfad_);
    Search::WikiSearchSchema::Configure(builder, true);
    const auto index = builder.Build();
    try {
        auto batch = index->BeginBatch();
        for (const auto& artikel : artikel_) {
            // Checked once per article, so a stop takes effect between articles and not within the
            // documents of one.
            Velmora::Core::ThrowIfStopRequested(stop);
            for (const auto& dokument : Search::WikiSearchDocumentFactory::Create(artikel, suchkontext))
                Search::WikiSearchSchema::Write(*index, dokument);
        }
        // The entries of all books go into a single CreateEntries call, in the order the books
        // were written.
        std::vector<std::optional<Contracts::Dto::BookEntryDto>> eintraege;
        for (const auto& buch : buecher_)
            eintraege.insert(eintraege.end(), buch.Entries.begin(), buch.Entries.end());
        for (const auto& dokument : Search::WikiSearchDocumentFactory::CreateEntries(eintraege, suchkontext))
            Search::WikiSearchSchema::Write(*index, dokument);
        batch.Commit();
        index->Optimize();
        index->Commit();
        index->Dispose();
    } catch (...) {
        // The batch lives inside the try block, so unwinding has already destroyed it when the
        // index is disposed here.
        index->Dispose();
        throw;
    }
}

void RegalWriter::Schliessen() {
    if (!verbindung_.IsOpen())
        return;
    verbindung_.Discard();
    Velmora::Search::SqliteConnectionPool::Shared().Clear(pfad_);
}

void RegalWriter::Dispose() {
    // After Schliessen alone a transaction may remain without an open connection; there is nothing
    // left to roll back then.
    if (transaktion_ && verbindung_.IsOpen()) {
        try {
            transaktion_->Rollback();
        } catch (...) {
            // Closing the connection undoes what the transaction wrote anyway.
        }
    }
    transaktion_.reset();
    Schliessen();
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
