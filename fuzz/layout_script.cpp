// Layout scripts and the designer's clipboard envelope (the first byte chooses). A script that reads
// writes, reads again and writes the same bytes, and unreadable ones open as an empty document without a
// failure. An envelope is pasted at a selection of a designer layout: pasting fails only as a result, and
// whatever it did, the layout's script reads back to the same tree, so it never opens empty later.
#include "FuzzCheck.h"

#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJson.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <Velmora.PrintDesigner.Core/LayoutZwischenablage.h>

using namespace Velmora::PrintDesigner::Core;
using namespace Velmora::PrintDesigner::Core::Dsl;

namespace {

void Skript(std::string_view text) {
    LayoutScriptJsonSerializer::Deserialize(text);
    std::optional<LayoutScriptDocument> dokument;
    try {
        dokument = LayoutScriptJson::LeseDokument(text, LayoutScriptJson::Dokument(true));
    } catch (const LayoutScriptJsonFehler&) {
        return;
    }
    if (!dokument)
        return;
    const auto geschrieben = LayoutScriptJsonSerializer::Serialize(*dokument, true);
    OrdavinFuzz::Check(LayoutScriptJsonSerializer::LiestSichGleich(geschrieben),
                       "a script that reads does not read back the same once written");
    auto wieder = LayoutScriptJsonSerializer::Deserialize(geschrieben);
    OrdavinFuzz::Check(LayoutScriptJsonSerializer::Serialize(wieder, true) == geschrieben,
                       "writing again gives other bytes");
}

/// Rows of columns of blocks, one of them a deep one, as the designer builds them.
LayoutScriptDocument Entwurf() {
    LayoutScriptDocument dokument;
    LayoutScriptBearbeitung b(dokument);
    for (int zeile = 0; zeile < 2; ++zeile) {
        const auto z = b.ZeileHinzufuegen();
        const auto erste = LayoutScriptBearbeitung::Spalten(z).front();
        b.BlockHinzufuegen(erste, LayoutCommandType::Text);
        b.BlockHinzufuegen(b.SpalteHinzufuegen(z), LayoutCommandType::Line);
    }
    auto block = b.BlockHinzufuegen(LayoutScriptBearbeitung::Spalten(b.Wurzel()->Children.front()).front(),
                                    LayoutCommandType::Image);
    for (int i = 0; i < 20; ++i) {
        auto kind = LayoutScriptNode::Neu(LayoutCommandType::Item);
        block->Children.push_back(kind);
        block = kind;
    }
    return dokument;
}

void Einfuegen(std::uint8_t wahl, std::string_view text) {
    auto dokument = Entwurf();
    LayoutScriptNodeList alle;
    std::vector<const LayoutScriptNodeList*> offen{&dokument.Nodes};
    while (!offen.empty()) {
        const auto* liste = offen.back();
        offen.pop_back();
        for (const auto& node : *liste) {
            alle.push_back(node);
            offen.push_back(&node->Children);
        }
    }
    const auto auswahl =
        wahl % (alle.size() + 1) == alle.size() ? std::string() : alle[wahl % (alle.size() + 1)]->NodeId;
    const auto ergebnis = LayoutZwischenablage::Einfuegen(dokument, auswahl, text);
    OrdavinFuzz::Check(!ergebnis.Meldung.empty(), "a paste without a message");
    OrdavinFuzz::Check(ergebnis.Erfolg == ergebnis.NeueAuswahlId.has_value(), "a selection without a paste");
    LayoutScriptBearbeitung b(dokument);
    const auto skript = b.Skript();
    OrdavinFuzz::Check(skript.empty() || LayoutScriptJsonSerializer::LiestSichGleich(skript),
                       "after a paste the layout no longer reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size < 2)
            return;
        const auto text = OrdavinFuzz::Text(data + 2, size - 2);
        if (data[0] % 2 == 0)
            Skript(text);
        else
            Einfuegen(data[1], text);
    });
}
