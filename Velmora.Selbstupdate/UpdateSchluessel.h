#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Selbstupdate {

/// The keys that verify release lists.
class UpdateSchluessel {
public:
    UpdateSchluessel() = delete;

    /// The key built into this program: the Base64 text of the DER SubjectPublicKeyInfo of the maker's
    /// ECDSA P-256 key, a setting of the build (VELMORA_UPDATE_SCHLUESSEL).
    static std::string_view Eingebaut();

    /// The keys in force: those of the environment variable "VELMORA_UPDATE_SCHLUESSEL" (Base64 texts
    /// separated by blanks or commas) when it holds any, else the built-in key.
    static std::vector<std::string> Liste();

    /// The keys of a text that lists them separated by blanks or commas.
    static std::vector<std::string> Zerlegen(std::string_view text);
};

} // namespace Velmora::Selbstupdate
