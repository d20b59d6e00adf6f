#pragma once

#include <filesystem>
#include <string_view>

namespace Ordavin::Kern::Diagnose {

/// A new folder of the self-test with a unique name under the user's temporary folder ($TMPDIR, else
/// /tmp), readable by its owner only. Removed with its content when the object ends, unless
/// `Entfernen` has done so; a failure of that removal is then ignored.
class Probeordner {
public:
    /// `praefix` begins the folder's name. Throws std::filesystem::filesystem_error when the folder
    /// cannot be made.
    explicit Probeordner(std::string_view praefix);
    Probeordner(const Probeordner&) = delete;
    Probeordner& operator=(const Probeordner&) = delete;
    ~Probeordner();

    const std::filesystem::path& Pfad() const { return pfad_; }

    /// Removes the folder with its content now; throws std::filesystem::filesystem_error on failure.
    void Entfernen();
    /// The same, with an input/output failure ignored (the folder then stays); only a refused right
    /// reaches the caller.
    void EntfernenWennMoeglich();

private:
    std::filesystem::path pfad_;
    bool entfernt_ = false;
};

} // namespace Ordavin::Kern::Diagnose
