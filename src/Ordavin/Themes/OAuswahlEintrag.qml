import QtQuick

// The root of an item template of OAuswahl: the box sets the row object it shows. Templates derive
// from it, declare a typed view of `eintrag` (`eintrag as DruckerZeile`) and size themselves.
Item {
    property QtObject eintrag: null
}
