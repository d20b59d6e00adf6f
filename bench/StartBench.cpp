// The program's start beside a bare Qt Quick Controls window (bench/Leerfenster.qml: a text field, a
// button and a list of 50 rows in the program's style), each a process of its own on a virtual X display
// of this run (Xvfb, where Qt Quick draws with Mesa's software GL), and both measured the same way: with
// "ORDAVIN_STARTMESSUNG" naming a file, the process writes the milliseconds from its start to its first
// drawn frame there and ends by itself. Two starts of the program:
// - the administration window of a workstation that is set up (its start page "Rezepte" loads the
//   patients of the practice database on the MongoDB-protocol test server, ORDAVIN_TEST_MONGO_URI);
// - the prescription editor of a GDT call (record type 6302) on the same workstation; it ends once its
//   loading has ended.
// Mesa draws Qt Quick's default (OpenGL) scene graph on Xvfb with its software rasteriser, as on virtual
// machines and remote desktops, where the program chooses Qt Quick's software scene graph by itself. So
// each start is measured both ways:
// - the case's plain row: the default scene graph on both sides (for the program the user's
//   QT_QUICK_BACKEND=rhi, which it follows);
// - "Software": the software scene graph on both sides (the program by its own choice, the bare window by
//   QT_QUICK_BACKEND=software);
// - "SoftwareGegenStandard": the program by its own choice against the program with the default one.
// The bare window alone: software against default, and default with the program's OpenGL probe before it
// against without (the probe's cost, which the program pays only where a graphics device is there).
// Each round starts both sides once, the side that goes first alternating, and gives three rows:
// - first frame, warm (the case's own row): the files of the start are in the page cache (each side
//   started once before the rounds); the process's start time is known to the kernel's tick (10 ms), so
//   single figures step by 10 ms and only the median of the rounds says more. Cold starts are not measured:
//   emptying the page cache needs /proc/sys/vm/drop_caches, which is read-only here even for root, and
//   evicting single files with posix_fadvise keeps every page that another process maps, so on a shared
//   machine it would measure the neighbours;
// - peak RSS of the process (wait4);
// - exit: from the arrival of the measurement file, i.e. from the request to end, to the process's end.
// The library holds the small generated sample shelf that scripts/run installs.
#include "SideBySide.h"
#include "VirtuellerBildschirm.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Sicherheit/Geheimnisschutz.h>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mongoc/mongoc.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// What one start of a window gave.
struct Lauf {
    double ErstesBild = 0;      // seconds from process start to the first drawn frame
    double Spitzenspeicher = 0; // MiB
    double Ende = 0;            // seconds from the request to end to the process's end
};

/// The display, the workstation folder with its settings, library and GDT request, and the practice
/// database, for the whole run.
struct Arbeitsplatz {
    std::unique_ptr<Ordavin::Test::VirtuellerBildschirm> bildschirm;
    fs::path wurzel;
    fs::path ordner;
    fs::path messung;
    fs::path anfrage;
    std::string uri;
    std::string datenbankname = "ordavin_start_bench_" + std::to_string(::getpid());
    std::string fehler;

    Arbeitsplatz() {
        const char* test = std::getenv("ORDAVIN_TEST_MONGO_URI");
        if (!test) {
            fehler = "ORDAVIN_TEST_MONGO_URI is not set";
            return;
        }
        uri = test;
        if (!Ordavin::Test::VirtuellerBildschirm::Vorhanden()) {
            fehler = "Xvfb is missing (Debian package xvfb)";
            return;
        }
        bildschirm = std::make_unique<Ordavin::Test::VirtuellerBildschirm>(QSize(1920, 1080));
        if (bildschirm->Anzeige().isEmpty()) {
            fehler = "Xvfb did not start";
            return;
        }
        std::string muster = (fs::temp_directory_path() / "ordavin-start-bench-XXXXXX").string();
        if (!::mkdtemp(muster.data())) {
            fehler = "no temporary folder";
            return;
        }
        wurzel = muster;
        ordner = wurzel / "arbeitsplatz";
        messung = wurzel / "messung";
        anfrage = wurzel / "gdt" / "PVS2TCM.gdt";
        for (const auto& neu :
             {ordner, messung, anfrage.parent_path(), wurzel / "cache", wurzel / "laufzeit"})
            fs::create_directories(neu);
        fs::permissions(wurzel / "laufzeit", fs::perms::owner_all);
        try {
            Einrichten();
        } catch (const std::exception& e) {
            fehler = std::string("the workstation could not be set up: ") + e.what();
        }
    }

