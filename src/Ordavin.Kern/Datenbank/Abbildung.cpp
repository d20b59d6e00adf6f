#include "Abbildung.h"

#include "BsonHilfen.h"

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Record.h>

#include <charconv>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Ordavin::Kern::Datenbank::Abbildung {
namespace {

using namespace Ordavin::Kern::Modell;
using Velmora::Core::Instant;
using Velmora::Core::ZeroInstant;

constexpr std::chrono::year_month_day ErsterTag = std::chrono::year{1} / 1 / 1;

// The value writers, named after the BSON type they produce. The ones for texts, optional values,
// flags and instants leave the member out when it carries nothing.
namespace Schreiben {

int Laenge(std::string_view n) {
    return static_cast<int>(n.size());
}

void Geschrieben(bool ok) {
    if (!ok)
        throw std::length_error("BSON-Dokument zu groß");
}

void Text(BsonDokument& d, std::string_view n, std::string_view text) {
    if (!text.empty())
        Geschrieben(
            bson_append_utf8(d.get(), n.data(), Laenge(n), text.data(), static_cast<int>(text.size())));
}

void Text(BsonDokument& d, std::string_view n, const std::string& text) {
    Text(d, n, std::string_view(text));
}

void Text(BsonDokument& d, std::string_view n, const std::optional<std::string>& text) {
    if (text)
        Text(d, n, std::string_view(*text));
}

void Int32(BsonDokument& d, std::string_view n, std::int32_t wert) {
    Geschrieben(bson_append_int32(d.get(), n.data(), Laenge(n), wert));
}

void Int32(BsonDokument& d, std::string_view n, const std::optional<std::int32_t>& wert) {
    if (wert)
        Int32(d, n, *wert);
}

// Enumerations are stored as their numbers.
template <typename E>
    requires std::is_enum_v<E>
void Int32(BsonDokument& d, std::string_view n, E wert) {
    Int32(d, n, static_cast<std::int32_t>(wert));
}

void Int64(BsonDokument& d, std::string_view n, std::int64_t wert) {
    Geschrieben(bson_append_int64(d.get(), n.data(), Laenge(n), wert));
}

void Int64(BsonDokument& d, std::string_view n, const std::optional<std::int64_t>& wert) {
    if (wert)
        Int64(d, n, *wert);
}

void Decimal128(BsonDokument& d, std::string_view n, const Velmora::Core::Dezimal& wert) {
    // The decimal's own text keeps its scale, so 1.50 is stored as 1.50.
    bson_decimal128_t dezimal;
    if (!bson_decimal128_from_string(wert.ToString().c_str(), &dezimal))
        throw Velmora::Core::DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
    Geschrieben(bson_append_decimal128(d.get(), n.data(), Laenge(n), &dezimal));
}

void Decimal128(BsonDokument& d, std::string_view n, const std::optional<Velmora::Core::Dezimal>& wert) {
    if (wert)
        Decimal128(d, n, *wert);
}

// Layout measures are single precision; seven significant digits are all a float holds, and they
// store 12.3 as 12.3 rather than as 12.30000019.
void Decimal128(BsonDokument& d, std::string_view n, float wert) {
    Decimal128(d, n, Velmora::Core::Dezimal::FromDouble(static_cast<double>(wert), 7));
}

void Datum(BsonDokument& d, std::string_view n, std::chrono::year_month_day datum) {
    Text(d, n, Velmora::Core::Json::DateText(datum));
}

void Datum(BsonDokument& d, std::string_view n, const std::optional<std::chrono::year_month_day>& datum) {
    if (datum)
        Datum(d, n, *datum);
}

void Uhrzeit(BsonDokument& d, std::string_view n, Velmora::Core::TimeOfDay zeit) {
    Text(d, n, Velmora::Core::Json::TimeText(zeit));
}

// Whole milliseconds; the part below is dropped, toward the earlier millisecond also before 1970.
void DatumZeit(BsonDokument& d, std::string_view n, Instant zeitpunkt) {
    if (zeitpunkt == ZeroInstant)
        return;
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(zeitpunkt).time_since_epoch().count();
    Geschrieben(bson_append_date_time(d.get(), n.data(), Laenge(n), ms));
}

void DatumZeit(BsonDokument& d, std::string_view n, const std::optional<Instant>& zeitpunkt) {
    if (zeitpunkt)
        DatumZeit(d, n, *zeitpunkt);
}

// Flags are stored only when set; a missing flag reads as false.
void Wahr(BsonDokument& d, std::string_view n, bool wert) {
    if (wert)
        Geschrieben(bson_append_bool(d.get(), n.data(), Laenge(n), true));
}

void Binaer(BsonDokument& d, std::string_view n, const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (bytes && !bytes->empty())
        Geschrieben(bson_append_binary(d.get(), n.data(), Laenge(n), BSON_SUBTYPE_BINARY, bytes->data(),
                                       static_cast<std::uint32_t>(bytes->size())));
}

} // namespace Schreiben

template <typename T> std::vector<BsonDokument> Dokumente(const std::vector<T>& werte) {
    std::vector<BsonDokument> dokumente;
    dokumente.reserve(werte.size());
    for (const auto& wert : werte)
        dokumente.push_back(ZuBson(wert));
    return dokumente;
}

std::vector<Position> Positionen(const bson_t& d) {
    std::vector<Position> positionen;
    for (const auto& eintrag : BsonHilfen::Liste(d, "positionen"))
        positionen.push_back(PositionAusBson(*eintrag.get()));
    return positionen;
}

std::vector<RezepturVerweis> Rezepturen(const bson_t& d) {
    std::vector<RezepturVerweis> rezepturen;
    for (const auto& eintrag : BsonHilfen::Liste(d, "rezepturen"))
        rezepturen.push_back(RezepturAusBson(*eintrag.get()));
    return rezepturen;
}

// A layout measure back in single precision, from the decimal's text, so that no locale can
// change the decimal point on the way.
float Einfach(const bson_t& d, std::string_view n, float vorgabe) {
    const auto wert = BsonHilfen::Dezimal(d, n);
    if (!wert)
        return vorgabe;
    const std::string text = wert->ToString();
    float ergebnis = 0;
    std::from_chars(text.data(), text.data() + text.size(), ergebnis);
    return ergebnis;
}

BsonDokument SmtpZuBson(const SmtpZugang& smtp) {
    BsonDokument d;
    Schreiben::Text(d, "server", smtp.Server);
    Schreiben::Int32(d, "port", smtp.Port);
    Schreiben::Int32(d, "sicherheit", smtp.Sicherheit);
    Schreiben::Text(d, "benutzer", smtp.Benutzer);
    Schreiben::Text(d, "kennwort", smtp.KennwortVerschluesselt);
    Schreiben::Text(d, "absenderName", smtp.AbsenderName);
    Schreiben::Text(d, "absenderAdresse", smtp.AbsenderAdresse);
    return d;
}

SmtpZugang SmtpAusBson(const bson_t& d) {
    SmtpZugang smtp;
    smtp.Server = BsonHilfen::Text(d, "server").value_or("");
    smtp.Port = BsonHilfen::Ganzzahl(d, "port").value_or(587);
    smtp.Sicherheit = BsonHilfen::Aufzaehlung(d, "sicherheit", SmtpSicherheit::StartTls);
    smtp.Benutzer = BsonHilfen::Text(d, "benutzer");
    smtp.KennwortVerschluesselt = BsonHilfen::Text(d, "kennwort");
    smtp.AbsenderName = BsonHilfen::Text(d, "absenderName");
    smtp.AbsenderAdresse = BsonHilfen::Text(d, "absenderAdresse").value_or("");
    return smtp;
}

} // namespace

