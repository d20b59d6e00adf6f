#include "Fehlertext.h"

#include <Ordavin.Kern/Datenbank/MongoFehler.h>
#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <QUnhandledException>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Text.h>
#include <filesystem>

namespace Ordavin::ViewModels {

QString Fehlertext(const std::exception& fehler) {
    using Kern::Plattform::SystemfehlerText;
    if (const auto* datei = dynamic_cast<const std::filesystem::filesystem_error*>(&fehler)) {
        auto text = SystemfehlerText(datei->code());
        if (!datei->path1().empty())
            text += ": „" + Velmora::Core::Text::ToValidUtf8(datei->path1().string()) + "“";
        return QString::fromStdString(text);
    }
    if (const auto* schreiben = dynamic_cast<const Velmora::Core::AtomicFileError*>(&fehler))
        return QString::fromStdString(SystemfehlerText(schreiben->Code()));
    if (const auto* system = dynamic_cast<const std::system_error*>(&fehler))
        return QString::fromStdString(SystemfehlerText(system->code()));
    if (const auto* datenbank = dynamic_cast<const Kern::Datenbank::MongoFehler*>(&fehler)) {
        // The client's own words are English and technical: they go to the log, the user reads German.
        qWarning("Datenbankfehler %u/%u: %s", datenbank->Domaene(), datenbank->Code(), datenbank->what());
        return QString::fromStdString(datenbank->Satz());
    }
    return QString::fromUtf8(fehler.what());
}

std::exception_ptr Ursache(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const QUnhandledException& verpackt) {
        if (verpackt.exception())
            return Ursache(verpackt.exception());
    } catch (...) {
    }
    return fehler;
}

} // namespace Ordavin::ViewModels
