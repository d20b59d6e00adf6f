#pragma once

#include <optional>
#include <string_view>

namespace Ordavin::Kern::Druck {

/// Printers that never put the prescription on paper: queues that write a file (print-to-PDF, "file:")
/// or discard the job.
class VirtuelleDrucker {
public:
    /// By the queue's device URI; a queue without one prints on paper.
    static bool Ist(const std::optional<std::string_view>& geraet);
    /// The queue writes PDF files: its device is "cups-pdf:".
    static bool IstPdf(const std::optional<std::string_view>& geraet);
};

} // namespace Ordavin::Kern::Druck
