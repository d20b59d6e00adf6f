/*
 * Wraps the platform's data protection into text that fits a settings file: the protected blob is
 * written as Base64 behind a fixed prefix, and opening undoes these steps in reverse. Both
 * directions pass the same entropy, and changing it would leave stored secrets unopenable.
 */
#include "DpapiSchutz.h"

#include <Velmora.Core/Base64.h>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace Ordavin::Kern::Sicherheit {
namespace {

// The same 13 bytes in every installation: settings files written by one installation must open in
// another one of the same user.
constexpr std::array<std::uint8_t, 13> Entropie{0x4F, 0x72, 0x64, 0x61, 0x76, 0x69, 0x6E,
                                                0x2D, 0xD5, 0x7A, 0x11, 0x9C, 0xE3};

std::span<const std::uint8_t> AlsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

DpapiSchutz::DpapiSchutz(std::filesystem::path schluesseldatei)
    : datenschutz_(std::move(schluesseldatei), Plattform::Datenschutz::Bereich::Benutzer) {}

std::string DpapiSchutz::Schuetzen(std::string_view text) const {
    const auto blob = datenschutz_.Schuetzen(AlsBytes(text), Entropie);
    return std::string(Praefix) + Velmora::Core::Base64::Encode(blob);
}

std::optional<std::string> DpapiSchutz::Oeffnen(std::optional<std::string_view> geschuetzt) const {
    // Text without the prefix is refused before any decoding and never returned as if it were the
    // secret.
    if (!geschuetzt || !geschuetzt->starts_with(Praefix))
        return std::nullopt;
    const auto blob = Velmora::Core::Base64::Decode(geschuetzt->substr(Praefix.size()));
    if (!blob)
        return std::nullopt;
    // No value here ends as none, just like broken Base64.
    const auto bytes = datenschutz_.Oeffnen(*blob, Entropie);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace Ordavin::Kern::Sicherheit
