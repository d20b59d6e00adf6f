// The database machine's job, result and access files (the first byte chooses which). The job is read by
// the elevated run from the user's folder: reading it fails only with DatenbankrechnerFehler, removes the
// file whatever it held, and what it reads writes and reads back equal. The result and the access file
// are read without ever throwing; what they read round-trips too.
#include "FuzzCheck.h"
#include "FuzzFolder.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerAuftraege.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerJson.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerZugang.h>
#include <Ordavin.Kern/Plattform/Datenschutz.h>
#include <fstream>

namespace fs = std::filesystem;
using namespace Ordavin::Kern::Datenbankrechner;
using Ordavin::Kern::Plattform::Datenschutz;

namespace {

void Schreiben(const fs::path& datei, std::string_view inhalt) {
    std::ofstream aus(datei, std::ios::binary | std::ios::trunc);
    aus.write(inhalt.data(), static_cast<std::streamsize>(inhalt.size()));
}

std::optional<std::string> OhneUmgebung(std::string_view) {
    return std::nullopt;
}

template <typename R> void GleichZurueck(const R& gelesen) {
    const auto text = DatenbankrechnerJson::Text(gelesen);
    std::optional<R> wieder;
    try {
        wieder = DatenbankrechnerJson::Lesen<R>(text);
    } catch (const std::exception& fehler) {
        OrdavinFuzz::Finding("a written record does not read: " + OrdavinFuzz::Describe(fehler));
    }
    OrdavinFuzz::Check(wieder == gelesen, "read, written and read again differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size == 0)
            return;
        static OrdavinFuzz::Folder folder;
        // The job's folder: private to this user, as the starter makes it.
        static const auto ordner = [] {
            const auto pfad = folder.Path() / "auftrag";
            fs::create_directory(pfad);
            fs::permissions(pfad, fs::perms::owner_all, fs::perm_options::replace);
            return pfad;
        }();
        static const Datenschutz schutz(folder.Path() / "schutz" / "rechner.schluessel",
                                        Datenschutz::Bereich::Rechner);
        const auto inhalt = OrdavinFuzz::Text(data + 1, size - 1);
        switch (data[0] % 3) {
        case 0: {
            const auto datei = ordner / "auftrag.json";
            Schreiben(datei, inhalt);
            std::optional<DatenbankrechnerAuftrag> auftrag;
            try {
                auftrag = DatenbankrechnerAuftraege::Lesen(datei, OhneUmgebung);
            } catch (const DatenbankrechnerFehler&) {
            }
            OrdavinFuzz::Check(!fs::exists(fs::symlink_status(datei)),
                               "the job is still there after reading");
            if (auftrag)
                GleichZurueck(*auftrag);
            return;
        }
        case 1: {
            const auto datei = ordner / "ergebnis.json";
            Schreiben(datei, inhalt);
            if (const auto ergebnis = DatenbankrechnerErgebnis::Lesen(datei, std::nullopt))
                GleichZurueck(*ergebnis);
            return;
        }
        default: {
            // The access file's protected form of the text.
            const auto datei = folder.Path() / "zugang.dat";
            const auto blob =
                schutz.Schuetzen(std::vector<std::uint8_t>(inhalt.begin(), inhalt.end()), Zugangsentropie);
            Schreiben(datei, std::string(blob.begin(), blob.end()));
            if (const auto zugang = DatenbankrechnerZugang::Lesen(datei, schutz))
                GleichZurueck(*zugang);
            // The file's raw bytes as they are.
            Schreiben(datei, inhalt);
            if (const auto zugang = DatenbankrechnerZugang::Lesen(datei, schutz))
                GleichZurueck(*zugang);
        }
        }
    });
}
