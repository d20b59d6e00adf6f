// The self-test's checks of GDT, RTF, the workstation settings file and the protection of secrets.
#include "Probeordner.h"
#include "Selbsttest.h"
#include "SelbsttestFehler.h"

#include <Ordavin.Kern/Einstellungen/ArbeitsplatzSpeicher.h>
#include <Ordavin.Kern/Gdt/GdtAntwort.h>
#include <Ordavin.Kern/Gdt/GdtKodierung.h>
#include <Ordavin.Kern/Gdt/GdtLeser.h>
#include <Ordavin.Kern/Gdt/GdtSchreiber.h>
#include <Ordavin.Kern/Rtf/RtfText.h>
#include <Ordavin.Kern/Sicherheit/Geheimnisschutz.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <filesystem>

namespace Ordavin::Kern::Diagnose {

// Goes both ways through the GDT code: a request put together line by line must be read with its
// umlauts intact, then an answer for the patient just read is written and searched for two lines.
// Both directions use code page 437, so a slip in its table or in the line lengths shows up here.
std::string Selbsttest::GdtPruefen() {
    using Gdt::GdtSchreiber;
    const auto& cp437 = Gdt::GdtKodierungen::Kodierung(Gdt::GdtZeichensatz::Cp437);
    const std::string nachname = "Grünwald";
    const std::string vorname = "Jörg";
    const std::string anfrage =
        GdtSchreiber::Zeile("8000", "6302", cp437) + GdtSchreiber::Zeile("9206", "2", cp437) +
        GdtSchreiber::Zeile("3000", "4711", cp437) + GdtSchreiber::Zeile("3101", nachname, cp437) +
        GdtSchreiber::Zeile("3102", vorname, cp437) + GdtSchreiber::Zeile("3103", "15031962", cp437) +
        GdtSchreiber::Zeile("8402", "TCMREZ", cp437);
    const auto auftrag = Gdt::GdtLeser::Lesen(anfrage, Gdt::GdtZeichensatz::Cp437);
    // Both names hold an umlaut, so reading the bytes with a wrong code page changes them and
    // fails the comparison.
    if (auftrag.Patient.Nachname != nachname || auftrag.Patient.Vorname != vorname ||
        auftrag.Kennfeld != "TCMREZ")
        throw SelbsttestFehler("GDT falsch gelesen: " + auftrag.Patient.VollerName());

    Gdt::GdtAntwort antwort;
    antwort.Patient = auftrag.Patient;
    antwort.Datum = std::chrono::year{2026} / std::chrono::December / 8;
    antwort.Uhrzeit = Velmora::Core::TimeOfDay(14, 5, 9);
    antwort.Befundzeilen = {"Dāng Guī 9 g"};
    const std::string bytes = GdtSchreiber::Schreiben(antwort, Gdt::GdtZeichensatz::Cp437);
    const std::string text = cp437.Dekodieren(bytes);
    // The length counts the ü as the one byte it has in code page 437; the macron vowels it lacks become
    // plain ones.
    const std::string namenszeile = cp437.Dekodieren(GdtSchreiber::Zeile("3101", nachname, cp437));
    // The name line is compared whole, with its length in front; "Grünwald" counts eight bytes
    // there, not the nine of its UTF-8 form. The finding is searched from its field number on, and
    // the line end in the pattern makes sure nothing follows the text.
    if (text.find(namenszeile) == std::string::npos || text.find("6220Dang Gui 9 g\r\n") == std::string::npos)
        throw SelbsttestFehler("6310 falsch geschrieben");
    return "6302 gelesen, 6310 mit " + std::to_string(bytes.size()) + " Bytes geschrieben";
}

std::string Selbsttest::RtfPruefen() {
    const std::string text = Rtf::RtfText::Umwandeln(
        R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset134 SimSun;}}\f0 Gr\'fc\'df D\u257?ng \f1\'b5\'b1\'b9\'e9\f0\par{\listtext\'b7\tab}Ende\par})");
    if (text != "Grüß Dāng 当归\n• Ende")
        throw SelbsttestFehler("RTF ergab „" + text + "“");
    return "Codepage 1252, GBK, Unicode und Liste gelungen";
}

// Saves settings to a file in a scratch folder and loads them back, so the real workstation file
// is not touched. Compared are a plain text, an enumeration and a nested optional part, one of
// each kind.
std::string Selbsttest::EinstellungenPruefen() {
    Probeordner ordner("ordavin-selbsttest-");
    const auto datei = ordner.Pfad() / "arbeitsplatz.json";
    const std::string server = "datenbank.selbsttest.invalid";
    Einstellungen::ArbeitsplatzEinstellungen einstellungen;
    einstellungen.Arbeitsplatzname = "Selbsttest";
    Einstellungen::DatenbankZugang zugang;
    zugang.Server = server;
    zugang.Benutzer = "ordavin";
    einstellungen.Datenbank = zugang;
    einstellungen.Gdt.Zeichensatz = Gdt::GdtZeichensatz::Iso88591;
    Einstellungen::ArbeitsplatzSpeicher::Speichern(einstellungen, datei);
    const auto geladen = Einstellungen::ArbeitsplatzSpeicher::Laden(datei);
    // `Datenbank` is optional; it is tested before its server is read, so a lost part counts as a
    // deviation.
    if (geladen.Name() != "Selbsttest" || geladen.Gdt.Zeichensatz != Gdt::GdtZeichensatz::Iso88591 ||
        !geladen.Datenbank || geladen.Datenbank->Server != server)
        throw SelbsttestFehler("Einstellungen weichen ab");
    // The size must be taken before the folder is removed, because the file goes with it.
    const auto bytes = std::filesystem::file_size(datei);
    ordner.Entfernen();
    return std::to_string(bytes) + " Bytes hin und zurück";
}

// Sends the same text through two independent round trips: encryption with a key made for this
// run, then the protection bound to the current user. The text has umlauts, so it is longer in
// bytes than in characters. The first deviation ends the check, and its message tells which of the
// two failed.
std::string Selbsttest::SchutzPruefen() {
    const std::string probe = "Kennwort äöü";
    const auto schluessel = Sicherheit::Praxisschluessel::Neu();
    if (Sicherheit::Praxisschluessel::Entschluesseln(
            Sicherheit::Praxisschluessel::Verschluesseln(probe, schluessel), schluessel) != probe)
        throw SelbsttestFehler("AES-GCM weicht ab");
    const auto schutz = Sicherheit::Geheimnisschutz::FuerDiesenBenutzer();
    if (schutz->Oeffnen(schutz->Schuetzen(probe)) != probe)
        throw SelbsttestFehler("DPAPI weicht ab");
    return "AES-GCM und DPAPI gelungen";
}

} // namespace Ordavin::Kern::Diagnose
