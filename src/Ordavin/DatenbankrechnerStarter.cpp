/*
 * Carries out database jobs with administrator rights by starting a second process and passing the
 * job and its result through files. The unprivileged side writes the job with a fresh key into a
 * temporary folder, starts the chosen program through the elevation and reads the result before
 * that folder goes. The elevated side reads the job, runs it and writes a result beside it under
 * the same key, for a failed job too. Removal takes a second route without a job file: the process
 * that has root rights prints the report itself, and the exit code is the answer to its caller.
 */
#include "DatenbankrechnerStarter.h"

#include "Freigabeaktionen.h"

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerAuftraege.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerFehler.h>
#include <Ordavin.Kern/Datenbankrechner/Systembefehle.h>
#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <Ordavin.Kern/Plattform/GeschuetzteDatei.h>
#include <Ordavin.Kern/Plattform/Umaske.h>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace Ordavin {
namespace {

namespace fs = std::filesystem;
using Kern::Datenbankrechner::DatenbankrechnerAktion;
using Kern::Datenbankrechner::DatenbankrechnerAuftraege;
using Kern::Datenbankrechner::DatenbankrechnerAuftrag;
using Kern::Datenbankrechner::DatenbankrechnerEinrichtung;
using Kern::Datenbankrechner::DatenbankrechnerErgebnis;
using Kern::Datenbankrechner::Einrichtungsteile;

// The kernel's own link to the running executable, so neither the working directory nor the way
// the program was called matters. Throws when the link cannot be read.
fs::path EigenesProgramm() {
    return fs::read_symlink("/proc/self/exe");
}

// pkexec's answers for a dismissed dialog and for a user who may not act as administrator.
bool Verweigert(int code) {
    // The administrator entries below return 0, 1 or 2, so neither value can be mistaken for their
    // answer.
    return code == 126 || code == 127;
}

// The job's private folder: made with mode 0700 under a name nobody can guess, gone with the run.
class Auftragsordner {
public:
    // An empty TMPDIR counts as unset and leads to /tmp. mkdtemp replaces the six X in place,
    // which is why the template is a writable string and holds the real name afterwards.
    Auftragsordner() {
        const char* tmp = std::getenv("TMPDIR");
        std::string vorlage = std::string(tmp && *tmp ? tmp : "/tmp") + "/ordavin-datenbank-XXXXXX";
        if (!::mkdtemp(vorlage.data()))
            throw std::system_error(errno, std::generic_category(), vorlage);
        // Set only once the folder exists: if the constructor throws, the destructor does not run
        // and nothing is deleted.
        pfad_ = vorlage;
    }
    // A copy would delete the same folder a second time, perhaps while the other object still
    // needs it.
    Auftragsordner(const Auftragsordner&) = delete;
    Auftragsordner& operator=(const Auftragsordner&) = delete;
    ~Auftragsordner() {
        // The overload with an error code is used because a destructor must not throw; a folder
        // that cannot be removed stays behind.
        std::error_code egal;
        fs::remove_all(pfad_, egal);
    }
    const fs::path& Pfad() const { return pfad_; }

private:
    fs::path pfad_;
};

} // namespace

DatenbankrechnerStarter::DatenbankrechnerStarter()
    : DatenbankrechnerStarter(std::make_shared<Kern::Plattform::Pkexec>(),
                              VertrautesProgramm(EigenesProgramm(), Rootkopie())) {}

DatenbankrechnerStarter::DatenbankrechnerStarter(std::shared_ptr<Kern::Plattform::IErhoehung> erhoehung,
                                                 std::optional<fs::path> programm)
    : erhoehung_(std::move(erhoehung)), programm_(std::move(programm)) {}

