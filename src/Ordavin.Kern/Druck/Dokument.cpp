#include "Dokument.h"

#include "DruckFehler.h"
#include "PdfEinrichtung.h"
#include "Schriftarten.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <Velmora.Core/Cancellation.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Ordavin::Kern::Druck {

namespace {

// A content that keeps coming back without shrinking would otherwise make pages forever.
constexpr int HoechsteSeitenzahl = 1000;

// The PDF writer knows title and creator only; the full document information is appended as an
// incremental update, which every reader takes over the first dictionary.
QByteArray PdfText(const QString& text) {
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + ">";
}

QByteArray PdfDatum(const QDateTime& zeit) {
    const int versatz = zeit.offsetFromUtc();
    const int minuten = std::abs(versatz) / 60;
    return "(D:" + zeit.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + (versatz < 0 ? "-" : "+") +
           QByteArray::number(minuten / 60).rightJustified(2, '0') + "'" +
           QByteArray::number(minuten % 60).rightJustified(2, '0') + "')";
}

void InfoAnhaengen(QByteArray& pdf, const Metadaten& m) {
    static const QRegularExpression trailer(QStringLiteral(R"(trailer\s*<<(.*?)>>\s*startxref\s*(\d+))"),
                                            QRegularExpression::DotMatchesEverythingOption);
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
    pdf += "xref\n" + QByteArray::number(nummer) + " 1\n" +
           QByteArray::number(objekt).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
           QByteArray::number(nummer + 1) + " /Root " + root.captured(1).toLatin1() + " R /Info " +
           QByteArray::number(nummer) + " 0 R /Prev " + letzter.captured(2).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
}

/// A length in points as the messages write it: millimetres, one decimal, rounded up ("4,3 mm").
std::string MmText(double punkte) {
    const double zehntel = std::ceil(std::max(punkte, 0.0) * 25.4 / 72.0 * 10 - 1e-6);
    const auto ganz = static_cast<long long>(zehntel);
    return std::to_string(ganz / 10) + "," + std::to_string(ganz % 10) + " mm";
}

/// The height a header or footer takes when nothing limits it.
double Natuerlich(const Behaelter& bereich, double breite, const Umgebung& u) {
    return bereich.Messen(QSizeF(breite, 1e9), u).Hoehe;
}

} // namespace

struct Dokument::Ausgabe {
    virtual ~Ausgabe() = default;
    /// The painter of the page, scaled to points with the origin at the page's top left corner.
    virtual QPainter* Beginne(int seite, const Seitenvorlage& vorlage) = 0;
    virtual void Beende() = 0;
};

Dokument::Dokument(Aufbau aufbau, Metadaten metadaten)
    : aufbau_(std::move(aufbau)), metadaten_(std::move(metadaten)) {
    PdfEinrichtung::Einrichten();
}

