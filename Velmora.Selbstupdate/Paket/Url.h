#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Velmora::Selbstupdate::Paket {

/// Whether `text` is an absolute URL with a scheme and a host.
bool IsAbsoluteUrl(std::string_view text);

/// `reference` resolved against the absolute `base` by the rules of RFC 3986; none when either is
/// malformed.
std::optional<std::string> ResolveUrl(std::string_view base, std::string_view reference);

/// The scheme of an absolute URL in lower case ("https"), or none.
std::optional<std::string> UrlScheme(std::string_view url);

/// The host of an absolute URL, or none.
std::optional<std::string> UrlHost(std::string_view url);

/// Whether updates may be loaded from `url`: HTTPS, or plain HTTP to this machine's loopback address
/// (which only a test server uses).
bool IsPermittedUpdateUrl(std::string_view url);

} // namespace Velmora::Selbstupdate::Paket
