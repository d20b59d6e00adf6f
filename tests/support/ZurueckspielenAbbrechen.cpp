// A program killed in the middle of a restore: restores an archive and dies by SIGKILL when the restore
// starts the n-th command of the given name, without any of its own clean-up, so that the tests see what the
// next start finds.
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: zurueckspielen-abbrechen URI DATENBANK ARCHIV BEFEHL N\n";
        return 2;
    }
    using namespace Ordavin::Kern;
    const std::string befehl = argv[4];
    const int n = std::stoi(argv[5]);
    int gesehen = 0;
    const auto verbindung = Datenbank::Datenbank::Client(argv[1]);
    // Called before the command goes out: the n-th never reaches the server.
    verbindung->BefehleBeobachten([&](std::string_view name, const Datenbank::BsonDokument&) {
        if (name == befehl && ++gesehen == n)
            std::raise(SIGKILL);
    });
    try {
        Sicherung::Datensicherung::Zurueckspielen(Datenbank::MongoDatenbank(*verbindung, argv[2]), argv[3],
                                                  nullptr, {});
    } catch (const std::exception& fehler) {
        std::cerr << fehler.what() << "\n";
        return 1;
    }
    std::cerr << "the restore ended before its " << n << ". " << befehl << "\n";
    return 3;
}
