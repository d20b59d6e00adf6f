#include "DatenbankrechnerZugang.h"

#include "DatenbankrechnerJson.h"

#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Ordavin::Kern::Datenbankrechner {

void DatenbankrechnerZugang::Schreiben(const DatenbankrechnerZugang& zugang,
                                       const std::filesystem::path& datei,
                                       const Plattform::Datenschutz& schutz) {
    auto text = DatenbankrechnerJson::Text(zugang);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    OPENSSL_cleanse(text.data(), text.size());
    auto blob = schutz.Schuetzen(bytes, Zugangsentropie);
    const int fd = ::open(datei.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), datei.string());
    int fehler = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    std::size_t geschrieben = 0;
    while (fehler == 0 && geschrieben < blob.size()) {
        const auto n = ::write(fd, blob.data() + geschrieben, blob.size() - geschrieben);
        if (n < 0 && errno != EINTR)
            fehler = errno;
        else if (n > 0)
            geschrieben += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && fehler == 0)
        fehler = errno;
    if (fehler != 0)
        throw std::system_error(fehler, std::generic_category(), datei.string());
}

std::optional<DatenbankrechnerZugang> DatenbankrechnerZugang::Lesen(const std::filesystem::path& datei,
                                                                    const Plattform::Datenschutz& schutz) {
    try {
        std::ifstream ein(datei, std::ios::binary);
        if (!ein)
            return std::nullopt;
        const std::vector<std::uint8_t> blob{std::istreambuf_iterator<char>(ein), {}};
        if (ein.bad())
            return std::nullopt;
        auto bytes = schutz.Oeffnen(blob, Zugangsentropie);
        if (!bytes)
            return std::nullopt;
        const std::string text(bytes->begin(), bytes->end());
        OPENSSL_cleanse(bytes->data(), bytes->size());
        return DatenbankrechnerJson::Lesen<DatenbankrechnerZugang>(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const DatenbankrechnerJson::Ungueltig&) {
        return std::nullopt;
    }
}

} // namespace Ordavin::Kern::Datenbankrechner
