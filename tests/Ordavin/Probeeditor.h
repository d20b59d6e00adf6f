/*
 * Builds a working prescription view model inside a test and gives the test blocking calls to
 * drive it. The constructor of Editor prepares folder, library, settings and, if asked, a
 * database; Oeffnen must follow before a member that reaches into the view model is used. Work
 * that runs asynchronously is started and then awaited with a time limit, and a timeout shows up
 * as a failed expectation instead of a hang. The counting library and the dialog service stay
 * reachable from the test, which can hold up, break or observe the editor through them while it
 * runs.
 */
#pragma once

#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/ViewModels/BehandlerViewModel.h"
#include "Ordavin/ViewModels/RezeptViewModel.h"
#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <QProcess>
#include <QSignalSpy>
#include <Rezeptregal.h>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>

namespace Ordavin::Tests {

// The prescription editor on real parts: the library with the test shelf and, where asked, a database
// of the test server.

using Kern::Bibliothek::IBibliothek;
using Kern::Bibliothek::WikiBibliothek;
using Kern::Modell::PatientDaten;
using Kern::Modell::Position;
using Kern::Modell::Rezept;
using Ordavin::Test::Rezeptregal;
using ViewModels::RezeptViewModel;
using Form = Kern::Modell::Darreichungsform;

/// The real library bridge, counted and, where a test needs it, held up or failing: the start can wait
/// for the test or throw, and a search can wait for the test.
class Zaehlbibliothek : public IBibliothek {
public:
    explicit Zaehlbibliothek(std::shared_ptr<WikiBibliothek> echt) : echt_(std::move(echt)) {}

    Velmora::Selbstupdate::Ereignis<>& Geaendert() override { return echt_->Geaendert(); }
    Kern::Bibliothek::BibliotheksStand Stand() const override { return echt_->Stand(); }
    void Starten(std::stop_token stop) override {
        // The hold comes before the failure check, so a test can keep the start waiting, set
        // startFehler and then let go to get a late failure.
        warten(startHalten);
        if (startFehler)
            throw std::runtime_error("Datenträger nicht lesbar");
        echt_->Starten(stop);
    }
    std::vector<Kern::Bibliothek::BibliotheksTreffer> Suchen(std::string_view text, std::int32_t maximum,
                                                             std::stop_token stop) override {
        // Counted before the wait, so a test can see that a search has arrived while it is still
        // held up.
        ++suchen;
        warten(sucheHalten);
        return echt_->Suchen(text, maximum, stop);
    }
    std::optional<Kern::Bibliothek::BibliotheksArtikel> Artikel(std::int64_t id) const override {
        return echt_->Artikel(id);
    }
    std::optional<Kern::Bibliothek::Uebernahme> FuerRezept(std::int64_t id, Form form,
                                                           bool mitPinyin) const override {
        return echt_->FuerRezept(id, form, mitPinyin);
    }
    std::optional<std::string> RegalEinspielen(const std::filesystem::path& datei,
                                               std::stop_token stop) override {
        return echt_->RegalEinspielen(datei, stop);
    }
    void Dispose() override { echt_->Dispose(); }

    // Both flags change under the mutex the waiting threads use, so no wake-up is lost between
    // their check and their sleep. One call releases a held start and a held search together.
    void Loslassen() {
        std::lock_guard sperre(m_);
        startHalten = false;
        sucheHalten = false;
        cv_.notify_all();
    }

    std::atomic<int> suchen{0};
    bool startHalten = false;
    bool sucheHalten = false;
    std::atomic<bool> startFehler{false};

private:
    // The flag comes in by reference because it is read again on each wake-up; a copy would stay
    // true and the thread would never leave. With the flag false the call returns at once.
    void warten(const bool& halten) {
        std::unique_lock sperre(m_);
        cv_.wait(sperre, [&] { return !halten; });
    }

