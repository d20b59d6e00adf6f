// The search prefix table file beside a shelf. Its checked part (behind the magic, before the checksum)
// goes to the parser with a fixed shelf identity: the parser never fails otherwise than by giving no
// lists, and lists it gives used up every byte, hold each key once and only finite scores. An input
// that starts with the fixed identity also goes whole through loading, as a file with the identity of
// an example shelf and a checksum that matches: loading gives a table exactly when the parser gives
// lists that name only the shelf's documents, and then the table answers with those lists.
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "FuzzShelf.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchPrefixTable.h>
#include <Velmora.Selbstupdate/Paket/Sha256.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using KAVIRON::Wiki::Client::Core::Regale::RegalReader;
using KAVIRON::Wiki::Client::Core::Search::WikiSearchPrefixTable;

namespace {

constexpr std::string_view FixedIdentity = "fuzz-regal";

void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

/// The start of the checked part: the version and the identity of the shelf.
std::string Header(std::string_view identity) {
    std::string out;
    PutU32(out, WikiSearchPrefixTable::Version);
    PutText(out, identity);
    return out;
}

/// One list as the file holds it.
std::string Encoded(const std::string& key, const std::vector<WikiSearchPrefixTable::Hit>& hits) {
    std::string out;
    PutText(out, key);
    PutU32(out, static_cast<std::uint32_t>(hits.size()));
    for (const auto& [id, score] : hits) {
        PutU32(out, id);
        PutU32(out, std::bit_cast<std::uint32_t>(score));
    }
    return out;
}

/// The example shelf, open for the whole run, and what loading its table needs.
struct Example {
    OrdavinFuzz::Folder folder;
    fs::path shelf;
    std::unique_ptr<RegalReader> reader;
    std::shared_ptr<Velmora::Search::SearchEngine> engine;
    std::string identity;
    std::vector<std::uint32_t> ids;
};

Example* example = nullptr;

/// The example shelf's identity, from the table file that opening its table writes.
std::string IdentityOf(const fs::path& tableFile) {
    std::ifstream in(tableFile, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto at = WikiSearchPrefixTable::Magic.size() + 4;
    if (file.size() < at + 4)
        throw std::runtime_error("no table file beside the example shelf");
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
    if (file.size() < at + 4 + length)
        throw std::runtime_error("the example shelf's table file is cut short");
    return file.substr(at + 4, length);
}

void MakeExample() {
    auto made = std::make_unique<Example>();
    made->shelf = made->folder.Path() / "beispiel.regal";
    OrdavinFuzz::ExampleShelf(made->shelf);
    made->reader = RegalReader::Oeffnen(made->shelf.string());
    made->engine = made->reader->Suche();
    WikiSearchPrefixTable::Open(made->shelf, *made->engine, {});
    made->identity = IdentityOf(WikiSearchPrefixTable::FileOf(made->shelf));
    for (const auto& document : made->engine->Documents())
        made->ids.push_back(document.Id());
    if (made->ids.empty())
        throw std::runtime_error("the example shelf has no documents");
    example = made.release();
}

/// A small table of the example shelf's documents under the fixed identity: two lists, one of every
/// document.
std::string Seed() {
    auto out = Header(FixedIdentity);
    PutU32(out, 2);
    std::vector<WikiSearchPrefixTable::Hit> all;
    for (std::size_t i = 0; i < example->ids.size(); ++i)
        all.emplace_back(example->ids[i], -1.5F - static_cast<float>(i));
    out += Encoded("ra", all);
    out += Encoded("\"gin\"*", {{example->ids.front(), -0.25F}});
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    try {
        MakeExample();
    } catch (const std::exception& f) {
        std::fprintf(stderr, "no example shelf: %s\n", f.what());
        std::abort();
    }
    // Every folder named on the command line is a corpus: each gets the small table once.
    for (int i = 1; i < *argc; ++i) {
        const fs::path ordner = (*argv)[i];
        std::error_code fehler;
        if ((*argv)[i][0] == '-' || !fs::is_directory(ordner, fehler) ||
            fs::exists(ordner / "seed-beispiel.praefixe"))
            continue;
        std::ofstream(ordner / "seed-beispiel.praefixe", std::ios::binary) << Seed();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        using OrdavinFuzz::Check;
        const auto text = OrdavinFuzz::Text(data, size);
        const auto parsed = WikiSearchPrefixTable::ParseLists(text, FixedIdentity);
        bool onlyShelfDocuments = true;
        if (parsed) {
            std::size_t length = Header(FixedIdentity).size() + 4;
            for (const auto& [key, hits] : *parsed) {
                const auto encoded = Encoded(key, hits);
                Check(text.find(encoded) != std::string_view::npos,
                      "a list differs from the bytes it was read from");
                length += encoded.size();
                for (const auto& [id, score] : hits) {
                    Check(std::isfinite(score), "a score that is not finite was accepted");
                    onlyShelfDocuments =
                        onlyShelfDocuments && std::ranges::find(example->ids, id) != example->ids.end();
                }
            }
            Check(length == text.size(), "the lists do not use up the input");
        }

        const auto header = Header(FixedIdentity);
        if (!text.starts_with(header))
            return;
        std::string file(WikiSearchPrefixTable::Magic);
        file += Header(example->identity);
        file += text.substr(header.size());
        file += Velmora::Selbstupdate::Paket::Sha256Hex(std::string_view(file));
        std::ofstream(WikiSearchPrefixTable::FileOf(example->shelf), std::ios::binary | std::ios::trunc)
            << file;
        const auto table = WikiSearchPrefixTable::Load(example->shelf, *example->engine, {});
        Check(static_cast<bool>(table) == (parsed && onlyShelfDocuments),
              table ? "loading accepts a table the parser refuses or that names other documents"
                    : "loading refuses a table of the shelf's own documents");
        if (!table)
            return;
        Check(table->Lists() == parsed->size(), "the loaded table holds another number of lists");
        Check(table->Bytes() == file.size(), "the loaded table has another length than its file");
        for (const auto& [key, hits] : *parsed) {
            const auto found = table->Find(key);
            Check(found && found->size() == hits.size(), "the loaded table lacks a list or its hits");
            for (std::size_t i = 0; i < hits.size(); ++i)
                Check((*found)[i].Of->Hit->Id() == hits[i].first &&
                          std::bit_cast<std::uint32_t>((*found)[i].Score) ==
                              std::bit_cast<std::uint32_t>(hits[i].second),
                      "the loaded table answers with other hits than its file holds");
        }
    });
}
