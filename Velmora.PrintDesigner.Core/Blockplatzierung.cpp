/*
 * Decides which column takes a new block and how a node moves by one step, working through the
 * LayoutScriptBearbeitung passed in.
 */
#include "Blockplatzierung.h"

#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptRules.h>
#include <algorithm>
#include <cstddef>

namespace Velmora::PrintDesigner::Core {

using Node = LayoutScriptBearbeitung::Node;

Node SpalteFuerNeuenBlock(LayoutScriptBearbeitung& skript, const Node& auswahl) {
    Node spalte;
    if (auswahl && Dsl::IstSpaltenart(auswahl->Type)) {
        spalte = auswahl;
    } else if (auswahl && skript.IstBlock(auswahl)) {
        spalte = skript.SpalteVon(auswahl);
    } else if (auswahl && skript.IstZeile(auswahl)) {
        const auto spalten = LayoutScriptBearbeitung::Spalten(auswahl);
        if (!spalten.empty())
            spalte = spalten.front();
    }
    // Also reached when the chosen row has no columns. Only this path adds a row to the script.
    if (!spalte) {
        const auto spalten = LayoutScriptBearbeitung::Spalten(skript.ZeileHinzufuegen());
        if (!spalten.empty())
            spalte = spalten.front();
    }
    return spalte;
}

Schrittergebnis Schreiten(LayoutScriptBearbeitung& skript, const Node& knoten, int schritt) {
    if (!knoten)
        return Schrittergebnis::AmRand;
    // A move among the siblings comes first; only a block that cannot move there goes on to the
    // neighbouring column.
    if (skript.Verschieben(knoten, schritt))
        return Schrittergebnis::Verschoben;
    if (!skript.IstBlock(knoten))
        return Schrittergebnis::AmRand;
    const auto eigene = skript.SpalteVon(knoten);
    // Columns of all rows in one sequence, so crossing a row is just the next index. With A and B
    // in row one and C in row two, a step of 1 from B (1) reaches C (2); from C it gives 3, the
    // size, and ends as AmRand.
    LayoutScriptBearbeitung::NodeList alleSpalten;
    for (const auto& zeile : skript.Wurzel()->Children)
        for (const auto& spalte : LayoutScriptBearbeitung::Spalten(zeile))
            alleSpalten.push_back(spalte);
    const auto stelle = std::ranges::find(alleSpalten, eigene) - alleSpalten.begin();
    const auto ziel = stelle + schritt;
    if (!eigene || ziel < 0 || ziel >= static_cast<std::ptrdiff_t>(alleSpalten.size()))
        return Schrittergebnis::AmRand;
    const auto zielSpalte = alleSpalten[static_cast<std::size_t>(ziel)];
    // Going down it enters the next column at the top; going up, the one before at its end.
    const auto index = schritt > 0 ? std::optional(0) : std::nullopt;
    return skript.BlockVerschieben(knoten, zielSpalte, index) ? Schrittergebnis::Verschoben
                                                              : Schrittergebnis::ZuTief;
}

} // namespace Velmora::PrintDesigner::Core
