/*
 * Reads and writes the send history, the article notes and the practice settings through one
 * MongoDB collection per store, with Abbildung turning records into BSON and back. The settings
 * are guarded by a stored version: LadenMitStand reads it along with the record, Schreiben
 * replaces the document only if that version still stands, and Aendern repeats read, change and
 * write when it does not. Uebertragen and Speichern differ just in the change they hand to
 * Aendern, one merging field by field, the other overwriting everything.
 */
#include "Ablagen.h"

#include "Abbildung.h"
#include "BsonHilfen.h"
#include "MongoFehler.h"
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

// Keeps an id that is already there, so entries taken over from elsewhere stay identifiable. The
// id is set before the conversion to BSON, so the caller gets back the same id that is stored.
Modell::Versandeintrag MitId(const Modell::Versandeintrag& eintrag) {
    auto kopie = eintrag;
    if (!kopie.Id)
        kopie.Id = NeueObjectId();
    return kopie;
}

// Laden, Speichern and the removal of a blank note all select by this filter, so they always mean
// the same document.
BsonDokument NotizFilter(std::int64_t dokumentId) {
    BsonDokument filter;
    BSON_APPEND_INT64(filter.get(), "_id", dokumentId);
    return filter;
}

} // namespace

// Collation strength 2 ignores case but not accents, so "abc" and "ABC" sort as equal while "a"
// and "ä" stay distinct.
BsonDokument SortiertDeutsch(std::string_view sortierfeld) {
    BsonDokument optionen;
    bson_t sortierung;
    BSON_APPEND_DOCUMENT_BEGIN(optionen.get(), "sort", &sortierung);
    // The field name goes in with its length because a string_view need not end in a null
    // character.
    bson_append_int32(&sortierung, sortierfeld.data(), static_cast<int>(sortierfeld.size()), 1);
    // The nested document must be closed before anything else is appended to its parent.
    bson_append_document_end(optionen.get(), &sortierung);
    BSON_APPEND_DOCUMENT(optionen.get(), "collation",
                         BsonDokument::AusJson(R"({"locale": "de", "strength": 2})").get());
    return optionen;
}

Modell::Versandeintrag VersandAblage::Hinzufuegen(const Modell::Versandeintrag& eintrag,
                                                  std::stop_token stop) const {
    auto kopie = MitId(eintrag);
    sammlung_.Einfuegen(Abbildung::ZuBson(kopie), stop);
    return kopie;
}

std::vector<Modell::Versandeintrag> VersandAblage::FuerRezept(const std::string& rezeptId,
                                                              std::stop_token stop) const {
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "rezeptId", rezeptId.c_str());
    return Eintraege(sammlung_.Finden(filter, BsonDokument::AusJson(R"({"sort": {"zeit": -1}})"), stop));
}

// MongoDB reads a limit of 0 as no limit, so 0 returns the whole history.
std::vector<Modell::Versandeintrag> VersandAblage::Neueste(std::int64_t maximal, std::stop_token stop) const {
    auto optionen = BsonDokument::AusJson(R"({"sort": {"zeit": -1}})");
    BSON_APPEND_INT64(optionen.get(), "limit", maximal);
    return Eintraege(sammlung_.Finden(BsonDokument(), optionen, stop));
}