BsonDokument MitId(const std::optional<std::string>& id) {
    BsonDokument d;
    if (id)
        BsonHilfen::Mit(d, "_id", BsonHilfen::KennungWert(*id));
    return d;
}

BsonDokument ZuBson(const PatientDaten& patient) {
    BsonDokument d;
    Schreiben::Text(d, "nummer", patient.Nummer);
    Schreiben::Text(d, "titel", patient.Titel);
    Schreiben::Text(d, "vorname", patient.Vorname);
    Schreiben::Text(d, "nachname", patient.Nachname);
    Schreiben::Text(d, "namenszusatz", patient.Namenszusatz);
    Schreiben::Datum(d, "geburtsdatum", patient.Geburtsdatum);
    if (patient.Geschlecht != Geschlecht::Unbekannt)
        Schreiben::Int32(d, "geschlecht", patient.Geschlecht);
    Schreiben::Text(d, "strasse", patient.Strasse);
    Schreiben::Text(d, "plz", patient.Postleitzahl);
    Schreiben::Text(d, "ort", patient.Ort);
    Schreiben::Text(d, "telefon", patient.Telefon);
    return d;
}

BsonDokument ZuBson(const Position& position) {
    BsonDokument d;
    Schreiben::Int64(d, "dokumentId", position.DokumentId);
    Schreiben::Text(d, "name", position.Name);
    Schreiben::Decimal128(d, "menge", position.Menge);
    Schreiben::Text(d, "einheit", position.Einheit);
    Schreiben::Text(d, "rolle", position.Rolle);
    Schreiben::Text(d, "hinweis", position.Hinweis);
    Schreiben::Int64(d, "ausRezeptur", position.AusRezeptur);
    return d;
}

