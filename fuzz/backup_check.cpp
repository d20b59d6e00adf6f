// The backup archive's check, as a restore runs it before it touches the database: the manifest is read
// and checked, then every collection entry's name and documents. Each step refuses with SicherungsFehler
// or accepts; nothing else escapes, and every accepted document is valid BSON of a length it states.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Ordavin.Kern/Sicherung/Datensicherung.h>
#include <Ordavin.Kern/Sicherung/SicherungsFehler.h>
#include <fstream>
#include <zip.h>

namespace fs = std::filesystem;
using namespace Ordavin::Kern::Sicherung;

namespace {

// zip_discard closes the archive without writing anything back, which suits one opened only for
// reading.
struct ArchivZu {
    void operator()(zip_t* archiv) const { zip_discard(archiv); }
};
struct EintragZu {
    void operator()(zip_file_t* eintrag) const { zip_fclose(eintrag); }
};

// Walks the entries by index and reads the documents of those that pass as collections. archiv is
// declared before each eintrag, so an entry is closed before its archive.
void Eintraege(const fs::path& datei) {
    int fehler = 0;
    const std::unique_ptr<zip_t, ArchivZu> archiv(zip_open(datei.c_str(), ZIP_RDONLY, &fehler));
    OrdavinFuzz::Check(archiv != nullptr, "an archive whose manifest was read does not open");
    const auto anzahl = zip_get_num_entries(archiv.get(), 0);
    for (zip_int64_t i = 0; i < anzahl; ++i) {
        const char* roh = zip_get_name(archiv.get(), static_cast<zip_uint64_t>(i), 0);
        if (roh == nullptr)
            return;
        const std::string_view name = roh;
        // The five characters of ".bson" are cut off before the name is tested: "Rezept.bson" is
        // tested as "Rezept". Other entries are skipped.
        if (!name.ends_with(".bson") || !Datensicherung::GueltigerName(name.substr(0, name.size() - 5)))
            continue;
        const std::unique_ptr<zip_file_t, EintragZu> eintrag(
            zip_fopen_index(archiv.get(), static_cast<zip_uint64_t>(i), 0));
        if (!eintrag)
            continue;
        // The reader pulls its bytes through this callback, which returns the number delivered;
        // zip_fread gives 0 at the entry's end.
        auto dokumente =
            Datensicherung::Dokumente([&](std::uint8_t* ziel, std::size_t laenge) -> std::size_t {
                const auto n = zip_fread(eintrag.get(), ziel, laenge);
                if (n < 0)
                    throw std::runtime_error("Eintrag nicht lesbar");
                return static_cast<std::size_t>(n);
            });
        try {
            // A null pointer ends the loop. A refusal ends this entry alone, and the next one is
            // still read.
            while (const bson_t* dokument = dokumente.Naechstes())
                OrdavinFuzz::Check(bson_validate(dokument, BSON_VALIDATE_UTF8_ALLOW_NULL, nullptr),
                                   "an accepted document that is no valid BSON");
        } catch (const SicherungsFehler&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        // One folder serves the whole process, and each input overwrites the same file in it.
        static OrdavinFuzz::Folder folder;
        const auto datei = folder.Path() / "sicherung.zip";
        {
            // The block closes the stream, so the bytes are on disk before Lesen opens the file.
            std::ofstream aus(datei, std::ios::binary | std::ios::trunc);
            aus.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        try {
            Datensicherung::Lesen(datei);
        } catch (const SicherungsFehler&) {
            // A refused manifest is a proper outcome, and the entries are then left unread.
            return;
        }
        Eintraege(datei);
    });
}
