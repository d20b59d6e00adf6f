// The library's JSON documents (articles, books, changelogs, name sets, shelf files, the catalog): reading
// fails only with ContractsJsonError, and what it reads writes, reads back equal and writes the same bytes.
#include "FuzzCheck.h"

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>

using namespace KAVIRON::Wiki::Contracts;

namespace {

template <typename T> void RoundTrip(JsonDocumentType<T> type, std::string_view json) {
    std::optional<T> value;
    try {
        value = ContractsJsonContext::Read(type, json);
    } catch (const ContractsJsonError&) {
        return;
    }
    if (!value)
        return;
    std::string written;
    try {
        written = ContractsJsonContext::Write(type, *value);
    } catch (const ContractsJsonError& failure) {
        OrdavinFuzz::Finding("a document that reads does not write: " + std::string(failure.what()));
    }
    std::optional<T> again;
    try {
        again = ContractsJsonContext::Read(type, written);
    } catch (const ContractsJsonError& failure) {
        OrdavinFuzz::Finding("a written document does not read: " + std::string(failure.what()));
    }
    OrdavinFuzz::Check(again == value, "read, written and read again differs");
    OrdavinFuzz::Check(ContractsJsonContext::Write(type, *again) == written,
                       "writing again gives other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        // The first byte chooses the document type, the rest is the text.
        const auto json = OrdavinFuzz::Text(data + 1, size - 1);
        switch (data[0] % 8) {
        case 0:
            return RoundTrip(ContractsJsonContext::ArticleDto(), json);
        case 1:
            return RoundTrip(ContractsJsonContext::BookDto(), json);
        case 2:
            return RoundTrip(ContractsJsonContext::ChangelogDto(), json);
        case 3:
            return RoundTrip(ContractsJsonContext::NameSet(), json);
        case 4:
            return RoundTrip(ContractsJsonContext::ShelfManifest(), json);
        case 5:
            return RoundTrip(ContractsJsonContext::ShelfUpdateRequest(), json);
        case 6:
            return RoundTrip(ContractsJsonContext::ShelfUpdateResponse(), json);
        default:
            return RoundTrip(ContractsJsonContext::WikiCatalog(), json);
        }
    });
}
