#pragma once

#include <Ordavin.Kern/Altdaten/PgVerbindung.h>
#include <stop_token>

namespace Ordavin::Kern::Diagnose {

/// Turns an empty PostgreSQL database into a small database of the predecessor program Sorvenic: its
/// eight tables and a fixed set of rows that meet the reader's and the take-over's special cases
/// (deleted rows, RTF and plain contents, a missing patient number, an impossible birth date, …).
class Altdatenprobe {
public:
    /// Creates the tables and fills them. The database must exist and hold none of the tables yet; the
    /// user needs the right to create tables in it. Nothing is removed afterwards, and no transaction is
    /// used: a failure leaves what was made so far. Every error of the client reaches the caller as
    /// PgFehler (OperationCanceled when `stop` ends it).
    static void Anlegen(const Altdaten::PgVerbindungsangaben& verbindung, std::stop_token stop);
};

} // namespace Ordavin::Kern::Diagnose
