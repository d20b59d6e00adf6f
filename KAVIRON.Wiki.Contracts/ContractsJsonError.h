#pragma once

#include <stdexcept>
#include <string>

namespace KAVIRON::Wiki::Contracts {

/// A library record that could not be read or written as JSON: what was wrong and the JSON path of
/// the value where it happened ("$.Entries[2].DokumentId").
class ContractsJsonError : public std::runtime_error {
public:
    ContractsJsonError(const std::string& description, const std::string& path)
        : std::runtime_error(description + " (at " + path + ")"), description_(description), path_(path) {}

    const std::string& Description() const { return description_; }
    const std::string& Path() const { return path_; }

private:
    std::string description_;
    std::string path_;
};

} // namespace KAVIRON::Wiki::Contracts
