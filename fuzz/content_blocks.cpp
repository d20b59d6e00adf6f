// The content blocks of a library article: reading never fails and never gives a null block, what is
// read can be written, the writing reads again, and writing and reading settle within three rounds (an
// unknown block whose only fault was its "Id" or "Order" becomes known in the second round, its null
// texts come back as empty texts in the third).
#include "FuzzCheck.h"

#include <Velmora.Blocks/BlockSerializer.h>
#include <Velmora.Core/JsonReader.h>

using Velmora::Blocks::BlockSerializer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        const auto blocks = BlockSerializer::Deserialize(OrdavinFuzz::Text(data, size));
        for (const auto& block : blocks)
            OrdavinFuzz::Check(block != nullptr, "reading gave a null block");
        const auto first = BlockSerializer::Serialize(blocks);
        try {
            Velmora::Core::ReadJson(first);
        } catch (const Velmora::Core::JsonReadError& failure) {
            OrdavinFuzz::Finding("written blocks are no JSON: " + std::string(failure.what()));
        }
        const auto again = BlockSerializer::Deserialize(first);
        OrdavinFuzz::Check(again.size() == blocks.size(),
                           "written blocks read back as another number of blocks");
        const auto second = BlockSerializer::Serialize(again);
        const auto third = BlockSerializer::Serialize(BlockSerializer::Deserialize(second));
        const auto fourth = BlockSerializer::Serialize(BlockSerializer::Deserialize(third));
        OrdavinFuzz::Check(third == fourth, "writing and reading does not settle");
    });
}
