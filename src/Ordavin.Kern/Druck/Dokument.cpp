/*
 * Lays a document out page by page and paints the result as a PDF or as page images. Each output
 * goes through Setzen, which repeats Durchgang until the total page count shown on the pages
 * settles or the attempts run out. The layout works in points, 72 to the inch, so each output
 * scales its painter to its own resolution. One Setzkasten serves all passes of a layout and none
 * is kept in the object. The PDF's document information is appended once the writer has finished.
 */
#include "Dokument.h"

#include "DruckFehler.h"
#include "PdfEinrichtung.h"
#include "Setzkasten.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <cmath>
#include <string>

namespace Ordavin::Kern::Druck {

namespace {

// A content that keeps coming back without shrinking would otherwise make pages forever.
constexpr int HoechsteSeitenzahl = 1000;

// The PDF writer knows title and creator only; the full document information is appended as an
// incremental update, which every reader takes over the first dictionary.
QByteArray PdfText(const QString& text) {
    // Hex digits of the UTF-16 units after the byte order mark FEFF, which spares escaping
    // brackets and backslashes: "Aß" gives <FEFF004100DF>.
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + ">";
}

// The sign is written apart from the amount, so an offset of -12600 seconds becomes 210 minutes
// and ends in -03'30', without a minus inside either field.
QByteArray PdfDatum(const QDateTime& zeit) {
    const int versatz = zeit.offsetFromUtc();
    const int minuten = std::abs(versatz) / 60;
    return "(D:" + zeit.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + (versatz < 0 ? "-" : "+") +
           QByteArray::number(minuten / 60).rightJustified(2, '0') + "'" +
           QByteArray::number(minuten % 60).rightJustified(2, '0') + "')";
}

// The update holds one new object, a table section for it and a trailer. Existing bytes stay where
// they are, because the offsets in the older table count from the start of the data.
void InfoAnhaengen(QByteArray& pdf, const Metadaten& m) {
    static const QRegularExpression trailer(QStringLiteral(R"(trailer\s*<<(.*?)>>\s*startxref\s*(\d+))"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The last trailer is the one in force. Latin-1 gives one character per byte, so binary
    // streams do not disturb the search.
    QRegularExpressionMatch letzter;
    for (auto it = trailer.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        letzter = it.next();
    if (!letzter.hasMatch())
        throw DruckFehler("Das PDF lässt sich nicht mit den Dokumentangaben versehen.");
    const QString dict = letzter.captured(1);
    const auto root = QRegularExpression(QStringLiteral(R"(/Root\s+(\d+\s+\d+)\s+R)")).match(dict);
    const auto size = QRegularExpression(QStringLiteral(R"(/Size\s+(\d+))")).match(dict);
    if (!root.hasMatch() || !size.hasMatch())
        throw DruckFehler("Das PDF lässt sich nicht mit den Dokumentangaben versehen.");
    // /Size is one more than the highest object number, hence the first free one: with /Size 12
    // the new object is 12 and the new trailer says 13.
    const int nummer = size.captured(1).toInt();
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    const qsizetype objekt = pdf.size();
    pdf += QByteArray::number(nummer) + " 0 obj\n<<";
    const auto eintrag = [&](const char* name, const QString& wert) {
        if (!wert.isEmpty())
            pdf += QByteArray("\n/") + name + " " + PdfText(wert);
    };
    eintrag("Title", m.Titel);
    eintrag("Author", m.Autor);
    eintrag("Creator", m.Ersteller);
    eintrag("Producer", m.Produzent);
    if (m.Erstellt.isValid())
        pdf += "\n/CreationDate " + PdfDatum(m.Erstellt);
    if (m.Geaendert.isValid())
        pdf += "\n/ModDate " + PdfDatum(m.Geaendert);
    if (!m.Zusatz.isEmpty())
        pdf += "\n" + m.Zusatz;
    pdf += "\n>>\nendobj\n";
    const qsizetype xref = pdf.size();
    // A table entry must be exactly 20 bytes, hence the ten-digit offset and the blank before the
    // line break. /Prev leads readers to the older table with the other objects.
    pdf += "xref\n" + QByteArray::number(nummer) + " 1\n" +
           QByteArray::number(objekt).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
           QByteArray::number(nummer + 1) + " /Root " + root.captured(1).toLatin1() + " R /Info " +
           QByteArray::number(nummer) + " 0 R /Prev " + letzter.captured(2).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
}

/// A length in points as the messages write it: millimetres, one decimal, rounded up ("4,3 mm").
std::string MmText(double punkte) {
    // 12 points are 4.233 mm or 42.33 tenths, shown as "4,3 mm", so shortening by the stated
    // length is enough. The tiny deduction keeps floating-point noise from adding a tenth to an
    // exact length.
    const double zehntel = std::ceil(std::max(punkte, 0.0) * 25.4 / 72.0 * 10 - 1e-6);
    const auto ganz = static_cast<long long>(zehntel);
    return std::to_string(ganz / 10) + "," + std::to_string(ganz % 10) + " mm";
}

/// The height a header or footer takes when nothing limits it.
double Natuerlich(const Behaelter& bereich, double breite, const Umgebung& u) {
    // Called only after a part has failed to fit, to tell the message by how much.
    return bereich.Messen(QSizeF(breite, 1e9), u).Hoehe;
}

} // namespace

Dokument::Dokument(Aufbau aufbau, Metadaten metadaten)
    : aufbau_(std::move(aufbau)), metadaten_(std::move(metadaten)) {
    PdfEinrichtung::Einrichten();
}

// One complete layout for an assumed total, 0 while it is unknown. The template is built afresh
// each time, since drawing has to use the content up page by page for the loop to end.
Satz Dokument::Durchgang(int gesamt, Setzkasten& kasten) const {
    Seitenvorlage v;
    aufbau_(v);
    const double breite = Mm(v.BreiteMm - v.RandLinksMm - v.RandRechtsMm);
    const double hoehe = Mm(v.HoeheMm - v.RandObenMm - v.RandUntenMm);
    const double links = Mm(v.RandLinksMm);
    const double oben = Mm(v.RandObenMm);
    if (breite <= 0 || hoehe <= 0)
        throw DruckFehler("Die Ränder der Seite lassen keinen Platz für den Inhalt.");
    Satz satz;
    satz.BreiteMm = v.BreiteMm;
    satz.HoeheMm = v.HoeheMm;
    for (int seite = 1;; ++seite) {
        if (seite > HoechsteSeitenzahl)
            throw DruckFehler("Das Dokument würde mehr als " + std::to_string(HoechsteSeitenzahl) +
                              " Seiten lang; der Inhalt kommt nicht zum Ende.");
        Umgebung u{seite, gesamt, v.Stil};
        u.Kasten = &kasten;
        const QSizeF raum(breite, hoehe);
        const Mass kopf = v.Kopf.Messen(raum, u);
        if (kopf.Art != Passt::Ganz)
            throw DruckFehler("Der Kopf der Seite ist um " + MmText(Natuerlich(v.Kopf, breite, u) - hoehe) +
                              " höher als der Platz zwischen den Rändern der Seite (" + MmText(hoehe) +
                              "). Bitte den Kopf der Druckvorlage kürzen.");
        const Mass fuss = v.Fuss.Messen(QSizeF(breite, hoehe - kopf.Hoehe), u);
        if (fuss.Art != Passt::Ganz) {
            // Tells a footer that is too high by itself from one that only lacks room beside the
            // header. With 500 points of height, a header of 300 and a footer of 250, the message
            // names both and 50 points, "17,7 mm".
            const double fusshoehe = Natuerlich(v.Fuss, breite, u);
            if (fusshoehe > hoehe)
                throw DruckFehler("Der Fuß der Seite ist um " + MmText(fusshoehe - hoehe) +
                                  " höher als der Platz zwischen den Rändern der Seite (" + MmText(hoehe) +
                                  "). Bitte den Fuß der Druckvorlage kürzen.");
            throw DruckFehler("Kopf und Fuß der Seite sind zusammen um " +
                              MmText(kopf.Hoehe + fusshoehe - hoehe) +
                              " höher als der Platz zwischen den Rändern der Seite (" + MmText(hoehe) +
                              "). Bitte Kopf oder Fuß der Druckvorlage kürzen.");
        }
        const QRectF inhaltsort(links, oben + kopf.Hoehe, breite, hoehe - kopf.Hoehe - fuss.Hoehe);
        Umgebung imInhalt = u;
        imInhalt.Seitenraum = inhaltsort.height();
        const Mass inhalt = v.Inhalt.Messen(inhaltsort.size(), imInhalt);
        if (inhalt.Art == Passt::Nichts)
            throw DruckFehler((inhalt.Teilname.empty() ? std::string("Ein Teil des Inhalts")
                                                       : "Eine Zeile von " + inhalt.Teilname) +
                              " ist " + (inhalt.Fehlt > 0 ? "um " + MmText(inhalt.Fehlt) + " " : "") +
                              "größer als der Platz zwischen Kopf und Fuß einer Seite (" +
                              MmText(inhaltsort.height()) +
                              ") und passt auf keine Seite. Bitte Kopf oder Fuß der Druckvorlage kürzen.");
        // Drawing starts only when all parts have been measured, and later parts cover earlier
        // ones: page colour up to the edges, background, header, content, footer. A background
        // that does not fit is left out without an error.
        Seitenbild& bild = satz.Seiten.emplace_back();
        bild.Flaeche(QRectF(0, 0, Mm(v.BreiteMm), Mm(v.HoeheMm)), v.Farbe);
        if (v.Hintergrund.Messen(raum, u).Art != Passt::Nichts)
            v.Hintergrund.Zeichnen(bild, QRectF(links, oben, breite, hoehe), u);
        v.Kopf.Zeichnen(bild, QRectF(links, oben, breite, kopf.Hoehe), u);
        v.Inhalt.Zeichnen(bild, inhaltsort, imInhalt);
        v.Fuss.Zeichnen(bild, QRectF(links, oben + hoehe - fuss.Hoehe, breite, fuss.Hoehe), u);
        // Any other result means content is left for another page. Testing after the drawing gives
        // every document at least one page.
        if (inhalt.Art == Passt::Ganz)
            return satz;
    }
}

Satz Dokument::Setzen() const {
    // Texts are shaped once for all passes. Page numbers such as "1 von 2" need the count, which only
    // the layout itself finds: a document that shows the total is laid out once more with it, and since
    // a wider total may move a line break, a count that changes then is laid out once more again.
    Setzkasten kasten;
    // If this pass finds 9 pages, the next assumes 9; should that one need 10, a third assumes 10
    // and is returned if it comes to 10 itself.
    Satz satz = Durchgang(0, kasten);
    if (!kasten.SeitenzahlGefragt())
        return satz;
    int gesamt = satz.Seitenzahl();
    for (int versuch = 0; versuch < 3; ++versuch) {
        satz = Durchgang(gesamt, kasten);
        if (satz.Seitenzahl() == gesamt)
            return satz;
        gesamt = satz.Seitenzahl();
    }
    // Counts that keep alternating end here, after five passes at most, with the last layout taken
    // as it comes.
    return Durchgang(gesamt, kasten);
}

int Dokument::Seitenzahl() const {
    return Setzen().Seitenzahl();
}

QStringList Dokument::FehlendeZeichen() const {
    return Setzen().FehlendeZeichen();
}

QByteArray Dokument::Pdf() const {
    const Satz satz = Setzen();
    QByteArray daten;
    {
        QBuffer puffer(&daten);
        puffer.open(QIODevice::WriteOnly);
        QPdfWriter schreiber(&puffer);
        // ExactMatch keeps the size from snapping to a similar standard format. The margins are
        // zero because the layout's positions already include them.
        schreiber.setPageSize(QPageSize(QSizeF(satz.BreiteMm, satz.HoeheMm), QPageSize::Millimeter, QString(),
                                        QPageSize::ExactMatch));
        schreiber.setPageMargins(QMarginsF(0, 0, 0, 0));
        schreiber.setTitle(metadaten_.Titel);
        schreiber.setCreator(metadaten_.Ersteller);
        QPainter maler(&schreiber);
        const double faktor = schreiber.resolution() / 72.0;
        for (int seite = 1; seite <= satz.Seitenzahl(); ++seite) {
            if (seite > 1)
                schreiber.newPage();
            // Scaling multiplies onto the current transform, so without the reset the second page
            // would be enlarged twice.
            maler.resetTransform();
            maler.scale(faktor, faktor);
            maler.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                 QPainter::SmoothPixmapTransform);
            satz.Zeichnen(maler, seite);
        }
        maler.end();
    }
    // Must follow the block: the trailer searched for here exists only once painting has ended,
    // and the buffer must no longer use the array.
    InfoAnhaengen(daten, metadaten_);
    return daten;
}

// The layout itself does not look at the stop request, so one that arrives meanwhile takes effect
// before the first page.
std::vector<QImage> Dokument::Bilder(double dpi, std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const Satz satz = Setzen();
    // 148 mm at 96 dpi are 559.37, so the picture is 559 pixels wide.
    const auto punkte = [dpi](double mm) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); };
    const int proMeter = static_cast<int>(std::lround(dpi / 0.0254));
    std::vector<QImage> bilder;
    for (int seite = 1; seite <= satz.Seitenzahl(); ++seite) {
        // A preview that nobody waits for any more stops at the next page.
        Velmora::Core::ThrowIfStopRequested(stop);
        QImage bild(punkte(satz.BreiteMm), punkte(satz.HoeheMm), QImage::Format_ARGB32_Premultiplied);
        bild.setDotsPerMeterX(proMeter);
        bild.setDotsPerMeterY(proMeter);
        bild.fill(Qt::white);
        {
            // The inner block ends the painter before its image is moved away.
            QPainter maler(&bild);
            maler.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                 QPainter::SmoothPixmapTransform);
            maler.scale(dpi / 72.0, dpi / 72.0);
            satz.Zeichnen(maler, seite);
        }
        bilder.push_back(std::move(bild));
    }
    return bilder;
}

} // namespace Ordavin::Kern::Druck