    std::shared_ptr<WikiBibliothek> echt_;
    std::mutex m_;
    std::condition_variable cv_;
};

inline PatientDaten Erika() {
    PatientDaten patient;
    patient.Nummer = "4711";
    patient.Vorname = "Erika";
    patient.Nachname = "Mustermann";
    patient.Geburtsdatum = std::chrono::year(1970) / std::chrono::March / std::chrono::day(5);
    patient.Strasse = "Hauptstr. 1";
    patient.Postleitzahl = "12345";
    patient.Ort = "Musterstadt";
    return patient;
}

// The record type defaults to a new examination; a test passes another one to see how the editor
// treats it. The patient is the same fixed one in each case.
inline Kern::Gdt::GdtAuftrag
Auftrag(Kern::Gdt::GdtSatzart satzart = Kern::Gdt::GdtSatzart::NeueUntersuchung) {
    Kern::Gdt::GdtAuftrag auftrag;
    auftrag.Satzart = satzart;
    auftrag.Patient = Erika();
    return auftrag;
}

// The amount is given as text and parsed as a decimal, so "6" becomes 6 with the unit g. A null
// pointer leaves the amount as Position sets it by default, and without a document id the line has
// no link to a library article.
inline Position Zeile(std::string name, const char* menge,
                      std::optional<std::int64_t> dokumentId = std::nullopt) {
    Position position;
    position.DokumentId = dokumentId;
    position.Name = std::move(name);
    if (menge)
        position.Menge = Velmora::Core::Dezimal::Parse(menge);
    position.Einheit = "g";
    return position;
}

/// A dialog service whose dialog window drives the real practitioner dialog: it fills in the name,
/// saves, and closes with the dialog's result; or it fails as a dialog without a view does.
class Behandlerdialoge : public Probedialoge {
public:
    QString name;
    bool fehlschlagen = false;
    // Hides the list of the same name in the base class: here it is a count of the windows asked
    // for, and it rises for a failing window too. The override does not fill the base's lists.
    int fenster = 0;

    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override {
        ++fenster;
        if (fehlschlagen) {
            QPromise<bool> versprechen;
            versprechen.start();
            // The exception travels in the future and is thrown where the caller reads the result,
            // not from this call itself.
            versprechen.setException(
                std::make_exception_ptr(std::invalid_argument("Kein Fenster für den Dialog.")));
            versprechen.finish();
            return versprechen.future();
        }
        auto* behandler = qobject_cast<ViewModels::BehandlerViewModel*>(dialog);
        EXPECT_NE(behandler, nullptr);
        // EXPECT_NE only records the failure and carries on, so the null pointer has to be caught
        // here before it is used.
        if (!behandler)
            return QtFuture::makeReadyFuture(false);
        behandler->setName(name);
        auto* speichern = behandler->speichernCommand();
        speichern->execute();
        // The command can still be running when execute returns; the result is read only once it
        // has stopped.
        EXPECT_TRUE(warten([&] { return !speichern->running(); }, 20000));
        return QtFuture::makeReadyFuture(behandler->Ergebnis().has_value());
    }
};

/// An editor on a work environment with the test shelf in its library and, when asked, a database of the
/// test server of its own.
struct Editor {
    // Declared before testordner, whose initialiser reads its path; members are built in this
    // order and destroyed in reverse, so the variable goes before the folder does.
    Kern::Test::TemporaererOrdner ordner;
    Kern::Test::Umgebungsvariable testordner{"ORDAVIN_TESTORDNER", ordner.Pfad().string()};
    std::optional<Ordavin::Test::TestDatenbank> test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    std::shared_ptr<Zaehlbibliothek> bibliothek;
    std::shared_ptr<Arbeitsumgebung> umgebung;
    Behandlerdialoge dialoge;
    int geschlossen = 0;
    /// What the close action does besides counting: a window test closes its window here.
    std::function<void()> beimSchliessen;
    // Read when Oeffnen builds the view model, so a test must change it before that call.
    bool antwortErwartet = true;
    std::unique_ptr<RezeptViewModel> vm;

