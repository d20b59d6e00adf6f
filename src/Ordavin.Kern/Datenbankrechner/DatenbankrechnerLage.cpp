/*
 * Answers from the live system which port is free and which addresses and networks belong to the
 * practice network. For the latter, the flat address list is grouped into one card per interface,
 * cards with a gateway are preferred, and link-local and repeated entries drop out. Nothing is
 * kept between calls, so Adressen and Netze each read the interfaces again and may see different
 * states.
 */
#include "DatenbankrechnerLage.h"

#include "DatenbankrechnerFehler.h"
#include "DatenbankrechnerOrte.h"

#include <algorithm>
#include <filesystem>
#include <net/if.h>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

using Kartenliste = std::vector<DatenbankrechnerLage::Netzkarte>;

// Where some card has a gateway, only those cards lead into the practice network; the others are
// host-only or virtual networks.
std::vector<const DatenbankrechnerLage::Netzkarte*> Gewaehlt(const Kartenliste& karten) {
    const bool gateway =
        std::any_of(karten.begin(), karten.end(), [](const auto& k) { return k.MitGateway; });
    // The pointers refer into `karten`, so the caller's list must outlive the result.
    std::vector<const DatenbankrechnerLage::Netzkarte*> gewaehlt;
    for (const auto& karte : karten)
        if (!gateway || karte.MitGateway)
            gewaehlt.push_back(&karte);
    return gewaehlt;
}

void Anfuegen(std::vector<std::string>& liste, const std::string& wert) {
    if (std::find(liste.begin(), liste.end(), wert) == liste.end())
        liste.push_back(wert);
}

} // namespace

bool DatenbankrechnerLage::DienstVorhanden(const Plattform::Systemorte& orte) {
    return std::filesystem::exists(orte.Unitordner / DatenbankrechnerOrte::Dienstname);
}

std::int32_t DatenbankrechnerLage::FreierPort(std::int32_t start,
                                              const std::optional<std::set<std::int32_t>>& belegt) {
    // An empty set from the caller means that nothing is taken; only a missing set asks the
    // system, once before the search.
    const auto ports = belegt ? *belegt : Plattform::Netzwerk::LauschendePorts();
    // Counting in 64 bits keeps start + 99 from overflowing. A start of 65500 tries 65500 to
    // 65535; a start of -5 tries 1 to 94.
    for (std::int64_t port = start; port <= static_cast<std::int64_t>(start) + 99 && port <= 65535; ++port)
        if (port >= 1 && !ports.contains(static_cast<std::int32_t>(port)))
            return static_cast<std::int32_t>(port);
    throw DatenbankrechnerFehler("Zwischen Port " + std::to_string(start) + " und " +
                                 std::to_string(static_cast<std::int64_t>(start) + 99) +
                                 " ist keiner frei. Bitte den Support anrufen.");
}

// Without the routes the choice between the cards cannot be made: then no card at all.
std::vector<DatenbankrechnerLage::Netzkarte> DatenbankrechnerLage::Karten() {
    const auto gateways = Plattform::Netzwerk::Gatewayschnittstellen();
    if (!gateways)
        return {};
    // An empty set, unlike a missing one, goes on: no card then has a gateway, and Gewaehlt keeps
    // them all.
    return Netzkarten(Plattform::Netzwerk::Schnittstellenadressen(), *gateways);
}

std::vector<std::string> DatenbankrechnerLage::Adressen() {
    return AdressenWaehlen(Karten());
}

std::vector<std::string> DatenbankrechnerLage::Netze() {
    return NetzeWaehlen(Karten());
}

// The gateway choice comes before the link-local filter: when the only gateway card has nothing
// but 169.254 addresses, it still shuts out the others and the list is empty.
std::vector<std::string> DatenbankrechnerLage::AdressenWaehlen(const std::vector<Netzkarte>& karten) {
    std::vector<std::string> adressen;
    for (const auto* karte : Gewaehlt(karten))
        for (const auto& adresse : karte->Adressen)
            if (!adresse.starts_with("169.254."))
                Anfuegen(adressen, adresse);
    return adressen;
}

// Two addresses of one card in the same network give that network once.
std::vector<std::string> DatenbankrechnerLage::NetzeWaehlen(const std::vector<Netzkarte>& karten) {
    std::vector<std::string> netze;
    for (const auto* karte : Gewaehlt(karten))
        for (const auto& netz : karte->Netze)
            if (!netz.empty() && !netz.starts_with("169.254."))
                Anfuegen(netze, netz);
    return netze;
}

std::vector<DatenbankrechnerLage::Netzkarte>
DatenbankrechnerLage::Netzkarten(const std::vector<Plattform::Netzwerk::Schnittstellenadresse>& adressen,
                                 const std::set<std::string>& mitGateway) {
    // Both lists grow together, so a name's index is also its card's index: eth0, wlan0, eth0
    // gives two cards, the first with two addresses.
    std::vector<std::string> namen;
    Kartenliste karten;
    for (const auto& adresse : adressen) {
        if ((adresse.Merkmale & IFF_UP) == 0 || (adresse.Merkmale & IFF_RUNNING) == 0 ||
            (adresse.Merkmale & IFF_LOOPBACK) != 0)
            continue;
        const auto stelle = std::find(namen.begin(), namen.end(), adresse.Schnittstelle);
        Netzkarte* karte = nullptr;
        if (stelle == namen.end()) {
            namen.push_back(adresse.Schnittstelle);
            karten.push_back({{}, mitGateway.contains(adresse.Schnittstelle), {}});
            karte = &karten.back();
        } else {
            karte = &karten[static_cast<std::size_t>(stelle - namen.begin())];
        }
        karte->Adressen.push_back(adresse.Adresse);
        karte->Netze.push_back(adresse.Netz);
    }
    return karten;
}

} // namespace Ordavin::Kern::Datenbankrechner
