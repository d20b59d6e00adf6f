#pragma once

namespace Ordavin::Themes {

/// Sets the theme up before the first QML engine starts: Qt Quick Controls' Universal style as the base
/// and the light or dark variant following the desktop. Needs the running QGuiApplication.
void themaEinrichten();

} // namespace Ordavin::Themes