BsonDokument ZuBson(const RezepturVerweis& rezeptur) {
    BsonDokument d;
    Schreiben::Int64(d, "dokumentId", rezeptur.DokumentId);
    Schreiben::Text(d, "name", rezeptur.Name);
    return d;
}

BsonDokument ZuBson(const Rezept& rezept) {
    auto d = MitId(rezept.Id);
    Schreiben::Text(d, "art", rezept.Art);
    Schreiben::Int32(d, "herkunft", rezept.Herkunft);
    // A prescription without patient is stored like one with an empty patient, which is what it
    // reads back as; its key then groups it with the other prescriptions without patient data.
    const auto patient = rezept.Patient.value_or(PatientDaten{});
    BsonHilfen::Mit(d, "patient", ZuBson(patient));
    Schreiben::Text(d, "patientSchluessel", patient.Schluessel());
    Schreiben::Datum(d, "datum", rezept.Datum);
    Schreiben::Uhrzeit(d, "uhrzeit", rezept.Uhrzeit);
    Schreiben::Text(d, "behandlerId", rezept.BehandlerId);
    Schreiben::Text(d, "behandlerName", rezept.BehandlerName);
    Schreiben::Int32(d, "rezeptart", rezept.Rezeptart);
    Schreiben::Int32(d, "darreichungsform", rezept.Darreichungsform);
    BsonHilfen::Mit(d, "positionen", Dokumente(rezept.Positionen));
    BsonHilfen::Mit(d, "rezepturen", Dokumente(rezept.Rezepturen));
    Schreiben::Int32(d, "anzahlTagesdosen", rezept.AnzahlTagesdosen);
    Schreiben::Text(d, "einnahmehinweis", rezept.Einnahmehinweis);
    Schreiben::Text(d, "zubereitungshinweis", rezept.Zubereitungshinweis);
    Schreiben::Text(d, "altText", rezept.AltText);
    Schreiben::Int32(d, "altOid", rezept.AltOid);
    Schreiben::Text(d, "drucklayoutId", rezept.DrucklayoutId);
    Schreiben::DatumZeit(d, "angelegt", rezept.Angelegt);
    Schreiben::DatumZeit(d, "geaendert", rezept.Geaendert);
    Schreiben::Text(d, "arbeitsplatz", rezept.Arbeitsplatz);
    Schreiben::Int32(d, "stand", rezept.Stand);
    Schreiben::DatumZeit(d, "geloescht", rezept.Geloescht);
    return d;
}

BsonDokument ZuBson(const Behandler& behandler) {
    auto d = MitId(behandler.Id);
    Schreiben::Text(d, "name", behandler.Name);
    Schreiben::Text(d, "praxiszeilen", behandler.Praxiszeilen);
    Schreiben::Text(d, "ort", behandler.Ort);
    Schreiben::Text(d, "mailSignatur", behandler.MailSignatur);
    if (behandler.Smtp)
        BsonHilfen::Mit(d, "smtp", SmtpZuBson(*behandler.Smtp));
    Schreiben::Wahr(d, "standard", behandler.Standard);
    Schreiben::Int32(d, "altOid", behandler.AltOid);
    return d;
}

BsonDokument ZuBson(const Empfaenger& empfaenger) {
    auto d = MitId(empfaenger.Id);
    Schreiben::Text(d, "name", empfaenger.Name);
    Schreiben::Text(d, "email", empfaenger.Email);
    Schreiben::Text(d, "hinweis", empfaenger.Hinweis);
    Schreiben::Int32(d, "altOid", empfaenger.AltOid);
    return d;
}

BsonDokument ZuBson(const Textbaustein& textbaustein) {
    auto d = MitId(textbaustein.Id);
    Schreiben::Text(d, "text", textbaustein.Text);
    Schreiben::Text(d, "gruppe", textbaustein.Gruppe);
    Schreiben::Int32(d, "altOid", textbaustein.AltOid);
    return d;
}

BsonDokument ZuBson(const Favorit& favorit) {
    auto d = MitId(favorit.Id);
    Schreiben::Text(d, "bezeichnung", favorit.Bezeichnung);
    Schreiben::Text(d, "gruppe", favorit.Gruppe);
    Schreiben::Text(d, "kommentar", favorit.Kommentar);
    if (favorit.Darreichungsform != Darreichungsform::Unbekannt)
        Schreiben::Int32(d, "darreichungsform", favorit.Darreichungsform);
    BsonHilfen::Mit(d, "positionen", Dokumente(favorit.Positionen));
    BsonHilfen::Mit(d, "rezepturen", Dokumente(favorit.Rezepturen));
    Schreiben::Text(d, "einnahmehinweis", favorit.Einnahmehinweis);
    Schreiben::Text(d, "altText", favorit.AltText);
    Schreiben::Wahr(d, "pruefen", favorit.MussGeprueftWerden);
    Schreiben::Int32(d, "altOid", favorit.AltOid);
    return d;
}

BsonDokument ZuBson(const Versandeintrag& eintrag) {
    auto d = MitId(eintrag.Id);
    // The prescription's id as plain text, never as an ObjectId.
    Schreiben::Text(d, "rezeptId", eintrag.RezeptId);
    Schreiben::DatumZeit(d, "zeit", eintrag.Zeit);
    Schreiben::Text(d, "empfaenger", eintrag.Empfaenger);
    Schreiben::Text(d, "patient", eintrag.Patient);
    Schreiben::Text(d, "betreff", eintrag.Betreff);
    Schreiben::Text(d, "nachricht", eintrag.Nachricht);
    Schreiben::Int32(d, "status", eintrag.Status);
    Schreiben::Text(d, "fehler", eintrag.Fehler);
    Schreiben::Int32(d, "altOid", eintrag.AltOid);
    return d;
}

BsonDokument ZuBson(const Drucklayout& layout) {
    auto d = MitId(layout.Id);
    Schreiben::Text(d, "name", layout.Name);
    Schreiben::Int32(d, "format", layout.Format);
    Schreiben::Wahr(d, "querformat", layout.Querformat);
    Schreiben::Decimal128(d, "randOben", layout.RandOben);
    Schreiben::Decimal128(d, "randUnten", layout.RandUnten);
    Schreiben::Decimal128(d, "randLinks", layout.RandLinks);
    Schreiben::Decimal128(d, "randRechts", layout.RandRechts);
    Schreiben::Text(d, "schriftart", layout.Schriftart);
    Schreiben::Decimal128(d, "schriftgroesse", layout.Schriftgroesse);
    Schreiben::Text(d, "kopf", layout.Kopf);
    Schreiben::Text(d, "fuss", layout.Fuss);
    Schreiben::Text(d, "hintergrund", layout.Hintergrund);
    Schreiben::Wahr(d, "standard", layout.Standard);
    return d;
}

BsonDokument ZuBson(const Notiz& notiz) {
    BsonDokument d;
    // A note belongs to exactly one library article, whose id is the note's key.
    Schreiben::Int64(d, "_id", notiz.DokumentId);
    Schreiben::Text(d, "text", notiz.Text);
    Schreiben::DatumZeit(d, "geaendert", notiz.Geaendert);
    return d;
}

BsonDokument ZuBson(const PraxisEinstellungen& einstellungen) {
    BsonDokument d;
    // One settings document per practice, under a fixed key.
    Schreiben::Text(d, "_id", std::string_view("praxis"));
    Schreiben::Text(d, "standardBehandlerId", einstellungen.StandardBehandlerId);
    Schreiben::Int32(d, "standardDarreichungsform", einstellungen.StandardDarreichungsform);
    Schreiben::Wahr(d, "gdtBefundzeilen", einstellungen.GdtBefundzeilen);
    Schreiben::Wahr(d, "gdtPdfVerweis", einstellungen.GdtPdfVerweis);
    Schreiben::Text(d, "pdfOrdner", einstellungen.PdfOrdner);
    if (einstellungen.Praxis)
        BsonHilfen::Mit(d, "praxis", ZuBson(*einstellungen.Praxis));
    return d;
}

std::optional<BsonDokument> ZuBson(const Praxisdaten& praxis) {
    BsonDokument d;
    Schreiben::Text(d, "name", praxis.Name);
    Schreiben::Text(d, "namenszusatz", praxis.Namenszusatz);
    Schreiben::Text(d, "strasse", praxis.Strasse);
    Schreiben::Text(d, "plz", praxis.Plz);
    Schreiben::Text(d, "ort", praxis.Ort);
    Schreiben::Text(d, "telefon", praxis.Telefon);
    Schreiben::Text(d, "fax", praxis.Fax);
    Schreiben::Text(d, "email", praxis.Email);
    Schreiben::Text(d, "web", praxis.Web);
    Schreiben::Binaer(d, "logo", praxis.Logo);
    if (bson_empty(d.get()))
        return std::nullopt;
    return d;
}

PatientDaten PatientAusBson(const bson_t* d) {
    PatientDaten patient;
    if (d == nullptr)
        return patient;
    patient.Nummer = BsonHilfen::Text(*d, "nummer");
    patient.Titel = BsonHilfen::Text(*d, "titel");
    patient.Vorname = BsonHilfen::Text(*d, "vorname");
    patient.Nachname = BsonHilfen::Text(*d, "nachname").value_or("");
    patient.Namenszusatz = BsonHilfen::Text(*d, "namenszusatz");
    patient.Geburtsdatum = BsonHilfen::Tag(*d, "geburtsdatum");
    patient.Geschlecht = BsonHilfen::Aufzaehlung(*d, "geschlecht", Geschlecht::Unbekannt);
    patient.Strasse = BsonHilfen::Text(*d, "strasse");
    patient.Postleitzahl = BsonHilfen::Text(*d, "plz");
    patient.Ort = BsonHilfen::Text(*d, "ort");
    patient.Telefon = BsonHilfen::Text(*d, "telefon");
    return patient;
}

Position PositionAusBson(const bson_t& d) {
    Position position;
    position.DokumentId = BsonHilfen::Lang(d, "dokumentId");
    position.Name = BsonHilfen::Text(d, "name").value_or("");
    position.Menge = BsonHilfen::Dezimal(d, "menge");
    position.Einheit = BsonHilfen::Text(d, "einheit");
    position.Rolle = BsonHilfen::Text(d, "rolle");
    position.Hinweis = BsonHilfen::Text(d, "hinweis");
    position.AusRezeptur = BsonHilfen::Lang(d, "ausRezeptur");
    return position;
}

RezepturVerweis RezepturAusBson(const bson_t& d) {
    RezepturVerweis rezeptur;
    rezeptur.DokumentId = BsonHilfen::Lang(d, "dokumentId").value_or(0);
    rezeptur.Name = BsonHilfen::Text(d, "name").value_or("");
    return rezeptur;
}

Rezept RezeptAusBson(const bson_t& d) {
    Rezept rezept;
    rezept.Id = BsonHilfen::Kennung(d);
    rezept.Art = BsonHilfen::Text(d, "art").value_or("rezept");
    rezept.Herkunft = BsonHilfen::Aufzaehlung(d, "herkunft", RezeptHerkunft::Ordavin);
    const auto patient = BsonHilfen::Unterdokument(d, "patient");
    rezept.Patient = PatientAusBson(patient ? patient->get() : nullptr);
    rezept.Datum = BsonHilfen::Tag(d, "datum").value_or(ErsterTag);
    rezept.Uhrzeit = BsonHilfen::Zeit(d, "uhrzeit").value_or(Velmora::Core::TimeOfDay{});
    rezept.BehandlerId = BsonHilfen::Text(d, "behandlerId");
    rezept.BehandlerName = BsonHilfen::Text(d, "behandlerName");
    rezept.Rezeptart = BsonHilfen::Aufzaehlung(d, "rezeptart", Modell::Rezeptart::Neutral);
    rezept.Darreichungsform = BsonHilfen::Aufzaehlung(d, "darreichungsform", Darreichungsform::Unbekannt);
    rezept.Positionen = Positionen(d);
    rezept.Rezepturen = Rezepturen(d);
    rezept.AnzahlTagesdosen = BsonHilfen::Ganzzahl(d, "anzahlTagesdosen");
    rezept.Einnahmehinweis = BsonHilfen::Text(d, "einnahmehinweis");
    rezept.Zubereitungshinweis = BsonHilfen::Text(d, "zubereitungshinweis");
    rezept.AltText = BsonHilfen::Text(d, "altText");
    rezept.AltOid = BsonHilfen::Ganzzahl(d, "altOid");
    rezept.DrucklayoutId = BsonHilfen::Text(d, "drucklayoutId");
    rezept.Angelegt = BsonHilfen::Zeitpunkt(d, "angelegt").value_or(ZeroInstant);
    rezept.Geaendert = BsonHilfen::Zeitpunkt(d, "geaendert").value_or(ZeroInstant);
    rezept.Arbeitsplatz = BsonHilfen::Text(d, "arbeitsplatz");
    rezept.Stand = BsonHilfen::Ganzzahl(d, "stand").value_or(0);
    rezept.Geloescht = BsonHilfen::Zeitpunkt(d, "geloescht");
    return rezept;
}

