#pragma once

#include "Element.h"
#include "Satz.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <stop_token>
#include <vector>

namespace Ordavin::Kern::Druck {

/// The one page type of a document: size and margins in millimetres, the page colour, the default
/// text style, and the areas. Background, header and footer are drawn on every page; the content
/// flows over as many pages as it needs.
struct Seitenvorlage {
    double BreiteMm = 148;
    double HoeheMm = 210;
    double RandObenMm = 0, RandUntenMm = 0, RandLinksMm = 0, RandRechtsMm = 0;
    QColor Farbe = Qt::white;
    TextStil Stil;
    Behaelter Hintergrund;
    Behaelter Kopf;
    Behaelter Inhalt;
    Behaelter Fuss;
};

struct Metadaten {
    QString Titel, Autor, Ersteller, Produzent;
    QDateTime Erstellt, Geaendert;
    /// Further entries of the document information, written as they stand ("/Name (wert)").
    QByteArray Zusatz{};
};

/// A document of the page-layout model. Each output composes and lays out the pages anew from `aufbau`,
/// so one document may be turned into a PDF and page images on several threads at once. Content that
/// fits on no page fails with `DruckFehler`.
class Dokument {
public:
    using Aufbau = std::function<void(Seitenvorlage&)>;
    explicit Dokument(Aufbau aufbau, Metadaten metadaten = {});

    QByteArray Pdf() const;
    /// The pages as pictures; a stop request is looked at before each page and ends the work as
    /// `Velmora::Core::OperationCanceled`.
    std::vector<QImage> Bilder(double dpi, std::stop_token stop = {}) const;
    int Seitenzahl() const;
    /// The characters of the document's text that no font of this machine has, each once, in the order
    /// they first appear: they stay empty in the PDF and on the pages.
    QStringList FehlendeZeichen() const;
    /// The pages laid out once, for a caller that wants more than one output of the same layout.
    Satz Setzen() const;

private:
    Satz Durchgang(int gesamt, Setzkasten& kasten) const;
    Aufbau aufbau_;
    Metadaten metadaten_;
};

} // namespace Ordavin::Kern::Druck
