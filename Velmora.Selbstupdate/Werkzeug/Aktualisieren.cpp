// The updater program: finishes an update (or goes back one version) after the program has ended.
// Started by the packaging layer from the running version's folder; writes its lines to standard
// error, which the packaging layer sends to "packages/aktualisieren.log".

#include <Velmora.Selbstupdate/Paket/Updater.h>
#include <csignal>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

namespace {

void Log(std::string_view text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::cerr << stamp << ' ' << text << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velmora::Selbstupdate::Paket;
    // The program that started us may close our terminal or session on its way out.
    std::signal(SIGHUP, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto request = ParseUpdaterArguments(arguments);
    if (!request) {
        Log("Aufruf: anwenden --wurzel ORDNER --paket DATEI --sha256 HEX --version V --programm PFAD "
            "--warten PID "
            "[-- ARGUMENTE] | zurueck --wurzel ORDNER --programm PFAD --warten PID [-- ARGUMENTE]");
        return 64;
    }
    if (const auto* apply = std::get_if<ApplyRequest>(&*request))
        return ApplyUpdate(*apply, Log);
    return RollBack(std::get<RollbackRequest>(*request), Log);
}
