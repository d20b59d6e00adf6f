/*
 * Runs one save from the editor in three steps: store the record, file its PDF, answer the
 * practice system. One `Sicherungsergebnis` passes through them, and each step writes its outcome
 * there instead of throwing it on. Failing to store ends the run, while failing to file the PDF
 * does not keep the answer from being written. The later steps read `Gespeichert` without checking
 * it, so they may run only after a successful store.
 */
#include "RezeptSicherung.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/Rezeptdruck.h>
#include <QByteArray>
#include <QDebug>
#include <Velmora.Core/Text.h>
#include <cstdint>
#include <span>

namespace Ordavin::Kern::Ablaeufe {

using Datenbank::Fehlertext;
using Dokumente::PdfAblageFehler;
using Dokumente::Rezeptdateien;

RezeptSicherung::RezeptSicherung(std::shared_ptr<const Datenbank::Datenbank> db, Modell::Rezept rezept,
                                 std::optional<Modell::Behandler> behandler,
                                 Modell::PraxisEinstellungen praxis, std::optional<std::string> arbeitsplatz,
                                 std::optional<Antwortziel> antwort, std::optional<std::string> neueId)
    : m_db(std::move(db)), m_rezept(std::move(rezept)), m_behandler(std::move(behandler)),
      m_praxis(std::move(praxis)), m_arbeitsplatz(std::move(arbeitsplatz)), m_antwort(std::move(antwort)),
      m_neueId(std::move(neueId)) {}

std::vector<Ablauffehler> Sicherungsergebnis::Fehler() const {
    std::vector<Ablauffehler> fehler;
    // The third value is false only for a save whose outcome the database left open. `Sichern`
    // returns early when storing fails, so its result holds either this one failure or up to two
    // of those below.
    if (Speicherfehler)
        fehler.push_back({Ablaufschritt::Speichern, *Speicherfehler, !Ungewiss});
    if (Pdffehler)
        fehler.push_back({Ablaufschritt::PdfAblegen, *Pdffehler, true});
    if (Antworthinweis)
        fehler.push_back({Ablaufschritt::Antworten, *Antworthinweis, true});
    return fehler;
}

Sicherungsergebnis RezeptSicherung::Sichern() const {
    Sicherungsergebnis ergebnis;
    try {
        // Thrown inside the `try`, so that a missing database gets the same text as one that does
        // not answer.
        if (!m_db)
            throw std::runtime_error("Keine Datenbank");
        const auto& ablage = m_db->Rezepte();
        // The prepared id counts only for a record without an id of its own. A record that has one
        // is saved under it, even if `m_neueId` is set.
        ergebnis.Gespeichert = m_neueId && !m_rezept.Id
                                   ? ablage.SpeichernNeu(m_rezept, *m_neueId, m_arbeitsplatz, {})
                                   : ablage.Speichern(m_rezept, m_arbeitsplatz, {});
    } catch (const Datenbank::GleichzeitigGeaendertFehler& anderswo) {
        // Its message tells the user to open the prescription anew; the editor keeps what was typed.
        ergebnis.Speicherfehler = anderswo.what();
        return ergebnis;
    } catch (const Datenbank::UngewissGespeichertFehler& ungewiss) {
        // Filing a PDF or answering the practice system for a record that may not exist would tell
        // something untrue; the next save does both once the record is certain.
        ergebnis.Ungewiss = true;
        ergebnis.Speicherfehler = ungewiss.what();
        return ergebnis;
    } catch (...) {
        ergebnis.Speicherfehler = "Das Rezept ließ sich nicht speichern (" +
                                  Fehlertext(std::current_exception()) +
                                  "). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist, und noch "
                                  "einmal speichern.";
        return ergebnis;
    }
    // From here on the prescription is stored: nothing that follows makes the save fail, so that the
    // practice system still gets its answer.
    PdfAblegen(ergebnis);
    // Has to come after the filing, because the answer carries the path that `PdfAblegen` leaves
    // in `ergebnis.Pdf`.
    Antworten(ergebnis);
    return ergebnis;
}

// Sets `Pdf` to the path of the filed document or `Pdffehler` to the reason it is missing. A
// folder that is unset or blank means that the practice wants no filing: both stay empty and the
// user sees no message.
void RezeptSicherung::PdfAblegen(Sicherungsergebnis& ergebnis) const {
    const auto& ordner = m_praxis.PdfOrdner;
    if (!ordner || Velmora::Core::Text::Trim(*ordner).empty())
        return;
    std::string grund;
    try {
        // The record as the database returned it, not `m_rezept`, which may still lack the id of a
        // new prescription.
        const auto& rezept = *ergebnis.Gespeichert;
        const auto druck = Druck::Rezeptdruck::Rendern(
            rezept, m_behandler, Druck::Rezeptdruck::VorlageLaden([this] { return m_db; }, rezept, {}));
        const QByteArray pdf = druck.Pdf();
        // Only a view of the bytes, so `pdf` has to live until the filing is done.
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(pdf.constData()),
                              static_cast<std::size_t>(pdf.size()));
        ergebnis.Pdf = Rezeptdateien::Ablegen(*ergebnis.Gespeichert, bytes, *ordner).string();
        // The save shows no box for it: the editor closes. The trace output keeps what stands as a mark.
        if (const auto fehlend = druck.FehlendeZeichen(); !fehlend.isEmpty())
            qWarning().noquote() << QStringLiteral(
                                        "Im PDF „%1“ stehen Zeichen, die keine installierte Schrift "
                                        "hat, als Ersatzzeichen: %2")
                                        .arg(QString::fromStdString(*ergebnis.Pdf),
                                             fehlend.join(QLatin1Char(' ')));
        return;
    } catch (const PdfAblageFehler& ablage) {
        // A filing error brings its whole text along, as does a print failure below; other causes
        // are put in brackets after a sentence of their own.
        grund = ablage.what();
    } catch (const std::exception& anderer) {
        if (const auto druckfehler = Druck::DruckFehler::Finde(std::current_exception()))
            grund = druckfehler->what();
        else
            grund = "Das PDF ließ sich nicht erstellen (" + Fehlertext(anderer) + ").";
    } catch (...) {
        grund = "Das PDF ließ sich nicht erstellen (" + Fehlertext(std::current_exception()) + ").";
    }
    // Reached only from the handlers, since a filed PDF returns above. The opening sentence keeps
    // the user from taking the whole save for failed.
    ergebnis.Pdffehler = "Das Rezept ist gespeichert. " + grund;
}

// Without an expected answer, `Beantwortet` stays false and there is no notice, so false alone
// does not mean a failure.
void RezeptSicherung::Antworten(Sicherungsergebnis& ergebnis) const {
    if (!m_antwort)
        return;
    // `ergebnis.Pdf` is empty when nothing was filed; the answer then goes out without a path.
    const auto fehler = Beantworten(*ergebnis.Gespeichert, *m_antwort, m_praxis, ergebnis.Pdf);
    ergebnis.Antworthinweis = fehler ? std::optional(fehler->Text) : std::nullopt;
    ergebnis.Beantwortet = !fehler;
}

} // namespace Ordavin::Kern::Ablaeufe
