// The prescription editor's view model at work, without a window:
// - search as you type: from the end of the 120 ms wait to the hit list filled and its first hit selected,
//   over 1 and 3 generated shelves of 10,000 articles (two-letter prefixes, full Latin names, Pinyin);
// - opening a stored prescription: a 6311 loading run from its start to the end of loading, against the
//   MongoDB-protocol test server (ORDAVIN_TEST_MONGO_URI as scripts/servers/secantusdb prints it) with 50
//   earlier prescriptions, 300 favourites and 300 text blocks, the library already started;
// - taking a formula of 20 herbs into a prescription of 30 lines (take-over and rebuild of the lines).
// Each case reports p50 and p95 in milliseconds as counters, which scripts/bench prints as rows of
// their own instead of Google Benchmark's mean.
#include "OhneFenster.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "Ordavin/ViewModels/RezeptViewModel.h"

#include <KAVIRON.Wiki.Client.Core/Regale/ShelfStore.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Dokumente/DokumentArten.h>
#include <Ordavin.Kern/Dokumente/RezeptBearbeitung.h>
#include <Ordavin.Kern/Sicherheit/IGeheimnisschutz.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <RegalGenerator.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Bench;
using namespace Ordavin;
using Kern::Modell::Position;
using Kern::Modell::Rezept;
using Velmora::Core::Dezimal;
using ViewModels::RezeptViewModel;

constexpr int ArtikelJeRegal = 10'000;

/// A work environment whose library holds the given number of generated shelves, started.
struct Werkbank {
    fs::path ordner = fs::temp_directory_path() / ("ordavin-editor-bench-" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(zaehler()++));
    std::shared_ptr<Kern::Bibliothek::WikiBibliothek> bibliothek;
    std::shared_ptr<Arbeitsumgebung> umgebung;
    StilleDialoge dialoge;
    std::vector<std::int64_t> beispiele;

    Werkbank(int regale, std::shared_ptr<Kern::Datenbank::Datenbank> db = nullptr) {
        fs::create_directories(ordner);
        KAVIRON::Wiki::Client::Core::Options::ShelfClientOptions optionen;
        optionen.RootDirectory = (ordner / "Bibliothek").string();
        KAVIRON::Wiki::Client::Core::Regale::ShelfStore store(optionen);
        for (int i = 0; i < regale; ++i)
            store.InstallLocalFile(Regaldatei(i));
        Kern::Bibliothek::BibliotheksOptionen bibliotheksoptionen;
        bibliotheksoptionen.Datenordner = (ordner / "Bibliothek").string();
        bibliothek = std::make_shared<Kern::Bibliothek::WikiBibliothek>(bibliotheksoptionen);
        bibliothek->Starten({});
        umgebung = std::make_shared<Arbeitsumgebung>(
            Kern::Einstellungen::ArbeitsplatzEinstellungen{}, std::make_shared<OffenerSchutz>(),
            [b = bibliothek] { return b; }, std::move(db), ordner / "arbeitsplatz.json");
        auto start = umgebung->BibliothekStarten();
        Warten(start);
        for (const auto versatz : {7, 2500, 9999})
            beispiele.push_back(TestRegale::Ids::ErsteZusatz + versatz);
    }
    ~Werkbank() {
        umgebung->Dispose().wait();
        std::error_code egal;
        fs::remove_all(ordner, egal);
    }
    static int& zaehler() {
        static int z = 0;
        return z;
    }
    /// Generating a shelf of 10,000 articles takes far longer than what is measured, so each one is made
    /// once per process and every work bench installs a copy.
    static fs::path Regaldatei(int i) {
        static std::map<int, fs::path> dateien;
        auto& datei = dateien[i];
        if (datei.empty()) {
            TestRegale::Optionen art;
            art.Code = "regal-" + std::to_string(i);
            art.ZusatzArtikel = ArtikelJeRegal;
            art.Seed = static_cast<unsigned>(i + 1);
            fs::create_directories(Regalvorrat());
            datei = Regalvorrat() / (art.Code + "-1.regal");
            TestRegale::Schreiben(TestRegale::Erzeugen(art), datei.string());
        }
        return datei;
    }
    static fs::path Regalvorrat() {
        return fs::temp_directory_path() / ("ordavin-editor-bench-regale-" + std::to_string(::getpid()));
    }
    std::unique_ptr<RezeptViewModel> Editor(Kern::Gdt::GdtAuftrag auftrag = {}) {
        auto vm = std::make_unique<RezeptViewModel>(
            umgebung, std::move(auftrag), Kern::Dokumente::DokumentArten::Standard(), dialoge, [] {},
            std::nullopt, false);
        auto lauf = vm->Laden();
        Warten(lauf);
        return vm;
    }
};

