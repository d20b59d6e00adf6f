#include "Program.h"

#include "App.h"
#include "Arbeitsumgebung.h"
#include "Bildreihe.h"
#include "DatenbankrechnerStarter.h"
#include "Programminfo.h"
#include "Startmessung.h"
#include "Themes/Thema.h"

#include <Ordavin.Kern/Datenbankrechner/NaechtlicheSicherung.h>
#include <Ordavin.Kern/Update/OrdavinSelbstupdate.h>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <Velmora.Selbstupdate/Paket/StartupBuilder.h>
#include <Velmora.Selbstupdate/Selbstaktualisierung.h>
#include <cstdlib>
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

/// A job that a later version of the program brings; until then it says so and fails.
int NochNichtEnthalten(const char* auftrag) {
    std::cerr << auftrag << " ist in dieser Version von Ordavin noch nicht enthalten.\n";
    return 1;
}

/// The framework's own arguments end the process here (after install or update).
std::optional<int> Rahmenstart(const std::vector<std::string>& argumente) {
    try {
        Velmora::Selbstupdate::Paket::StartupBuilder builder;
        Selbstaktualisierung::Konfigurieren(builder, argumente, &OrdavinSelbstupdate::Protokoll);
        builder.OnAfterInstall([](const auto&) { OrdavinSelbstupdate::OrdnerFreigeben(); });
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
    QGuiApplication::setApplicationName(QStringLiteral("Ordavin"));
    Themes::themaEinrichten();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    App app(engine, Arbeitsumgebung::Erstellen());
    app.LebensdauerAnbinden(anwendung);
    auto* erstes = app.Starten(Program::Aufruf());
    Startmessung::Anschliessen(*erstes);
    Bildreihe::Anschliessen(*erstes);
    return QGuiApplication::exec();
}

} // namespace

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

int Program::SelbsttestAusfuehren(const Kern::Befehlszeile::Aufruf&) {
    return NochNichtEnthalten("Der Selbsttest");
}

int Program::Main(int argc, char** argv) {
    const std::vector<std::string> argumente(argv + std::min(argc, 1), argv + argc);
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
