/*
 * Serialises the access record to JSON, has the data protection seal it with the fixed entropy,
 * and stores the blob; reading runs the same steps backwards. Both directions must pass the same
 * entropy, or a stored file no longer opens. Writing reports failures by exception, while reading
 * turns the failures it catches into an empty result.
 */
#include "DatenbankrechnerZugang.h"

#include "DatenbankrechnerJson.h"

#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <Velmora.Core/FileDescriptor.h>
#include <cerrno>
#include <fcntl.h>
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
    // Sealing comes before the open because O_TRUNC empties an existing file at once: if it throws
    // here, the older access is still intact.
    const auto blob = schutz.Schuetzen(bytes, Zugangsentropie);
    const Velmora::Core::FileDescriptor fd(
        ::open(datei.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The mode given to open counts only for a newly created file, so fchmod narrows an existing
    // one to 0600 as well, before any byte is written.
    if (fd.Get() < 0 || ::fchmod(fd.Get(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), datei.string());
    fd.WriteAll({reinterpret_cast<const char*>(blob.data()), blob.size()});
}

std::optional<DatenbankrechnerZugang> DatenbankrechnerZugang::Lesen(const std::filesystem::path& datei,
                                                                    const Plattform::Datenschutz& schutz) {
    try {
        const auto inhalt = Velmora::Core::ReadSmallFile(datei.c_str(), Grenze);
        if (!inhalt)
            return std::nullopt;
        const std::vector<std::uint8_t> blob(inhalt->begin(), inhalt->end());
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
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

} // namespace Ordavin::Kern::Datenbankrechner
