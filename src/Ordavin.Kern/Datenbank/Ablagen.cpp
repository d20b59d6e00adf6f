#include "Ablagen.h"

#include "Abbildung.h"
#include "StammdatenAblage.h"

#include <Velmora.Core/Text.h>
#include <Velmora.Core/Time.h>

namespace Ordavin::Kern::Datenbank {
namespace {

std::vector<Modell::Versandeintrag> Eintraege(const std::vector<BsonDokument>& dokumente) {
    std::vector<Modell::Versandeintrag> eintraege;
    for (const auto& d : dokumente)
        eintraege.push_back(Abbildung::VersandAusBson(*d.get()));
    return eintraege;
}

Modell::Versandeintrag MitId(const Modell::Versandeintrag& eintrag) {
    auto kopie = eintrag;
    if (!kopie.Id)
        kopie.Id = NeueObjectId();
    return kopie;
}

BsonDokument NotizFilter(std::int64_t dokumentId) {
    BsonDokument filter;
    BSON_APPEND_INT64(filter.get(), "_id", dokumentId);
    return filter;
}

} // namespace

BsonDokument SortiertDeutsch(std::string_view sortierfeld) {
    BsonDokument optionen;
    bson_t sortierung;
    BSON_APPEND_DOCUMENT_BEGIN(optionen.get(), "sort", &sortierung);
    bson_append_int32(&sortierung, sortierfeld.data(), static_cast<int>(sortierfeld.size()), 1);
    bson_append_document_end(optionen.get(), &sortierung);
    BSON_APPEND_DOCUMENT(optionen.get(), "collation", BsonDokument::AusJson(R"({"locale": "de", "strength": 2})").get());
    return optionen;
}

Modell::Versandeintrag VersandAblage::Hinzufuegen(const Modell::Versandeintrag& eintrag, std::stop_token stop) const {
    auto kopie = MitId(eintrag);
    sammlung_.Einfuegen(Abbildung::ZuBson(kopie), stop);
    return kopie;
}

std::vector<Modell::Versandeintrag> VersandAblage::FuerRezept(const std::string& rezeptId, std::stop_token stop) const {
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "rezeptId", rezeptId.c_str());
    return Eintraege(sammlung_.Finden(filter, BsonDokument::AusJson(R"({"sort": {"zeit": -1}})"), stop));
}

std::vector<Modell::Versandeintrag> VersandAblage::Neueste(std::int64_t maximal, std::stop_token stop) const {
    auto optionen = BsonDokument::AusJson(R"({"sort": {"zeit": -1}})");
    BSON_APPEND_INT64(optionen.get(), "limit", maximal);
    return Eintraege(sammlung_.Finden(BsonDokument(), optionen, stop));
}

void VersandAblage::Uebernehmen(const std::vector<Modell::Versandeintrag>& eintraege, std::stop_token stop) const {
    std::vector<BsonDokument> dokumente;
    for (const auto& e : eintraege)
        dokumente.push_back(Abbildung::ZuBson(MitId(e)));
    sammlung_.EinfuegenViele(dokumente, stop);
}

std::optional<Modell::Notiz> NotizAblage::Laden(std::int64_t dokumentId, std::stop_token stop) const {
    const auto dokument = sammlung_.FindenEins(NotizFilter(dokumentId), BsonDokument(), stop);
    if (!dokument)
        return std::nullopt;
    return Abbildung::NotizAusBson(*dokument->get());
}

void NotizAblage::Speichern(const Modell::Notiz& notiz, std::stop_token stop) const {
    const auto filter = NotizFilter(notiz.DokumentId);
    if (Velmora::Core::Text::Trim(notiz.Text).empty()) {
        sammlung_.LoeschenEins(filter, stop);
        return;
    }
    auto kopie = notiz;
    kopie.Geaendert = Velmora::Core::UtcNow();
    sammlung_.Ersetzen(filter, Abbildung::ZuBson(kopie), true, stop);
}

BsonDokument EinstellungenAblage::Praxis() { return BsonDokument::AusJson(R"({"_id": "praxis"})"); }

Modell::PraxisEinstellungen EinstellungenAblage::Laden(std::stop_token stop) const {
    const auto dokument = sammlung_.FindenEins(Praxis(), BsonDokument(), stop);
    return Abbildung::EinstellungenAusBson(dokument ? dokument->get() : nullptr);
}

void EinstellungenAblage::Speichern(const Modell::PraxisEinstellungen& einstellungen, std::stop_token stop) const {
    sammlung_.Ersetzen(Praxis(), Abbildung::ZuBson(einstellungen), true, stop);
}

} // namespace Ordavin::Kern::Datenbank
