/*
 * Takes a prescription through sending by mail: the PDF is rendered first, then the mail goes out
 * and the attempt is noted in the history, and a print may follow. The template loaded for the
 * attachment is handed back, so the later print can use the same one without loading it again. A
 * failed mail and a failed history entry are kept apart in `Sendeversuch`, because the user must
 * not take a mail that went out for one that did not.
 */
#include "RezeptSenden.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>

namespace Ordavin::Kern::Ablaeufe {

std::optional<Ablauffehler> Sendeversuch::Fehler(bool mitSpeichern) const {
    // The status decides, not the error text: unless it is `Gesendet`, the mail counts as not
    // sent, and a missing history entry is only added to that message.
    if (Eintrag.Status != Modell::VersandStatus::Gesendet) {
        auto text = RezeptSenden::Vorsatz(mitSpeichern) + ' ' + Eintrag.Fehler.value_or("");
        if (Verlaufsfehler)
            text += " Der Versuch steht nicht im Versandverlauf (" + *Verlaufsfehler + ").";
        return Ablauffehler{Ablaufschritt::Senden, std::move(text)};
    }
    // Reached only for a mail that went out. The failure gets a step of its own, so that it does
    // not read as a failed send.
    if (Verlaufsfehler)
        return Ablauffehler{Ablaufschritt::Versandverlauf,
                            "Die E-Mail ist gesendet, steht aber nicht im Versandverlauf (" +
                                *Verlaufsfehler + ")."};
    return std::nullopt;
}

Sendeanhang RezeptSenden::Anhang(const std::shared_ptr<const Datenbank::Datenbank>& db,
                                 const Modell::Rezept& rezept,
                                 const std::optional<Modell::Behandler>& behandler) {
    auto vorlage = RezeptDrucken::VorlageLaden([db] { return db; }, rezept, {});
    const QByteArray bytes = Druck::Rezeptdruck::Rendern(rezept, behandler, vorlage).Pdf();
    // Moving the template out is possible only here, after the rendering has used it.
    return {std::move(vorlage), std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

Sendeversuch RezeptSenden::Senden(const std::shared_ptr<const Datenbank::Datenbank>& db,
                                  const Mail::MailVersand& versand, const Mail::Mailauftrag& auftrag) {
    Sendeversuch versuch;
    try {
        versuch.Eintrag = versand.Senden(auftrag);
    } catch (...) {
        // The sender gave no entry back, so one is built from the order; the attempt can then
        // still be noted with its cause.
        versuch.Eintrag = Mail::MailVersand::Eintrag(auftrag);
        versuch.Eintrag.Fehler = Datenbank::Fehlertext(std::current_exception());
    }
    // Runs after a failed send as well, and in a `try` of its own: an error here must not replace
    // the outcome of the mail, which is already settled.
    try {
        db->Versand().Hinzufuegen(versuch.Eintrag, {});
    } catch (...) {
        versuch.Verlaufsfehler = Datenbank::Fehlertext(std::current_exception());
    }
    return versuch;
}

std::optional<Ablauffehler> RezeptSenden::Drucken(const Druckwegzugang& druckweg,
                                                  const Modell::Rezept& rezept,
                                                  const std::optional<Modell::Behandler>& behandler,
                                                  const Druck::Druckvorlage& vorlage,
                                                  Druck::Druckauftrag auftrag) {
    try {
        Druck::Rezeptdruck::Rendern(rezept, behandler, vorlage).Drucken(*druckweg(), auftrag, {});
        return std::nullopt;
    } catch (...) {
        return Nachdruckfehler(std::current_exception());
    }
}

Ablauffehler RezeptSenden::Nachdruckfehler(std::exception_ptr fehler) {
    return {Ablaufschritt::DruckNachVersand,
            "Das Rezept ist gespeichert und gesendet, aber nicht gedruckt. " + Datenbank::Fehlertext(fehler)};
}

std::string RezeptSenden::Vorsatz(bool mitSpeichern) {
    return mitSpeichern ? "Das Rezept ist gespeichert, aber nicht gesendet."
                        : "Das Rezept wurde nicht gesendet.";
}

Ablauffehler RezeptSenden::Sendefehler(std::exception_ptr fehler, bool mitSpeichern, bool gespeichert) {
    if (const auto druckfehler = Druck::DruckFehler::Finde(fehler))
        return {Ablaufschritt::Senden, Vorsatz(mitSpeichern) + ' ' + druckfehler->what()};
    // `mitSpeichern` says that a save was asked for, `gespeichert` that it gave a prescription.
    // With true and false the text says only "wurde nicht gesendet" and claims no stored record.
    // `Vorsatz` does not fit here, since its full stop would stand before the bracket.
    const std::string anfang = mitSpeichern && gespeichert ? "Das Rezept ist gespeichert, aber nicht gesendet"
                                                           : "Das Rezept wurde nicht gesendet";
    return {Ablaufschritt::Senden,
            anfang + " (" + Datenbank::Fehlertext(fehler) +
                "). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist, und noch "
                "einmal senden."};
}

} // namespace Ordavin::Kern::Ablaeufe