    explicit Editor(bool mitDatenbank, bool mitRegal = true,
                    std::shared_ptr<Kern::Datenbank::Datenbank> andere = nullptr) {
        const auto daten = ordner.Pfad() / "Bibliothek";
        if (mitRegal) {
            KAVIRON::Wiki::Client::Core::Options::ShelfClientOptions optionen;
            optionen.RootDirectory = daten.string();
            KAVIRON::Wiki::Client::Core::Regale::ShelfStore regale(optionen);
            // The shelf is installed into the same folder the library is given below, before the
            // library exists. Without it the library starts on a folder with no shelf.
            regale.InstallLocalFile(Rezeptregal::Bauen((ordner.Pfad() / "regal").string()));
        }
        Kern::Bibliothek::BibliotheksOptionen optionen;
        optionen.Datenordner = daten.string();
        bibliothek = std::make_shared<Zaehlbibliothek>(std::make_shared<WikiBibliothek>(optionen));
        Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen;
        if (mitDatenbank) {
            // The server database takes precedence: if both are asked for, the one passed in is
            // ignored.
            test.emplace();
            db = std::make_shared<Kern::Datenbank::Datenbank>(test->Angaben());
            einstellungen = MitZugang(TestZugang(test->Angaben()));
        } else if (andere) {
            db = std::move(andere);
            // The settings name a local port picked by FreierPort, while the work environment
            // receives the passed database object directly.
            einstellungen = MitZugang(Zugang("127.0.0.1", FreierPort()));
        }
        // Has to follow the branches above, since they replace the settings as a whole and would
        // drop the path. It keeps the answer file inside the temporary folder.
        einstellungen.Gdt.Exportdatei = Antwortdatei().string();
        umgebung = std::make_shared<Arbeitsumgebung>(
            einstellungen, std::make_shared<Probeschutz>(), [this] { return bibliothek; }, db,
            ordner.Pfad() / "arbeitsplatz.json");
    }
    ~Editor() {
        // The view model goes first because it was given the work environment, the dialogs and a
        // callback into this object. Then a held library is released, as the wait for its start
        // would otherwise never end.
        vm.reset();
        bibliothek->Loslassen();
        // The library's start runs on the pool with the work environment; a short test may end before it.
        try {
            // Waiting rethrows what the start threw, for instance with startFehler set; an
            // exception leaving a destructor would end the test program.
            umgebung->BibliothekStarten().waitForFinished();
        } catch (...) {
        }
        umgebung->Dispose().wait();
    }

