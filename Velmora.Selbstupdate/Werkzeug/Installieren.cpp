// The first-install program: carried by the setup file together with the release package behind it,
// started by the setup with "--installto FOLDER" and the user's other options. Writes its lines to
// standard error; exit code 0 when the program is installed, 1 otherwise.

#include <Velmora.Selbstupdate/Paket/FirstInstall.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Log(std::string_view text) {
    std::cerr << text << std::endl;
}

// Where desktop entries of all users lie; a test run moves it into its test folder, as every known
// folder moves there.
fs::path DesktopFolder() {
    const char* test = std::getenv(VELMORA_INSTALLATION_TESTORDNER);
    if (test && *test)
        return fs::absolute(test) / "Startmenue";
    return "/usr/share/applications";
}

// "/opt/Ordavin" and "/opt/Ordavin/" name the same folder.
fs::path WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return fs::absolute(folder);
}

} // namespace

int main(int argc, char** argv) {
    // Root's files get their modes from this program, never from the caller's umask.
    ::umask(022);
    // The system's error texts in the user's language.
    std::setlocale(LC_MESSAGES, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::optional<std::string> folder;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!folder && arguments[i] == "--installto" && i + 1 < arguments.size())
            folder = arguments[++i];
        else
            Log("Option „" + arguments[i] + "“ wird übergangen.");
    }
    if (!folder || folder->empty()) {
        Log("Aufruf: " VELMORA_INSTALLATION_PROGRAMM "-installieren --installto ORDNER");
        return 1;
    }
    using namespace Velmora::Selbstupdate::Paket;
    FirstInstallRequest request;
    request.SetupFile = "/proc/self/exe";
    request.InstallFolder = WithoutTrailingSlash(*folder);
    request.Program = VELMORA_INSTALLATION_PROGRAMM;
    request.Product = VELMORA_INSTALLATION_PRODUKT;
    request.DesktopEntry = DesktopFolder() / (std::string(VELMORA_INSTALLATION_PROGRAMM) + ".desktop");
    // Beside the install folder, so that the rights granted on that folder never reach it.
    request.RootCopy =
        request.InstallFolder.parent_path() / (request.InstallFolder.filename().string() + "-Root");
    request.Group = VELMORA_INSTALLATION_GRUPPE;
    return FirstInstall(request, Log);
}
