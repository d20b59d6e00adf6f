/*
 * Chooses the install folder: a non-empty test folder, made absolute against the current
 * directory, moves it; an unset or empty variable leaves the fixed path.
 */
#include "Installationsordner.h"

#include <cstdlib>

namespace Ordavin::Setup {

std::filesystem::path Installationsordner(const std::optional<std::string>& testordner) {
    if (testordner && !testordner->empty())
        return std::filesystem::absolute(*testordner) / "Programme" / "Ordavin";
    return "/opt/Ordavin";
}

std::filesystem::path Installationsordner() {
    const char* test = std::getenv("ORDAVIN_TESTORDNER");
    return Installationsordner(test ? std::optional<std::string>(test) : std::nullopt);
}

} // namespace Ordavin::Setup
