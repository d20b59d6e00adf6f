#include "Prozessalter.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Ordavin {

double MillisekundenSeitProzessstart() {
    // Both values count from the machine's boot, so the wall clock may change without effect.
    std::ifstream stat("/proc/self/stat");
    std::string zeile;
    std::getline(stat, zeile);
    // The command name may hold blanks; the fields after it follow its closing parenthesis.
    std::istringstream felder(zeile.substr(zeile.rfind(')') + 2));
    std::string feld;
    unsigned long long startTicks = 0;
    for (int nummer = 3; felder >> feld; ++nummer) {
        if (nummer == 22) {
            startTicks = std::stoull(feld);
            break;
        }
    }
    double seitBoot = 0;
    std::ifstream("/proc/uptime") >> seitBoot;
    return (seitBoot - static_cast<double>(startTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK))) *
           1000.0;
}

} // namespace Ordavin
