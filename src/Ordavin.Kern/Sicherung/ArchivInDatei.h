#pragma once

#include <zip.h>

namespace Ordavin::Kern::Sicherung {

/// A new, empty ZIP archive that libzip writes into the open, empty file `datei` when it is closed, and
/// into nothing else. libzip's own way through a file name makes a second file beside the name and
/// moves it over the name, and sets its rights through the name: in a folder that others can write,
/// they could put a link there in the meantime. The descriptor must stay open until the archive is
/// closed or discarded; a failed or discarded archive leaves the file empty. Returns nullptr with
/// `fehler` set when libzip cannot make the archive.
zip_t* NeuesArchivIn(int datei, zip_error_t* fehler);

} // namespace Ordavin::Kern::Sicherung
