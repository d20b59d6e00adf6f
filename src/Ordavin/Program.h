#pragma once

#include <Ordavin.Kern/Befehlszeile/Aufruf.h>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace Ordavin {

/// The program's entry: the self-update's hooks first, then the command line, then either a run
/// without a window that ends with its exit code, a pending update, or the desktop program until its
/// last window closes.
class Program {
public:
    Program() = delete;

    /// The process entry; the exit code of the start.
    static int Main(int argc, char** argv);

    /// Qt's own texts (its dialogs, the context menus of text fields, key names) in German, from the
    /// translations of the Qt packages (qt6-translations-l10n), installed for as long as `besitzer`
    /// lives; without them those texts stay English. The number of translations loaded.
    static int QtUebersetzungenLaden(QObject& besitzer);

    /// The UI in German whatever the session's language: dates, numbers and sizes that Qt writes
    /// (de-DE as every locale's default) and Qt's own texts (`QtUebersetzungenLaden`). The number of
    /// translations loaded.
    static int DeutschEinrichten(QObject& besitzer);

    /// The call of this process; the empty call until the command line has been read.
    static const Kern::Befehlszeile::Aufruf& Aufruf();

    /// The command line as this platform writes it: options begin with "-" or "--" ("/" begins a
    /// path), and every path is made full against the current directory.
    static Kern::Befehlszeile::Aufruf BefehlszeileLesen(const std::vector<std::string>& argumente);

    /// The exit code of a start mode that runs without a window; none for the modes with a window.
    static std::optional<int> OhneFenster(const Kern::Befehlszeile::Aufruf& aufruf);

    static int SelbsttestAusfuehren(const Kern::Befehlszeile::Aufruf& aufruf);
};

} // namespace Ordavin
