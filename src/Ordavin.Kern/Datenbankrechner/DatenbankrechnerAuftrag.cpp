/*
 * Draws 32 bytes from OpenSSL's private random generator and returns them as Base64 text; a failed
 * draw throws, so no half-filled key gets out.
 */
#include "DatenbankrechnerAuftrag.h"

#include <Ordavin.Kern/Krypto/SchluesselFehler.h>
#include <Velmora.Core/Base64.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace Ordavin::Kern::Datenbankrechner {

std::string DatenbankrechnerAuftrag::NeuerErgebnisschluessel() {
    std::array<std::uint8_t, 32> schluessel{};
    if (RAND_priv_bytes(schluessel.data(), static_cast<int>(schluessel.size())) != 1)
        throw Krypto::SchluesselFehler("Für den Auftrag ließ sich kein Zufallsschlüssel erzeugen.");
    auto text = Velmora::Core::Base64::Encode(schluessel);
    // Wiped after encoding; the returned text still holds the key.
    OPENSSL_cleanse(schluessel.data(), schluessel.size());
    return text;
}

} // namespace Ordavin::Kern::Datenbankrechner
