#pragma once

#include <Velmora.Search/SqliteConnection.h>

namespace KAVIRON::Wiki::Client::Core::Regale {

/// The layout check of a shelf file from outside, made before any of its content is read: the five
/// shelf tables with their columns (the article_id column may be missing in the older layout), the
/// tables and indexes of the shelf's full-text index, SQLite's own statistics tables, and nothing else:
/// no other table, no view, no trigger, no index of another name.
class RegalAufbau {
public:
    /// Throws RegalException: "keine Regalausgabe" for a foreign object or a shelf table of another
    /// shape, "beschädigt oder unvollständig" for a missing shelf table. SQLite's errors pass.
    static void Pruefen(const Velmora::Search::SqliteConnection& verbindung);
};

} // namespace KAVIRON::Wiki::Client::Core::Regale
