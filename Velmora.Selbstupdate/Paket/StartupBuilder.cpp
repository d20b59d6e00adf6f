/*
 * Collects a program's arguments, logger and hooks, and acts on them in Run. Run either serves a
 * hook call from the installer or updater and returns an exit code, or passes on a restart after
 * an update and lets the program go on. Hooks of one kind run in the order they were registered.
 */
#include "StartupBuilder.h"

#include "Updater.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace Velmora::Selbstupdate::Paket {

StartupBuilder& StartupBuilder::SetArguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    return *this;
}

StartupBuilder& StartupBuilder::SetLogger(PackageLogger logger) {
    logger_ = std::move(logger);
    return *this;
}

StartupBuilder& StartupBuilder::OnAfterInstall(Hook hook) {
    afterInstall_.push_back(std::move(hook));
    return *this;
}

StartupBuilder& StartupBuilder::OnAfterUpdate(Hook hook) {
    afterUpdate_.push_back(std::move(hook));
    return *this;
}

StartupBuilder& StartupBuilder::OnRestarted(Hook hook) {
    restarted_.push_back(std::move(hook));
    return *this;
}

std::optional<int> StartupBuilder::Run() {
    const auto log = [&](PackageLogLevel level, const std::string& text) {
        if (logger_)
            logger_(level, text);
    };
    // Only as the first argument: a file name the user passes can never be taken for one of ours.
    if (arguments_.size() == 2 &&
        (arguments_[0] == AfterInstallArgument || arguments_[0] == AfterUpdateArgument)) {
        // Exit code 1 for an unreadable version or a throwing hook reaches ApplyUpdate, which
        // takes any code but 0 as a failed update.
        const auto version = SemanticVersion::Parse(arguments_[1]);
        if (!version) {
            log(PackageLogLevel::Error, "Ungültige Version „" + arguments_[1] + "“ für " + arguments_[0]);
            return 1;
        }
        const auto& hooks = arguments_[0] == AfterInstallArgument ? afterInstall_ : afterUpdate_;
        try {
            for (const auto& hook : hooks)
                hook(*version);
        } catch (const std::exception& e) {
            log(PackageLogLevel::Error, arguments_[0] + " fehlgeschlagen: " + e.what());
            return 1;
        }
        return 0;
    }
    if (const char* restarted = std::getenv(std::string(RestartedVersionVariable).c_str())) {
        // Parsed before unsetenv, which may invalidate the pointer from getenv. The variable goes
        // before the hooks run, and also when its text is no version.
        const auto version = SemanticVersion::Parse(restarted);
        ::unsetenv(std::string(RestartedVersionVariable).c_str());
        if (version)
            for (const auto& hook : restarted_)
                hook(*version);
    }
    return std::nullopt;
}

} // namespace Velmora::Selbstupdate::Paket
