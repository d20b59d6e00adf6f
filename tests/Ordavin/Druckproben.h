/*
 * Gives tests of the print dialog a printing path, a render step and a ready-made dialog they can
 * steer call by call. In both doubles a tray query, job or render first counts or records itself
 * under the mutex, then waits on the condition variable until it is released, and only then fails
 * or answers. A test can therefore see a call arrive and let calls finish in another order than
 * they began. Druckdialog puts a view model on top, swaps in the counted render step and waits for
 * its futures and commands.
 */
#pragma once

#include "Ordavin/ViewModels/DruckViewModel.h"
#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "Warten.h"

#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <QPromise>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Ordavin::Tests {

/// A printing path whose printers and capabilities the test sets, whose tray answers and jobs the
/// test holds and releases in any order, and which records the jobs it receives.
class Probedruckweg : public Kern::Druck::IDruckweg {
public:
    std::vector<Kern::Druck::Drucker> drucker;
    std::map<std::string, Kern::Druck::Druckerfaehigkeiten> faehigkeiten;
    /// Thrown by the printer query.
    std::exception_ptr abfragefehler;
    /// Thrown by the capabilities query.
    std::exception_ptr faehigkeitenfehler;
    /// Thrown by a print job.
    std::exception_ptr druckfehler;
    // Makes Faehigkeiten wait for its printer name. Setting this back to false wakes no waiting
    // thread by itself; freigeben and allesFreigeben do.
    bool faecherHalten = false;
    bool druckHalten = false;

    ~Probedruckweg() override { allesFreigeben(); }

    std::vector<Kern::Druck::Drucker> Drucker() override {
        if (abfragefehler)
            std::rethrow_exception(abfragefehler);
        return drucker;
    }
    Kern::Druck::Druckerfaehigkeiten Faehigkeiten(std::string_view name) override {
        std::unique_lock sperre(m_);
        // Counted before the wait, so gefragt already shows a query whose answer is still held.
        ++m_gefragt[std::string(name)];
        cv_.notify_all();
        // With faecherHalten set and only "B" freed, the query for "B" returns while one for "A"
        // keeps waiting. A freed name stays in m_frei, so a release given before the query counts
        // as well.
        cv_.wait(sperre, [&] { return !faecherHalten || m_alles || m_frei.count(std::string(name)); });
        if (faehigkeitenfehler)
            std::rethrow_exception(faehigkeitenfehler);
        const auto gefunden = faehigkeiten.find(std::string(name));
        // An unknown printer is no error: it gets default-constructed capabilities.
        return gefunden == faehigkeiten.end() ? Kern::Druck::Druckerfaehigkeiten{} : gefunden->second;
    }
    void Drucken(const Kern::Druck::Druckauftrag& auftrag, const Kern::Druck::RezeptDokument&,
                 std::stop_token) override {
        std::unique_lock sperre(m_);
        // Recorded before the wait and the error, so auftraege also lists jobs that are still held
        // or have failed.
        m_auftraege.push_back(auftrag);
        cv_.notify_all();
        cv_.wait(sperre, [&] { return !druckHalten || m_alles || m_druckFrei; });
        if (druckfehler)
            std::rethrow_exception(druckfehler);
    }

    /// The tray answer for this printer may go.
    void freigeben(const std::string& name) {
        std::lock_guard sperre(m_);
        m_frei.insert(name);
        cv_.notify_all();
    }
    // Opens the gate for good: m_druckFrei is not reset, so later jobs pass as well.
    void druckFreigeben() {
        std::lock_guard sperre(m_);
        m_druckFrei = true;
        cv_.notify_all();
    }
    void allesFreigeben() {
        std::lock_guard sperre(m_);
        m_alles = true;
        cv_.notify_all();
    }
    int gefragt(const std::string& name) {
        std::lock_guard sperre(m_);
        return m_gefragt[name];
    }
    std::vector<Kern::Druck::Druckauftrag> auftraege() {
        std::lock_guard sperre(m_);
        return m_auftraege;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::set<std::string> m_frei;
    std::map<std::string, int> m_gefragt;
    bool m_druckFrei = false;
    bool m_alles = false;
    std::vector<Kern::Druck::Druckauftrag> m_auftraege;
};

/// The dialog's real render step, counted; single renders (numbered from 1) can be held until the
/// test releases them, and can fail.
class Probedarstellung : public std::enable_shared_from_this<Probedarstellung> {
public:
    ~Probedarstellung() { allesFreigeben(); }

