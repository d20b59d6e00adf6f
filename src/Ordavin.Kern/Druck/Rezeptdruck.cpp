/*
 * Turns a prescription and a template into output by holding one RezeptDokument and asking it for
 * a new Druck::Dokument on each PDF, image or missing-character call. A print job instead passes
 * the held document on to the path. VorlageLaden comes first when the template is to be read from
 * the database, then Rendern, then any outputs in any order.
 */
#include "Rezeptdruck.h"

#include <QBuffer>
#include <stdexcept>
#include <utility>

namespace Ordavin::Kern::Druck {

Druckvorlage Rezeptdruck::VorlageLaden(const Datenbankzugang& datenbank, const Modell::Rezept& rezept,
                                       std::stop_token stop) {
    std::shared_ptr<const Datenbank::Datenbank> db;
    try {
        db = datenbank ? datenbank() : nullptr;
    } catch (...) {
        // A database that cannot be opened counts as none: the fixed page always prints.
    }
    // The local pointer keeps the database alive until loading has returned.
    return Druckvorlage::Laden(db.get(), rezept.DrucklayoutId, std::move(stop));
}

Rezeptdruck Rezeptdruck::Rendern(Modell::Rezept rezept, std::optional<Modell::Behandler> behandler,
                                 Druckvorlage vorlage) {
    return Rezeptdruck(RezeptDokument(std::move(rezept), std::move(behandler), std::move(vorlage)));
}

Rezeptdruck::Rezeptdruck(RezeptDokument dokument) : dokument_(std::move(dokument)) {}

QByteArray Rezeptdruck::Pdf() const {
    return dokument_.Dokument().Pdf();
}

std::vector<QImage> Rezeptdruck::Seitenbilder(double dpi, std::stop_token stop) const {
    return dokument_.Dokument().Bilder(dpi, std::move(stop));
}

std::vector<QByteArray> Rezeptdruck::PngSeiten(double dpi, std::stop_token stop) const {
    std::vector<QByteArray> seiten;
    // All pages are drawn before the first is encoded, so a stop request has no effect during
    // encoding.
    for (const QImage& seite : Seitenbilder(dpi, std::move(stop))) {
        QByteArray png;
        QBuffer puffer(&png);
        puffer.open(QIODevice::WriteOnly);
        // For PNG, quality 100 means no compression.
        if (!seite.save(&puffer, "PNG", 100))
            throw std::runtime_error("eine Seite ließ sich nicht als PNG schreiben");
        seiten.push_back(std::move(png));
    }
    return seiten;
}

QStringList Rezeptdruck::FehlendeZeichen() const {
    return dokument_.Dokument().FehlendeZeichen();
}

void Rezeptdruck::Drucken(IDruckweg& weg, const Druckauftrag& auftrag, std::stop_token stop) const {
    weg.Drucken(auftrag, dokument_, std::move(stop));
}

} // namespace Ordavin::Kern::Druck
