/*
 * Computes SHA-256 digests with OpenSSL and compares them as hexadecimal text. The free functions
 * each run a fresh Sha256Hasher: feed it through Add, then take the digest from Hex.
 * Sha256HexOfFile opens the path and leaves the reading to Sha256HexOfDescriptor, which goes
 * through the file block by block.
 */
#include "Sha256.h"

#include <Velmora.Core/Text.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <openssl/evp.h>
#include <system_error>
#include <unistd.h>

namespace Velmora::Selbstupdate::Paket {
namespace {

// Takes the reason from errno, so call it straight after the failed system call, before anything
// else can overwrite errno.
[[noreturn]] void Fail(const std::filesystem::path& file) {
    throw std::filesystem::filesystem_error("Prüfsumme nicht berechenbar", file,
                                            std::error_code(errno, std::generic_category()));
}

} // namespace

void Sha256Hasher::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256Hasher::Sha256Hasher() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

void Sha256Hasher::Add(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context_.get(), data, size) != 1)
        throw std::runtime_error("SHA-256 nicht berechenbar");
}

std::string Sha256Hasher::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 nicht berechenbar");
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first: 0xAF gives 10, then 15, so "af"; 32 digest bytes become 64
        // digits.
        hex += Digits[digest[i] >> 4];
        hex += Digits[digest[i] & 0x0F];
    }
    return hex;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    Sha256Hasher hasher;
    hasher.Add(bytes.data(), bytes.size());
    return hasher.Hex();
}

std::string Sha256Hex(std::string_view bytes) {
    Sha256Hasher hasher;
    hasher.Add(bytes.data(), bytes.size());
    return hasher.Hex();
}

std::string Sha256HexOfDescriptor(int fd, const std::filesystem::path& nameForErrors) {
    Sha256Hasher hasher;
    char buffer[1 << 16];
    off_t offset = 0;
    for (;;) {
        // pread with an own offset starts at byte 0 wherever the descriptor stands and leaves its
        // position alone. The offset moves on only after a block is hashed, so a read broken off
        // by a signal is repeated at the same place.
        const auto n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(nameForErrors);
        }
        hasher.Add(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return hasher.Hex();
}

std::string Sha256HexOfFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(file);
    try {
        auto hex = Sha256HexOfDescriptor(fd, file);
        ::close(fd);
        return hex;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

bool SameDigest(std::string_view a, std::string_view b) {
    if (a.size() != 64 || b.size() != 64)
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // An invalid digit in b needs no test of its own: x is not negative here, so a negative
        // value from b cannot equal it.
        const int x = Velmora::Core::Text::HexDigitValue(a[i]);
        if (x < 0 || x != Velmora::Core::Text::HexDigitValue(b[i]))
            return false;
    }
    return true;
}

} // namespace Velmora::Selbstupdate::Paket