    // The returned function owns a share of this object, so counters and holds live as long as a
    // view model keeps the function. The object must already belong to a shared_ptr, or
    // shared_from_this throws.
    ViewModels::DruckViewModel::Darstellung darstellung() {
        return [selbst = shared_from_this()](const Kern::Modell::Rezept& rezept,
                                             const std::optional<Kern::Modell::Behandler>& behandler,
                                             const Kern::Druck::Druckvorlage& vorlage) {
            std::exception_ptr fehler;
            {
                std::unique_lock sperre(selbst->m_);
                // Numbered under the lock in order of arrival, so renders running at once get
                // different numbers.
                const int nummer = ++selbst->m_aufrufe;
                selbst->cv_.notify_all();
                selbst->cv_.wait(sperre,
                                 [&] { return selbst->m_alles || !selbst->m_gehalten.count(nummer); });
                // Looked up after the wait, so scheitern can still decide the fate of a render
                // that is being held.
                if (const auto f = selbst->m_fehler.find(nummer); f != selbst->m_fehler.end())
                    fehler = f->second;
            }
            if (fehler)
                std::rethrow_exception(fehler);
            // Renders without the lock, so other renders and the test's own calls can go on
            // meanwhile.
            auto seiten = ViewModels::DruckViewModel::Vorschaubilder(rezept, behandler, vorlage);
            std::lock_guard sperre(selbst->m_);
            ++selbst->m_fertig;
            return seiten;
        };
    }
    // Takes effect only before that render has passed its wait. After halten(1) the second render
    // can finish first, and freigeben(1) then delivers the older pictures last.
    void halten(int nummer) {
        std::lock_guard sperre(m_);
        m_gehalten.insert(nummer);
    }
    void scheitern(int nummer, std::exception_ptr fehler) {
        std::lock_guard sperre(m_);
        m_fehler[nummer] = fehler;
    }
    void freigeben(int nummer) {
        std::lock_guard sperre(m_);
        m_gehalten.erase(nummer);
        cv_.notify_all();
    }
    void allesFreigeben() {
        std::lock_guard sperre(m_);
        m_alles = true;
        cv_.notify_all();
    }
    int aufrufe() {
        std::lock_guard sperre(m_);
        return m_aufrufe;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int m_aufrufe = 0;
    int m_fertig = 0;
    bool m_alles = false;
    std::set<int> m_gehalten;
    std::map<int, std::exception_ptr> m_fehler;
};

inline Kern::Modell::Rezept Proberezept(const std::string& nachname = "Muster") {
    Kern::Modell::Rezept rezept;
    Kern::Modell::PatientDaten patient;
    patient.Vorname = "Erika";
    patient.Nachname = nachname;
    rezept.Patient = patient;
    return rezept;
}

inline Kern::Druck::Drucker Probedrucker(const std::string& name, bool standard = false,
                                         bool virtuell = false) {
    return Kern::Druck::Drucker{name, name, standard, virtuell};
}

inline Kern::Modell::Drucklayout Probelayout(const std::string& name, Kern::Modell::Papierformat format,
                                             bool quer = false, bool standard = false) {
    Kern::Modell::Drucklayout layout;
    layout.Name = name;
    layout.Format = format;
    layout.Querformat = quer;
    layout.Standard = standard;
    return layout;
}

/// One print dialog over a work environment of its own, with what it closed with.
struct Druckdialog {
    // Members go in reverse order, so vm is destroyed before the environment, the dialogs and the
    // render step it was built with.
    Probeumgebung probe;
    Probedialoge dialoge;
    std::shared_ptr<Probedarstellung> darstellung = std::make_shared<Probedarstellung>();
    std::optional<Kern::Modell::Rezept> vorbereitet;
    /// When set, `vorbereiten` fails with it.
    std::exception_ptr vorbereitungsfehler;
    std::unique_ptr<ViewModels::DruckViewModel> vm;
    std::vector<bool> ergebnisse;

    Druckdialog(Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen,
                std::shared_ptr<Kern::Datenbank::Datenbank> db, std::shared_ptr<Kern::Druck::IDruckweg> weg,
                Kern::Modell::Rezept rezept = Proberezept(), bool mitSpeichern = false)
        : probe(std::move(einstellungen), std::move(db), std::move(weg)), vorbereitet(rezept) {
        // Reads vorbereitet and vorbereitungsfehler when called, so a test can change them after
        // construction. The initializer list has copied the prescription before it is moved into
        // the view model below.
        auto vorbereiten = [this]() -> QFuture<std::optional<Kern::Modell::Rezept>> {
            if (vorbereitungsfehler)
                std::rethrow_exception(vorbereitungsfehler);
            return QtFuture::makeReadyFuture(vorbereitet);
        };
        vm = std::make_unique<ViewModels::DruckViewModel>(probe.umgebung, std::move(rezept), std::nullopt,
                                                          vorbereiten, dialoge, mitSpeichern);
        // Set before laden can run, so the renders that loading starts are numbered and can be
        // held.
        vm->DarstellungSetzen(darstellung->darstellung());
        QObject::connect(vm.get(), &ViewModels::DialogViewModel::schliessen,
                         [this](bool ergebnis) { ergebnisse.push_back(ergebnis); });
    }
    // Runs before the members go, so no render is left hanging in its wait while the view model is
    // destroyed.
    ~Druckdialog() { darstellung->allesFreigeben(); }

    /// Runs the loading to its end; false when it did not end in time.
    bool laden() {
        auto fertig = vm->laden();
        return warten([&] { return fertig.isFinished(); }, 15000);
    }
    /// Runs a command to its end.
    bool ausfuehren(ViewModels::Befehl* befehl) {
        // True means the command is no longer running, not that it succeeded.
        befehl->execute();
        return warten([&] { return !befehl->running(); }, 15000);
    }
    QStringList namen(ViewModels::Objektliste* liste) const {
        QStringList namen;
        for (int i = 0; i < liste->anzahl(); ++i)
            namen << liste->objekt(i)
                         ->property(liste == vm->druckerliste() ? "bezeichnung" : "name")
                         .toString();
        return namen;
    }
    /// Chooses the entry of that name in the template list.
    void vorlageWaehlen(const QString& name) {
        // Selects the list's own object. An unknown name leaves the selection alone; among equal
        // names the last one wins.
        for (int i = 0; i < vm->vorlagen()->anzahl(); ++i)
            if (vm->vorlagen()->at(i)->name() == name)
                vm->setAusgewaehlteVorlage(vm->vorlagen()->at(i));
    }
};

} // namespace Ordavin::Tests
