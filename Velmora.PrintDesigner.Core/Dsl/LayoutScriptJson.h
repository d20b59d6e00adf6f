#pragma once

#include "LayoutScriptDocument.h"

#include <Velmora.Core/JsonReader.h>
#include <Velmora.Core/JsonWriter.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmora::PrintDesigner::Core::Dsl {

/// A layout script or an envelope that cannot be read: not JSON, too deep, a value of the wrong kind,
/// an operation name that does not exist.
class LayoutScriptJsonFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How a layout script is written and read: indented (two spaces, CR LF) or compact; strict JSON
/// without comments or trailing commas, nested at most 64 levels.
struct LayoutScriptJsonEinstellungen {
    Velmora::Core::JsonWriter::Layout Layout = Velmora::Core::JsonWriter::Layout::Indented;
    Velmora::Core::JsonReadOptions Lesen;
};

// The JSON form of documents and envelopes. Member names are read regardless of letter case and
// unknown members are skipped; operations and copy kinds are written as their names with a
// lower-case first letter and read by name in any letter case or by number.
namespace LayoutScriptJson {

LayoutScriptJsonEinstellungen Dokument(bool eingerueckt);
/// The envelope is always compact.
LayoutScriptJsonEinstellungen Umschlag();

std::string Schreibe(const LayoutScriptDocument& document,
                     const LayoutScriptJsonEinstellungen& einstellungen);
std::string Schreibe(const LayoutUmschlag& umschlag, const LayoutScriptJsonEinstellungen& einstellungen);

/// How many levels of nodes a document or an envelope may hold and still be read: each level is a
/// node object and its child list, below the outer object and its node list.
std::size_t MaxKnotenebenen();

/// The levels of nodes in the list: 0 for none, 1 for nodes without children, and so on.
std::size_t Knotenebenen(const LayoutScriptNodeList& nodes);

/// None for the JSON literal null; throws LayoutScriptJsonFehler for anything unreadable. Nodes get
/// new ids; null entries of a node list are left out.
std::optional<LayoutScriptDocument> LeseDokument(std::string_view text,
                                                 const LayoutScriptJsonEinstellungen& einstellungen);
std::optional<LayoutUmschlag> LeseUmschlag(std::string_view text,
                                           const LayoutScriptJsonEinstellungen& einstellungen);

} // namespace LayoutScriptJson

} // namespace Velmora::PrintDesigner::Core::Dsl
