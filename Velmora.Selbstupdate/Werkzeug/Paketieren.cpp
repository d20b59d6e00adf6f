// The packaging step of a release: the release package (a ZIP archive of the program folder, its
// version as the archive comment) and the setup resource (the first-install program, the package and
// the trailer that finds it).
//
//   velmora-paketieren --version V --zip PAKET.zip --setup RESSOURCE --installierer PROGRAMM NAME=DATEI...

#include <Velmora.Selbstupdate/Paket/SemanticVersion.h>
#include <Velmora.Selbstupdate/Paket/SetupPackage.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace {

namespace fs = std::filesystem;
using namespace Velmora::Selbstupdate::Paket;

// Carries the finished message for the user. It does not derive from std::exception, so main needs
// a handler of its own for it.
struct Failure {
    std::string text;
};

// Builds the archive under a temporary name beside the target and renames it at the end, so a
// failure before that leaves an existing target untouched.
void WriteZip(const fs::path& target, const std::string& version,
              const std::vector<std::pair<std::string, fs::path>>& files) {
    const auto temporary = fs::path(target) += ".tmp";
    // ZIP_EXCL refuses an existing file, so the leftover of a broken run has to go first.
    fs::remove(temporary);
    int error = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        throw Failure{"Archiv nicht anlegbar: " + temporary.string()};
    // Ends every failure after opening, and always throws. The error text is copied first because
    // zip_discard frees the archive it belongs to.
    const auto fail = [&](const std::string& text) {
        const std::string detail = zip_strerror(archive);
        zip_discard(archive);
        throw Failure{text + " (" + detail + ")"};
    };
    for (const auto& [name, file] : files) {
        struct stat info {};
        // Follows symbolic links, so a link to a regular file is accepted; folders and missing
        // files are refused.
        if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            fail("Keine Datei: " + file.string());
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
        if (!source)
            fail("Nicht lesbar: " + file.string());
        const auto index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it
            // still belongs to the caller.
            zip_source_free(source);
            fail("Nicht aufnehmbar: " + name);
        }
        // Keeps the file type and the nine permission bits, and drops others such as set-user-ID.
        // Unix modes sit in the upper 16 bits of the attributes, hence the shift: a program with
        // 0755 is stored as 0100755 and can stay executable when unpacked.
        const auto mode = static_cast<zip_uint32_t>(S_IFREG | (info.st_mode & 0777));
        if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             mode << 16) != 0)
            fail("Rechte nicht setzbar: " + name);
    }
    if (zip_set_archive_comment(archive, version.c_str(), static_cast<zip_uint16_t>(version.size())) != 0)
        fail("Versionsvermerk nicht setzbar");
    // Only here does libzip read the added files and write the archive, so a read error may first
    // show up now. A failed close leaves the archive open, which is why fail may still discard it.
    if (zip_close(archive) != 0)
        fail("Archiv nicht schreibbar: " + temporary.string());
    fs::rename(temporary, target);
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Failure{"Nicht lesbar: " + file.string()};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins installer, package and trailer in this order. The trailer is made from the installer's
// length, which is also the offset at which the package begins.
void WriteSetupResource(const fs::path& target, const fs::path& installer, const fs::path& zip) {
    const auto program = Read(installer);
    const auto package = Read(zip);
    const auto temporary = fs::path(target) += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << program << package << SetupTrailer(program.size());
        // Stream errors persist, so this one test after flushing covers the three writes as well.
        // The block then closes the file before it is renamed.
        if (!out.flush())
            throw Failure{"Nicht schreibbar: " + temporary.string()};
    }
    fs::rename(temporary, target);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::map<std::string, std::string> options;
    std::vector<std::pair<std::string, fs::path>> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& argument = arguments[i];
        // An option takes the next argument as its value, whatever it looks like; a repeated
        // option keeps the last value.
        if (argument.starts_with("--") && i + 1 < arguments.size()) {
            options[argument.substr(2)] = arguments[++i];
        } else if (const auto equals = argument.find('='); equals != std::string::npos && equals > 0) {
            // Splits at the first "=", so the file path may contain more of them; an empty name is
            // refused.
            files.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
        } else {
            std::cerr << "Unbekanntes Argument „" << argument << "“\n";
            return 64;
        }
    }
    const auto version = SemanticVersion::Parse(options["version"]);
    // The version must be written exactly as ToString gives it, so only the normalised spelling
    // gets into the archive. Options that were not given read as empty here and are refused with
    // the rest.
    if (!version || version->ToString() != options["version"] || options["zip"].empty() ||
        options["setup"].empty() || options["installierer"].empty() || files.empty()) {
        std::cerr << "Aufruf: velmora-paketieren --version V --zip PAKET.zip --setup RESSOURCE "
                     "--installierer PROGRAMM NAME=DATEI...\n";
        return 64;
    }
    try {
        // The order matters: the setup resource embeds the archive that the first call has just
        // written.
        WriteZip(options["zip"], options["version"], files);
        WriteSetupResource(options["setup"], options["installierer"], options["zip"]);
    } catch (const Failure& f) {
        std::cerr << f.text << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
