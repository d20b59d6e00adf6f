/*
 * Reads and writes layout scripts on top of LayoutScriptJson, which does the parsing and reports
 * unreadable text by throwing. Deserialize swallows that exception and hands back an empty
 * document, so a caller that must tell a broken script from an empty one has to ask
 * LiestSichGleich. Reading and writing both pass through EnsureNodeIds, so a document that has
 * been through either has an id on its nodes.
 */
#include "LayoutScriptJsonSerializer.h"

#include "LayoutScriptJson.h"

#include <Velmora.Core/Text.h>

namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer {

LayoutScriptDocument Deserialize(std::string_view text) {
    LayoutScriptDocument document;
    try {
        if (auto gelesen = LayoutScriptJson::LeseDokument(text, LayoutScriptJson::Dokument(true)))
            document = std::move(*gelesen);
    } catch (const LayoutScriptJsonFehler&) {
        // A script that cannot be read is drawn as nothing and edited as an empty area.
    }
    EnsureNodeIds(document.Nodes);
    return document;
}

bool LiestSichGleich(std::string_view text) {
    try {
        const auto gelesen = LayoutScriptJson::LeseDokument(text, LayoutScriptJson::Dokument(true));
        // The comparison is byte for byte: a script that is readable but spaced differently from
        // both layouts gives false. The literal null does too, because gelesen is then empty.
        return gelesen && (LayoutScriptJson::Schreibe(*gelesen, LayoutScriptJson::Dokument(true)) == text ||
                           LayoutScriptJson::Schreibe(*gelesen, LayoutScriptJson::Dokument(false)) == text);
    } catch (const LayoutScriptJsonFehler&) {
        return false;
    }
}

std::string Serialize(LayoutScriptDocument* document, bool eingerueckt) {
    if (document == nullptr) {
        LayoutScriptDocument leer;
        return Serialize(leer, eingerueckt);
    }
    return Serialize(*document, eingerueckt);
}

std::string Serialize(LayoutScriptDocument& document, bool eingerueckt) {
    EnsureNodeIds(document.Nodes);
    return LayoutScriptJson::Schreibe(document, LayoutScriptJson::Dokument(eingerueckt));
}

void EnsureNodeIds(LayoutScriptNodeList& nodes) {
    for (const auto& node : nodes) {
        if (!node)
            continue;
        if (Velmora::Core::Text::TrimBytes(node->NodeId).empty())
            node->NodeId = NeueNodeId();
        EnsureNodeIds(node->Children);
    }
}

} // namespace Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer
