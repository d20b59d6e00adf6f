// The self-test's checks of the report form, the prescription PDF, print layouts, the mail and printing.
#include "Probeordner.h"
#include "Selbsttest.h"
#include "SelbsttestFehler.h"
#include "SelbsttestJson.h"

#include <Ordavin.Kern/Dokumente/Rezeptdateien.h>
#include <Ordavin.Kern/Druck/CupsDruckweg.h>
#include <Ordavin.Kern/Druck/Dokument.h>
#include <Ordavin.Kern/Druck/DruckFehler.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Druck/Druckweg.h>
#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <Ordavin.Kern/Druck/RezeptDokument.h>
#include <Ordavin.Kern/Druck/Schriftarten.h>
#include <Ordavin.Kern/Mail/MailVersand.h>
#include <Ordavin.Kern/Mail/SmtpVersand.h>
#include <QBuffer>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptJsonSerializer.h>
#include <Velmora.PrintDesigner.Core/LayoutScriptBearbeitung.h>
#include <Velmora.PrintDesigner.Core/LayoutZwischenablage.h>
#include <Velmora.Scripting/VelmoraExpression.h>
#include <Velmora.Selbstupdate/Uhr.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace Ordavin::Kern::Diagnose {
namespace {

using Velmora::PrintDesigner::Core::LayoutScriptBearbeitung;
using Velmora::PrintDesigner::Core::Dsl::LayoutCommandType;
namespace Zwischenablage = Velmora::PrintDesigner::Core::LayoutZwischenablage;
namespace Serializer = Velmora::PrintDesigner::Core::Dsl::LayoutScriptJsonSerializer;

// Lower limit in bytes for a PDF or a page picture; anything smaller is taken as a page that was
// not really drawn.
constexpr std::size_t Mindestgroesse = 1000;
// How long the print check follows its job through the spooler.
constexpr std::chrono::seconds DruckHoechstens{60};
// Used twice by `DruckvorlagePruefen`: as a block of the header script and evaluated on its own.
// It covers a plain placeholder and one inside a function call.
constexpr const char* Platzhaltertext = "{[Betriebstaette.Name]}, {FormatDate([Akte.Datum])}";

std::string Zahl(std::size_t wert) {
    return std::to_string(wert);
}

// The buffer writes straight into `bytes`, which must therefore outlive it; no file is needed.
QByteArray Png(const QImage& bild) {
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return bytes;
}

std::vector<QByteArray> Seitenbilder(const Druck::Dokument& dokument, double dpi) {
    std::vector<QByteArray> bilder;
    for (const QImage& bild : dokument.Bilder(dpi))
        bilder.push_back(Png(bild));
    return bilder;
}

// Puts four bytes together with the highest first: 00 00 03 4A is 3 × 256 + 74 = 842. Too few
// bytes give 0, which the size test of the caller then refuses. The cast keeps bytes from 0x80 on
// from being extended as negative numbers.
std::uint32_t GrossEndian(const QByteArray& bytes, int stelle) {
    if (bytes.size() < stelle + 4)
        return 0;
    std::uint32_t wert = 0;
    for (int i = 0; i < 4; ++i)
        wert = wert << 8 | static_cast<unsigned char>(bytes[stelle + i]);
    return wert;
}

std::vector<std::uint8_t> AlsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size()};
}

QByteArray ProbePdf() {
    return Druck::RezeptDokument(Selbsttest::Proberezept(), Selbsttest::Probebehandler(),
                                 Druck::Druckvorlage::Fest())
        .Dokument()
        .Pdf();
}

/// A 20 × 20 point page filled with the practice colour, as PNG at 72 dots per inch.
QByteArray Logo() {
    // Page sizes are in millimetres: 20 points are 20 × 25.4 / 72, about 7.06 mm. At 72 dots per
    // inch one point is one pixel, so the picture is about 20 pixels wide.
    const Druck::Dokument dokument([](Druck::Seitenvorlage& seite) {
        seite.BreiteMm = seite.HoeheMm = 20 * 25.4 / 72;
        seite.Farbe = QColor(QStringLiteral("#b45309"));
    });
    const auto bilder = Seitenbilder(dokument, 72);
    if (bilder.size() != 1)
        throw SelbsttestFehler("Logo ergab " + Zahl(bilder.size()) + " Bilder statt einem");
    return bilder.front();
}

/// The header script made with the designer's operations, copied and pasted into a new layout.
struct Kopfskript {
    std::string Skript;
    std::size_t Zeichen = 0;
};

// Builds a header of one row with two columns, the logo on the left and the placeholders on the
// right. The edits go through `bearbeitung`, which works on `dokument`, so the copy taken below
// contains them.
Kopfskript KopfskriptBauen(const std::string& nachname) {
    auto dokument = Serializer::Deserialize("");
    LayoutScriptBearbeitung bearbeitung(dokument);
    bearbeitung.Normalisieren();
    const auto zeile = bearbeitung.ZeileHinzufuegen();
    // A new row already brings a first column, which takes the logo; a second one is added for the
    // text.
    const auto bild = bearbeitung.BlockHinzufuegen(LayoutScriptBearbeitung::Spalten(zeile).front(),
                                                   LayoutCommandType::Image);
    // The block names the variable that holds the picture; the picture itself comes with the
    // practice data when the page is drawn.
    LayoutScriptBearbeitung::Inhalt(bild)->TextValue = "Betriebstaette.Logo";
    LayoutScriptBearbeitung::Einstellung(bild, LayoutCommandType::Height)->NumberValue = 12;
    const auto spalte = bearbeitung.SpalteHinzufuegen(zeile);
    const auto text = bearbeitung.BlockHinzufuegen(spalte, LayoutCommandType::Text);
    LayoutScriptBearbeitung::Inhalt(text)->TextValue = Platzhaltertext;
    // The text shows only for the surname passed in, so the condition holds for the sample
    // patient.
    LayoutScriptBearbeitung::Einstellung(text, LayoutCommandType::ShowIf)->TextValue =
        "[Patient.Nachname] = '" + nachname + "'";

    const auto kopie = Zwischenablage::KopiereLayout(dokument);
    if (!kopie)
        throw SelbsttestFehler("Nichts zu kopieren");
    Velmora::PrintDesigner::Core::Dsl::LayoutScriptDocument neu;
    // The target starts as an empty document. Whatever it holds afterwards came through the
    // clipboard text.
    if (!Zwischenablage::Einfuegen(neu, "", kopie->Text).Erfolg)
        throw SelbsttestFehler("Einfügen aus der Zwischenablage ging nicht");
    // The pasted document is serialized, not the one that was edited, so the page drawn later
    // depends on copy and paste having kept everything.
    return {Serializer::Serialize(neu, true), Velmora::Core::Text::Utf16Length(kopie->Text)};
}

/// Host and port of "host:port"; the port may stand between blanks and carry a sign.
std::pair<std::string, std::int32_t> SmtpZiel(const std::string& wert) {
    // Splits at the first colon: "localhost: +25" gives "localhost" and 25. A text without a colon
    // is refused.
    const auto trenner = wert.find(':');
    if (trenner == std::string::npos)
        throw std::invalid_argument("Der SMTP-Wert „" + wert +
                                    "“ hat keinen Doppelpunkt zwischen Server und Port.");
    std::string_view port = Velmora::Core::Text::Trim(std::string_view(wert).substr(trenner + 1));
    // `from_chars` knows no plus sign, so one is taken off first.
    if (!port.empty() && port.front() == '+')
        port.remove_prefix(1);
    std::int32_t zahl = 0;
    const auto [ende, fehler] = std::from_chars(port.data(), port.data() + port.size(), zahl);
    // The number must reach to the end of the text; "25x" would otherwise pass as 25.
    if (port.empty() || fehler != std::errc() || ende != port.data() + port.size())
        throw std::invalid_argument("Der Port im SMTP-Wert „" + wert + "“ ist keine ganze Zahl.");
    return {wert.substr(0, trenner), zahl};
}

/// What the fonts of this machine lack: the families the layouts and Chinese text need, and the
/// characters of the probe that stay empty; nothing when all is there.
std::string Schriftmangel(const Druck::Dokument& dokument) {
    // Each part starts with "; " so that the caller can append the text to its result as it is.
    // Missing fonts are thus reported without failing the check.
    std::string text;
    if (const auto familien = Druck::Schriftarten::FehlendeFamilien(); !familien.isEmpty())
        text += "; es fehlen die Schriften " + familien.join(QStringLiteral(", ")).toStdString();
    if (const auto zeichen = dokument.FehlendeZeichen(); !zeichen.isEmpty())
        text += "; ohne Schrift bleiben leer: " + zeichen.join(QLatin1Char(' ')).toStdString();
    return text;
}

} // namespace

// Writes a small report as JSON and reads it back. The name of its one check mixes macron vowels,
// Chinese characters, a dash and umlauts, so a wrong encoding or escape in either direction
// changes it.
std::string Selbsttest::JsonPruefen() {
    const std::string name = "Dāng Guī 当归 – ä ö ü ß";
    SelbsttestBericht bericht;
    bericht.Version = "1.0";
    // A fixed time, the start of the Unix epoch in UTC, keeps the length of the JSON the same from
    // run to run.
    bericht.Zeit = SelbsttestZeit{Velmora::Core::Instant{}, std::chrono::minutes(0)};
    bericht.Ok = true;
    bericht.Pruefungen = {SelbsttestPruefung{name, true, "", 1}};
    const std::string json = AlsJson(bericht);
    const auto gelesen = SelbsttestJson::Lesen(json);
    if (!gelesen)
        throw SelbsttestFehler("JSON ergab nichts");
    if (gelesen->Pruefungen.empty() || gelesen->Pruefungen.front().Name != name)
        throw SelbsttestFehler("JSON hat Zeichen verändert");
    // Counts UTF-16 units, not bytes: 当 is one here but three bytes in UTF-8.
    return Zahl(Velmora::Core::Text::Utf16Length(json)) + " Zeichen hin und zurück";
}

// Takes the PDF and the page pictures from the same document, so both ways of output are tested on
// identical content. More than one page is a failure too, since the sample must fit on a single
// sheet.
std::string Selbsttest::PdfPruefen() {
    const Druck::RezeptDokument rezept(Proberezept(), Probebehandler(), Druck::Druckvorlage::Fest());
    const auto dokument = rezept.Dokument();
    const QByteArray pdf = dokument.Pdf();
    const auto bilder = Seitenbilder(dokument, 96);
    const auto pdfBytes = static_cast<std::size_t>(pdf.size());
    // The number of pictures is tested before the first one is accessed.
    if (pdfBytes >= Mindestgroesse && bilder.size() == 1 &&
        static_cast<std::size_t>(bilder[0].size()) >= Mindestgroesse)
        return "Rezept A5: PDF " + Zahl(pdfBytes) + " Bytes, Seitenbild " + Zahl(bilder[0].size()) +
               " Bytes" + Schriftmangel(dokument);
    throw SelbsttestFehler("PDF " + Zahl(pdfBytes) + " Bytes, " + Zahl(bilder.size()) +
                           " Seitenbilder – zu wenig");
}

// Three tests of a custom layout follow each other: a landscape page whose header came through the
// clipboard, the values of the placeholders, and a layout with an unknown placeholder, which must
// fail.
std::string Selbsttest::DruckvorlagePruefen() {
    Druck::PdfEinrichtung::Einrichten();
    const QByteArray logo = Logo();
    const auto probe = Proberezept();
    const auto kopf = KopfskriptBauen(probe.Patient->Nachname);

    // Starts from the suggested layout and replaces paper, orientation and header, so the
    // remaining parts are drawn as suggested.
    auto layout = Druck::Drucklayouts::Vorschlag("Selbsttest");
    layout.Format = Modell::Papierformat::A4;
    layout.Querformat = true;
    layout.Kopf = kopf.Skript;
    Druck::Druckvorlage vorlage;
    vorlage.Layout = layout;
    vorlage.Praxis.Name = "Praxis Selbsttest";
    vorlage.Praxis.Ort = Probebehandler().Ort;
    vorlage.Praxis.Logo = AlsBytes(logo);

    const auto seiten = Seitenbilder(Druck::RezeptDokument(probe, Probebehandler(), vorlage).Dokument(), 72);
    // A PNG starts with 8 bytes of signature, then 4 of length and 4 of chunk name; width and
    // height follow at 16 and 20.
    const auto breite = seiten.empty() ? 0u : GrossEndian(seiten.front(), 16);
    const auto hoehe = seiten.empty() ? 0u : GrossEndian(seiten.front(), 20);
    // A4 is 297 × 210 mm, so at 72 dots per inch about 842 × 595 pixels are expected. No page at
    // all gives 0 × 0 and fails here as well.
    if (breite <= hoehe)
        throw SelbsttestFehler("A4 quer erwartet, Seite " + Zahl(breite) + " × " + Zahl(hoehe));

    // The drawn page is a picture and its text cannot be compared, so the same placeholders are
    // evaluated directly with the variables the printing uses.
    const std::string text = Velmora::Scripting::VelmoraExpression().EvaluateTemplate(
        Platzhaltertext, Druck::Druckvariablen::Erstellen(Proberezept(), Probebehandler(), vorlage.Praxis));
    if (text != "Praxis Selbsttest, 08.12.2026")
        throw SelbsttestFehler("Platzhalter ergaben „" + text + "“");

    // A copy, because `vorlage` must stay as it is while the footer gets a placeholder that no
    // variable fills. The layout may have no footer of its own; the standard one then serves as
    // the basis.
    auto ohnePlatzhalter = vorlage;
    ohnePlatzhalter.Layout->Fuss = Velmora::Core::Text::ReplaceAll(
        ohnePlatzhalter.Layout->Fuss.value_or(Druck::Drucklayouts::StandardFuss()), "Patient.Adresse",
        "Rechnung.Nummer");
    // The flag moves the verdict out of the `try`, so the handler below deals with failures of the
    // drawing alone.
    bool gerendert = false;
    try {
        Druck::RezeptDokument(Proberezept(), Probebehandler(), ohnePlatzhalter).Dokument().Pdf();
        gerendert = true;
    } catch (...) {
        const auto druckfehler = Druck::DruckFehler::Finde(std::current_exception());
        // The failure must be a printing failure that names the placeholder, written with a blank
        // in place of the dot. Anything else is passed on unchanged, so an unrelated error does
        // not count as success.
        if (!druckfehler ||
            std::string_view(druckfehler->what()).find("Rechnung Nummer") == std::string_view::npos)
            throw;
    }
    if (gerendert)
        throw SelbsttestFehler("Ein fehlender Platzhalter fiel nicht auf");
    return "A4 quer " + Zahl(breite) + " × " + Zahl(hoehe) + ", Platzhalter „" + text + "“, Zwischenablage " +
           Zahl(kopf.Zeichen) + " Zeichen";
}

// The message is built and examined in every run; it is sent only when an SMTP target was given.
// That way the check is of use on machines without a mail server.
std::string Selbsttest::MailPruefen(const std::optional<std::string>& smtp, std::stop_token stop) {
    const auto rezept = Proberezept();
    Mail::Mailauftrag auftrag;
    auftrag.Behandler = Probebehandler();
    auftrag.Empfaenger = {Modell::Empfaenger{std::nullopt, "Apotheke Selbsttest",
                                             "apotheke@selbsttest.invalid", std::nullopt, std::nullopt}};
    auftrag.Betreff = Dokumente::Rezeptdateien::Betreff(rezept);
    auftrag.Nachricht = Dokumente::Rezeptdateien::Nachricht(rezept, Probebehandler());
    auftrag.Pdf = AlsBytes(ProbePdf());
    auftrag.PdfName = Dokumente::Rezeptdateien::Anhangname(rezept);

    Velmora::Core::ThrowIfStopRequested(stop);
    const std::size_t bytes = [&] {
        const std::string nachricht = Mail::MailVersand::Nachricht(auftrag);
        // The header must carry the file name in the extended form, percent-encoded UTF-8 after
        // `filename*=`, so that umlauts in the name of the attachment survive.
        if (nachricht.find("filename*=UTF-8''" + Mail::MailVersand::Prozentkodiert(auftrag.PdfName)) ==
            std::string::npos)
            throw SelbsttestFehler("Der Dateiname des Anhangs steht nicht in UTF-8 in der Nachricht");
        return nachricht.size();
    }();

    // A value of blanks counts as not set, and the result text says that nothing was sent.
    if (!smtp || Velmora::Core::Text::Trim(*smtp).empty())
        return "Nachricht " + Zahl(bytes) + " Bytes (ohne Versand: " + std::string(SmtpVariable) +
               " nicht gesetzt)";
    const auto [host, port] = SmtpZiel(*smtp);
    // Only server and port are replaced; the other mail settings of the sample practitioner
    // remain. This needs `Probebehandler` to supply an `Smtp` entry.
    auftrag.Behandler.Smtp->Server = host;
    auftrag.Behandler.Smtp->Port = port;
    // The connection is made without encryption, so the given target has to accept that.
    const auto eintrag =
        Mail::MailVersand(std::nullopt, Mail::Verbindungsart::Unverschluesselt).Senden(auftrag, stop);
    // A failed delivery is reported in the returned entry, so its status must be tested; the
    // absence of an exception proves nothing.
    if (eintrag.Status != Modell::VersandStatus::Gesendet)
        throw SelbsttestFehler(eintrag.Fehler.value_or(""));
    return "Nachricht " + Zahl(bytes) + " Bytes, per SMTP gesendet";
}

// With null the check prints through CUPS itself; a caller may pass another way of printing, which
// stays its property.
std::string Selbsttest::DruckenPruefen(std::stop_token stop, Druck::IDruckweg* druckweg) {
    // Declared at the top so that it lives to the end of the method, while `druckweg` merely
    // points to it.
    std::unique_ptr<Druck::IDruckweg> eigener;
    if (!druckweg) {
        eigener = std::make_unique<Druck::CupsDruckweg>(DruckHoechstens);
        druckweg = eigener.get();
    }
    const auto drucker = druckweg->Drucker();
    // An empty list can mean no printers or no service. Only the second is a failure; the first
    // ends below as skipped.
    if (drucker.empty() && !druckweg->Erreichbar())
        throw SelbsttestFehler("Der Druckdienst CUPS ist nicht erreichbar");
    const auto pdf =
        std::find_if(drucker.begin(), drucker.end(), [](const Druck::Drucker& d) { return d.Pdf; });
    // Without a PDF printer nothing is sent, since a real printer would put out paper. The check
    // still succeeds and says why it skipped the job.
    if (pdf == drucker.end())
        return Zahl(drucker.size()) +
               " Drucker gefunden; Druck übersprungen, weil kein PDF-Drucker (cups-pdf) eingerichtet ist";

    const auto faehigkeiten = druckweg->Faehigkeiten(pdf->Name);
    const Druck::RezeptDokument dokument(Proberezept(), Probebehandler(), Druck::Druckvorlage::Fest());
    const auto bytes = static_cast<std::size_t>(dokument.Dokument().Pdf().size());
    // Measured before the job goes out, so an empty document does not reach the queue.
    if (bytes < Mindestgroesse)
        throw SelbsttestFehler("Die Druckdatei hat nur " + Zahl(bytes) + " Bytes");
    // A real job through the spooler, followed to its end: a paused queue, a held job or a spooler that
    // drops it fails the check. The job is cancelled when the check gives up on it.
    Druck::Druckauftrag auftrag;
    auftrag.Titel = "Ordavin Selbsttest";
    auftrag.Drucker = pdf->Name;
    auftrag.Exemplare = 1;
    auftrag.BisGedruckt = true;
    // The job gets its own stop source because the caller's token can only be read. It ends in two
    // ways: the callback passes on a stop of the whole self-test, at once if it was requested
    // already, and the handler below requests it after a printing failure.
    std::stop_source aufgeben;
    // Refers to `aufgeben` and is declared after it, so it is taken down first and cannot call
    // into a destroyed source.
    const std::stop_callback weitergeben(stop, [&] { aufgeben.request_stop(); });
    try {
        druckweg->Drucken(auftrag, dokument, aufgeben.get_token());
    } catch (const Druck::DruckFehler& e) {
        aufgeben.request_stop();
        // Only printing failures are turned into failures of the check; other exceptions, such as
        // a cancellation, go on to the caller as they are.
        throw SelbsttestFehler(e.what());
    }
    return Zahl(drucker.size()) + " Drucker, " + Zahl(faehigkeiten.Formate.size()) +
           " Formate; über CUPS gedruckt (" + Zahl(bytes) + " Bytes)";
}

} // namespace Ordavin::Kern::Diagnose
