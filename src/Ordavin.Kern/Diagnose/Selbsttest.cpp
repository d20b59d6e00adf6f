/*
 * Runs the checks in turn and gathers their entries into one report. Ausfuehren hands each check
 * to Pruefe, which turns a returned text or an exception into an entry, so a failing check does
 * not keep the later ones from running. Checks that need more than the fixed samples get the
 * connection text or the stop token through a lambda. The report is Ok only when each entry is.
 */
#include "Selbsttest.h"

#include "SelbsttestJson.h"

#include <Ordavin.Kern/Datenbank/Fehlertext.h>
#include <Velmora.Core/Text.h>
#include <Velmora.Selbstupdate/Ausnahmetext.h>
#include <chrono>
#include <exception>
#include <vector>

namespace Ordavin::Kern::Diagnose {
namespace {

bool Gesetzt(const std::optional<std::string>& wert) {
    return wert && !Velmora::Core::Text::Trim(*wert).empty();
}

/// The type's own name: "Ordavin::Kern::Diagnose::SelbsttestFehler" gives "SelbsttestFehler"; the
/// namespaces of template arguments stay.
std::string Kurzname(const std::string& voll) {
    // The search for the last "::" begins at the first "<", so A::B<C::D> gives B<C::D> and not
    // D>.
    const auto ende = voll.find('<');
    const auto trenner = voll.rfind("::", ende == std::string::npos ? std::string::npos : ende);
    return trenner == std::string::npos ? voll : voll.substr(trenner + 2);
}

} // namespace

SelbsttestPruefung Selbsttest::Pruefe(std::string name, const std::function<std::string()>& pruefung) {
    // The steady clock keeps the duration right when the system time is changed during a check.
    const auto start = std::chrono::steady_clock::now();
    const auto vergangen = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
    try {
        // The check runs before the entry is built: inside the braces, name would already have
        // been moved from when the check throws, and the failure entry would lack it.
        std::string text = pruefung();
        return {std::move(name), true, std::move(text), vergangen()};
    } catch (const std::exception& fehler) {
        return {std::move(name), false,
                Kurzname(Velmora::Selbstupdate::AusnahmeTyp(fehler)) + ": " +
                    Datenbank::EigeneMeldung(fehler),
                vergangen()};
    } catch (...) {
        // Reached by thrown values that do not derive from std::exception and so carry no message.
        return {std::move(name), false,
                Velmora::Selbstupdate::AusnahmeText(std::current_exception()) + ": unbekannter Fehler",
                vergangen()};
    }
}

SelbsttestBericht Selbsttest::Ausfuehren(const std::optional<std::string>& mongo,
                                         const std::optional<std::string>& smtp,
                                         const std::optional<std::string>& version, std::stop_token stop,
                                         const std::optional<std::string>& postgres) {
    std::vector<SelbsttestPruefung> liste;
    liste.push_back(Pruefe("JSON (Quellgenerator)", &JsonPruefen));
    liste.push_back(Pruefe(PdfName(), &PdfPruefen));
    liste.push_back(Pruefe("Druckvorlage (Layout-Skript, Platzhalter, Logo)", &DruckvorlagePruefen));
    liste.push_back(Pruefe("E-Mail (Rezept-PDF im Anhang)", [&] { return MailPruefen(smtp, stop); }));
    liste.push_back(Pruefe("Drucken (CUPS)", [&] { return DruckenPruefen(stop); }));
    liste.push_back(Pruefe("GDT (CP437 lesen, 6310 schreiben)", &GdtPruefen));
    liste.push_back(Pruefe("RTF in Text (Codepages, GBK)", &RtfPruefen));
    liste.push_back(Pruefe("Einstellungen (JSON-Datei)", &EinstellungenPruefen));
    liste.push_back(Pruefe("Kennwortschutz und Praxisschlüssel", &SchutzPruefen));
    liste.push_back(
        Pruefe("Bibliothek (Regal, Suche, Rezeptentwurf)", [&] { return BibliothekPruefen(stop); }));
    if (Gesetzt(mongo)) {
        liste.push_back(Pruefe("MongoDB (BsonDocument)", [&] { return MongoPruefen(*mongo, stop); }));
        liste.push_back(
            Pruefe("Ablagen (Rezepte, Patienten, Stammdaten)", [&] { return AblagenPruefen(*mongo, stop); }));
    } else {
        // The skip entry counts as not passed, so a run without mongo gives a report that is not
        // Ok. A missing postgres adds no entry and leaves the result alone.
        liste.push_back({"MongoDB (BsonDocument)", false,
                         "übersprungen: " + std::string(MongoVariable) + " ist nicht gesetzt", 0});
    }
    if (Gesetzt(postgres))
        liste.push_back(
            Pruefe("Übernahme (PostgreSQL lesen)", [&] { return UebernahmePruefen(*postgres, stop); }));

    SelbsttestBericht bericht;
    bericht.Version = version;
    // Taken after the last check, so it is the time the run ended.
    bericht.Zeit = SelbsttestZeit::Jetzt();
    bericht.Ok = true;
    for (const auto& eintrag : liste)
        bericht.Ok = bericht.Ok && eintrag.Ok;
    bericht.Pruefungen = std::move(liste);
    return bericht;
}

std::string Selbsttest::AlsJson(const SelbsttestBericht& bericht) {
    return SelbsttestJson::Schreiben(bericht);
}

std::string Selbsttest::PdfName() {
    // The prescription is drawn with Qt's painter onto its PDF writer, with the families of fontconfig.
    return "Rezept-PDF (Qt, Schriften)";
}

} // namespace Ordavin::Kern::Diagnose