int Dokument::Seiten(int gesamt, Ausgabe* ausgabe, QString* gesammelt) const {
    Seitenvorlage v;
    aufbau_(v);
    const double breite = Mm(v.BreiteMm - v.RandLinksMm - v.RandRechtsMm);
    const double hoehe = Mm(v.HoeheMm - v.RandObenMm - v.RandUntenMm);
    const double links = Mm(v.RandLinksMm);
    const double oben = Mm(v.RandObenMm);
    if (breite <= 0 || hoehe <= 0)
        throw DruckFehler("Die Ränder der Seite lassen keinen Platz für den Inhalt.");
    for (int seite = 1;; ++seite) {
        if (seite > HoechsteSeitenzahl)
            throw DruckFehler("Das Dokument würde mehr als " + std::to_string(HoechsteSeitenzahl) +
                              " Seiten lang; der Inhalt kommt nicht zum Ende.");
        Umgebung u{seite, gesamt, v.Stil};
        u.Gesammelt = gesammelt;
        const QSizeF raum(breite, hoehe);
        const Mass kopf = v.Kopf.Messen(raum, u);
        if (kopf.Art != Passt::Ganz)
            throw DruckFehler("Der Kopf der Seite ist um " + MmText(Natuerlich(v.Kopf, breite, u) - hoehe) +
                              " höher als der Platz zwischen den Rändern der Seite (" + MmText(hoehe) +
                              "). Bitte den Kopf der Druckvorlage kürzen.");
        const Mass fuss = v.Fuss.Messen(QSizeF(breite, hoehe - kopf.Hoehe), u);
        if (fuss.Art != Passt::Ganz) {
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
        QPainter* maler = ausgabe ? ausgabe->Beginne(seite, v) : nullptr;
        if (maler)
            maler->fillRect(QRectF(0, 0, Mm(v.BreiteMm), Mm(v.HoeheMm)), v.Farbe);
        if (v.Hintergrund.Messen(raum, u).Art != Passt::Nichts)
            v.Hintergrund.Zeichnen(maler, QRectF(links, oben, breite, hoehe), u);
        v.Kopf.Zeichnen(maler, QRectF(links, oben, breite, kopf.Hoehe), u);
        v.Inhalt.Zeichnen(maler, inhaltsort, imInhalt);
        v.Fuss.Zeichnen(maler, QRectF(links, oben + hoehe - fuss.Hoehe, breite, fuss.Hoehe), u);
        if (ausgabe)
            ausgabe->Beende();
        if (inhalt.Art == Passt::Ganz)
            return seite;
    }
}

int Dokument::Zaehlen() const {
    // The first pass counts the pages; page numbers such as "1 von 2" need the count, and since a
    // wider total may move a line break, a count that changes is laid out once more.
    int gesamt = Seiten(0, nullptr);
    for (int versuch = 0; versuch < 3; ++versuch) {
        const int neu = Seiten(gesamt, nullptr);
        if (neu == gesamt)
            break;
        gesamt = neu;
    }
    return gesamt;
}

int Dokument::Seitenzahl() const {
    return Zaehlen();
}

QStringList Dokument::FehlendeZeichen() const {
    QString text;
    Seiten(0, nullptr, &text);
    return Schriftarten::FehlendeZeichen(text);
}

QByteArray Dokument::Pdf() const {
    const int gesamt = Zaehlen();
    QByteArray daten;
    {
        QBuffer puffer(&daten);
        puffer.open(QIODevice::WriteOnly);
        struct PdfAusgabe : Ausgabe {
            QBuffer* Puffer;
            const Metadaten* Angaben;
            std::unique_ptr<QPdfWriter> Schreiber;
            std::unique_ptr<QPainter> Maler;
            QPainter* Beginne(int seite, const Seitenvorlage& v) override {
                if (seite == 1) {
                    Schreiber = std::make_unique<QPdfWriter>(Puffer);
                    Schreiber->setPageSize(QPageSize(QSizeF(v.BreiteMm, v.HoeheMm), QPageSize::Millimeter,
                                                     QString(), QPageSize::ExactMatch));
                    Schreiber->setPageMargins(QMarginsF(0, 0, 0, 0));
                    Schreiber->setTitle(Angaben->Titel);
                    Schreiber->setCreator(Angaben->Ersteller);
                    Maler = std::make_unique<QPainter>(Schreiber.get());
                } else {
                    Schreiber->newPage();
                }
                Maler->resetTransform();
                const double faktor = Schreiber->resolution() / 72.0;
                Maler->scale(faktor, faktor);
                Maler->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                      QPainter::SmoothPixmapTransform);
                return Maler.get();
            }
            void Beende() override {}
        } ausgabe;
        ausgabe.Puffer = &puffer;
        ausgabe.Angaben = &metadaten_;
        Seiten(gesamt, &ausgabe);
        ausgabe.Maler->end();
    }
    InfoAnhaengen(daten, metadaten_);
    return daten;
}

std::vector<QImage> Dokument::Bilder(double dpi, std::stop_token stop) const {
    Velmora::Core::ThrowIfStopRequested(stop);
    const int gesamt = Zaehlen();
    struct BildAusgabe : Ausgabe {
        double Dpi = 96;
        std::stop_token Stop;
        std::vector<QImage> Seiten;
        std::unique_ptr<QPainter> Maler;
        QPainter* Beginne(int, const Seitenvorlage& v) override {
            // A preview that nobody waits for any more stops at the next page.
            Velmora::Core::ThrowIfStopRequested(Stop);
            const auto punkte = [this](double mm) { return static_cast<int>(std::lround(mm / 25.4 * Dpi)); };
            QImage bild(punkte(v.BreiteMm), punkte(v.HoeheMm), QImage::Format_ARGB32_Premultiplied);
            const int proMeter = static_cast<int>(std::lround(Dpi / 0.0254));
            bild.setDotsPerMeterX(proMeter);
            bild.setDotsPerMeterY(proMeter);
            bild.fill(Qt::white);
            Seiten.push_back(std::move(bild));
            Maler = std::make_unique<QPainter>(&Seiten.back());
            Maler->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                  QPainter::SmoothPixmapTransform);
            Maler->scale(Dpi / 72.0, Dpi / 72.0);
            return Maler.get();
        }
        void Beende() override { Maler.reset(); }
    } ausgabe;
    ausgabe.Dpi = dpi;
    ausgabe.Stop = std::move(stop);
    Seiten(gesamt, &ausgabe);
    return std::move(ausgabe.Seiten);
}

} // namespace Ordavin::Kern::Druck