    ~Arbeitsplatz() {
        if (wurzel.empty())
            return;
        try {
            Ordavin::Kern::Datenbank::Datenbank db(Ordavin::Kern::Datenbank::Datenbank::Client(uri),
                                                   datenbankname);
            db.Verbindung().Befehl(
                datenbankname, Ordavin::Kern::Datenbank::BsonDokument::AusJson(R"({"dropDatabase": 1})"), {});
        } catch (...) {
            // A database left behind goes with the test server's folder.
        }
        std::error_code egal;
        fs::remove_all(wurzel, egal);
    }

    /// The settings the program reads, in the folder that "ORDAVIN_TESTORDNER" names for this process
    /// too, so that the password is protected with the key the program opens it with.
    void Einrichten() {
        ::setenv("ORDAVIN_TESTORDNER", ordner.c_str(), 1);
        bson_error_t fehlerangabe;
        std::unique_ptr<mongoc_uri_t, decltype(&mongoc_uri_destroy)> teile(
            mongoc_uri_new_with_error(uri.c_str(), &fehlerangabe), &mongoc_uri_destroy);
        if (!teile)
            throw std::runtime_error(fehlerangabe.message);
        const mongoc_host_list_t* rechner = mongoc_uri_get_hosts(teile.get());
        Ordavin::Kern::Einstellungen::DatenbankZugang zugang;
        zugang.Server = rechner->host;
        zugang.Port = rechner->port;
        if (const char* benutzer = mongoc_uri_get_username(teile.get()))
            zugang.Benutzer = benutzer;
        if (const char* kennwort = mongoc_uri_get_password(teile.get()))
            zugang.KennwortGeschuetzt =
                Ordavin::Kern::Sicherheit::Geheimnisschutz::FuerDiesenBenutzer()->Schuetzen(kennwort);
        zugang.Datenbankname = datenbankname;
        Ordavin::Kern::Einstellungen::ArbeitsplatzEinstellungen einstellungen;
        einstellungen.Datenbank = zugang;
        einstellungen.Gdt.Importdatei = anfrage.string();
        einstellungen.Gdt.Exportdatei = (anfrage.parent_path() / "TCM2PVS.gdt").string();
        einstellungen.Gdt.Zeichensatz = Ordavin::Kern::Gdt::GdtZeichensatz::Iso88591;
        Ordavin::Kern::Einstellungen::ArbeitsplatzSpeicher::Speichern(einstellungen);
        const std::string regal =
            std::string(ORDAVIN_BEISPIELREGAL) + " " + (ordner / "Bibliothek").string() + " >/dev/null";
        if (std::system(regal.c_str()) != 0)
            throw std::runtime_error("the sample shelf could not be installed");
    }

    /// The practice system's request, written anew for each call: the program removes it once read.
    void AnfrageSchreiben() const {
        fs::copy_file(ORDAVIN_TESTDATEN "/anfrage-6302.gdt", anfrage, fs::copy_options::overwrite_existing);
    }

