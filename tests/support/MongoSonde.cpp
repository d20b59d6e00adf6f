// Probes the MongoDB-protocol server once per test run: the report goes to standard error, the keys of
// the capabilities it has, comma-separated, to standard output (scripts/test exports them).
#include "MongoTestServer.h"

#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mongo-sonde URI\n";
        return 2;
    }
    const std::string bericht = Ordavin::Test::Pruefen(argv[1]);
    std::cerr << bericht;
    std::istringstream zeilen(bericht);
    std::string zeile;
    std::string liste;
    while (std::getline(zeilen, zeile)) {
        const auto leer = zeile.find(' ');
        if (leer != std::string::npos && zeile.compare(leer, 4, " yes") == 0)
            liste += (liste.empty() ? "" : ",") + zeile.substr(0, leer);
    }
    std::cout << liste << "\n";
    return 0;
}
