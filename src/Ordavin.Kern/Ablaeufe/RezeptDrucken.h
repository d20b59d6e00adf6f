#pragma once

#include "Ablauffehler.h"

#include <Ordavin.Kern/Druck/Rezeptdruck.h>
#include <QImage>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Ordavin::Kern::Ablaeufe {

/// How a print reaches the printing path. Reaching it may fail, as the print itself may.
using Druckwegzugang = std::function<std::shared_ptr<Druck::IDruckweg>()>;

/// Printing a prescription, saving it as a PDF file and the previews of both, from the print dialog, the
/// send dialog and the prescriptions page. Each call runs on the thread pool; the print and the file
/// report their failures as values with the text the dialog shows.
class RezeptDrucken {
public:
    /// The template the prescription prints with (the practice's own, else the fixed one).
    static Druck::Druckvorlage VorlageLaden(const Druck::Datenbankzugang& datenbank,
                                            const Modell::Rezept& rezept, std::stop_token stop);

    RezeptDrucken(Modell::Rezept rezept, std::optional<Modell::Behandler> behandler,
                  Druck::Druckvorlage vorlage);

    /// The pages of the previews. A layout that cannot be drawn throws its `DruckFehler`.
    std::vector<QImage> Seitenbilder(double dpi, std::stop_token stop = {}) const;
    /// The pages as PNG files: what a PNG export of the page holds.
    std::vector<QByteArray> PngSeiten(double dpi) const;
    /// Characters that no font of this computer has; they stay empty on paper and in the PDF.
    QStringList FehlendeZeichen() const;

    /// Prints as one job titled after the prescription. `gespeichert` says whether the prescription was
    /// stored for it, which the text of a failure tells the user.
    std::optional<Ablauffehler> Drucken(const Druckwegzugang& druckweg, Druck::Druckauftrag auftrag,
                                        bool gespeichert) const;
    /// Writes the PDF into the file the user chose, through a temporary file: a failed write leaves a file
    /// that was there.
    std::optional<Ablauffehler> PdfSpeichern(const std::string& ziel, bool gespeichert) const;

    /// The sentence a print failure begins with.
    static std::string Vorsatz(bool gespeichert);
    /// The failure of a print or of a PDF file, also of the preparation before it.
    static Ablauffehler Druckfehler(std::exception_ptr fehler, bool gespeichert);
    static Ablauffehler PdfFehler(std::exception_ptr fehler, bool gespeichert);

private:
    Modell::Rezept m_rezept;
    std::optional<Modell::Behandler> m_behandler;
    Druck::Druckvorlage m_vorlage;
};

} // namespace Ordavin::Kern::Ablaeufe
