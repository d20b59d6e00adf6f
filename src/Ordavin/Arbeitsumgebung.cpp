/*
 * Keeps the settings file, database client, practice key and library in step around one settings
 * snapshot that is swapped as a whole. Saves go through EinstellungenAendern and outside changes
 * through EinstellungenNeuLesen; both hold dateisperre_, pass the settings they obtain to
 * Festhalten and then record the file version. Festhalten takes sperre_ inside that lock, so code
 * holding sperre_ must not go on to take dateisperre_. Datenbank opens its client lazily from the
 * snapshot, and Festhalten drops that client when the access differs. After Dispose, Datenbank
 * throws.
 */
#include "Arbeitsumgebung.h"

#include "DatenbankrechnerStarter.h"

#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Diagnose/Testregal.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <Ordavin.Kern/Sicherheit/Geheimnisschutz.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/RecordMerge.h>
#include <Velmora.Core/Text.h>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace Ordavin {
namespace {

using Kern::Einstellungen::ArbeitsplatzSpeicher;
using Kern::Sicherheit::PraxisschluesselAbgleich;

// Both variables are needed: the first must be exactly "1", so "true" does not count, while the
// second only has to be non-empty.
bool Testbetrieb() {
    const char* regal = std::getenv("ORDAVIN_TESTREGAL");
    const char* ordner = std::getenv("ORDAVIN_TESTORDNER");
    return regal && std::string_view(regal) == "1" && ordner && *ordner;
}

// The user's words for a settings file that cannot be read, naming the file and the cause.
std::string Lesefehler(const std::system_error& fehler) {
    auto datei = std::filesystem::path();
    // Only a filesystem_error carries a path; for a plain system_error the message falls back to
    // the default settings file.
    if (const auto* dateifehler = dynamic_cast<const std::filesystem::filesystem_error*>(&fehler))
        datei = dateifehler->path1();
    if (datei.empty())
        datei = ArbeitsplatzSpeicher::Ordner() / ArbeitsplatzSpeicher::Dateiname;
    return "Die Einstellungen dieses Arbeitsplatzes lassen sich nicht lesen: „" +
           Velmora::Core::Text::ToValidUtf8(datei.string()) + "“ (" +
           Kern::Plattform::SystemfehlerText(fehler.code()) +
           "). Ordavin startet ohne sie. Bitte die Zugriffsrechte der Datei prüfen; wer jetzt Einstellungen "
           "speichert, ersetzt die Datei.";
}

} // namespace

const std::string Arbeitsumgebung::NichtVerbundenMeldung =
    "Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis verbunden. Bitte zuerst unter "
    "Einstellungen einrichten.";

// datenbankErmittelt_ is computed from the member datenbank_, which is declared before it and
// therefore already initialised; reordering the two declarations would break this.
Arbeitsumgebung::Arbeitsumgebung(Einstellungen_t einstellungen,
                                 std::shared_ptr<const Kern::Sicherheit::IGeheimnisschutz> schutz,
                                 Bibliotheksfabrik bibliothekErstellen,
                                 std::shared_ptr<Kern::Datenbank::Datenbank> datenbank,
                                 std::optional<std::filesystem::path> einstellungsdatei,
                                 std::shared_ptr<Kern::Druck::IDruckweg> druckweg)
    : einstellungen_(std::make_shared<const Einstellungen_t>(std::move(einstellungen))),
      schutz_(std::move(schutz)), bibliothekErstellen_(std::move(bibliothekErstellen)),
      einstellungsdatei_(std::move(einstellungsdatei)), datenbank_(std::move(datenbank)),
      datenbankErmittelt_(datenbank_ != nullptr), druckweg_(std::move(druckweg)) {
    // The checks look at the members because the parameters have already been moved from.
    if (!bibliothekErstellen_)
        throw std::invalid_argument("valueFactory");
    if (!schutz_)
        throw std::invalid_argument("schutz");
    // Settings handed in stand for the file as it is now; only a later save by another process is
    // taken over. The default file's version is set by `Erstellen`, which reads it.
    if (einstellungsdatei_) {
        try {
            dateistand_ = ArbeitsplatzSpeicher::Stand(einstellungsdatei_);
        } catch (const std::system_error&) {
            // Then the first look at the file reads it.
        }
    }
}

Arbeitsumgebung::~Arbeitsumgebung() = default;

