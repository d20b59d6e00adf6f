/*
 * Prepares connections to shelf files and the statements run on them. Verbindung sets SQLite up
 * through SqliteStart before it returns the settings, so a connection opened with them finds the
 * library ready. Statement values travel as Wert and are bound by position in Binden.
 */
#include "RegalDatei.h"

#include <Velmora.Search/SqliteError.h>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

namespace KAVIRON::Wiki::Client::Core::Regale {

using Velmora::Search::SqliteConnection;
using Velmora::Search::SqliteConnectionSettings;
using Velmora::Search::SqliteOpenMode;

SqliteConnectionSettings RegalDatei::Verbindung(std::string_view pfad, SqliteOpenMode modus) {
    SqliteStart::Sicherstellen();
    SqliteConnectionSettings settings;
    settings.DataSource = std::string(pfad);
    settings.Mode = modus;
    // A pool may keep a connection open after its user is done, and with it the file.
    settings.Pooling = false;
    return settings;
}

void RegalDatei::Ausfuehren(const SqliteConnection& verbindung,
                            std::initializer_list<std::string_view> anweisungen) {
    for (const auto anweisung : anweisungen)
        verbindung.Prepare(anweisung).Run();
}

void RegalDatei::Binden(Velmora::Search::SqliteStatement& anweisung, const std::vector<Wert>& werte) {
    // Names have a single letter, so "$z" is the 26th and last; a further value would run past the
    // alphabet.
    if (werte.size() > 26)
        throw std::invalid_argument("more statement values than parameter names");
    for (std::size_t i = 0; i < werte.size(); ++i) {
        // Index 0 gives "$a" and index 2 gives "$c", so the SQL must use the letters in the order
        // of the values.
        const std::string name{'$', static_cast<char>('a' + i)};
        std::visit(
            [&](const auto& wert) {
                using T = std::decay_t<decltype(wert)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    anweisung.BindNull(name);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    anweisung.Bind(name, wert);
                else
                    anweisung.Bind(name, std::string_view(wert));
            },
            werte[i]);
    }
}

RegalDatei::Wert RegalDatei::Text(const std::optional<std::string>& text) {
    // An empty text stays a text; only a missing one becomes the monostate that Binden turns into
    // NULL.
    return text ? Wert(*text) : Wert();
}

void SqliteStart::Sicherstellen() {
    static std::once_flag once;
    // When the set-up throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        const int rc = sqlite3_initialize();
        if (rc != SQLITE_OK)
            throw Velmora::Search::SqliteError(rc, sqlite3_errstr(rc));
    });
}

} // namespace KAVIRON::Wiki::Client::Core::Regale