DatenbankrechnerErgebnis DatenbankrechnerStarter::Ausfuehren(const DatenbankrechnerAuftrag& auftrag,
                                                             std::stop_token stop) {
    // Checked first, so that without a program no folder is made and no job is written.
    if (!programm_)
        return Fehler(Ungeschuetzt);
    // Lives until the return, which keeps job and result on disk while the other process runs and
    // while the result is read.
    const Auftragsordner ordner;
    const auto datei = ordner.Pfad() / "auftrag.json";
    auto mitSchluessel = auftrag;
    // The key belongs to this one run and goes into a copy, as the caller's job is const. The same
    // key is needed again below to read the result.
    mitSchluessel.Ergebnisschluessel = DatenbankrechnerAuftrag::NeuerErgebnisschluessel();
    DatenbankrechnerAuftraege::Schreiben(mitSchluessel, datei);
    // The first argument picks the action whose message the administrator reads; the job file follows
    // its own option, which the program's command line reads last.
    std::vector<std::string> argumente{Freigabeaktionen::ErstesArgument(auftrag)};
    // The option stands in the list once: a job whose first argument is already
    // "--datenbankrechner" gives two arguments, any other gives three, with the job file last in
    // both cases.
    if (argumente.front() != "--datenbankrechner")
        argumente.emplace_back("--datenbankrechner");
    argumente.push_back(datei.string());
    const auto code = erhoehung_->Ausfuehren(*programm_, argumente, stop);
    if (!code)
        return Fehler(NichtGestartet);
    // Only a refusal is judged by its code. After a code such as 1 the result is still read,
    // because a failed job describes its own error there.
    if (Verweigert(*code))
        return Fehler(Abgelehnt);
    auto ergebnis = DatenbankrechnerErgebnis::Lesen(DatenbankrechnerAuftraege::Ergebnisdatei(datei),
                                                    mitSchluessel.Ergebnisschluessel);
    if (!ergebnis)
        return Fehler(OhneErgebnis);
    return *ergebnis;
}

DatenbankrechnerErgebnis DatenbankrechnerStarter::Fehler(const std::string& meldung) {
    DatenbankrechnerErgebnis ergebnis;
    ergebnis.Ok = false;
    ergebnis.Fehler = meldung;
    return ergebnis;
}

int DatenbankrechnerStarter::AlsAdministratorAusfuehren(const std::optional<std::string>& auftragsdatei) {
    // Declared outside the try block because the lambda holds it by reference and the set-up's
    // parts are built from it during the run.
    Kern::Datenbankrechner::Systembefehle befehle;
    try {
        return AlsAdministratorAusfuehren(auftragsdatei, [&befehle](const DatenbankrechnerAuftrag& auftrag) {
            // Only the job that the confirmed prompt named: a removal never rides on a set-up's prompt.
            if (!Freigabeaktionen::PasstZurFreigabe(auftrag))
                return Fehler(Freigabeaktionen::Unpassend);
            DatenbankrechnerEinrichtung einrichtung(Einrichtungsteile::FuerDiesenRechner(befehle));
            return einrichtung.Ausfuehren(auftrag, EigenesProgramm());
        });
    } catch (const std::exception& fehler) {
        // No result could be written: the starter reports a run without result.
        std::cerr << fehler.what() << '\n';
        return 1;
    }
}

int DatenbankrechnerStarter::AlsAdministratorAusfuehren(const std::optional<std::string>& auftragsdatei,
                                                        const Lauf& lauf) {
    // The caller's umask must not reach root's folders and files; the secret ones narrow it further.
    const Kern::Plattform::Umaske umaske(022);
    // Looks at the entry itself without following a symbolic link. The error code keeps a failed
    // lookup from throwing; it then counts as no job file and gives 2.
    std::error_code kein;
    if (!auftragsdatei || !fs::exists(fs::symlink_status(*auftragsdatei, kein)))
        return 2;
    DatenbankrechnerErgebnis ergebnis;
    // Stays empty when reading the job fails, since the key is known only from the job; the error
    // result is then written without one.
    std::optional<std::string> schluessel;
    try {
        const auto auftrag = DatenbankrechnerAuftraege::Lesen(*auftragsdatei);
        schluessel = auftrag.Ergebnisschluessel;
        ergebnis = lauf(auftrag);
    } catch (const Kern::Datenbankrechner::DatenbankrechnerFehler& fehler) {
        // Only this error type becomes a written result. Others leave the function, and the
        // overload without `lauf` turns them into a line on standard error and exit code 1.
        ergebnis = Fehler(fehler.what());
    }
    DatenbankrechnerAuftraege::ErgebnisSchreiben(
        ergebnis, DatenbankrechnerAuftraege::Ergebnisdatei(*auftragsdatei), schluessel);
    return ergebnis.Ok ? 0 : 1;
}

