/*
 * Brings the build's version text into four-part form and finds the executable path to hand out.
 * The version is worked out once, on first use, and kept; the path is worked out anew on each
 * call, from the running executable and then, if an installation is known, from its root folder.
 */
#include "Programminfo.h"

#include <QCoreApplication>
#include <Velmora.Selbstupdate/Paket/Installation.h>
#include <filesystem>
#include <sstream>
#include <vector>

#ifndef ORDAVIN_VERSION
#define ORDAVIN_VERSION ""
#endif

namespace Ordavin {

std::string Programminfo::VersionAus(const std::string& text) {
    std::vector<std::string> teile;
    std::stringstream lesen(text);
    for (std::string teil; std::getline(lesen, teil, '.');) {
        if (teil.empty() || teil.find_first_not_of("0123456789") != std::string::npos)
            return "unbekannt";
        teile.push_back(std::to_string(std::stoull(teil)));
    }
    if (teile.empty() || teile.size() > 4)
        return "unbekannt";
    while (teile.size() < 4)
        teile.push_back("0");
    return teile[0] + "." + teile[1] + "." + teile[2] + "." + teile[3];
}

const std::string& Programminfo::Version() {
    static const std::string version = VersionAus(ORDAVIN_VERSION);
    return version;
}

std::string Programminfo::Programmpfad() {
    std::filesystem::path programm;
    std::error_code fehler;
    programm = std::filesystem::read_symlink("/proc/self/exe", fehler);
    // If the link can't be read, the application folder and a fixed file name stand in.
    if (fehler || programm.empty())
        programm = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "ordavin";
    try {
        if (const auto installation = Velmora::Selbstupdate::Paket::Installation::OfThisProcess()) {
            const auto starter = installation->RootFolder / programm.filename();
            // The launcher has to bear the running program's file name; if it isn't there, the
            // running program's path stands.
            if (std::filesystem::exists(starter))
                return starter.string();
        }
    } catch (...) {
        // Without a known install root the running program is the path to give.
    }
    return programm.string();
}

} // namespace Ordavin
