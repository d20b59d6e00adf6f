#pragma once

#include "PackageLog.h"
#include "SemanticVersion.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Selbstupdate::Paket {

/// The packaging layer's part of a program start. The program registers its hooks and then lets it
/// run first thing:
/// - "<program> --velmora-nach-installation <version>" (the installer's call) runs the after-install
///   hooks, "<program> --velmora-nach-update <version>" (the updater's call, before it switches to the
///   new version) the after-update hooks; the process then ends with exit code 0;
/// - a program that the updater restarted after an update finds the new version in the environment
///   variable "VELMORA_NEUSTART"; the restart hooks receive it and the variable is removed, so that
///   programs started from this one do not inherit it.
class StartupBuilder {
public:
    using Hook = std::function<void(const SemanticVersion&)>;

    StartupBuilder& SetArguments(std::vector<std::string> arguments);
    StartupBuilder& SetLogger(PackageLogger logger);
    StartupBuilder& OnAfterInstall(Hook hook);
    StartupBuilder& OnAfterUpdate(Hook hook);
    /// Runs after the hooks set before it.
    StartupBuilder& OnRestarted(Hook hook);

    const PackageLogger& Logger() const { return logger_; }

    /// Handles the layer's own arguments: the exit code when the process must end now, else none.
    /// A hook that throws ends the process with exit code 1 (the updater then keeps the old version).
    std::optional<int> Run();

private:
    std::vector<std::string> arguments_;
    PackageLogger logger_;
    std::vector<Hook> afterInstall_;
    std::vector<Hook> afterUpdate_;
    std::vector<Hook> restarted_;
};

} // namespace Velmora::Selbstupdate::Paket
