/*
 * Imports the QML plugin statically and hands control to `Program::Main`.
 */
#include "Program.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OrdavinPlugin)

int main(int argc, char** argv) {
    return Ordavin::Program::Main(argc, argv);
}
