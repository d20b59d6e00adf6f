/*
 * Helpers that turn layout trees into short texts, compare them, and load sample files, so that
 * tests can state whole trees as one string. Texte shows a designer document by its rows, columns
 * and blocks, while Aufbau prints any node list as it is nested. GleicherKnoten and GleicheListe
 * compare trees without regard to ids, which are new on each reading.
 */
#pragma once

#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptDocument.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace LayoutTest {

/// The texts of a designer document's blocks: rows separated by "/", columns by "|", a block without
/// text as "?".
inline std::string Texte(Velmora::PrintDesigner::Core::LayoutScriptBearbeitung& b) {
    using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
    // The slash is added only once out holds something, so leading rows without any text leave no
    // mark. Columns need their own flag, because out may already contain earlier rows.
    std::string out;
    for (const auto& zeile : b.Wurzel()->Children) {
        if (!out.empty())
            out += "/";
        bool erste = true;
        for (const auto& spalte : LayoutScriptBearbeitung::Spalten(zeile)) {
            if (!erste)
                out += "|";
            erste = false;
            for (const auto& block : LayoutScriptBearbeitung::Bloecke(spalte))
                out += LayoutScriptBearbeitung::Inhalt(block)->TextValue.value_or("?");
        }
    }
    return out;
}

// Binary mode keeps CRLF as it is in the file, which byte comparisons rely on. A file that can't
// be opened gives an empty string and no error, so callers should check for that.
inline std::string Datei(std::string_view name) {
    std::ifstream in(std::string(ORDAVIN_TESTDATEN) + "/layout/" + std::string(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The same tree: types, arguments and children, ids aside.
inline bool GleicherKnoten(const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNode& a,
                           const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNode& b) {
    if (a.Type != b.Type || a.TextValue != b.TextValue || a.ByteValue != b.ByteValue ||
        a.Children.size() != b.Children.size())
        return false;
    // Both must have a number or neither, which makes it valid to read b's value below whenever a
    // has one.
    if (a.NumberValue.has_value() != b.NumberValue.has_value())
        return false;
    // Bit for bit: -0 and 0 are different texts.
    if (a.NumberValue && std::signbit(*a.NumberValue) != std::signbit(*b.NumberValue))
        return false;
    if (a.NumberValue && *a.NumberValue != *b.NumberValue)
        return false;
    // The counts were found equal above, so one index serves both lists. Children are dereferenced
    // without a check and must not be null.
    for (std::size_t i = 0; i < a.Children.size(); ++i)
        if (!GleicherKnoten(*a.Children[i], *b.Children[i]))
            return false;
    return true;
}

inline bool GleicheListe(const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodeList& a,
                         const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodeList& b) {
    // Order counts: the same nodes in another sequence are a different list.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!GleicherKnoten(*a[i], *b[i]))
            return false;
    return true;
}

/// A script written compactly, the form the tests state their cases in.
inline std::string Kompakt(Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument& document) {
    return Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer::Serialize(document, false);
}

} // namespace LayoutTest

namespace LayoutTest {

/// The tree in one line: Column[Item[Text:"Hallo"]], FontSize=10; ids aside.
inline std::string Aufbau(const Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodeList& nodes) {
    // Each node adds its type name, then the text after a colon, the number after =, the count of
    // bytes after # and its children in brackets. Siblings are joined by a comma without a space,
    // as in ConstantItem=50,AutoItem=3. Texts aren't escaped.
    std::string out;
    for (const auto& node : nodes) {
        if (!out.empty())
            out += ",";
        out += Velmora::Core::EnumName(node->Type);
        if (node->TextValue)
            out += ":\"" + *node->TextValue + "\"";
        if (node->NumberValue) {
            // Without a format, to_chars writes the shortest text that reads back as the same
            // double, at most 24 characters, so 32 are enough. It sets no terminating zero, hence
            // the end pointer.
            char puffer[32];
            const auto ende = std::to_chars(puffer, puffer + sizeof puffer, *node->NumberValue).ptr;
            out += "=" + std::string(puffer, ende);
        }
        if (node->ByteValue)
            out += "#" + std::to_string(node->ByteValue->size());
        if (!node->Children.empty())
            out += "[" + Aufbau(node->Children) + "]";
    }
    return out;
}

} // namespace LayoutTest
