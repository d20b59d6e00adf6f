#include "Grafikwahl.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <system_error>
#include <unistd.h>

namespace Ordavin {

Zeichenweg Grafikwahl::Waehlen(const Lage& lage, const Rendererfrage& renderer) {
    // Qt reads both variables itself; a scene graph set here would override the user's.
    if (!lage.QuickBackend.isEmpty() || !lage.RhiBackend.isEmpty())
        return Zeichenweg::Standard;
    if (!lage.Grafikgeraet)
        return Zeichenweg::Software;
    // Without a context Qt Quick's OpenGL way would not draw at all.
    const auto name = renderer();
    return !name || IstSoftwareRasterizer(*name) ? Zeichenweg::Software : Zeichenweg::Standard;
}

bool Grafikwahl::GrafikgeraetZugaenglich(const std::filesystem::path& geraete) {
    const auto offen = [](const std::filesystem::path& geraet) {
        return ::access(geraet.c_str(), R_OK | W_OK) == 0;
    };
    if (offen(geraete / "nvidiactl"))
        return true;
    std::error_code fehler;
    for (std::filesystem::directory_iterator eintrag(geraete / "dri", fehler), ende;
         !fehler && eintrag != ende; eintrag.increment(fehler))
        if (eintrag->path().filename().string().starts_with("renderD") && offen(eintrag->path()))
            return true;
    return false;
}

bool Grafikwahl::IstSoftwareRasterizer(const QString& renderer) {
    // "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", Mesa's old "Software Rasterizer", and the same
    // behind zink ("zink (llvmpipe …)"). A real card's string may name LLVM too (its shader compiler).
    for (const auto* name : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

std::optional<QString> Grafikwahl::Renderername() {
    QOpenGLContext kontext;
    if (!kontext.create())
        return std::nullopt;
    QOffscreenSurface flaeche;
    flaeche.setFormat(kontext.format());
    flaeche.create();
    if (!flaeche.isValid() || !kontext.makeCurrent(&flaeche))
        return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(kontext.functions()->glGetString(GL_RENDERER));
    std::optional<QString> ergebnis;
    if (name)
        ergebnis = QString::fromLatin1(name);
    kontext.doneCurrent();
    return ergebnis;
}

Zeichenweg Grafikwahl::Anwenden() {
    Lage lage;
    lage.QuickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (lage.QuickBackend.isEmpty())
        lage.QuickBackend = qEnvironmentVariable("QMLSCENE_DEVICE");
    lage.RhiBackend = qEnvironmentVariable("QSG_RHI_BACKEND");
    lage.Grafikgeraet = GrafikgeraetZugaenglich();
    const auto weg = Waehlen(lage, &Renderername);
    if (weg == Zeichenweg::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return weg;
}

} // namespace Ordavin