std::shared_ptr<Arbeitsumgebung> Arbeitsumgebung::Erstellen() {
    std::shared_ptr<const Kern::Sicherheit::IGeheimnisschutz> schutz =
        Kern::Sicherheit::Geheimnisschutz::FuerDiesenBenutzer();
    ArbeitsplatzSpeicher::Gelesen gelesen;
    std::optional<std::string> einstellungsfehler;
    try {
        gelesen = ArbeitsplatzSpeicher::Lesen();
    } catch (const std::system_error& fehler) {
        // A call of the practice system must still open a window that says what is wrong.
        einstellungsfehler = Lesefehler(fehler);
    }
    // Runs at the first call of Bibliothek, not here, so a start that never needs the library does
    // not build one.
    auto fabrik = []() -> std::shared_ptr<Kern::Bibliothek::IBibliothek> {
        Kern::Bibliothek::BibliotheksOptionen optionen;
        optionen.Datenordner = (ArbeitsplatzSpeicher::Ordner() / "Bibliothek").string();
        optionen.Aktualisierung = Kern::Bibliothek::AktualisierungAusDemBau();
        return std::make_shared<Kern::Bibliothek::WikiBibliothek>(std::move(optionen));
    };
    auto umgebung = std::make_shared<Arbeitsumgebung>(gelesen.Einstellungen.value_or(Einstellungen_t{}),
                                                      std::move(schutz), std::move(fabrik));
    // The version comes from the same read as the settings. Asking for it separately could pick up
    // a save made in between and hide that save from EinstellungenNeuLesen.
    umgebung->dateistand_ = gelesen.Stand;
    umgebung->einstellungsfehler_ = std::move(einstellungsfehler);
    umgebung->TestregalbauerSetzen([](const std::filesystem::path& ordner, int release) {
        return std::filesystem::path(Kern::Diagnose::Testregal::Bauen(ordner.string(), release));
    });
    umgebung->Starter = &Arbeitsumgebung::StarterFuerDiesenRechner;
    umgebung->DatenbankrechnerVorlageLesen = &DatenbankrechnerVorlage::FuerDiesenRechner;
    return umgebung;
}

std::shared_ptr<IDatenbankrechnerStarter> Arbeitsumgebung::StarterFuerDiesenRechner() {
    return std::make_shared<DatenbankrechnerStarter>();
}

Arbeitsumgebung::Einstellungen_t Arbeitsumgebung::Einstellungen() const {
    // The loaded pointer keeps its snapshot alive until the copy is made, so no lock is needed
    // even while Festhalten stores a new one.
    return *einstellungen_.load();
}

std::shared_ptr<Kern::Datenbank::Datenbank> Arbeitsumgebung::Datenbank() {
    std::lock_guard sperre(sperre_);
    if (entsorgt_)
        throw std::logic_error("Die Arbeitsumgebung ist bereits geschlossen.");
    // The flag also remembers the answer "no access": datenbank_ is then null and is returned
    // without looking at the settings again.
    if (datenbankErmittelt_)
        return datenbank_;
    const auto einstellungen = einstellungen_.load();
    if (einstellungen->Datenbank)
        datenbank_ =
            std::make_shared<Kern::Datenbank::Datenbank>(einstellungen->Datenbank->Angaben(*schutz_));
    // Set only after a successful open: a failure lets the next read try again.
    datenbankErmittelt_ = true;
    return datenbank_;
}

std::shared_ptr<Kern::Bibliothek::IBibliothek> Arbeitsumgebung::Bibliothek() {
    // If the factory throws, call_once leaves its flag unset and the next call tries again.
    // bibliothekDa_ is set last, so Dispose can tell whether a library exists without entering
    // call_once.
    std::call_once(bibliothekEinmal_, [this] {
        bibliothek_ = bibliothekErstellen_();
        bibliothekDa_.store(true, std::memory_order_release);
    });
    return bibliothek_;
}

std::shared_ptr<Kern::Druck::IDruckweg> Arbeitsumgebung::Druckweg() {
    std::call_once(druckwegEinmal_, [this] {
        if (!druckweg_)
            druckweg_ = Kern::Druck::Druckwege::FuerDiesenRechner();
    });
    return druckweg_;
}

std::optional<std::string> Arbeitsumgebung::Praxisschluessel() {
    // Another process of this workstation (a GDT call's editor, a second administration window) may
    // have made the key since this one read the file; sending needs that key, not none.
    EinstellungenNeuLesen();
    return Schluessel(*einstellungen_.load());
}

std::optional<std::string> Arbeitsumgebung::Schluessel(const Einstellungen_t& einstellungen) const {
    if (!einstellungen.PraxisschluesselGeschuetzt)
        return std::nullopt;
    return schutz_->Oeffnen(*einstellungen.PraxisschluesselGeschuetzt);
}

std::filesystem::path Arbeitsumgebung::Arbeitsordner() {
    std::call_once(arbeitsordnerEinmal_, [this] { arbeitsordner_ = ArbeitsplatzSpeicher::Ordner(); });
    return arbeitsordner_;
}

