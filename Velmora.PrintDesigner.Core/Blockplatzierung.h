#pragma once

#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>

namespace Velmora::PrintDesigner::Core {

/// Where the designer puts a new block for the chosen node: into a chosen column, beside a chosen block,
/// into the first column of a chosen row; with nothing chosen (or a choice that is none of these) into
/// the first column of a new row at the end. None only when no column can be had.
LayoutScriptBearbeitung::Node SpalteFuerNeuenBlock(LayoutScriptBearbeitung& skript,
                                                   const LayoutScriptBearbeitung::Node& auswahl);

/// How a step of the chosen node up or down ended.
enum class Schrittergebnis {
    Verschoben,
    /// Already first or last, or nothing that can move: the script is unchanged.
    AmRand,
    /// The step would nest the script too deep (`LayoutScriptBearbeitung::ZuTief`); unchanged.
    ZuTief,
};

/// One step of a row, column or block among its siblings. A block at the edge of its column goes on
/// into the neighbouring column, across rows too: down to the top of the next one, up to the end of the
/// one before.
Schrittergebnis Schreiten(LayoutScriptBearbeitung& skript, const LayoutScriptBearbeitung::Node& knoten,
                          int schritt);

} // namespace Velmora::PrintDesigner::Core