/// The benches shared between cases. They are put away before `main` returns: a static left to the
/// exit handlers would outlive the library's connection pool, which its shutdown still uses.
std::map<int, std::unique_ptr<Werkbank>>& Baenke() {
    static std::map<int, std::unique_ptr<Werkbank>> baenke;
    return baenke;
}

Werkbank& Bank(int regale) {
    auto& bank = Baenke()[regale];
    if (!bank)
        bank = std::make_unique<Werkbank>(regale);
    return *bank;
}

/// The texts of a kind of query: 0 two-letter prefixes, 1 full Latin names, 2 Pinyin, 3 a first word
/// that every generated Latin name holds ("Radix") and the start of the next.
std::vector<QString> Anfragen(Werkbank& bank, int art) {
    std::vector<QString> texte;
    if (art == 0)
        return {QStringLiteral("ra"), QStringLiteral("gi"), QStringLiteral("lu"), QStringLiteral("ko")};
    if (art == 3)
        return {QStringLiteral("radix gi"), QStringLiteral("radix gin"), QStringLiteral("radix ko"),
                QStringLiteral("radix ta"), QStringLiteral("radix phel")};
    for (const auto id : bank.beispiele) {
        const auto artikel = bank.bibliothek->Artikel(id);
        if (!artikel)
            continue;
        const auto& name = art == 1 ? artikel->Latein : artikel->Pinyin;
        texte.push_back(QString::fromStdString(name.value_or(artikel->Titel)));
    }
    return texte;
}

void SucheBeimTippen(benchmark::State& state) {
    auto& bank = Bank(static_cast<int>(state.range(0)));
    const auto texte = Anfragen(bank, static_cast<int>(state.range(1)));
    auto vm = bank.Editor();
    auto* pause = vm->findChild<QTimer*>();
    std::chrono::steady_clock::time_point ende;
    QObject::connect(
        pause, &QTimer::timeout, vm.get(), [&] { ende = std::chrono::steady_clock::now(); },
        Qt::DirectConnection);
    // The first search warms the library's statements.
    vm->setSuchtext(texte.front());
    Warten([&] { return vm->sucheOffen(); });
    std::vector<double> zeiten;
    std::size_t i = 0;
    for (auto _ : state) {
        vm->setSuchtext(QString());
        vm->setSuchtext(texte[i++ % texte.size()]);
        Warten([&] { return vm->sucheOffen(); });
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ende).count();
        zeiten.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    Perzentile(state, std::move(zeiten));
}
BENCHMARK(SucheBeimTippen)
    ->ArgsProduct({{1, 3}, {0, 1, 2, 3}})
    ->ArgNames({"regale", "art"})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

std::vector<Position> Zeilen(int anzahl, std::int64_t ab, std::optional<std::int64_t> rezeptur) {
    std::vector<Position> zeilen;
    for (int i = 0; i < anzahl; ++i) {
        Position p;
        p.DokumentId = ab + i;
        p.Name = "Kraut " + std::to_string(ab + i);
        p.Menge = Dezimal::Parse("1.5");
        p.Einheit = "g";
        p.AusRezeptur = rezeptur;
        zeilen.push_back(std::move(p));
    }
    return zeilen;
}

