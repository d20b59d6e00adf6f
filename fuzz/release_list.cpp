// The release list of the update server and the entry kept beside a downloaded package: reading fails
// only with ReleaseFeedError, and what it reads writes, reads back equal and writes the same text again.
#include "FuzzCheck.h"

#include <Velmora.Selbstupdate/Paket/ReleaseEntry.h>

using namespace Velmora::Selbstupdate::Paket;

namespace {

template <typename T, typename Read, typename Write>
void RoundTrip(std::string_view json, Read read, Write write) {
    T value;
    try {
        value = read(json);
    } catch (const ReleaseFeedError&) {
        return;
    }
    const auto written = write(value);
    T again;
    try {
        again = read(written);
    } catch (const ReleaseFeedError& failure) {
        OrdavinFuzz::Finding("a written release list does not read: " + std::string(failure.what()));
    }
    OrdavinFuzz::Check(again == value, "read, written and read again differs");
    OrdavinFuzz::Check(write(again) == written, "writing again gives other text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        const auto json = OrdavinFuzz::Text(data, size);
        RoundTrip<ReleaseFeed>(json, ReadReleaseFeed, WriteReleaseFeed);
        RoundTrip<ReleaseEntry>(json, ReadReleaseEntry, WriteReleaseEntry);
    });
}
