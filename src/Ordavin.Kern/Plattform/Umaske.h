#pragma once

#include <sys/stat.h>

namespace Ordavin::Kern::Plattform {

/// Sets the process's umask for its lifetime and gives the earlier one back at its end. Root's entries
/// set their own first, so that the caller's umask never reaches root's files.
class Umaske {
public:
    explicit Umaske(mode_t maske) : vorher_(::umask(maske)) {}
    Umaske(const Umaske&) = delete;
    Umaske& operator=(const Umaske&) = delete;
    ~Umaske() { ::umask(vorher_); }

private:
    mode_t vorher_;
};

} // namespace Ordavin::Kern::Plattform
