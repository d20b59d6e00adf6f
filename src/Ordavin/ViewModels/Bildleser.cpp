/*
 * Reads the start of a picture file into memory and checks it in a fixed order: readable, small
 * enough, then the leading bytes. A refusal comes back as a text in the result, not as an
 * exception, and only accepted bytes are decoded.
 */
#include "Bildleser.h"

#include "Fehlertext.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/FileDescriptor.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Ordavin::ViewModels {

namespace {

[[noreturn]] void werfen(const QString& pfad) {
    // Takes its reason from errno, so it must follow the failed call directly.
    throw std::filesystem::filesystem_error("read", std::filesystem::path(pfad.toStdString()),
                                            std::error_code(errno, std::generic_category()));
}

/// At most `grenze` bytes from the start of the file.
QByteArray anfangLesen(const QString& pfad, qint64 grenze) {
    const Velmora::Core::FileDescriptor datei(
        ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC));
    if (datei.Get() < 0)
        werfen(pfad);
    QByteArray bytes(grenze, Qt::Uninitialized);
    qint64 gelesen = 0;
    while (gelesen < grenze) {
        const auto stueck =
            ::read(datei.Get(), bytes.data() + gelesen, static_cast<size_t>(grenze - gelesen));
        // A signal may interrupt the read before any byte arrives; that is no failure, and the
        // same piece is asked for again.
        if (stueck < 0 && errno == EINTR)
            continue;
        if (stueck < 0)
            werfen(pfad);
        if (stueck == 0)
            break;
        // One read may deliver less than was asked for, so the loop goes on until the limit or the
        // end of the file.
        gelesen += stueck;
    }
    bytes.truncate(gelesen);
    return bytes;
}

} // namespace

Bildleser::Ergebnis Bildleser::Lesen(const QString& pfad, const Texte& texte) {
    QByteArray bytes;
    try {
        // The extra byte tells a full-size file from a larger one: 2,097,152 bytes pass, while
        // 2,097,153 bytes read mean too large.
        bytes = anfangLesen(pfad, Hoechstgroesse + 1);
    } catch (const std::exception& fehler) {
        return {std::nullopt,
                {},
                QStringLiteral("Das Bild ließ sich nicht lesen (") + Fehlertext(fehler) +
                    QStringLiteral(").")};
    }
    if (bytes.size() > Hoechstgroesse)
        return {std::nullopt, {}, texte.zuGross};
    if (!IstPngOderJpeg(bytes))
        return {std::nullopt, {}, texte.keinBild};
    QImage bild;
    bild.loadFromData(bytes);
    return {std::move(bytes), std::move(bild), {}};
}

QFuture<Bildleser::Ergebnis> Bildleser::LesenImHintergrund(const QString& pfad, const Texte& texte) {
    return QtConcurrent::run([pfad, texte] { return Lesen(pfad, texte); });
}

bool Bildleser::IstPngOderJpeg(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return false;
    const auto& b = *bytes;
    // Plain char may be signed, and 0x89 would then compare as a negative number.
    const auto byte = [&b](qsizetype i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 4 && byte(0) == 0x89)
        return byte(1) == 0x50 && byte(2) == 0x4E && byte(3) == 0x47;
    if (b.size() >= 3)
        return byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF;
    return false;
}

} // namespace Ordavin::ViewModels
