/*
 * Builds the command line for the setup program and shows messages to the user. Aufruf puts the
 * install folder first and filters the user's arguments so that none can replace it. Melden writes
 * to standard error, then asks Meldefenster for a window command and runs it if there is one.
 * Meldefenster gets the environment and the file check passed in, so its choice depends on its
 * parameters alone.
 */
#include "Program.h"

#include "Installationsordner.h"

#include <Velmora.Selbstupdate/Paket/ProcessStart.h>
#include <iostream>
#include <unistd.h>

namespace Ordavin::Setup {
namespace {

constexpr std::string_view Installationsoption = "--installto";
constexpr std::string_view Titel = "Ordavin installieren";

// Changes ASCII letters only, so the result does not depend on the locale.
char Klein(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Ordinal, with the case of ASCII letters ignored.
bool BeginntMit(std::string_view text, std::string_view anfang) {
    if (text.size() < anfang.size())
        return false;
    for (std::size_t i = 0; i < anfang.size(); ++i)
        if (Klein(text[i]) != Klein(anfang[i]))
            return false;
    return true;
}

bool Gleich(std::string_view a, std::string_view b) {
    return a.size() == b.size() && BeginntMit(a, b);
}

std::optional<std::string> Prozessumgebung(std::string_view name) {
    const char* wert = std::getenv(std::string(name).c_str());
    return wert ? std::optional<std::string>(wert) : std::nullopt;
}

} // namespace

Startinformation Program::Aufruf(const std::filesystem::path& datei,
                                 const std::vector<std::string>& argumente) {
    // For the user's arguments "--InstallTo", "/x", "--foo" the result is "--installto", the
    // install folder, "--foo".
    Startinformation start{datei, {std::string(Installationsoption), Installationsordner().string()}};
    for (std::size_t i = 0; i < argumente.size(); ++i) {
        const auto& argument = argumente[i];
        if (Gleich(argument, Installationsoption)) {
            // When the option comes last without a value, the index just moves past the end and
            // the loop stops.
            ++i; // its value goes with it
            continue;
        }
        // Drops the joined form "--installto=/x", while a longer name such as "--installtoo" is
        // passed on. The size test must come before the index.
        if (BeginntMit(argument, Installationsoption) && argument.size() > Installationsoption.size() &&
            argument[Installationsoption.size()] == '=')
            continue;
        start.Argumente.push_back(argument);
    }
    return start;
}

std::optional<std::vector<std::string>>
Meldefenster(std::string_view text, const Umgebungsvariable& umgebung,
             const std::function<bool(const std::string&)>& vorhanden) {
    // A variable that is set but empty counts as not set.
    const auto gesetzt = [&](std::string_view name) {
        const auto wert = umgebung(name);
        return wert && !wert->empty();
    };
    if (!gesetzt("DISPLAY") && !gesetzt("WAYLAND_DISPLAY"))
        return std::nullopt;
    // Without "--no-markup" zenity reads the text as markup and shows nothing for one with "&" or "<".
    if (vorhanden("/usr/bin/zenity"))
        return std::vector<std::string>{"/usr/bin/zenity",  "--error", "--no-markup",    "--title",
                                        std::string(Titel), "--text",  std::string(text)};
    if (vorhanden("/usr/bin/kdialog"))
        return std::vector<std::string>{"/usr/bin/kdialog", "--title", std::string(Titel), "--error",
                                        std::string(text)};
    return std::nullopt;
}

void Program::Melden(std::string_view text) {
    // Flushed before the window opens, so the text is already out while the call below waits.
    std::cerr << text << std::endl;
    // Ordavin-Setup runs before Ordavin and its toolkit are there: the desktop's own message program
    // draws the window.
    const auto fenster = Meldefenster(
        text, Prozessumgebung, [](const std::string& datei) { return ::access(datei.c_str(), X_OK) == 0; });
    if (!fenster)
        return;
    namespace Paket = Velmora::Selbstupdate::Paket;
    // A window that cannot be started must not change the outcome of the run, so exceptions end
    // here.
    try {
        Paket::ProcessOptions optionen;
        optionen.InheritOutput = true;
        // The first element is the program itself and is passed separately.
        const std::vector<std::string> argumente(fenster->begin() + 1, fenster->end());
        Paket::WaitForExit(Paket::StartProcess(fenster->front(), argumente, optionen));
    } catch (const std::exception&) {
        // The text stands on standard error already.
    }
}

} // namespace Ordavin::Setup