void RezepturUebernehmen(benchmark::State& state) {
    auto& bank = Bank(1);
    auto vm = bank.Editor();
    const auto vorher = Zeilen(30, TestRegale::Ids::ErsteZusatz, std::nullopt);
    Kern::Bibliothek::Uebernahme formel;
    formel.Positionen = Zeilen(20, TestRegale::Ids::ErsteZusatz + 100, 4711);
    formel.Rezeptur = Kern::Modell::RezepturVerweis{4711, "Zwanzig Kräuter"};
    std::vector<double> zeiten;
    for (auto _ : state) {
        state.PauseTiming();
        vm->Anwenden({vorher, {}, {}});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        vm->Anwenden(Kern::Dokumente::RezeptBearbeitung::Hinzufuegen(vm->AktuellePositionen(),
                                                                     vm->Rezepturen(), formel));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        zeiten.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        if (vm->Positionen().anzahl() != 50) {
            state.SkipWithError("die Rezeptur kam nicht an");
            break;
        }
    }
    Perzentile(state, std::move(zeiten));
}
BENCHMARK(RezepturUebernehmen)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void RezeptOeffnen(benchmark::State& state) {
    const char* uri = std::getenv("ORDAVIN_TEST_MONGO_URI");
    if (!uri)
        return state.SkipWithError("ORDAVIN_TEST_MONGO_URI is not set");
    const auto name = "ordavin_editor_bench_" + std::to_string(::getpid());
    auto db = std::make_shared<Kern::Datenbank::Datenbank>(Kern::Datenbank::Datenbank::Client(uri), name);
    Kern::Modell::PatientDaten patient;
    patient.Nummer = "4711";
    patient.Vorname = "Erika";
    patient.Nachname = "Mustermann";
    for (int i = 0; i < 50; ++i) {
        Rezept rezept;
        rezept.Patient = patient;
        rezept.Datum = std::chrono::year_month_day(std::chrono::sys_days(std::chrono::year(2024) / 1 / 1) +
                                                   std::chrono::days(i));
        rezept.Uhrzeit = Velmora::Core::TimeOfDay(14, 7, 0);
        rezept.Positionen = Zeilen(12, TestRegale::Ids::ErsteZusatz + i, std::nullopt);
        db->Rezepte().Speichern(rezept, std::string("Bank"), {});
    }
    for (int i = 0; i < 300; ++i) {
        Kern::Modell::Favorit favorit;
        favorit.Bezeichnung = "Favorit " + std::to_string(i);
        favorit.Positionen = Zeilen(10, TestRegale::Ids::ErsteZusatz + i, std::nullopt);
        db->Favoriten().Speichern(favorit, {});
        Kern::Modell::Textbaustein baustein;
        baustein.Text = "Textbaustein " + std::to_string(i) + ": zweimal täglich nach dem Essen";
        db->Textbausteine().Speichern(baustein, {});
    }
    Werkbank bank(1, db);
    Kern::Gdt::GdtAuftrag auftrag;
    auftrag.Satzart = Kern::Gdt::GdtSatzart::UntersuchungZeigen;
    auftrag.Patient = patient;
    auftrag.Datum = std::chrono::year(2024) / 2 / 19;
    auftrag.UhrzeitRoh = "140700";
    // Warm: the database set up and the connection pool open.
    (void)bank.Editor(auftrag);
    std::vector<double> zeiten;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto vm = std::make_unique<RezeptViewModel>(
            bank.umgebung, auftrag, Kern::Dokumente::DokumentArten::Standard(), bank.dialoge, [] {},
            std::nullopt, true);
        (void)vm->Laden();
        Warten([&] { return !vm->laedt(); });
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        zeiten.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        if (vm->Positionen().anzahl() != 12 || vm->Favoriten().anzahl() != 300) {
            state.SkipWithError("das Rezept oder die Favoriten fehlen");
            break;
        }
        vm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Perzentile(state, std::move(zeiten));
    db->Verbindung().Befehl(name, Kern::Datenbank::BsonDokument::AusJson(R"({"dropDatabase": 1})"), {});
}
BENCHMARK(RezeptOeffnen)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Baenke().clear();
    std::error_code egal;
    fs::remove_all(Werkbank::Regalvorrat(), egal);
    return 0;
}