Behandler BehandlerAusBson(const bson_t& d) {
    Behandler behandler;
    behandler.Id = BsonHilfen::Kennung(d);
    behandler.Name = BsonHilfen::Text(d, "name").value_or("");
    behandler.Praxiszeilen = BsonHilfen::Text(d, "praxiszeilen");
    behandler.Ort = BsonHilfen::Text(d, "ort");
    behandler.MailSignatur = BsonHilfen::Text(d, "mailSignatur");
    if (const auto smtp = BsonHilfen::Unterdokument(d, "smtp"))
        behandler.Smtp = SmtpAusBson(*smtp->get());
    behandler.Standard = BsonHilfen::Flagge(d, "standard");
    behandler.AltOid = BsonHilfen::Ganzzahl(d, "altOid");
    return behandler;
}

Empfaenger EmpfaengerAusBson(const bson_t& d) {
    Empfaenger empfaenger;
    empfaenger.Id = BsonHilfen::Kennung(d);
    empfaenger.Name = BsonHilfen::Text(d, "name").value_or("");
    empfaenger.Email = BsonHilfen::Text(d, "email").value_or("");
    empfaenger.Hinweis = BsonHilfen::Text(d, "hinweis");
    empfaenger.AltOid = BsonHilfen::Ganzzahl(d, "altOid");
    return empfaenger;
}

Textbaustein TextbausteinAusBson(const bson_t& d) {
    Textbaustein textbaustein;
    textbaustein.Id = BsonHilfen::Kennung(d);
    textbaustein.Text = BsonHilfen::Text(d, "text").value_or("");
    textbaustein.Gruppe = BsonHilfen::Text(d, "gruppe");
    textbaustein.AltOid = BsonHilfen::Ganzzahl(d, "altOid");
    return textbaustein;
}

Favorit FavoritAusBson(const bson_t& d) {
    Favorit favorit;
    favorit.Id = BsonHilfen::Kennung(d);
    favorit.Bezeichnung = BsonHilfen::Text(d, "bezeichnung").value_or("");
    favorit.Gruppe = BsonHilfen::Text(d, "gruppe");
    favorit.Kommentar = BsonHilfen::Text(d, "kommentar");
    favorit.Darreichungsform = BsonHilfen::Aufzaehlung(d, "darreichungsform", Darreichungsform::Unbekannt);
    favorit.Positionen = Positionen(d);
    favorit.Rezepturen = Rezepturen(d);
    favorit.Einnahmehinweis = BsonHilfen::Text(d, "einnahmehinweis");
    favorit.AltText = BsonHilfen::Text(d, "altText");
    favorit.MussGeprueftWerden = BsonHilfen::Flagge(d, "pruefen");
    favorit.AltOid = BsonHilfen::Ganzzahl(d, "altOid");
    return favorit;
}

