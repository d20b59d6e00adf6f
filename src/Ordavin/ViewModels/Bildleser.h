#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>
#include <optional>

namespace Ordavin::ViewModels {

/// Reads a picture the user chose (the practice logo, a picture of a print layout): at most one byte more
/// than the 2 MiB that may be stored, so that a huge file picked by mistake is never loaded whole.
class Bildleser {
public:
    /// The largest picture that is taken: 2,097,152 bytes.
    static constexpr qint64 Hoechstgroesse = 0x200000;

    /// The caller's wording of the two refusals.
    struct Texte {
        QString zuGross;
        QString keinBild;
    };

    /// Either the bytes (with their decoded picture, a null image when they do not decode) or the
    /// message that says why the file is not taken.
    struct Ergebnis {
        std::optional<QByteArray> bytes;
        QImage bild;
        QString fehler;
    };

    /// Reads on the calling thread: the refusal texts for too large and not PNG/JPEG, or
    /// "Das Bild ließ sich nicht lesen (…)." when the file cannot be opened or read.
    static Ergebnis Lesen(const QString& pfad, const Texte& texte);
    /// The same on the thread pool; the caller takes the result back to its own thread.
    static QFuture<Ergebnis> LesenImHintergrund(const QString& pfad, const Texte& texte);

    /// Whether the bytes begin like a PNG (89 50 4E 47) or a JPEG (FF D8 FF) file; nothing beyond these
    /// leading bytes is looked at.
    static bool IstPngOderJpeg(const std::optional<QByteArray>& bytes);
};

} // namespace Ordavin::ViewModels
