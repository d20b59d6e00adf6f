// The build step that makes an Ordavin-Setup: appends the resource and its trailer (see
// EingebetteteRessource.h) to the freshly linked program file.
//
//   ordavin-setup-anhaengen PROGRAMM RESSOURCE

#include "EingebetteteRessource.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: ordavin-setup-anhaengen PROGRAMM RESSOURCE\n";
        return 64;
    }
    std::ifstream ein(argv[2], std::ios::binary);
    const std::string ressource{std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
    if (!ein.good() && !ein.eof()) {
        std::cerr << "Nicht lesbar: " << argv[2] << '\n';
        return 1;
    }
    if (ressource.empty()) {
        std::cerr << "Leer: " << argv[2] << '\n';
        return 1;
    }
    std::ofstream aus(argv[1], std::ios::binary | std::ios::app);
    aus << ressource << Ordavin::Setup::RessourceTrailer(ressource);
    if (!aus.flush()) {
        std::cerr << "Nicht schreibbar: " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
