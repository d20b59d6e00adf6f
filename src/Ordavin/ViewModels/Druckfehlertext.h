#pragma once

#include <QString>
#include <QStringList>
#include <exception>

namespace Ordavin::ViewModels {

/// The text of a failed render or print: the message of the print failure in the chain, which is complete
/// German text, else `anfang` + the failure's message + `ende`.
QString Druckfehlertext(std::exception_ptr fehler, const QString& anfang, const QString& ende);

/// "Diese Zeichen fehlen in den Schriften dieses Rechners: …" for the characters no font has, or empty.
QString Schriftwarnung(const QStringList& fehlend);

} // namespace Ordavin::ViewModels
