// The unpacker of self-update packages: it fails only with PackageError or a refusal of the disk, and
// whatever the archive holds, nothing is made outside the target folder and no link there points out of it.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Velmora.Selbstupdate/Paket/PackageErrors.h>
#include <Velmora.Selbstupdate/Paket/ZipExtractor.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velmora::Selbstupdate::Paket;

namespace {

bool Inside(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

/// Bounds what a crafted archive can put on the shared disk: a file beyond this fails to grow (EFBIG)
/// instead of filling the disk, and the unpacker reports that as a refusal of the disk.
void LimitFileSize() {
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8 << 20, 8 << 20};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    OrdavinFuzz::Check(done, "no file size limit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        LimitFileSize();
        static OrdavinFuzz::Folder folder;
        const auto archive = folder.Path() / "paket.zip";
        const auto sandbox = folder.Path() / "sandkasten";
        const auto target = sandbox / "ziel";
        fs::remove_all(sandbox);
        fs::create_directory(sandbox);
        {
            std::ofstream out(archive, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        OrdavinFuzz::Check(fd >= 0, "the archive does not open");
        try {
            ExtractZip(fd, target);
        } catch (const PackageError&) {
        } catch (const fs::filesystem_error&) {
        }
        ::close(fd);

        // Only the archive and the sandbox beside it, only the target in the sandbox.
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            OrdavinFuzz::Check(entry.path() == archive || entry.path() == sandbox,
                               "something was made beside the target folder: " + entry.path().string());
        for (const auto& entry : fs::directory_iterator(sandbox))
            OrdavinFuzz::Check(entry.path() == target,
                               "something was made beside the target folder: " + entry.path().string());
        if (!fs::exists(fs::symlink_status(target)))
            return;
        OrdavinFuzz::Check(fs::is_directory(fs::symlink_status(target)), "the target folder is no folder");
        const auto root = fs::canonical(target);
        for (auto it = fs::recursive_directory_iterator(target); it != fs::recursive_directory_iterator();
             ++it) {
            if (!it->is_symlink())
                continue;
            // Where the link leads, every link on the way followed.
            std::error_code loop;
            const auto leads = fs::weakly_canonical(it->path(), loop);
            if (loop)
                continue; // a ring of links leads nowhere
            OrdavinFuzz::Check(Inside(leads, root) || leads == root,
                               "a link leads out of the target folder: " + it->path().string() + " -> " +
                                   leads.string());
        }
    });
}
