/*
 * Closes the owned descriptor at the end of its life and loops over write until the whole span is
 * out.
 */
#include "Dateideskriptor.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Kern::Plattform {

Dateideskriptor::~Dateideskriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

void Dateideskriptor::AllesSchreiben(std::span<const char> bytes) const {
    std::size_t geschrieben = 0;
    while (geschrieben < bytes.size()) {
        const auto n = ::write(fd_, bytes.data() + geschrieben, bytes.size() - geschrieben);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "write");
        // write may take fewer bytes than asked: after 4 of 10, the next call starts at offset 4
        // with 6 left.
        geschrieben += static_cast<std::size_t>(n);
    }
}

} // namespace Ordavin::Kern::Plattform
