#pragma once

#include "DatenbankrechnerVorlage.h"

#include <Ordavin.Kern/Altdaten/AltKonfiguration.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Druck/Druckweg.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzEinstellungen.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Einstellungen/Einrichtungscode.h>
#include <Ordavin.Kern/Mail/MailVersand.h>
#include <Ordavin.Kern/Sicherheit/IGeheimnisschutz.h>
#include <Ordavin.Kern/Sicherheit/PraxisschluesselAbgleich.h>
#include <QFuture>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace Ordavin {

namespace Kern::Bibliothek {
class IBibliothek;
}
class IDatenbankrechnerStarter;

/// What every view model reaches the workstation and the practice through: the workstation settings
/// and their saving, the user's protector, the practice database (opened on first use, opened anew
/// when the access changes), the practice key, the setup code for further workstations and the
/// medicine library. It owns the database client and the library and closes both at the end.
class Arbeitsumgebung {
public:
    using Einstellungen_t = Kern::Einstellungen::ArbeitsplatzEinstellungen;
    using Bibliotheksfabrik = std::function<std::shared_ptr<Kern::Bibliothek::IBibliothek>()>;
    /// Writes the test shelf into a folder and returns its file; set only where a shelf builder exists.
    using Testregalbauer =
        std::function<std::filesystem::path(const std::filesystem::path& ordner, int release)>;
    using AltKonfigurationsquelle = std::function<std::optional<Kern::Altdaten::AltKonfiguration>()>;
    /// Makes the mail sender for a practice key (none on a workstation without one).
    using Versandfabrik = std::function<Kern::Mail::MailVersand(std::optional<std::string> praxisschluessel)>;

    /// `bibliothekErstellen` is required (std::invalid_argument naming "valueFactory" otherwise). A
    /// `datenbank` given here counts as opened; `einstellungsdatei` none saves to the workstation's
    /// default settings file. A `druckweg` given here replaces the spooler of this computer.
    Arbeitsumgebung(Einstellungen_t einstellungen,
                    std::shared_ptr<const Kern::Sicherheit::IGeheimnisschutz> schutz,
                    Bibliotheksfabrik bibliothekErstellen,
                    std::shared_ptr<Kern::Datenbank::Datenbank> datenbank = nullptr,
                    std::optional<std::filesystem::path> einstellungsdatei = std::nullopt,
                    std::shared_ptr<Kern::Druck::IDruckweg> druckweg = nullptr);
    Arbeitsumgebung(const Arbeitsumgebung&) = delete;
    Arbeitsumgebung& operator=(const Arbeitsumgebung&) = delete;
    ~Arbeitsumgebung();

    /// The work environment of a program start: the user's protector, the saved settings, and a library
    /// in the folder "Bibliothek" of the workstation folder. A settings file that cannot be read (no
    /// access right, a folder in its place) does not stop the start: the settings are the defaults, and
    /// `Einstellungsfehler` says why.
    static std::shared_ptr<Arbeitsumgebung> Erstellen();

    /// Why the settings file could not be read at the start, in German and naming the file; none when
    /// it was read (or there was none).
    const std::optional<std::string>& Einstellungsfehler() const { return einstellungsfehler_; }

    /// The current settings, a copy: they are replaced as a whole, never changed in place. They are
    /// those of the file as this process last read or wrote it; `EinstellungenNeuLesen` takes over
    /// what another process saved since.
    Einstellungen_t Einstellungen() const;
    const Kern::Sicherheit::IGeheimnisschutz& Schutz() const { return *schutz_; }

    /// The practice database, none while the workstation has no database access. Opened on the first
    /// read after a start or a change of the access; concurrent first readers receive the same object.
    /// A failure to open reaches the caller and the next read tries again. The object stays usable for
    /// a caller that holds it, also when the access changes meanwhile. After `Dispose` it throws
    /// std::logic_error.
    std::shared_ptr<Kern::Datenbank::Datenbank> Datenbank();

    /// The library, created on first read, once also under concurrent first reads.
    std::shared_ptr<Kern::Bibliothek::IBibliothek> Bibliothek();

    /// The printing path: the one given to the constructor, else this computer's, created on the first
    /// read and at most once. A failure to create it reaches the caller; the next read tries again.
    std::shared_ptr<Kern::Druck::IDruckweg> Druckweg();

    /// The practice key kept for this workstation, read from the settings file as it is now (another
    /// process may have made or replaced it) and opened anew at every read; none when no key is stored
    /// or it does not open for this user.
    std::optional<std::string> Praxisschluessel();

    /// The workstation folder, worked out on first read.
    std::filesystem::path Arbeitsordner();

