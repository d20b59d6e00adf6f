#pragma once

#include <cstddef>
#include <string>

namespace Velmora::Core {

/// `bytes` random bytes from the kernel as lower-case hex digits (twice as many), for names nobody can
/// guess. Throws std::system_error.
std::string RandomHex(std::size_t bytes);

} // namespace Velmora::Core
