#include "Program.h"

#include "App.h"
#include "Arbeitsumgebung.h"
#include "Bildreihe.h"
#include "DatenbankrechnerStarter.h"
#include "Freigabeaktionen.h"
#include "Grafikwahl.h"
#include "Programminfo.h"
#include "Startmessung.h"
#include "Themes/Thema.h"

#include <Ordavin.Kern/Datenbankrechner/NaechtlicheSicherung.h>
#include <Ordavin.Kern/Diagnose/Selbsttest.h>
#include <Ordavin.Kern/Plattform/BekannteOrdner.h>
#include <Ordavin.Kern/Update/OrdavinSelbstupdate.h>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTranslator>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Selbstupdate/Ausnahmetext.h>
#include <Velmora.Selbstupdate/Paket/StartupBuilder.h>
#include <Velmora.Selbstupdate/Selbstaktualisierung.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

namespace Ordavin {
namespace {

using Kern::Befehlszeile::Startart;
using Kern::Update::OrdavinSelbstupdate;
using Velmora::Selbstupdate::Selbstaktualisierung;

Kern::Befehlszeile::Aufruf& AktuellerAufruf() {
    static Kern::Befehlszeile::Aufruf aufruf = Kern::Befehlszeile::Aufruf::Leer();
    return aufruf;
}

/// The value of an environment variable; none when it is not set.
std::optional<std::string> Umgebungswert(std::string_view name) {
    const char* wert = std::getenv(std::string(name).c_str());
    return wert ? std::optional<std::string>(wert) : std::nullopt;
}

/// "selbsttest-yyyyMMdd-HHmmss.json" in the working folder, by the local time now.
std::filesystem::path SelbsttestDateiJetzt() {
    const std::time_t jetzt = std::time(nullptr);
    std::tm ortszeit{};
    localtime_r(&jetzt, &ortszeit);
    char name[64];
    std::strftime(name, sizeof name, "selbsttest-%Y%m%d-%H%M%S.json", &ortszeit);
    return std::filesystem::absolute(name);
}

/// The installer's root run puts the prompts of the elevated entries in place; without them pkexec asks
/// with its general text, so a failure here does not stop the installation.
void FreigabenEinrichten() {
    try {
        Freigabeaktionen::Einrichten(Freigabeaktionen::Ordner(), DatenbankrechnerStarter::Rootkopie());
    } catch (const std::exception& fehler) {
        std::cerr << "Die Freigaben für polkit ließen sich nicht einrichten: " << fehler.what() << std::endl;
    }
}

/// The framework's own arguments end the process here (after install or update).
std::optional<int> Rahmenstart(const std::vector<std::string>& argumente) {
    try {
        Velmora::Selbstupdate::Paket::StartupBuilder builder;
        Selbstaktualisierung::Konfigurieren(builder, argumente, &OrdavinSelbstupdate::Protokoll);
        builder.OnAfterInstall([](const auto&) {
            OrdavinSelbstupdate::OrdnerFreigeben();
            FreigabenEinrichten();
        });
        builder.OnAfterUpdate([](const auto&) { OrdavinSelbstupdate::OrdnerFreigeben(); });
        return builder.Run();
    } catch (...) {
        // Without the hooks the program still starts.
        return std::nullopt;
    }
}

/// What Qt says while the application object is built. Without a display (the one fatal failure there)
/// Qt ends the process with an English advice to reinstall the program, which sends the user the wrong
/// way: the user reads the real reason in one German line instead, and the messages that led there are
/// dropped. The jobs without a window never come here.
class Anwendungsstart {
public:
    Anwendungsstart() {
        gesammelt().clear();
        vorher_ = qInstallMessageHandler(&Anwendungsstart::aufnehmen);
    }
    /// The application object stands: what Qt said meanwhile goes where it always goes.
    ~Anwendungsstart() {
        qInstallMessageHandler(vorher_);
        for (const auto& [typ, kontext, text] : gesammelt()) {
            const QMessageLogContext ort(nullptr, 0, nullptr, kontext.c_str());
            if (vorher_)
                vorher_(typ, ort, text);
            else
                std::cerr << text.toStdString() << '\n';
        }
        gesammelt().clear();
    }
    Anwendungsstart(const Anwendungsstart&) = delete;
    Anwendungsstart& operator=(const Anwendungsstart&) = delete;

    static constexpr const char* OhneBildschirm =
        "Ordavin öffnet Fenster und braucht dafür eine Desktop-Sitzung; hier ist kein Bildschirm erreichbar.";

private:
    struct Nachricht {
        QtMsgType typ;
        std::string kategorie;
        QString text;
    };
    static std::vector<Nachricht>& gesammelt() {
        static std::vector<Nachricht> nachrichten;
        return nachrichten;
    }
    static void aufnehmen(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
        if (typ == QtFatalMsg) {
            std::cerr << OhneBildschirm << std::endl;
            std::_Exit(1);
        }
        gesammelt().push_back({typ, kontext.category ? kontext.category : "", text});
    }