    /// Changes the settings file as it is now, exclusive across the processes of this workstation, and
    /// makes the result current: `aenderung` receives the settings of the file (those held here when
    /// there is no file, or one that cannot be read) and changes only what its writer sets, so that
    /// nothing another process wrote meanwhile is lost. A changed database access closes the open
    /// database so that the next read opens the new one. A failed save changes nothing and reaches the
    /// caller. Returns the settings now current. `aenderung` runs while the file is locked and must not
    /// call back into this work environment's file operations.
    Einstellungen_t EinstellungenAendern(const std::function<void(Einstellungen_t&)>& aenderung);
    /// Writes what `neu` changes against `basis`, the settings its writer started from (a page filled
    /// its form from them), over the file as it is now: every member that `neu` leaves as in `basis`
    /// keeps what the file holds, whoever wrote it. Otherwise as `EinstellungenAendern`.
    Einstellungen_t EinstellungenUebernehmen(const Einstellungen_t& basis, const Einstellungen_t& neu);
    /// The same against the settings held now, for a caller that has just taken its copy of them.
    Einstellungen_t EinstellungenUebernehmen(const Einstellungen_t& neu);
    /// Takes over the settings file when another process saved it since this one last read or wrote
    /// it; called where a page shows what the file holds. A missing or broken file, or one that cannot
    /// be read now, leaves the settings held here as they are.
    void EinstellungenNeuLesen();

    /// The practice key in force; a key this call created for the practice is kept for this
    /// workstation. Throws PraxisschluesselFehler without database access and when the keys do not fit.
    std::string PraxisschluesselSicherstellen(std::stop_token stop);
    /// How this workstation's key compares with the practice's; none without database access and when
    /// the comparison fails. A cancellation reaches the caller.
    std::optional<Kern::Sicherheit::PraxisschluesselStand> PraxisschluesselStand(std::stop_token stop);
    /// Gives the practice a new key and keeps it for this workstation; nothing without database access.
    void PraxisschluesselErsetzen(std::stop_token stop);

    /// The setup code of this workstation's access, with or without the practice key; none without
    /// access and when the stored password does not open here.
    std::optional<Kern::Einstellungen::Einrichtungscode> EinrichtungscodeErstellen(bool mitPraxisschluessel);

    /// The library's background start on the thread pool, begun by the first call; every later call
    /// receives the same future, also a failed one. Called on the UI thread.
    QFuture<void> BibliothekStarten();

    /// Closes the database client, then the library (a library never created is not created for this).
    /// The work runs on a thread of its own, so that the program's end can stop waiting for a close
    /// that hangs; the returned future tells when it is done.
    std::shared_future<void> Dispose();

    /// Set where a shelf builder exists; the library start then installs the test shelf into an empty
    /// library in test operation.
    void TestregalbauerSetzen(Testregalbauer bauer) { testregalBauen_ = std::move(bauer); }

    static const std::string NichtVerbundenMeldung;

    /// Where the predecessor's settings on this computer come from: by default the file of Sorvenic;
    /// tests put in their own, and empty means there are none.
    AltKonfigurationsquelle AltKonfigurationLesen = &Kern::Altdaten::AltKonfiguration::Lesen;

    /// A new mail sender bound to the practice key as it is stored at this moment.
    Kern::Mail::MailVersand Versand() { return VersandErstellen(Praxisschluessel()); }
    /// How `Versand` makes its sender: by default with the system's certificate authorities and the
    /// sender's own time limit; tests put in their own.
    Versandfabrik VersandErstellen = [](std::optional<std::string> schluessel) {
        return Kern::Mail::MailVersand(std::move(schluessel));
    };

    /// Gives the starter of the elevated database-machine run; while empty, the settings page does not
    /// offer to make this computer the database machine.
    std::function<std::shared_ptr<IDatenbankrechnerStarter>()> Starter;
    /// The starter of this computer, through its authentication dialog.
    static std::shared_ptr<IDatenbankrechnerStarter> StarterFuerDiesenRechner();
    /// Surveys this computer for the database-machine dialog.
    std::function<DatenbankrechnerVorlage()> DatenbankrechnerVorlageLesen;

private:
    void SchluesselMerken(const std::string& schluessel);
    /// Makes `neu` current; a changed database access lets the next read open the new one.
    void Festhalten(const Einstellungen_t& neu);
    std::optional<std::string> Schluessel(const Einstellungen_t& einstellungen) const;

    mutable std::mutex sperre_;
    /// Serialises this process's reading and writing of the settings file, so that the settings held
    /// and the version of the file they stand for change together.
    std::mutex dateisperre_;
    /// The version of the settings file that the settings held stand for; none when there was no file.
    std::optional<Kern::Einstellungen::Dateistand> dateistand_;
    std::atomic<std::shared_ptr<const Einstellungen_t>> einstellungen_;
    std::shared_ptr<const Kern::Sicherheit::IGeheimnisschutz> schutz_;
    Bibliotheksfabrik bibliothekErstellen_;
    std::optional<std::filesystem::path> einstellungsdatei_;
    std::optional<std::string> einstellungsfehler_;

    std::shared_ptr<Kern::Datenbank::Datenbank> datenbank_;
    bool datenbankErmittelt_ = false;
    bool entsorgt_ = false;

    std::once_flag bibliothekEinmal_;
    std::shared_ptr<Kern::Bibliothek::IBibliothek> bibliothek_;
    std::atomic<bool> bibliothekDa_{false};
    std::optional<QFuture<void>> bibliotheksstart_;
    Testregalbauer testregalBauen_;

    std::once_flag druckwegEinmal_;
    std::shared_ptr<Kern::Druck::IDruckweg> druckweg_;

    std::once_flag arbeitsordnerEinmal_;
    std::filesystem::path arbeitsordner_;
};

} // namespace Ordavin
