#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace DruckTest {

/// The output of a poppler tool run over the PDF bytes.
inline std::string Poppler(const std::string& werkzeug, const QByteArray& pdf,
                           const std::string& optionen = {}) {
    const auto pfad = std::filesystem::temp_directory_path() /
                      ("ordavin-druck-" + std::to_string(::getpid()) + "-" + werkzeug + ".pdf");
    {
        std::ofstream aus(pfad, std::ios::binary);
        aus.write(pdf.constData(), pdf.size());
    }
    const std::string befehl = werkzeug + " " + optionen + " '" + pfad.string() + "' " +
                               (werkzeug == "pdftotext" ? "- " : "") + "2>&1";
    std::string ergebnis;
    if (FILE* rohr = ::popen(befehl.c_str(), "r")) {
        char puffer[4096];
        std::size_t n;
        while ((n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0)
            ergebnis.append(puffer, n);
        ::pclose(rohr);
    }
    std::filesystem::remove(pfad);
    return ergebnis;
}

/// Keeps a page image in the build folder for a person to look at.
inline void Ablegen(const QImage& bild, const std::string& name) {
    bild.save(QString::fromStdString(std::string(ORDAVIN_TESTAUSGABE) + "/" + name + ".png"));
}

// Share of pixels whose colour differs by more than a small step in any channel; anti-aliasing of a
// font build may move single edge pixels, a layout change moves thousands.
inline double Abweichung(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    long anders = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r);
            const QRgb q = y.pixel(c, r);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                std::abs(qBlue(p) - qBlue(q)) > 40)
                ++anders;
        }
    return double(anders) / (double(x.width()) * x.height());
}

/// Compares a page with its reference in tests/data/druck; ORDAVIN_REFERENZBILDER_NEU=1 writes new
/// references, to be looked at before they are committed.
inline double Referenzvergleich(const QImage& seite, const std::string& name) {
    const QString referenz =
        QString::fromStdString(std::string(ORDAVIN_TESTDATEN) + "/druck/" + name + ".png");
    if (std::getenv("ORDAVIN_REFERENZBILDER_NEU"))
        seite.save(referenz);
    const QImage erwartet(referenz);
    return erwartet.isNull() ? 1.0 : Abweichung(seite, erwartet);
}

} // namespace DruckTest