    /// One start of `programm` with `argumente` and the variables `zusatz` ("NAME=wert"); none, with
    /// `fehler` set, when it gave no measurement.
    std::optional<Lauf> Starten(const std::string& programm, const std::vector<std::string>& argumente,
                                const std::vector<std::string>& zusatz) {
        const fs::path datei = messung / "start";
        std::error_code egal;
        fs::remove(datei, egal);

        std::vector<std::string> umgebung;
        for (char** zeile = environ; *zeile; ++zeile) {
            const std::string_view eintrag(*zeile);
            const auto name = eintrag.substr(0, eintrag.find('='));
            if (name != "DISPLAY" && name != "QT_QPA_PLATFORM" && name != "ORDAVIN_STARTMESSUNG" &&
                name != "ORDAVIN_BILDREIHE" && name != "XDG_CACHE_HOME" && name != "XDG_RUNTIME_DIR" &&
                name != "QT_QUICK_BACKEND" && name != "QMLSCENE_DEVICE" && name != "QSG_RHI_BACKEND")
                umgebung.emplace_back(eintrag);
        }
        umgebung.insert(umgebung.end(), zusatz.begin(), zusatz.end());
        umgebung.push_back("DISPLAY=" + bildschirm->Anzeige().toStdString());
        umgebung.push_back("QT_QPA_PLATFORM=xcb");
        umgebung.push_back("ORDAVIN_STARTMESSUNG=" + datei.string());
        // The QML cache of both programs lives in the run's folder, never in the user's.
        umgebung.push_back("XDG_CACHE_HOME=" + (wurzel / "cache").string());
        umgebung.push_back("XDG_RUNTIME_DIR=" + (wurzel / "laufzeit").string());

        std::vector<std::string> aufruf{programm};
        aufruf.insert(aufruf.end(), argumente.begin(), argumente.end());
        const auto zeiger = [](std::vector<std::string>& texte) {
            std::vector<char*> z;
            for (auto& t : texte)
                z.push_back(t.data());
            z.push_back(nullptr);
            return z;
        };
        auto argv = zeiger(aufruf);
        auto envp = zeiger(umgebung);

        // The measurement file arrives by rename: the moment it does is the moment the program is asked
        // to end.
        const int beobachter = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (beobachter < 0 ||
            ::inotify_add_watch(beobachter, messung.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            fehler = "inotify failed";
            if (beobachter >= 0)
                ::close(beobachter);
            return std::nullopt;
        }
        const std::string protokoll = (wurzel / "protokoll").string();
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_addopen(&aktionen, 1, protokoll.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&aktionen, 1, 2);
        pid_t pid = 0;
        const int gestartet =
            ::posix_spawn(&pid, programm.c_str(), &aktionen, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&aktionen);
        if (gestartet != 0) {
            ::close(beobachter);
            fehler = programm + " did not start: " + std::strerror(gestartet);
            return std::nullopt;
        }

        std::optional<Clock::time_point> aufgefordert;
        const auto grenze = Clock::now() + std::chrono::seconds(60);
        while (!aufgefordert && Clock::now() < grenze) {
            pollfd warten{beobachter, POLLIN, 0};
            if (::poll(&warten, 1, 20) > 0) {
                alignas(inotify_event) char puffer[4096];
                const auto gelesen = ::read(beobachter, puffer, sizeof puffer);
                for (ssize_t stelle = 0; stelle < gelesen;) {
                    const auto* ereignis = reinterpret_cast<const inotify_event*>(puffer + stelle);
                    if (ereignis->len && datei.filename() == ereignis->name)
                        aufgefordert = Clock::now();
                    stelle += static_cast<ssize_t>(sizeof(inotify_event) + ereignis->len);
                }
            }
            siginfo_t zustand{};
            if (!aufgefordert &&
                ::waitid(P_PID, static_cast<id_t>(pid), &zustand, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                zustand.si_pid == pid)
                break;
        }
        ::close(beobachter);
        if (!aufgefordert)
            ::kill(pid, SIGKILL);
        int status = 0;
        rusage verbrauch{};
        while (::wait4(pid, &status, 0, &verbrauch) < 0 && errno == EINTR) {
        }
        const auto ende = Clock::now();
        if (!aufgefordert || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::ifstream log(protokoll);
            std::stringstream text;
            text << log.rdbuf();
            fehler = programm + " gave no measurement (status " + std::to_string(status) + "): " + text.str();
            return std::nullopt;
        }
        Lauf lauf;
        std::ifstream(datei) >> lauf.ErstesBild;
        lauf.ErstesBild /= 1e3;
        lauf.Spitzenspeicher = static_cast<double>(verbrauch.ru_maxrss) / 1024.0;
        lauf.Ende = std::chrono::duration<double>(ende - *aufgefordert).count();
        return lauf;
    }
};

// Made at the first benchmark and ended before the application object, which its display needs.
std::unique_ptr<Arbeitsplatz> arbeitsplatz;

Arbeitsplatz& DerArbeitsplatz() {
    if (!arbeitsplatz)
        arbeitsplatz = std::make_unique<Arbeitsplatz>();
    return *arbeitsplatz;
}

/// One start of a side of a comparison.
using Seite = std::function<std::optional<Lauf>()>;

/// Rounds of `unser` beside `basis`.
void Vergleichen(benchmark::State& state, const Seite& unser, const Seite& basis, bool& warm) {
    auto& platz = DerArbeitsplatz();
    if (!platz.fehler.empty()) {
        state.SkipWithError(platz.fehler.c_str());
        return;
    }
    // Warm: the first start of each side reads the files and sets the practice database up.
    if (!warm && (!unser() || !basis())) {
        state.SkipWithError(platz.fehler.c_str());
        return;
    }
    warm = true;
    static std::size_t runde = 0;
    for (auto _ : state) {
        std::optional<Lauf> wir;
        std::optional<Lauf> ihr;
        if (runde++ % 2 == 0) {
            wir = unser();
            ihr = wir ? basis() : std::nullopt;
        } else {
            ihr = basis();
            wir = ihr ? unser() : std::nullopt;
        }
        if (!wir || !ihr) {
            state.SkipWithError(platz.fehler.c_str());
            return;
        }
        SideBySide::Report(state, wir->ErstesBild, ihr->ErstesBild);
        SideBySide::Report(state, wir->Spitzenspeicher, ihr->Spitzenspeicher, "_rss");
        SideBySide::Report(state, wir->Ende, ihr->Ende, "_exit");
        state.SetIterationTime(wir->ErstesBild);
    }
}

/// The scene graph of a start: Qt Quick's default one, its software one, or (the program only) the one
/// the program chooses by itself.
enum class Szenengraph { Standard, Software, VonSelbst };

std::vector<std::string> Variablen(Szenengraph graph) {
    switch (graph) {
    case Szenengraph::Standard:
        return {"QT_QUICK_BACKEND=rhi"};
    case Szenengraph::Software:
        return {"QT_QUICK_BACKEND=software"};
    case Szenengraph::VonSelbst:
        break;
    }
    return {};
}

/// The program with `argumente`; a GDT call (`gdt`) gets its request anew for each start.
Seite Programm(std::vector<std::string> argumente, bool gdt, Szenengraph graph) {
    return [argumente = std::move(argumente), gdt, graph] {
        auto& platz = DerArbeitsplatz();
        if (gdt)
            platz.AnfrageSchreiben();
        return platz.Starten(ORDAVIN_PROGRAMM, argumente, Variablen(graph));
    };
}

Seite Leerfenster(Szenengraph graph, bool probe = false) {
    return [graph, probe] {
        return DerArbeitsplatz().Starten(
            ORDAVIN_LEERFENSTER, probe ? std::vector<std::string>{"--probe"} : std::vector<std::string>{},
            Variablen(graph));
    };
}

std::vector<std::string> GdtAufruf() {
    return {"--gdt", DerArbeitsplatz().anfrage.string()};
}

void StartVerwaltungsfenster(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Programm({}, false, Szenengraph::Standard), Leerfenster(Szenengraph::Standard), warm);
}

void StartVerwaltungsfensterSoftware(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Programm({}, false, Szenengraph::VonSelbst), Leerfenster(Szenengraph::Software), warm);
}

