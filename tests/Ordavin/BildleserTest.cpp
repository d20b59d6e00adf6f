/*
 * Checks how Bildleser decides whether a file counts as a picture, what it hands back and which
 * text it gives when it refuses. Files are written through Bilddateien, and the returned path goes
 * to the reader, whose result is compared by bytes, decoded picture and error text. The first test
 * needs no file, because it asks the check of the leading bytes directly.
 */
#include "Ordavin/ViewModels/Bildleser.h"

#include "TemporaererOrdner.h"
#include "Warten.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using Ordavin::ViewModels::Bildleser;

// The two texts differ, so a refusal for size can be told from one for content.
const Bildleser::Texte Texte{QStringLiteral("zu groß"), QStringLiteral("kein Bild")};

// Takes int because values such as 0x89 do not fit a signed char and would be a narrowing error in
// a braced list.
QByteArray Bytes(std::initializer_list<int> werte) {
    QByteArray b;
    for (const int w : werte)
        b.append(static_cast<char>(w));
    return b;
}

/// A small picture in the given format, as its file holds it.
QByteArray Bilddatei(const char* format) {
    // RGB32 carries no alpha, so PNG and JPEG can both hold the picture.
    QImage bild(40, 20, QImage::Format_RGB32);
    bild.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(bild.save(&puffer, format));
    return bytes;
}

struct Bilddateien {
    Ordavin::Kern::Test::TemporaererOrdner ordner;

    QString schreiben(const QString& name, const QByteArray& bytes) {
        const auto pfad = QString::fromStdString((ordner.Pfad() / name.toStdString()).string());
        QFile datei(pfad);
        EXPECT_TRUE(datei.open(QIODevice::WriteOnly));
        // A short write would shift the sizes that the limit test depends on.
        EXPECT_EQ(datei.write(bytes), bytes.size());
        return pfad;
    }
};

// PNG needs its four leading bytes and JPEG its three: one byte fewer is refused, further bytes do
// no harm. Empty and absent bytes both count as no picture.
TEST(Bildleser, ErkenntPngUndJpegAnDenErstenBytes) {
    const struct {
        std::optional<QByteArray> bytes;
        bool erwartet;
    } faelle[] = {
        {Bytes({0x89, 0x50, 0x4E, 0x47}), true},
        {Bytes({0x89, 0x50, 0x4E}), false},
        {Bytes({0xFF, 0xD8, 0xFF}), true},
        {Bytes({0xFF, 0xD8}), false},
        {Bytes({0x89, 0x00, 0x00, 0x00}), false},
        {Bytes({0x89, 0x50, 0x4E, 0x47, 0x00, 0x00}), true},
        {Bytes({0xFF, 0xD8, 0xFF, 0x89}), true},
        {QByteArray(), false},
        {std::nullopt, false},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Bildleser::IstPngOderJpeg(fall.bytes), fall.erwartet)
            << (fall.bytes ? fall.bytes->toHex(' ').toStdString() : "keine Bytes");
}

TEST(Bildleser, LiefertPngUndJpegMitDekodiertemBild) {
    Bilddateien dateien;
    for (const char* format : {"PNG", "JPEG"}) {
        const auto inhalt = Bilddatei(format);
        // The file names are just "PNG" and "JPEG", without a suffix, so the content alone has to
        // identify them. result() blocks until the background read is done.
        const auto ergebnis =
            Bildleser::LesenImHintergrund(dateien.schreiben(format, inhalt), Texte).result();
        ASSERT_TRUE(ergebnis.bytes) << format << ": " << ergebnis.fehler.toStdString();
        // The bytes must be those of the file, not a picture encoded again.
        EXPECT_EQ(*ergebnis.bytes, inhalt);
        EXPECT_EQ(ergebnis.bild.size(), QSize(40, 20)) << format;
        EXPECT_TRUE(ergebnis.fehler.isEmpty());
    }
}

// The leading bytes alone decide whether bytes are delivered. When decoding fails afterwards, the
// bytes stay and the picture is null, so a caller has to check both.
TEST(Bildleser, GibtBytesMitGueltigemAnfangAuchOhneDekodierbaresBild) {
    Bilddateien dateien;
    const auto inhalt = Bytes({0x89, 0x50, 0x4E, 0x47}) + QByteArray("kein Bild, nur Unsinn");
    const auto ergebnis = Bildleser::Lesen(dateien.schreiben("kaputt.png", inhalt), Texte);
    ASSERT_TRUE(ergebnis.bytes);
    EXPECT_EQ(*ergebnis.bytes, inhalt);
    EXPECT_TRUE(ergebnis.bild.isNull());
}

TEST(Bildleser, NimmtGenauZweiMebibyteUndWeistEinByteMehrAb) {
    Bilddateien dateien;
    auto inhalt = Bilddatei("PNG");
    // Zeros after the end of the PNG data bring the file to exactly 0x200000 = 2,097,152 bytes,
    // and the picture still decodes. The limit is inclusive: the single byte appended later tips
    // it over.
    inhalt.append(QByteArray(0x200000 - inhalt.size(), '\0'));
    ASSERT_EQ(inhalt.size(), 2'097'152);
    const auto genau = Bildleser::Lesen(dateien.schreiben("genau.png", inhalt), Texte);
    ASSERT_TRUE(genau.bytes) << genau.fehler.toStdString();
    EXPECT_EQ(genau.bytes->size(), 2'097'152);
    EXPECT_FALSE(genau.bild.isNull());

    inhalt.append('\0');
    const auto zuviel = Bildleser::Lesen(dateien.schreiben("zuviel.png", inhalt), Texte);
    EXPECT_FALSE(zuviel.bytes);
    EXPECT_EQ(zuviel.fehler, Texte.zuGross);

    // A far larger file is refused the same way, without reading it whole.
    inhalt.append(QByteArray(8 * 0x200000, '\0'));
    EXPECT_EQ(Bildleser::Lesen(dateien.schreiben("riesig.png", inhalt), Texte).fehler, Texte.zuGross);
}

TEST(Bildleser, WeistAndereDateienUndUnlesbaresAb) {
    Bilddateien dateien;
    const auto text = Bildleser::Lesen(dateien.schreiben("notiz.txt", "Hallo"), Texte);
    EXPECT_FALSE(text.bytes);
    EXPECT_EQ(text.fehler, Texte.keinBild);
    // An empty file can be read, so it is refused as no picture and not as a read error.
    EXPECT_EQ(Bildleser::Lesen(dateien.schreiben("leer.png", {}), Texte).fehler, Texte.keinBild);

    const auto fehlt = QString::fromStdString((dateien.ordner.Pfad() / "fehlt.png").string());
    const auto ergebnis = Bildleser::Lesen(fehlt, Texte);
    EXPECT_FALSE(ergebnis.bytes);
    EXPECT_TRUE(ergebnis.fehler.startsWith(QStringLiteral("Das Bild ließ sich nicht lesen (")))
        << ergebnis.fehler.toStdString();
    EXPECT_TRUE(ergebnis.fehler.endsWith(QStringLiteral(")."))) << ergebnis.fehler.toStdString();
    // The text in brackets names the file, so the user can see which one failed.
    EXPECT_TRUE(ergebnis.fehler.contains(QStringLiteral("fehlt.png")));

    // A folder exists but cannot be read as a file, and ends in the same read error.
    const auto ordner = QString::fromStdString(dateien.ordner.Pfad().string());
    EXPECT_TRUE(Bildleser::Lesen(ordner, Texte)
                    .fehler.startsWith(QStringLiteral("Das Bild ließ sich nicht lesen (")));
}

} // namespace
