#include "Rechnername.h"

#include <climits>
#include <unistd.h>

namespace Ordavin::Kern::Plattform {

std::string Rechnername() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    // A name cut at the buffer's end need not carry its terminator.
    name[sizeof name - 1] = '\0';
    return name;
}

} // namespace Ordavin::Kern::Plattform