int DatenbankrechnerStarter::EntfernenAusfuehren(bool mitDaten) {
    Kern::Datenbankrechner::Systembefehle befehle;
    Kern::Plattform::Pkexec pkexec;
    const bool root = ::geteuid() == 0;
    DatenbankrechnerAuftrag auftrag;
    auftrag.Aktion = DatenbankrechnerAktion::Entfernen;
    auftrag.MitDaten = mitDaten;
    // Only root is checked here: a run without root rights still has the prompt ahead of it and
    // comes back through this entry elevated.
    if (root && !Freigabeaktionen::PasstZurFreigabe(auftrag)) {
        std::cout << Freigabeaktionen::Unpassend << std::endl;
        return 1;
    }
    // As root nothing more is started through pkexec, so the running program is passed as it is.
    // Otherwise the program must pass VertrautesProgramm, and none ends the removal with a
    // message.
    return EntfernenAusfuehren(mitDaten, root, Einrichtungsteile::FuerDiesenRechner(befehle), pkexec,
                               root ? std::optional(EigenesProgramm())
                                    : VertrautesProgramm(EigenesProgramm(), Rootkopie()),
                               std::cout);
}

int DatenbankrechnerStarter::EntfernenAusfuehren(bool mitDaten, bool administrator, Einrichtungsteile teile,
                                                 Kern::Plattform::IErhoehung& erhoehung,
                                                 const std::optional<fs::path>& programm, std::ostream& aus) {
    if (administrator) {
        const Kern::Plattform::Umaske umaske(022);
        // Copied before `teile` is moved into the set-up, because the report below still needs the
        // folder.
        const auto ordner = teile.Orte.Ordner;
        DatenbankrechnerAuftrag auftrag;
        auftrag.Aktion = DatenbankrechnerAktion::Entfernen;
        auftrag.MitDaten = mitDaten;
        DatenbankrechnerEinrichtung einrichtung(std::move(teile));
        const auto ergebnis = einrichtung.Ausfuehren(auftrag, programm.value_or(fs::path()));
        aus << Entfernungstext(ergebnis, mitDaten, ordner) << '\n' << std::flush;
        return ergebnis.Ok ? 0 : 1;
    }
    if (!programm) {
        aus << Ungeschuetzt << '\n' << std::flush;
        return 1;
    }
    // The first argument picks the action whose message the administrator reads.
    DatenbankrechnerAuftrag auftrag;
    auftrag.Aktion = DatenbankrechnerAktion::Entfernen;
    auftrag.MitDaten = mitDaten;
    // Chosen from the same action and data flag that the root branch builds, so the message in the
    // prompt fits the removal that follows.
    std::vector<std::string> argumente{Freigabeaktionen::ErstesArgument(auftrag)};
    if (mitDaten)
        argumente.emplace_back("--datenbank-entfernen");
    aus << std::flush;
    // No stop token is given: this removal cannot be cancelled from here once the prompt is up.
    const auto code = erhoehung.Ausfuehren(*programm, argumente, {});
    if (!code || Verweigert(*code))
        return 1;
    // Passes on the elevated run's own code, so the caller sees the same 0 or 1 as after a direct
    // run as root.
    return *code;
}

// Two steps A and B, the second failed with message "x", give "✓ A" and "✗ B: x" on lines of their
// own, below the error text and a blank line. The folder is named only after a success that kept
// the data.
std::string DatenbankrechnerStarter::Entfernungstext(const DatenbankrechnerErgebnis& ergebnis, bool mitDaten,
                                                     const std::string& ordner) {
    std::string text;
    for (const auto& schritt : ergebnis.Schritte) {
        if (!text.empty())
            text += '\n';
        text += (schritt.Ok ? "✓ " : "✗ ") + schritt.Name;
        if (schritt.Meldung)
            text += ": " + *schritt.Meldung;
    }
    if (ergebnis.Ok && !mitDaten)
        text += "\n\nDaten und Sicherungen sind geblieben:\n" + ordner;
    if (!ergebnis.Ok)
        text = ergebnis.Fehler.value_or("") + "\n\n" + text;
    return text;
}

fs::path DatenbankrechnerStarter::Rootkopie() {
    return Kern::Plattform::BekannteOrdner::Pfad(Kern::Plattform::BekannterOrdner::Programme) /
           "Ordavin-Root" / "ordavin";
}

std::optional<fs::path> DatenbankrechnerStarter::VertrautesProgramm(const fs::path& eigenes,
                                                                    const fs::path& rootkopie) {
    // The order decides: the running program wins when both pass. The returned path has its
    // symbolic links resolved, so the elevation gets the real file's path.
    for (const auto& kandidat : {eigenes, rootkopie})
        if (Kern::Plattform::ProgrammGeschuetzt(kandidat))
            return fs::canonical(kandidat);
    return std::nullopt;
}

} // namespace Ordavin