void StartVerwaltungsfensterSoftwareGegenStandard(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Programm({}, false, Szenengraph::VonSelbst),
                Programm({}, false, Szenengraph::Standard), warm);
}

void StartRezeptfensterAusGdt(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Programm(GdtAufruf(), true, Szenengraph::Standard), Leerfenster(Szenengraph::Standard),
                warm);
}

void StartRezeptfensterAusGdtSoftware(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Programm(GdtAufruf(), true, Szenengraph::VonSelbst),
                Leerfenster(Szenengraph::Software), warm);
}

void StartRezeptfensterAusGdtSoftwareGegenStandard(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Programm(GdtAufruf(), true, Szenengraph::VonSelbst),
                Programm(GdtAufruf(), true, Szenengraph::Standard), warm);
}

void StartLeerfensterSoftwareGegenStandard(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Leerfenster(Szenengraph::Software), Leerfenster(Szenengraph::Standard), warm);
}

void StartLeerfensterMitProbe(benchmark::State& state) {
    static bool warm = false;
    Vergleichen(state, Leerfenster(Szenengraph::Standard, true), Leerfenster(Szenengraph::Standard), warm);
}

#define ORDAVIN_STARTFALL(fall)                                                                              \
    BENCHMARK(fall)->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond)

ORDAVIN_STARTFALL(StartVerwaltungsfenster);
ORDAVIN_STARTFALL(StartVerwaltungsfensterSoftware);
ORDAVIN_STARTFALL(StartVerwaltungsfensterSoftwareGegenStandard);
ORDAVIN_STARTFALL(StartRezeptfensterAusGdt);
ORDAVIN_STARTFALL(StartRezeptfensterAusGdtSoftware);
ORDAVIN_STARTFALL(StartRezeptfensterAusGdtSoftwareGegenStandard);
ORDAVIN_STARTFALL(StartLeerfensterSoftwareGegenStandard);
ORDAVIN_STARTFALL(StartLeerfensterMitProbe);

} // namespace

int main(int argc, char** argv) {
    // Xvfb runs as a QProcess of this process.
    QCoreApplication anwendung(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    arbeitsplatz.reset();
    return 0;
}