    QtMessageHandler vorher_ = nullptr;
};

int Oberflaeche(int argc, char** argv) {
    // Qt's own log: warnings and worse, on standard error.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    auto start = std::make_unique<Anwendungsstart>();
    QGuiApplication anwendung(argc, argv);
    start.reset();
    // Before the first window: the scene graph is fixed with it.
    Grafikwahl::Anwenden();
    QGuiApplication::setApplicationName(QStringLiteral("Ordavin"));
    Program::DeutschEinrichten(anwendung);
    Themes::themaEinrichten();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    App app(engine, Arbeitsumgebung::Erstellen());
    app.LebensdauerAnbinden(anwendung);
    auto* erstes = app.Starten(Program::Aufruf());
    Startmessung::Anschliessen(*erstes);
    Bildreihe::Anschliessen(*erstes);
    const int code = QGuiApplication::exec();
    return code != 0 ? code : app.Ausgangscode();
}

} // namespace

int Program::QtUebersetzungenLaden(QObject& besitzer) {
    const auto ordner = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int geladen = 0;
    for (const auto* modul : {"qtbase", "qtdeclarative"}) {
        auto* uebersetzung = new QTranslator(&besitzer);
        if (uebersetzung->load(QLocale(QLocale::German, QLocale::Germany), QString::fromLatin1(modul),
                               QStringLiteral("_"), ordner) &&
            QCoreApplication::installTranslator(uebersetzung))
            ++geladen;
        else
            delete uebersetzung;
    }
    return geladen;
}

int Program::DeutschEinrichten(QObject& besitzer) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    return QtUebersetzungenLaden(besitzer);
}

const Kern::Befehlszeile::Aufruf& Program::Aufruf() {
    return AktuellerAufruf();
}

Kern::Befehlszeile::Aufruf Program::BefehlszeileLesen(const std::vector<std::string>& argumente) {
    return Kern::Befehlszeile::Aufruf::Lesen(argumente, false, [](std::string_view pfad) {
        return std::filesystem::absolute(std::filesystem::path(pfad)).string();
    });
}

std::optional<int> Program::OhneFenster(const Kern::Befehlszeile::Aufruf& aufruf) {
    switch (aufruf.Startart) {
    case Startart::Selbsttest:
        return SelbsttestAusfuehren(aufruf);
    case Startart::Sicherung:
        return Kern::Datenbankrechner::NaechtlicheSicherung::Ausfuehren(
            Kern::Datenbankrechner::DatenbankrechnerOrte::Standard(), Programminfo::Version());
    case Startart::Datenbankrechner:
        return DatenbankrechnerStarter::AlsAdministratorAusfuehren(aufruf.Auftragsdatei);
    case Startart::DatenbankEntfernen:
        return DatenbankrechnerStarter::EntfernenAusfuehren(aufruf.MitDaten);
    case Startart::Verwaltung:
    case Startart::Dokument:
    case Startart::Hilfe:
        break;
    }
    return std::nullopt;
}

int Program::SelbsttestAusfuehren(const Kern::Befehlszeile::Aufruf& aufruf) {
    using Kern::Diagnose::Selbsttest;
    const std::filesystem::path datei =
        aufruf.Ergebnisdatei ? std::filesystem::path(*aufruf.Ergebnisdatei) : SelbsttestDateiJetzt();
    try {
        const auto mongo = Umgebungswert(Selbsttest::MongoVariable);
        const auto smtp = Umgebungswert(Selbsttest::SmtpVariable);
        const auto postgres = Umgebungswert(Selbsttest::PostgresVariable);
        // The prescription pages are drawn with the fonts of a Gui application; no window is ever shown.
        static int argc = 3;
        static char* argv[] = {const_cast<char*>("ordavin"), const_cast<char*>("-platform"),
                               const_cast<char*>("offscreen"), nullptr};
        const QGuiApplication anwendung(argc, argv);
        const auto bericht = Selbsttest::Ausfuehren(mongo, smtp, Programminfo::Version(), {}, postgres);
        Velmora::Core::WriteFileAtomically(datei, Selbsttest::AlsJson(bericht));
        return bericht.Ok ? 0 : 1;
    } catch (...) {
        const std::string text =
            "Selbsttest abgebrochen: " + Velmora::Selbstupdate::AusnahmeText(std::current_exception(), "\n");
        try {
            Velmora::Core::WriteFileAtomically(datei, text);
        } catch (...) {
            // Where the report cannot be written, the reason still reaches whoever started the run.
            std::cerr << text << std::endl;
        }
        return 2;
    }
}

int Program::Main(int argc, char** argv) {
    const std::vector<std::string> argumente(argv + std::min(argc, 1), argv + argc);
    // Started by pkexec, the process runs as root on a line anyone could have typed: before anything
    // reads the line further, only the starter's own lines pass.
    if (const auto fremd = Freigabeaktionen::ErhoehterAufrufFehler(
            argumente, Kern::Plattform::BekannteOrdner::Prozessumgebung("PKEXEC_UID"))) {
        std::cerr << *fremd << std::endl;
        return 2;
    }
    if (const auto ende = Rahmenstart(argumente))
        return *ende;

    AktuellerAufruf() = BefehlszeileLesen(argumente);
    if (const auto code = OhneFenster(Aufruf()))
        return *code;

    OrdavinSelbstupdate::TestbetriebAbschalten();
    // A call of the practice system never waits for an update, nor does a second instance.
    if (Aufruf().Startart != Startart::Dokument && !OrdavinSelbstupdate::AndereLaufen() &&
        Selbstaktualisierung::WartendesUpdateEinspielen(OrdavinSelbstupdate::Optionen()))
        return 0;

    const int code = Oberflaeche(argc, argv);
    Selbstaktualisierung::SauberBeendet();
    return code;
}

} // namespace Ordavin
