#pragma once

#include <Ordavin.Kern/Druck/Dokument.h>
#include <Ordavin.Kern/Druck/LayoutScriptRenderer.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <initializer_list>
#include <string>

namespace DruckTest {

using Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
using Velmora::PrintDesigner::Core::Dsl::LayoutScriptNode;
using Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodePtr;

/// A node with its children, and with a text or number argument.
inline LayoutScriptNodePtr N(LayoutCommandType typ, std::initializer_list<LayoutScriptNodePtr> kinder = {}) {
    auto n = LayoutScriptNode::Neu(typ);
    n->Children.assign(kinder.begin(), kinder.end());
    return n;
}
inline LayoutScriptNodePtr T(LayoutCommandType typ, std::string text,
                             std::initializer_list<LayoutScriptNodePtr> kinder = {}) {
    auto n = N(typ, kinder);
    n->TextValue = std::move(text);
    return n;
}
inline LayoutScriptNodePtr Z(LayoutCommandType typ, double zahl,
                             std::initializer_list<LayoutScriptNodePtr> kinder = {}) {
    auto n = N(typ, kinder);
    n->NumberValue = zahl;
    return n;
}

/// The script text of the top-level nodes, as a layout stores it.
inline std::string Skript(std::initializer_list<LayoutScriptNodePtr> nodes) {
    Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument d;
    d.Nodes.assign(nodes.begin(), nodes.end());
    return Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Serialize(d, false);
}

/// A page of the given size without margins whose content is the script, rendered with the variables.
inline Ordavin::Kern::Druck::Dokument Skriptseite(std::string skript,
                                                  std::shared_ptr<const Velmora::Scripting::Parameters> werte,
                                                  double breiteMm = 100, double hoeheMm = 60) {
    return Ordavin::Kern::Druck::Dokument([=](Ordavin::Kern::Druck::Seitenvorlage& v) {
        v.BreiteMm = breiteMm;
        v.HoeheMm = hoeheMm;
        v.Stil.Familien = QStringList{QStringLiteral("Liberation Sans")};
        v.Stil.Groesse = 10;
        Ordavin::Kern::Druck::LayoutScriptRenderer r(skript);
        r.Variables = werte;
        r.RenderContainer(v.Inhalt, r.Document.Nodes, false, "$");
    });
}

} // namespace DruckTest