void VersandAblage::Uebernehmen(const std::vector<Modell::Versandeintrag>& eintraege,
                                std::stop_token stop) const {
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

// The blank test runs on the trimmed text, but a note that is kept is stored with its text
// untrimmed.
void NotizAblage::Speichern(const Modell::Notiz& notiz, std::stop_token stop) const {
    const auto filter = NotizFilter(notiz.DokumentId);
    if (Velmora::Core::Text::Trim(notiz.Text).empty()) {
        sammlung_.LoeschenEins(filter, stop);
        return;
    }
    auto kopie = notiz;
    // Replaces whatever time the caller's note carried; the caller's own object stays unchanged.
    kopie.Geaendert = Velmora::Core::UtcNow();
    // The true asks for an upsert: the first save of a note creates its document, later ones
    // replace it.
    sammlung_.Ersetzen(filter, Abbildung::ZuBson(kopie), true, stop);
}

BsonDokument EinstellungenAblage::Praxis() {
    return BsonDokument::AusJson(R"({"_id": "praxis"})");
}

// Drops the version, so this result is for reading; a change goes through Aendern, which reads
// again with the version.
Modell::PraxisEinstellungen EinstellungenAblage::Laden(std::stop_token stop) const {
    return LadenMitStand(stop).Einstellungen;
}

GeleseneEinstellungen EinstellungenAblage::LadenMitStand(std::stop_token stop) const {
    const auto dokument = sammlung_.FindenEins(Praxis(), BsonDokument(), stop);
    GeleseneEinstellungen gelesen;
    // A missing document is passed on as nullptr, which gives the defaults; Stand then stays 0.
    gelesen.Einstellungen = Abbildung::EinstellungenAusBson(dokument ? dokument->get() : nullptr);
    if (dokument)
        gelesen.Stand = BsonHilfen::Lang(*dokument->get(), "stand").value_or(0);
    return gelesen;
}

// With stand 7 the filter asks for version 7 and the new document carries 8. A second workstation
// that also read 7 then matches nothing and gets false.
bool EinstellungenAblage::Schreiben(const Modell::PraxisEinstellungen& einstellungen, std::int64_t stand,
                                    std::stop_token stop) const {
    auto dokument = Abbildung::ZuBson(einstellungen);
    BSON_APPEND_INT64(dokument.get(), "stand", stand + 1);
    // The version condition and the replacement are one operation on the server. Before the first
    // versioned write the document has no "stand", or is not there at all: then the condition is that
    // it still has none, and a document that got one meanwhile makes the insert fail on its key.
    auto filter = Praxis();
    if (stand > 0) {
        BSON_APPEND_INT64(filter.get(), "stand", stand);
        // No upsert here: a filter without a match means that another write came first, and must
        // not lead to an insert.
        return sammlung_.Ersetzen(filter, dokument, false, stop) > 0;
    }
    // Builds {"_id": "praxis", "stand": {"$exists": false}}, which matches a document from before
    // versioning but not one that already has a version.
    bson_t ohne;
    BSON_APPEND_DOCUMENT_BEGIN(filter.get(), "stand", &ohne);
    BSON_APPEND_BOOL(&ohne, "$exists", false);
    bson_append_document_end(filter.get(), &ohne);
    try {
        return sammlung_.Ersetzen(filter, dokument, true, stop) > 0;
    } catch (const MongoFehler& fehler) {
        // 11000 is MongoDB's duplicate key error: the upsert found no match and tried to insert
        // although "praxis" exists by now. That is a lost race and not a failure, so Aendern may
        // try again; other errors pass through.
        if (fehler.Code() == 11000)
            return false;
        throw;
    }
}

// The callback can run up to five times, each time on freshly read settings, so it must give a
// correct result when repeated. An exception from it ends the loop before that round writes.
GeleseneEinstellungen
EinstellungenAblage::Aendern(const std::function<void(Modell::PraxisEinstellungen&)>& aenderung,
                             std::stop_token stop) const {
    // Each round lost to another workstation's write starts over from what it wrote; a handful of
    // rounds in a row means something else is wrong.
    for (int runde = 0; runde < 5; ++runde) {
        auto gelesen = LadenMitStand(stop);
        aenderung(gelesen.Einstellungen);
        if (Schreiben(gelesen.Einstellungen, gelesen.Stand, stop)) {
            // Schreiben stored the version raised by one, so the returned Stand has to follow to
            // match the document.
            ++gelesen.Stand;
            return gelesen;
        }
    }
    throw EinstellungenGeaendertFehler();
}

namespace {

/// Takes this workstation's value where it changed one; a value that another workstation changed too,
/// to something else, is a conflict.
template <typename T> void Feld(T& jetzt, const T& geladen, const T& bearbeitet) {
    // An untouched field keeps the stored value, including one that another workstation has
    // changed meanwhile.
    if (bearbeitet == geladen)
        return;
    // With "A" loaded and "B" edited, a stored "A" becomes "B", a stored "B" is no conflict
    // because both made the same change, and a stored "C" throws.
    if (jetzt != geladen && jetzt != bearbeitet)
        throw EinstellungenGeaendertFehler();
    jetzt = bearbeitet;
}

// Merges member by member only when all three states have practice data. If one lacks it, there
// are no members to compare and the whole block counts as a single value: added here and added
// differently elsewhere is then a conflict.
void Praxisfelder(std::optional<Modell::Praxisdaten>& jetzt,
                  const std::optional<Modell::Praxisdaten>& geladen,
                  const std::optional<Modell::Praxisdaten>& bearbeitet) {
    if (!jetzt || !geladen || !bearbeitet) {
        Feld(jetzt, geladen, bearbeitet);
        return;
    }
    Feld(jetzt->Name, geladen->Name, bearbeitet->Name);
    Feld(jetzt->Namenszusatz, geladen->Namenszusatz, bearbeitet->Namenszusatz);
    Feld(jetzt->Strasse, geladen->Strasse, bearbeitet->Strasse);
    Feld(jetzt->Plz, geladen->Plz, bearbeitet->Plz);
    Feld(jetzt->Ort, geladen->Ort, bearbeitet->Ort);
    Feld(jetzt->Telefon, geladen->Telefon, bearbeitet->Telefon);
    Feld(jetzt->Fax, geladen->Fax, bearbeitet->Fax);
    Feld(jetzt->Email, geladen->Email, bearbeitet->Email);
    Feld(jetzt->Web, geladen->Web, bearbeitet->Web);
    Feld(jetzt->Logo, geladen->Logo, bearbeitet->Logo);
}

} // namespace

// The merge runs anew in each round against what is stored at that moment, so a conflict that
// arises between two rounds is still found. A member of the settings not listed here keeps its
// stored value, and an edit to it is not carried over; a new member therefore needs its own line.
GeleseneEinstellungen EinstellungenAblage::Uebertragen(const Modell::PraxisEinstellungen& geladen,
                                                       const Modell::PraxisEinstellungen& bearbeitet,
                                                       std::stop_token stop) const {
    return Aendern(
        [&](Modell::PraxisEinstellungen& jetzt) {
            Feld(jetzt.StandardBehandlerId, geladen.StandardBehandlerId, bearbeitet.StandardBehandlerId);
            Feld(jetzt.StandardDarreichungsform, geladen.StandardDarreichungsform,
                 bearbeitet.StandardDarreichungsform);
            Feld(jetzt.GdtBefundzeilen, geladen.GdtBefundzeilen, bearbeitet.GdtBefundzeilen);
            Feld(jetzt.GdtPdfVerweis, geladen.GdtPdfVerweis, bearbeitet.GdtPdfVerweis);
            Feld(jetzt.PdfOrdner, geladen.PdfOrdner, bearbeitet.PdfOrdner);
            Praxisfelder(jetzt.Praxis, geladen.Praxis, bearbeitet.Praxis);
        },
        stop);
}

void EinstellungenAblage::Speichern(const Modell::PraxisEinstellungen& einstellungen,
                                    std::stop_token stop) const {
    // Ignores what was read, so changes from other workstations are overwritten too. The version
    // check only makes sure that the replacement follows a known state.
    Aendern([&](Modell::PraxisEinstellungen& jetzt) { jetzt = einstellungen; }, stop);
}

} // namespace Ordavin::Kern::Datenbank
