#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Ordavin::Kern::Test {

/// One entry of a server package made for a test.
struct Paketeintrag {
    std::string Pfad;
    std::string Inhalt;
    /// A symbolic link to this target instead of a file.
    std::string Verweis;
    bool Ordner = false;
};

/// The stand-in server of the packages: a shell script that answers "--version" as the real one does.
inline std::string MongodSkript(const std::string& version) {
    return "#!/bin/sh\necho \"db version v" + version + "\"\n";
}

/// The entries of the vendor's package in its form, with the stand-in server.
inline std::vector<Paketeintrag>
Standardeintraege(const std::string& top = "mongodb-linux-x86_64-debian12-8.3.17") {
    return {{top + "/", "", "", true},
            {top + "/LICENSE-Community.txt", "Lizenz\n", "", false},
            {top + "/bin/", "", "", true},
            {top + "/bin/mongos", MongodSkript("8.3.17"), "", false},
            {top + "/bin/mongod", MongodSkript("8.3.17"), "", false},
            {top + "/README", std::string(4000, 'r'), "", false}};
}

/// A gzip-compressed tar of the entries, made with libarchive.
inline std::string Tgz(const std::vector<Paketeintrag>& eintraege) {
    struct Frei {
        void operator()(archive* a) const { archive_write_free(a); }
    };
    std::unique_ptr<archive, Frei> a(archive_write_new());
    archive_write_add_filter_gzip(a.get());
    archive_write_set_format_pax_restricted(a.get());
    std::vector<char> puffer(1 << 20);
    std::size_t benutzt = 0;
    if (archive_write_open_memory(a.get(), puffer.data(), puffer.size(), &benutzt) != ARCHIVE_OK)
        throw std::runtime_error("Archiv nicht anlegbar");
    for (const auto& e : eintraege) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> eintrag(archive_entry_new(),
                                                                              &archive_entry_free);
        archive_entry_set_pathname(eintrag.get(), e.Pfad.c_str());
        if (e.Ordner) {
            archive_entry_set_filetype(eintrag.get(), AE_IFDIR);
            archive_entry_set_perm(eintrag.get(), 0755);
        } else if (!e.Verweis.empty()) {
            archive_entry_set_filetype(eintrag.get(), AE_IFLNK);
            archive_entry_set_symlink(eintrag.get(), e.Verweis.c_str());
            archive_entry_set_perm(eintrag.get(), 0777);
        } else {
            archive_entry_set_filetype(eintrag.get(), AE_IFREG);
            archive_entry_set_perm(eintrag.get(), 0755);
            archive_entry_set_size(eintrag.get(), static_cast<la_int64_t>(e.Inhalt.size()));
        }
        archive_write_header(a.get(), eintrag.get());
        if (!e.Inhalt.empty())
            archive_write_data(a.get(), e.Inhalt.data(), e.Inhalt.size());
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        throw std::runtime_error("Archiv nicht abschließbar");
    return std::string(puffer.data(), benutzt);
}

} // namespace Ordavin::Kern::Test
