// The JSON reader of Velmora.Core: it fails only with JsonReadError, and what it reads, written again by
// the program's JSON writer and read back, is the same tree: kinds, texts, raw numbers, member order.
#include "FuzzCheck.h"

#include <Velmora.Core/JsonReader.h>

using Velmora::Core::JsonValue;

namespace {

bool Same(const JsonValue& a, const JsonValue& b) {
    if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text ||
        a.elements.size() != b.elements.size() || a.members.size() != b.members.size())
        return false;
    for (std::size_t i = 0; i < a.elements.size(); ++i)
        if (!Same(a.elements[i], b.elements[i]))
            return false;
    for (std::size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].first != b.members[i].first || !Same(a.members[i].second, b.members[i].second))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        // The first byte chooses the options, the rest is the text.
        Velmora::Core::JsonReadOptions options;
        options.allowComments = (data[0] & 1) != 0;
        options.allowTrailingCommas = (data[0] & 2) != 0;
        options.maxDepth = (data[0] & 4) != 0 ? 8 : 64;
        const auto text = OrdavinFuzz::Text(data + 1, size - 1);
        JsonValue value;
        try {
            value = Velmora::Core::ReadJson(text, options);
        } catch (const Velmora::Core::JsonReadError&) {
            return;
        }
        OrdavinFuzz::Check(value.begin <= value.end && value.end <= text.size(),
                           "a value's span leaves the text");
        for (const auto layout :
             {Velmora::Core::JsonWriter::Layout::Compact, Velmora::Core::JsonWriter::Layout::Indented}) {
            Velmora::Core::JsonWriter writer(layout);
            Velmora::Core::WriteJson(writer, value);
            JsonValue again;
            try {
                again = Velmora::Core::ReadJson(writer.Text(), options);
            } catch (const Velmora::Core::JsonReadError& failure) {
                OrdavinFuzz::Finding("what the writer wrote does not read: " + std::string(failure.what()));
            }
            OrdavinFuzz::Check(Same(value, again), "read, written and read again differs");
        }
    });
}
