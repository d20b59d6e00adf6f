// The executable's entry; its resource lies behind the program file (see EingebetteteRessource.h).

#include "EingebetteteRessource.h"
#include "Installationslauf.h"
#include "Program.h"
#include "Schriftpruefung.h"

#include <Velmora.Core/FileDescriptor.h>
#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>

namespace Ordavin::Setup {

int Program::Main(int argc, char** argv) {
    // Root's files get their modes from the installing step, never from the caller's umask; it inherits
    // this one before it sets its own.
    ::umask(022);
    // The system's error texts in the user's language.
    std::setlocale(LC_MESSAGES, "");
    const Velmora::Core::FileDescriptor programm(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    const auto ressource = EingebetteteRessource::Lesen(programm.Get());
    Installationslauf lauf;
    if (ressource)
        lauf.Ressource = ressource->Bytes();
    lauf.Argumente.assign(argv + 1, argv + argc);
    lauf.Temporaerordner = Temporaerordner();
    lauf.Starten = Starten;
    lauf.Melden = Program::Melden;
    lauf.Dateiname = ZufaelligerDateiname;
    const int code = Ausfuehren(lauf);
    if (code == 0)
        if (const auto hinweis = Schriftenhinweis(FehlendeSchriften()))
            Program::Melden(*hinweis);
    return code;
}

} // namespace Ordavin::Setup

int main(int argc, char** argv) {
    return Ordavin::Setup::Program::Main(argc, argv);
}