Arbeitsumgebung::Einstellungen_t
Arbeitsumgebung::EinstellungenAendern(const std::function<void(Einstellungen_t&)>& aenderung) {
    // Held until the new version is recorded. The mutex is not recursive, so an `aenderung` that
    // called EinstellungenNeuLesen or Praxisschluessel would lock it a second time.
    std::lock_guard datei(dateisperre_);
    // The file is written before anything changes here: a failed save leaves the program as it was.
    const auto geschrieben = ArbeitsplatzSpeicher::Aendern(
        [&](const std::optional<Einstellungen_t>& jetzt) {
            auto neu = jetzt ? *jetzt : *einstellungen_.load();
            aenderung(neu);
            return neu;
        },
        einstellungsdatei_);
    Festhalten(*geschrieben.Einstellungen);
    dateistand_ = geschrieben.Stand;
    return *geschrieben.Einstellungen;
}

Arbeitsumgebung::Einstellungen_t Arbeitsumgebung::EinstellungenUebernehmen(const Einstellungen_t& basis,
                                                                           const Einstellungen_t& neu) {
    // A three-way merge. If two members are 1 and 1 in `basis`, 2 and 1 in `neu`, and 1 and 5 in
    // the file by now, the result is 2 and 5.
    return EinstellungenAendern(
        [&](Einstellungen_t& jetzt) { jetzt = Velmora::Core::MergeChanges(basis, neu, jetzt); });
}

// `neu` must stem from the settings held now. With an older copy, everything taken over since
// would look like a change made by `neu` and be set back.
Arbeitsumgebung::Einstellungen_t Arbeitsumgebung::EinstellungenUebernehmen(const Einstellungen_t& neu) {
    return EinstellungenUebernehmen(Einstellungen(), neu);
}

void Arbeitsumgebung::EinstellungenNeuLesen() {
    std::lock_guard datei(dateisperre_);
    std::optional<Kern::Einstellungen::Dateistand> stand;
    try {
        stand = ArbeitsplatzSpeicher::Stand(einstellungsdatei_);
    } catch (const std::system_error&) {
        // dateistand_ stays as it was, so the next call looks at the file again.
        return;
    }
    if (stand == dateistand_)
        return;
    try {
        const auto gelesen = ArbeitsplatzSpeicher::Lesen(einstellungsdatei_);
        // Without settings in the file the held ones stay current, but the version below is still
        // recorded, so the same state is not read again at every call.
        if (gelesen.Einstellungen)
            Festhalten(*gelesen.Einstellungen);
        // Not `stand`: the file may have been replaced between the two calls, and the version must
        // belong to the content just read.
        dateistand_ = gelesen.Stand;
    } catch (const std::system_error&) {
        // Kept as held until the file changes again; the next save replaces it.
        dateistand_ = stand;
    }
}

void Arbeitsumgebung::Festhalten(const Einstellungen_t& neu) {
    // Declared outside the locked block so that closing the old client does not happen under
    // sperre_, where it would hold up every caller of Datenbank.
    std::shared_ptr<Kern::Datenbank::Datenbank> veraltet;
    {
        std::lock_guard sperre(sperre_);
        // Only a different access costs the open client; saving other settings, such as a new
        // practice key, leaves it in use.
        if (einstellungen_.load()->Datenbank != neu.Datenbank) {
            veraltet = std::move(datenbank_);
            datenbank_.reset();
            datenbankErmittelt_ = false;
        }
        // Stored under the same lock as the reset. Otherwise Datenbank could run between the two,
        // open a client with the old access and mark it as current.
        einstellungen_.store(std::make_shared<const Einstellungen_t>(neu));
    }
    // The old client closes here, or later with the last caller still working on it.
}

void Arbeitsumgebung::SchluesselMerken(const std::string& schluessel) {
    // Protected before the file is locked, so a failure here leaves both the file and the held
    // settings untouched.
    const auto geschuetzt = schutz_->Schuetzen(schluessel);
    EinstellungenAendern([&](Einstellungen_t& e) { e.PraxisschluesselGeschuetzt = geschuetzt; });
}

std::string Arbeitsumgebung::PraxisschluesselSicherstellen(std::stop_token stop) {
    const auto db = Datenbank();
    if (!db)
        throw Kern::Sicherheit::PraxisschluesselFehler(NichtVerbundenMeldung);
    // Praxisschluessel reads the file again first, so a key that another process has just stored
    // takes part in the comparison.
    auto [schluessel, neu] =
        PraxisschluesselAbgleich::Sicherstellen(*db, Praxisschluessel(), Einstellungen().Name(), stop);
    if (neu)
        SchluesselMerken(schluessel);
    return schluessel;
}

