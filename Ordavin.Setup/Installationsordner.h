#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Ordavin::Setup {

/// The fixed install folder: "/opt/Ordavin", the program files' folder with "Ordavin". With
/// "ORDAVIN_TESTORDNER" set (`testordner`), that folder's "Programme/Ordavin", as every known folder
/// moves there for tests.
std::filesystem::path Installationsordner(const std::optional<std::string>& testordner);

/// The same for this process's environment.
std::filesystem::path Installationsordner();

} // namespace Ordavin::Setup
