#include "AltZugang.h"

#include <stdexcept>

namespace Ordavin::Kern::Altdaten {

const AltZugang& AltZugang::Standard() {
    static const AltZugang standard{"localhost", 5432, "patientgdt5", "kavirongdt5", std::nullopt};
    return standard;
}

PgVerbindungsangaben AltZugang::Verbindung() const {
    if (Port <= 0)
        throw std::invalid_argument("Der Port muss größer als 0 sein (port).");
    PgVerbindungsangaben angaben{
        {"host", Server},
        {"port", std::to_string(Port)},
        {"dbname", Datenbank},
        {"user", Benutzer},
        {"application_name", "Ordavin Übernahme"},
        {"connect_timeout", "15"},
        {"client_encoding", "UTF8"},
        // The reader never writes; should it try by mistake, the server refuses. Dates come in the ISO
        // form the reader understands, whatever the server's default.
        {"options", "-c default_transaction_read_only=on -c DateStyle=ISO"},
    };
    if (Kennwort && !Kennwort->empty())
        angaben.Setzen("password", *Kennwort);
    return angaben;
}

} // namespace Ordavin::Kern::Altdaten
