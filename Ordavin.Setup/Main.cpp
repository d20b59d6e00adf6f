// The executable's entry, built once per embedded resource (see Ressource.S.in).

#include "Installationslauf.h"
#include "Program.h"
#include "Schriftpruefung.h"

#include <clocale>
#include <cstdint>

extern "C" {
extern const std::byte ordavin_setup_ressource_anfang[];
extern const std::byte ordavin_setup_ressource_ende[];
}

namespace Ordavin::Setup {

int Program::Main(int argc, char** argv) {
    // The system's error texts in the user's language.
    std::setlocale(LC_MESSAGES, "");
    const auto anfang = reinterpret_cast<std::uintptr_t>(ordavin_setup_ressource_anfang);
    const auto ende = reinterpret_cast<std::uintptr_t>(ordavin_setup_ressource_ende);
    Installationslauf lauf;
    lauf.Ressource = std::span<const std::byte>(ordavin_setup_ressource_anfang, ende - anfang);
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