Versandeintrag VersandAusBson(const bson_t& d) {
    Versandeintrag eintrag;
    eintrag.Id = BsonHilfen::Kennung(d);
    eintrag.RezeptId = BsonHilfen::Text(d, "rezeptId");
    eintrag.Zeit = BsonHilfen::Zeitpunkt(d, "zeit").value_or(ZeroInstant);
    eintrag.Empfaenger = BsonHilfen::Text(d, "empfaenger").value_or("");
    eintrag.Patient = BsonHilfen::Text(d, "patient");
    eintrag.Betreff = BsonHilfen::Text(d, "betreff");
    eintrag.Nachricht = BsonHilfen::Text(d, "nachricht");
    // 0 is the entry's own "outcome not yet known", which it is written with; it names no member
    // but is no damage either, so it stays. A missing status counts as a failed send.
    if (BsonHilfen::Ganzzahl(d, "status") == 0)
        eintrag.Status = VersandStatus{};
    else
        eintrag.Status = BsonHilfen::Aufzaehlung(d, "status", VersandStatus::Fehler);
    eintrag.Fehler = BsonHilfen::Text(d, "fehler");
    eintrag.AltOid = BsonHilfen::Ganzzahl(d, "altOid");
    return eintrag;
}

Drucklayout DrucklayoutAusBson(const bson_t& d) {
    Drucklayout layout;
    layout.Id = BsonHilfen::Kennung(d);
    layout.Name = BsonHilfen::Text(d, "name").value_or("");
    layout.Format = BsonHilfen::Aufzaehlung(d, "format", Papierformat::A5);
    layout.Querformat = BsonHilfen::Flagge(d, "querformat");
    layout.RandOben = Einfach(d, "randOben", 10);
    layout.RandUnten = Einfach(d, "randUnten", 10);
    layout.RandLinks = Einfach(d, "randLinks", 10);
    layout.RandRechts = Einfach(d, "randRechts", 10);
    layout.Schriftart = BsonHilfen::Text(d, "schriftart").value_or("Arial");
    layout.Schriftgroesse = Einfach(d, "schriftgroesse", 10);
    layout.Kopf = BsonHilfen::Text(d, "kopf");
    layout.Fuss = BsonHilfen::Text(d, "fuss");
    layout.Hintergrund = BsonHilfen::Text(d, "hintergrund");
    layout.Standard = BsonHilfen::Flagge(d, "standard");
    return layout;
}

Notiz NotizAusBson(const bson_t& d) {
    Notiz notiz;
    notiz.DokumentId = BsonHilfen::Lang(d, "_id").value_or(0);
    notiz.Text = BsonHilfen::Text(d, "text").value_or("");
    notiz.Geaendert = BsonHilfen::Zeitpunkt(d, "geaendert").value_or(ZeroInstant);
    return notiz;
}

Praxisdaten PraxisdatenAusBson(const bson_t* d) {
    Praxisdaten praxis;
    if (d == nullptr)
        return praxis;
    praxis.Name = BsonHilfen::Text(*d, "name");
    praxis.Namenszusatz = BsonHilfen::Text(*d, "namenszusatz");
    praxis.Strasse = BsonHilfen::Text(*d, "strasse");
    praxis.Plz = BsonHilfen::Text(*d, "plz");
    praxis.Ort = BsonHilfen::Text(*d, "ort");
    praxis.Telefon = BsonHilfen::Text(*d, "telefon");
    praxis.Fax = BsonHilfen::Text(*d, "fax");
    praxis.Email = BsonHilfen::Text(*d, "email");
    praxis.Web = BsonHilfen::Text(*d, "web");
    praxis.Logo = BsonHilfen::Bytes(*d, "logo");
    return praxis;
}

PraxisEinstellungen EinstellungenAusBson(const bson_t* d) {
    PraxisEinstellungen einstellungen;
    einstellungen.StandardDarreichungsform = Darreichungsform::Granulat;
    einstellungen.Praxis = Praxisdaten{};
    if (d == nullptr)
        return einstellungen;
    einstellungen.StandardBehandlerId = BsonHilfen::Text(*d, "standardBehandlerId");
    einstellungen.StandardDarreichungsform =
        BsonHilfen::Aufzaehlung(*d, "standardDarreichungsform", Darreichungsform::Granulat);
    einstellungen.GdtBefundzeilen = BsonHilfen::Flagge(*d, "gdtBefundzeilen");
    einstellungen.GdtPdfVerweis = BsonHilfen::Flagge(*d, "gdtPdfVerweis");
    einstellungen.PdfOrdner = BsonHilfen::Text(*d, "pdfOrdner");
    const auto praxis = BsonHilfen::Unterdokument(*d, "praxis");
    einstellungen.Praxis = PraxisdatenAusBson(praxis ? praxis->get() : nullptr);
    return einstellungen;
}

} // namespace Ordavin::Kern::Datenbank::Abbildung