std::optional<Kern::Sicherheit::PraxisschluesselStand>
Arbeitsumgebung::PraxisschluesselStand(std::stop_token stop) {
    const auto db = Datenbank();
    if (!db)
        return std::nullopt;
    try {
        return PraxisschluesselAbgleich::Stand(*db, Praxisschluessel(), stop);
    } catch (const Velmora::Core::OperationCanceled&) {
        // This handler has to stand before the catch-all, which would otherwise turn a
        // cancellation into an unknown state.
        throw;
    } catch (...) {
        // An unreachable server or a broken check value leaves the state unknown, which the settings
        // page shows as such.
        return std::nullopt;
    }
}

void Arbeitsumgebung::PraxisschluesselErsetzen(std::stop_token stop) {
    const auto db = Datenbank();
    if (!db)
        return;
    // The key is kept here only after Ersetzen has returned; if it throws, this workstation keeps
    // its previous key.
    SchluesselMerken(PraxisschluesselAbgleich::Ersetzen(*db, Einstellungen().Name(), stop));
}

std::optional<Kern::Einstellungen::Einrichtungscode>
Arbeitsumgebung::EinrichtungscodeErstellen(bool mitPraxisschluessel) {
    // The code hands on the key and the access as the file holds them now.
    EinstellungenNeuLesen();
    // One snapshot serves both access and key, so a save on another thread cannot mix two states.
    // It also keeps `zugang` valid, which refers into it.
    const auto einstellungen = einstellungen_.load();
    if (!einstellungen->Datenbank)
        return std::nullopt;
    const auto& zugang = *einstellungen->Datenbank;
    std::optional<std::string> kennwort;
    // No stored password gives a code without one, whereas a stored password that does not open
    // gives no code at all.
    if (zugang.KennwortGeschuetzt) {
        kennwort = schutz_->Oeffnen(*zugang.KennwortGeschuetzt);
        if (!kennwort)
            return std::nullopt;
    }
    Kern::Einstellungen::Einrichtungscode code;
    code.Server = zugang.Server;
    code.Port = zugang.Port;
    code.Datenbankname = zugang.Datenbankname;
    code.Benutzer = zugang.Benutzer;
    code.Kennwort = std::move(kennwort);
    // A key that is missing or does not open leaves this field empty; the code is still returned.
    if (mitPraxisschluessel)
        code.Praxisschluessel = Schluessel(*einstellungen);
    return code;
}

QFuture<void> Arbeitsumgebung::BibliothekStarten() {
    // Checked and set without a lock, which is why calls must stay on one thread.
    if (bibliotheksstart_)
        return *bibliotheksstart_;
    // The task works through `this`, so this object has to outlive the run.
    bibliotheksstart_ = QtConcurrent::run([this] {
        const auto bibliothek = Bibliothek();
        bibliothek->Starten({});
        // Emptiness is asked only after the start, so shelves the start has loaded keep the test
        // shelf out.
        if (testregalBauen_ && bibliothek->Stand().Leer() && Testbetrieb()) {
            const auto datei = testregalBauen_(Arbeitsordner() / "Testregal", 1);
            // The test shelf is a convenience; whether it went in shows in the library itself.
            (void)bibliothek->RegalEinspielen(datei, {});
        }
    });
    return *bibliotheksstart_;
}

std::shared_future<void> Arbeitsumgebung::Dispose() {
    std::shared_ptr<Kern::Datenbank::Datenbank> datenbank;
    {
        std::lock_guard sperre(sperre_);
        // Moved out under the lock, so a concurrent Datenbank call either gets the client before
        // this or throws afterwards.
        datenbank = std::move(datenbank_);
        datenbank_.reset();
        datenbankErmittelt_ = false;
        entsorgt_ = true;
    }
    std::shared_ptr<Kern::Bibliothek::IBibliothek> bibliothek;
    // The acquire pairs with the release in Bibliothek: once the flag reads true, bibliothek_ is
    // fully visible here.
    if (bibliothekDa_.load(std::memory_order_acquire))
        bibliothek = bibliothek_;

    // A promise with a detached thread, not std::async, whose future would wait in its destructor
    // and so block a caller that gives up on a hanging close.
    std::promise<void> fertig;
    std::shared_future<void> ergebnis = fertig.get_future().share();
    // Holds only what it closes, never this object, so that the program may end while it still runs.
    std::thread([datenbank = std::move(datenbank), bibliothek = std::move(bibliothek),
                 fertig = std::move(fertig)]() mutable {
        try {
            // Gives up this reference only; a caller still holding the client keeps it open until
            // it lets go.
            datenbank.reset();
            if (bibliothek)
                bibliothek->Dispose();
            fertig.set_value();
        } catch (...) {
            // Carried to whoever reads the future; an exception leaving the thread function would
            // terminate the program.
            fertig.set_exception(std::current_exception());
        }
    }).detach();
    return ergebnis;
}

} // namespace Ordavin
