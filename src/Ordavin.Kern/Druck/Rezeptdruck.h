#pragma once

#include "Druckvorlage.h"
#include "Druckweg.h"
#include "RezeptDokument.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Ordavin::Kern::Druck {

/// How a caller reaches the practice's database for a print. Opening it may fail, as any read from it
/// may; none means the workstation has no database.
using Datenbankzugang = std::function<std::shared_ptr<const Datenbank::Datenbank>()>;

/// A prescription rendered with one template, in every form the program puts it out: the PDF that is
/// filed, attached or saved, the page images of the previews, the job of the printing path, and the
/// characters no font has. The save, printing, sending, the previews and the layout designer all go
/// through `VorlageLaden` and `Rendern`, so that paper, PDF and preview never differ.
///
/// Each output composes the pages anew: one rendering may serve several threads at once, and an error of
/// a layout script surfaces as `DruckFehler` from the output, not from `Rendern`.
class Rezeptdruck {
public:
    /// The template the prescription prints with: all layouts, the practice data and the prescription's
    /// own layout, else the standard one. No database, one that cannot be opened and any failure while
    /// loading give the fixed template, because a print must never fail for want of its layout; a stop
    /// request is passed on as `Velmora::Core::OperationCanceled`.
    static Druckvorlage VorlageLaden(const Datenbankzugang& datenbank, const Modell::Rezept& rezept,
                                     std::stop_token stop);
    /// The prescription with this template: the loaded one, the one the user chose in the print dialog,
    /// or the designer's unsaved layout.
    static Rezeptdruck Rendern(Modell::Rezept rezept, std::optional<Modell::Behandler> behandler,
                               Druckvorlage vorlage);

    QByteArray Pdf() const;
    /// A stop request is looked at before each page and ends the work as `Velmora::Core::OperationCanceled`.
    std::vector<QImage> Seitenbilder(double dpi, std::stop_token stop = {}) const;
    /// The page images as PNG files, written unpacked: they stay on this computer and decode fastest.
    std::vector<QByteArray> PngSeiten(double dpi, std::stop_token stop = {}) const;
    QStringList FehlendeZeichen() const;
    /// Hands the prescription to the printing path as one job; blocks as the path does.
    void Drucken(IDruckweg& weg, const Druckauftrag& auftrag, std::stop_token stop) const;

private:
    explicit Rezeptdruck(RezeptDokument dokument);
    RezeptDokument dokument_;
};

} // namespace Ordavin::Kern::Druck
