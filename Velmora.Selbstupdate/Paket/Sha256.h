#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace Velmora::Selbstupdate::Paket {

/// SHA-256 over bytes handed in piece by piece, for data that passes by as a stream.
class Sha256Hasher {
public:
    Sha256Hasher();
    void Add(const void* data, std::size_t size);
    /// The digest as 64 lower-case hexadecimal digits; once.
    std::string Hex();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

/// SHA-256 as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string Sha256Hex(std::string_view bytes);

/// SHA-256 of everything an open file holds from its start; reads through the descriptor, so the
/// bytes hashed are the bytes of exactly that file even when its name is replaced meanwhile. Throws
/// std::filesystem::filesystem_error.
std::string Sha256HexOfDescriptor(int fd, const std::filesystem::path& nameForErrors);
std::string Sha256HexOfFile(const std::filesystem::path& file);

/// Whether two hexadecimal digests are the same, regardless of the letters' case; an empty or
/// malformed digest never matches.
bool SameDigest(std::string_view a, std::string_view b);

} // namespace Velmora::Selbstupdate::Paket
