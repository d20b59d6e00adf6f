#pragma once

#include <span>

namespace Ordavin::Kern::Plattform {

/// Owns one open file descriptor and closes it.
class Dateideskriptor {
public:
    explicit Dateideskriptor(int fd) : fd_(fd) {}
    Dateideskriptor(const Dateideskriptor&) = delete;
    Dateideskriptor& operator=(const Dateideskriptor&) = delete;
    ~Dateideskriptor();

    int Get() const { return fd_; }

    /// Writes all bytes, carrying on after interruptions. Throws std::system_error.
    void AllesSchreiben(std::span<const char> bytes) const;

private:
    int fd_;
};

} // namespace Ordavin::Kern::Plattform
