/*
 * Copies the stored access into fresh connection data field by field; only the password passes
 * through the protector, so the result carries it opened.
 */
#include "DatenbankZugang.h"

namespace Ordavin::Kern::Einstellungen {

Datenbank::Verbindungsangaben DatenbankZugang::Angaben(const Sicherheit::IGeheimnisschutz& schutz) const {
    Datenbank::Verbindungsangaben angaben;
    angaben.Server = Server;
    angaben.Port = Port;
    angaben.Benutzer = Benutzer;
    angaben.Kennwort = schutz.Oeffnen(KennwortGeschuetzt);
    angaben.Datenbankname = Datenbankname;
    return angaben;
}

} // namespace Ordavin::Kern::Einstellungen
