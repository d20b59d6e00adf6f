/*
 * Fills a buffer with random bytes from the kernel and spells each byte as two hex digits.
 */
#include "RandomHex.h"

#include <cerrno>
#include <sys/random.h>
#include <system_error>
#include <vector>

namespace Velmora::Core {

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked for, so the rest is requested again; a signal
    // merely repeats the call.
    while (filled < bytes) {
        const auto n = ::getrandom(random.data() + filled, bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "Zufallszahlen nicht verfügbar");
        }
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes);
    for (const auto byte : random) {
        // High half first: 0x3f gives "3f".
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0f];
    }
    return hex;
}

} // namespace Velmora::Core