    // A second call replaces the view model, so references from an earlier call become invalid.
    // With laden false the test calls Laden itself and can look at the state before it.
    RezeptViewModel& Oeffnen(Kern::Gdt::GdtAuftrag auftrag = Auftrag(),
                             std::optional<Rezept> vorlage = std::nullopt, bool laden = true) {
        vm = std::make_unique<RezeptViewModel>(
            umgebung, std::move(auftrag), Kern::Dokumente::DokumentArten::Standard(), dialoge,
            [this] {
                ++geschlossen;
                if (beimSchliessen)
                    beimSchliessen();
            },
            std::move(vorlage), antwortErwartet);
        if (laden)
            Laden();
        return *vm;
    }
    void Laden() {
        auto lauf = vm->Laden();
        EXPECT_TRUE(warten([&] { return lauf.isFinished(); }, 20000));
    }
    /// Types the text and waits until the search has shown its hits.
    void Suchen(const QString& text) {
        // The spies are set up before the text is typed so that no signal is missed. At least one
        // signal is required besides the open list, because a list left open by an earlier search
        // would otherwise end the wait at once.
        QSignalSpy offen(vm.get(), &RezeptViewModel::sucheOffenChanged);
        QSignalSpy hinweis(vm.get(), &RezeptViewModel::suchhinweisChanged);
        QSignalSpy auswahl(vm.get(), &RezeptViewModel::ausgewaehlterTrefferChanged);
        vm->setSuchtext(text);
        EXPECT_TRUE(
            warten([&] { return offen.count() + hinweis.count() + auswahl.count() > 0 && vm->sucheOffen(); },
                   10000));
    }
    ViewModels::TrefferViewModel* Treffer(std::int64_t dokumentId) {
        for (int i = 0; i < vm->Treffer().anzahl(); ++i)
            if (vm->Treffer().at(i)->Treffer().DokumentId == dokumentId)
                return vm->Treffer().at(i);
        return nullptr;
    }
    // The search text is fixed, so only documents among the hits for "gan" can be taken over.
    // ASSERT_NE leaves just this method; the calling test goes on.
    void Uebernehmen(std::int64_t dokumentId) {
        Suchen(QStringLiteral("gan"));
        auto* treffer = Treffer(dokumentId);
        ASSERT_NE(treffer, nullptr) << dokumentId;
        vm->TrefferUebernehmen(treffer);
    }
    std::vector<std::string> Namen() const {
        std::vector<std::string> namen;
        for (const auto& p : vm->AktuellePositionen())
            namen.push_back(p.Name);
        return namen;
    }
    std::filesystem::path Antwortdatei() const { return ordner.Pfad() / "TCM2PVS.gdt"; }
    std::vector<std::string> Hinweise() const {
        std::vector<std::string> hinweise;
        for (const auto& h : vm->hinweise())
            hinweise.push_back(h.toStdString());
        return hinweise;
    }
};

// Binary mode keeps line ends and encoding byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
inline std::string Lesen(const std::filesystem::path& pfad) {
    std::ifstream datei(pfad, std::ios::binary);
    return {std::istreambuf_iterator<char>(datei), {}};
}

// Needs the pdftotext program on the search path; "-" makes it write to standard output. If it
// cannot be started, the expectation fails and the text is empty.
inline std::string PdfText(const std::filesystem::path& pfad) {
    QProcess lauf;
    lauf.start(QStringLiteral("pdftotext"), {QString::fromStdString(pfad.string()), QStringLiteral("-")});
    EXPECT_TRUE(lauf.waitForFinished(10000));
    return lauf.readAllStandardOutput().toStdString();
}

// Lists one level only, subfolders included, in no particular order. A folder that does not exist
// gives an empty list, so a test can check that nothing was written.
inline std::vector<std::filesystem::path> Dateien(const std::filesystem::path& ordner) {
    std::vector<std::filesystem::path> dateien;
    if (std::filesystem::is_directory(ordner))
        for (const auto& eintrag : std::filesystem::directory_iterator(ordner))
            dateien.push_back(eintrag.path());
    return dateien;
}

// An exception from saving is rethrown by result() and reaches the test.
inline std::optional<Rezept> Sichern(RezeptViewModel& vm) {
    auto lauf = vm.SichernAsync();
    EXPECT_TRUE(warten([&] { return lauf.isFinished(); }, 20000));
    return lauf.result();
}

inline void Ausfuehren(ViewModels::Befehl* befehl) {
    befehl->execute();
    EXPECT_TRUE(warten([&] { return !befehl->running(); }, 20000));
}

/// The practice's PDF folder and answer switches as the test needs them, and one practitioner.
inline Kern::Modell::Behandler Praxis(Kern::Datenbank::Datenbank& db, std::optional<std::string> pdfOrdner) {
    // Loaded first and then saved back, so that settings other than these three keep their values.
    // An empty pdfOrdner clears the folder.
    auto einstellungen = db.Einstellungen().Laden({});
    einstellungen.PdfOrdner = std::move(pdfOrdner);
    einstellungen.GdtBefundzeilen = true;
    einstellungen.GdtPdfVerweis = true;
    db.Einstellungen().Speichern(einstellungen, {});
    Kern::Modell::Behandler behandler;
    behandler.Name = "Dr. Anna Berger";
    return db.Behandler().Speichern(behandler, {});
}

/// A new prescription with one line, ready to be saved.
inline RezeptViewModel& Geschrieben(Editor& editor) {
    // The editor keeps ownership; the reference holds until the next Oeffnen or the end of the
    // editor.
    auto& vm = editor.Oeffnen();
    vm.PositionenSetzen({Zeile("Gan Cao", "6")});
    vm.GeaendertMelden();
    return vm;
}

// One line for each recorded call of whatever kind, in call order, as "art: titel: text". A copy
// has no title and reads "Kopieren: : text"; dialog windows are not recorded there and so do not
// appear.
inline std::vector<std::string> Meldungen(const Probedialoge& dialoge) {
    std::vector<std::string> meldungen;
    for (const auto& aufruf : dialoge.aufrufe)
        meldungen.push_back((aufruf.art + ": " + aufruf.titel + ": " + aufruf.text).toStdString());
    return meldungen;
}

} // namespace Ordavin::Tests
