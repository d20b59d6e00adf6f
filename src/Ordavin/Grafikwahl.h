#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace Ordavin {

/// How Qt Quick draws the windows of this process.
enum class Zeichenweg {
    /// Qt's own choice: OpenGL on the graphics card, or what the user's variables ask for.
    Standard,
    /// Qt Quick's software scene graph: the processor paints the windows.
    Software,
};

/// Qt Quick draws through OpenGL by default. Where the only OpenGL is Mesa's software rasteriser (virtual
/// machines, remote desktops, thin clients, Xvfb), that way costs the start noticeably more time to its
/// first frame and about twice the memory of Qt Quick's software scene graph, which draws the program's
/// windows alike. The choice is made once, before the first window, and costs next to nothing where the
/// machine's devices already tell: a probe OpenGL context is made only where a graphics device is there.
class Grafikwahl {
public:
    Grafikwahl() = delete;

    /// What decides, read from the process and the machine.
    struct Lage {
        /// QT_QUICK_BACKEND, else the older QMLSCENE_DEVICE: the scene graph the user asked for.
        QString QuickBackend;
        /// QSG_RHI_BACKEND: the graphics interface the user asked for.
        QString RhiBackend;
        /// A graphics device this user may open (see GrafikgeraetZugaenglich).
        bool Grafikgeraet = false;
    };

    /// The renderer string of a probe OpenGL context; none when no context could be made. Asked only
    /// when the rest does not decide.
    using Rendererfrage = std::function<std::optional<QString>()>;

    /// The user's variables always win; without a graphics device, or with one whose OpenGL is still
    /// a software rasteriser (a remote desktop's X server on a machine with a card), the software scene
    /// graph draws; on a real graphics card Qt keeps its own way.
    static Zeichenweg Waehlen(const Lage& lage, const Rendererfrage& renderer);

    /// Whether `geraete` (the device folder) holds a device through which a graphics card draws for this
    /// user: a DRI render node ("dri/renderD128"), or the device of NVIDIA's own driver, which draws
    /// without one.
    static bool GrafikgeraetZugaenglich(const std::filesystem::path& geraete = "/dev");

    /// Whether an OpenGL renderer string names one of Mesa's software rasterisers.
    static bool IstSoftwareRasterizer(const QString& renderer);

    /// The renderer string of a probe OpenGL context on this display; needs the application object.
    static std::optional<QString> Renderername();

    /// Reads this process's situation, decides, and sets the choice for every window to come: after
    /// the application object is made and before the first window.
    static Zeichenweg Anwenden();
};

} // namespace Ordavin
