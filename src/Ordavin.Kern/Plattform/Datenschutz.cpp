#include "Datenschutz.h"

#include "BekannteOrdner.h"
#include "Systemfehler.h"

#include <Ordavin.Kern/Krypto/AesGcm.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/FileDescriptor.h>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Ordavin::Kern::Plattform {
namespace {

constexpr std::uint8_t Version = 1;
constexpr std::size_t Kopflaenge = 2;
constexpr std::size_t Schluessellaenge = 32;

// The key's bytes, wiped when they go out of scope so that no copy lingers in freed memory.
struct Schluessel {
    std::array<std::uint8_t, Schluessellaenge> Bytes{};

    Schluessel() = default;
    Schluessel(const Schluessel&) = default;
    Schluessel& operator=(const Schluessel&) = default;
    ~Schluessel() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

// The reason in the user's language, not the C library's English.
std::string Systemfehler(int fehler) {
    return SystemfehlerText(std::error_code(fehler, std::generic_category()));
}

std::string Name(const std::filesystem::path& datei) {
    return "„" + datei.string() + "“";
}

[[noreturn]] void Unlesbar(const std::filesystem::path& datei, int fehler) {
    throw DatenschutzFehler("Die Schlüsseldatei " + Name(datei) + " lässt sich nicht lesen (" +
                            Systemfehler(fehler) + ").");
}

[[noreturn]] void Beschaedigt(const std::filesystem::path& datei) {
    throw DatenschutzFehler("Die Schlüsseldatei " + Name(datei) +
                            " ist beschädigt. Geschützte Angaben müssen neu eingegeben werden.");
}

// None when the file does not exist. A key that others could read or that belongs to someone else
// protects nothing, so such a file is refused rather than used.
std::optional<Schluessel> Lesen(const std::filesystem::path& datei) {
    const Velmora::Core::FileDescriptor fd(::open(datei.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        Unlesbar(datei, errno);
    }
    struct stat angaben {};
    if (::fstat(fd.Get(), &angaben) != 0)
        Unlesbar(datei, errno);
    if (!S_ISREG(angaben.st_mode) || angaben.st_uid != ::geteuid() || (angaben.st_mode & 077) != 0)
        throw DatenschutzFehler("Die Schlüsseldatei " + Name(datei) +
                                " ist nicht geschützt: Sie muss diesem Benutzerkonto gehören und darf nur "
                                "für es lesbar sein (Rechte 0600).");
    if (angaben.st_size != static_cast<off_t>(Schluessellaenge))
        Beschaedigt(datei);

    Schluessel schluessel;
    std::size_t gelesen = 0;
    while (gelesen < Schluessellaenge) {
        const auto n = ::read(fd.Get(), schluessel.Bytes.data() + gelesen, Schluessellaenge - gelesen);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Unlesbar(datei, errno);
        if (n == 0)
            Beschaedigt(datei);
        gelesen += static_cast<std::size_t>(n);
    }
    return schluessel;
}

// Only the last folder is ours alone; the folders above it are shared places.
void OrdnerAnlegen(const std::filesystem::path& ordner) {
    if (ordner.empty())
        return;
    std::error_code fehler;
    if (ordner.has_parent_path())
        std::filesystem::create_directories(ordner.parent_path(), fehler);
    if (!fehler && ::mkdir(ordner.c_str(), 0700) != 0 && errno != EEXIST)
        fehler.assign(errno, std::generic_category());
    if (fehler)
        throw DatenschutzFehler("Der Ordner " + Name(ordner) + " für die Schlüsseldatei lässt sich nicht " +
                                "anlegen (" + SystemfehlerText(fehler) + ").");
}

void OrdnerSichern(const std::filesystem::path& datei) {
    const auto ordner = datei.has_parent_path() ? datei.parent_path() : std::filesystem::path(".");
    const Velmora::Core::FileDescriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

[[noreturn]] void ZufallFehlt() {
    throw DatenschutzFehler("Für den Schutz der Angaben ließ sich kein Zufallsschlüssel erzeugen.");
}

std::string Kennung() {
    std::array<std::uint8_t, 8> zufall{};
    if (RAND_bytes(zufall.data(), static_cast<int>(zufall.size())) != 1)
        ZufallFehlt();
    constexpr std::string_view Ziffern = "0123456789abcdef";
    std::string kennung;
    for (const auto b : zufall) {
        kennung += Ziffern[b >> 4];
        kennung += Ziffern[b & 0x0F];
    }
    return kennung;
}

// The new key is written completely under a name of its own and then hard-linked to the key file's
// name. Linking never replaces an existing file, so when two processes make the key at the same
// moment exactly one link succeeds, and the loser reads the winner's key: both protect under the same
// key, and no blob is ever orphaned by a key replaced behind its back.
Schluessel LesenOderAnlegen(const std::filesystem::path& datei) {
    if (auto vorhanden = Lesen(datei))
        return *vorhanden;
    OrdnerAnlegen(datei.parent_path());

    Schluessel neu;
    if (RAND_priv_bytes(neu.Bytes.data(), static_cast<int>(neu.Bytes.size())) != 1)
        ZufallFehlt();
    auto entwurf = datei;
    entwurf += "." + std::to_string(::getpid()) + "-" + Kennung() + ".neu";
    try {
        const std::string_view inhalt(reinterpret_cast<const char*>(neu.Bytes.data()), neu.Bytes.size());
        Velmora::Core::WriteFileAtomically(entwurf, inhalt, ".tmp", 0600);
    } catch (const Velmora::Core::AtomicFileError& fehler) {
        throw DatenschutzFehler(fehler.what());
    }
    const int verknuepft = ::link(entwurf.c_str(), datei.c_str());
    const int fehler = errno;
    ::unlink(entwurf.c_str());
    OrdnerSichern(datei);
    if (verknuepft == 0)
        return neu;
    if (fehler != EEXIST)
        throw DatenschutzFehler("Die Schlüsseldatei " + Name(datei) + " lässt sich nicht anlegen (" +
                                Systemfehler(fehler) + ").");
    if (auto gewinner = Lesen(datei))
        return *gewinner;
    Unlesbar(datei, ENOENT);
}

// The head goes in byte by byte: GCC 12 at -O3 takes a range copy of the two-byte head for a read
// beyond its end and warns.
std::vector<std::uint8_t> MitKopf(std::span<const std::uint8_t> kopf, std::span<const std::uint8_t> rest) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kopf.size() + rest.size());
    for (const auto b : kopf)
        bytes.push_back(b);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

} // namespace

Datenschutz::Datenschutz(std::filesystem::path schluesseldatei, Bereich bereich)
    : schluesseldatei_(std::move(schluesseldatei)), bereich_(bereich) {}

std::filesystem::path Datenschutz::StandardSchluesseldatei(Bereich bereich) {
    if (bereich == Bereich::Rechner)
        return BekannteOrdner::Pfad(BekannterOrdner::GemeinsameAnwendungsdaten) / "ordavin" / "schutz" /
               "rechner.schluessel";
    return BekannteOrdner::Pfad(BekannterOrdner::LokaleAnwendungsdaten) / "Velmora" / "Schutz" /
           "benutzer.schluessel";
}

std::vector<std::uint8_t> Datenschutz::Schuetzen(std::span<const std::uint8_t> daten,
                                                 std::span<const std::uint8_t> entropie) const {
    const auto schluessel = LesenOderAnlegen(schluesseldatei_);
    const std::array<std::uint8_t, Kopflaenge> kopf{Version, static_cast<std::uint8_t>(bereich_)};
    const auto paket = Krypto::AesGcm::Verschluesseln(schluessel.Bytes, MitKopf(kopf, entropie), daten);
    return MitKopf(kopf, paket);
}

std::optional<std::vector<std::uint8_t>> Datenschutz::Oeffnen(std::span<const std::uint8_t> blob,
                                                              std::span<const std::uint8_t> entropie) const {
    if (blob.size() < Kopflaenge + Krypto::AesGcm::Mehrlaenge || blob[0] != Version ||
        blob[1] != static_cast<std::uint8_t>(bereich_))
        return std::nullopt;
    std::optional<Schluessel> schluessel;
    try {
        schluessel = Lesen(schluesseldatei_);
    } catch (const DatenschutzFehler&) {
        return std::nullopt;
    }
    if (!schluessel)
        return std::nullopt;
    const auto kopf = blob.first(Kopflaenge);
    return Krypto::AesGcm::Entschluesseln(schluessel->Bytes, MitKopf(kopf, entropie),
                                          blob.subspan(Kopflaenge));
}

} // namespace Ordavin::Kern::Plattform
