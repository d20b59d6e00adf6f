#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdio>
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

} // namespace DruckTest
