/*
 * Copies the old program's records into the new database in seven steps, each translating old rows
 * into new records and counting the outcome. Ausfuehren drives the steps; the other methods
 * translate single values or rows. The order matters: practitioners give the ids that
 * prescriptions link to, and prescriptions give the ids that the send history links to. Six steps
 * skip a row whose old number is stored already, and notes go by the article's existing note, so a
 * repeated run adds what is new. Favourites and notes also depend on a loaded library.
 */
#include "Altdatenuebernahme.h"

#include "MerkendeBibliothek.h"

#include <Ordavin.Kern/Dokumente/Zeilenabgleich.h>
#include <Ordavin.Kern/Rtf/RtfText.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <Velmora.Blocks/Regex.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace Ordavin::Kern::Altdaten {
namespace {

using namespace std::chrono;
namespace Text = Velmora::Core::Text;
using Modell::Darreichungsform;

// The most records handed over in one call; between two batches a stop request takes effect. 1200
// prescriptions go out as 500, 500 and 200.
constexpr std::size_t Stapel = 500;

// Turns Windows line ends into plain ones: "a\r\nb" becomes "a\nb". A carriage return on its own
// vanishes without a replacement.
std::optional<std::string> OhneWagenruecklauf(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto ohne = *text;
    std::erase(ohne, '\r');
    return ohne;
}

std::optional<std::string> LeerOhneWagenruecklauf(const std::optional<std::string>& text) {
    return Altdatenuebernahme::Leer(OhneWagenruecklauf(text));
}

std::string Getrimmt(const std::optional<std::string>& text) {
    return text ? std::string(Text::Trim(*text)) : std::string();
}

/// The date of an old timestamp, when it lies in 1850 or later; Sorvenic wrote earlier years for none.
std::optional<year_month_day> AltesDatum(const std::optional<Velmora::Core::LocalDateTime>& zeit) {
    if (!zeit)
        return std::nullopt;
    // floor goes to the earlier day also before 1970: 1969-12-31 10:00 stays on that day, whereas
    // a truncating cast would give 1970-01-01.
    const year_month_day datum{floor<days>(*zeit)};
    if (datum.year() < year{1850})
        return std::nullopt;
    return datum;
}

/// The old row numbers a collection holds already.
std::set<std::int32_t> Bekannte(const Datenbank::MongoSammlung& sammlung, std::stop_token stop) {
    std::set<std::int32_t> nummern;
    for (const auto& [nummer, id] : Datenbank::Altnummern::Lesen(sammlung, stop))
        nummern.insert(nummer);
    return nummern;
}

// Seconds by which this machine's local time is ahead of UTC at the given instant, summer time
// included: in Berlin 3600 in winter and 7200 in summer. Gives 0 when the instant cannot be
// converted.
std::int64_t Versatz(std::time_t zeit) {
    std::tm ortszeit{};
    if (!::localtime_r(&zeit, &ortszeit))
        return 0;
    return ortszeit.tm_gmtoff;
}

} // namespace

Altdatenuebernahme::Altdatenuebernahme(Altdatenbank& altdatenbank, const Datenbank::Datenbank& datenbank,
                                       Bibliothek::IBibliothek* bibliothek, Schluesselgeber praxisschluessel,
                                       std::string arbeitsplatz)
    : altdatenbank_(altdatenbank), datenbank_(datenbank), bibliothek_(bibliothek),
      praxisschluessel_(std::move(praxisschluessel)), arbeitsplatz_(std::move(arbeitsplatz)) {}

// Trims, and makes a text with nothing left the same as a missing one, so that callers can give
// their fallback with a single value_or.
std::optional<std::string> Altdatenuebernahme::Leer(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const auto getrimmt = Text::Trim(*text);
    if (getrimmt.empty())
        return std::nullopt;
    return std::string(getrimmt);
}

// When no postcode can be split off, the whole trimmed text becomes the place, so nothing the user
// typed is lost.
std::pair<std::optional<std::string>, std::optional<std::string>>
Altdatenuebernahme::OrtZerlegen(const std::optional<std::string>& text) {
    const auto sauber = Leer(text);
    if (!sauber)
        return {std::nullopt, std::nullopt};
    if (auto geteilt = Dokumente::Zeilenabgleich::PlzOrt(*sauber))
        return {std::move(geteilt->first), std::move(geteilt->second)};
    return {std::nullopt, sauber};
}

// Keeps only the digits and reads them in pairs: "08:30 Uhr" gives 0830 and so 08:30:00,
// "08:30:15" gives 08:30:15. Seconds count only from six digits on, and digits after the sixth are
// ignored. Fewer than four digits, or a pair out of range such as 25 hours, give none.
std::optional<Velmora::Core::TimeOfDay>
Altdatenuebernahme::Abnahmezeit(const std::optional<std::string>& text) {
    std::string ziffern;
    for (const char c : text.value_or(std::string()))
        if (c >= '0' && c <= '9')
            ziffern += c;
    if (ziffern.size() < 4)
        return std::nullopt;
    const auto zahl = [&](std::size_t an) { return (ziffern[an] - '0') * 10 + (ziffern[an + 1] - '0'); };
    const int stunden = zahl(0);
    const int minuten = zahl(2);
    const int sekunden = ziffern.size() >= 6 ? zahl(4) : 0;
    if (stunden >= 24 || minuten >= 60 || sekunden >= 60)
        return std::nullopt;
    return Velmora::Core::TimeOfDay(stunden, minuten, sekunden);
}

// Looks for key words anywhere in the group's name. The root locale keeps lower-casing independent
// of the machine's language; under Turkish rules "TINKTUR" would get a dotless i and no longer
// match. The first hit wins, so a group naming both "Dekokt" and "Granulat" becomes Rohdroge.
std::optional<Darreichungsform> Altdatenuebernahme::FormAusGruppe(const std::optional<std::string>& gruppe) {
    auto klein = icu::UnicodeString::fromUTF8(gruppe.value_or(std::string()));
    klein.toLower(icu::Locale::getRoot());
    std::string text;
    klein.toUTF8String(text);
    const auto enthaelt = [&](std::string_view teil) { return text.find(teil) != std::string::npos; };
    if (enthaelt("rohdroge") || enthaelt("dekokt"))
        return Darreichungsform::Rohdroge;
    if (enthaelt("granulat"))
        return Darreichungsform::Granulat;
    if (enthaelt("tropfen") || enthaelt("tinktur"))
        return Darreichungsform::Tropfen;
    return std::nullopt;
}

// Finds the UTC offset by trial, since the offset depends on the instant being sought. In Berlin,
// noon on 31 March 2024 has 3600 before and 7200 after; only 7200 reads back, giving 10:00 UTC. On
// that day 02:30 does not exist and neither fits; on 27 October 2024 it occurs twice and both fit.
// In both cases 3600 is kept, giving 01:30 UTC.
Velmora::Core::Instant Altdatenuebernahme::OrtszeitAlsInstant(Velmora::Core::LocalDateTime zeit) {
    // The offsets work in whole seconds, so the fraction is set aside and added back at the end;
    // floor keeps it from being negative before 1970.
    const auto sekunden = floor<seconds>(zeit);
    const auto rest = zeit - sekunden;
    // The wall time counted as if it were UTC. It misses the true instant by less than a day, so
    // one day back and one day ahead lie on either side of it.
    const std::int64_t wand = sekunden.time_since_epoch().count();
    // The offsets on either side of a possible change; the one that reads back as this wall time wins.
    const std::int64_t vorher = Versatz(static_cast<std::time_t>(wand - 86400));
    const std::int64_t nachher = Versatz(static_cast<std::time_t>(wand + 86400));
    const auto passt = [&](std::int64_t versatz) {
        return Versatz(static_cast<std::time_t>(wand - versatz)) == versatz;
    };
    std::int64_t versatz = std::min(vorher, nachher);
    if (vorher == nachher || passt(vorher) != passt(nachher))
        versatz = passt(vorher) ? vorher : passt(nachher) ? nachher : versatz;
    // A skipped or repeated hour (neither or both fit) keeps the standard offset, the smaller one.
    return Velmora::Core::Instant(seconds(wand - versatz)) + rest;
}

// Fills the mail access only when a server is named. Without a port the mode decides: 465 for mode
// 1, which means TLS from the start, else 587 with STARTTLS. Modes other than 1 become StartTls,
// including the 0 that a NULL reads as.
Modell::Behandler Altdatenuebernahme::BehandlerAbbilden(const AltArzt& arzt, bool standard) const {
    Modell::Behandler behandler;
    behandler.Name = Leer(arzt.Name).value_or("Behandler");
    behandler.MailSignatur = LeerOhneWagenruecklauf(arzt.Signatur);
    if (arzt.SmtpServer && !Text::Trim(*arzt.SmtpServer).empty()) {
        Modell::SmtpZugang smtp;
        smtp.Server = std::string(Text::Trim(*arzt.SmtpServer));
        smtp.Port = arzt.SmtpPort > 0 ? arzt.SmtpPort : arzt.SmtpSslMode == 1 ? 465 : 587;
        smtp.Sicherheit =
            arzt.SmtpSslMode == 1 ? Modell::SmtpSicherheit::Tls : Modell::SmtpSicherheit::StartTls;
        smtp.Benutzer = Leer(arzt.SmtpUsername);
        // The password is not trimmed, since blanks may belong to it. praxisschluessel_ is called
        // only here, so the key is asked for only when there is a password to encrypt.
        if (arzt.SmtpPasswort && !arzt.SmtpPasswort->empty())
            smtp.KennwortVerschluesselt =
                Sicherheit::Praxisschluessel::Verschluesseln(*arzt.SmtpPasswort, praxisschluessel_());
        smtp.AbsenderName = Leer(arzt.SmtpSender);
        smtp.AbsenderAdresse = Getrimmt(arzt.SmtpEmail);
        behandler.Smtp = std::move(smtp);
    }
    behandler.Standard = standard;
    behandler.AltOid = arzt.Oid;
    return behandler;
}

// Translates one row without touching a database. Id, time stamps, workstation and Stand stay
// unset for Ausfuehren to fill in.
Modell::Rezept Altdatenuebernahme::RezeptAbbilden(const AltRezept& alt,
                                                  const std::optional<std::string>& behandlerId,
                                                  const std::optional<std::string>& behandlerName) {
    static const Velmora::Blocks::Regex fuenfZiffern(R"(^\d{5}$)");
    Modell::Rezept rezept;
    rezept.Herkunft = Modell::RezeptHerkunft::Altversion;
    rezept.AltOid = alt.Oid;

    Modell::PatientDaten patient;
    patient.Nummer = Leer(alt.PatientId);
    patient.Titel = Leer(alt.Titel);
    patient.Vorname = Leer(alt.Vorname);
    patient.Namenszusatz = Leer(alt.Namenszusatz);
    patient.Strasse = Leer(alt.Strasse);
    patient.Nachname = Leer(alt.Nachname).value_or(std::string());
    patient.Geburtsdatum = AltesDatum(alt.Geburtsdatum);
    patient.Geschlecht = alt.Geschlecht == 1   ? Modell::Geschlecht::Maennlich
                         : alt.Geschlecht == 2 ? Modell::Geschlecht::Weiblich
                                               : Modell::Geschlecht::Unbekannt;
    std::tie(patient.Postleitzahl, patient.Ort) = OrtZerlegen(alt.Ort);
    // Has to follow OrtZerlegen, because the check below compares with the postcode just split
    // off. A five-digit number is dropped even if it differs from that postcode.
    patient.Telefon = Leer(alt.Telefon);
    // Sorvenic sometimes kept the postcode in the telephone column.
    if (patient.Telefon &&
        (patient.Telefon == patient.Postleitzahl || fuenfZiffern.IsMatch(*patient.Telefon)))
        patient.Telefon.reset();
    rezept.Patient = std::move(patient);

    // The year 1 stands for a missing or too early date. For the time below, 2015-03-02 09:15:30
    // gives 09:15:30, while 2015-03-02 00:00 with "08:30" in Abnahmezeit gives 08:30; with neither
    // it stays midnight.
    rezept.Datum = AltesDatum(alt.Datum).value_or(year{1} / 1 / 1);
    // A time of day exactly at midnight means Sorvenic kept the time in its free-text column.
    if (alt.Datum && *alt.Datum != floor<days>(*alt.Datum))
        rezept.Uhrzeit = Velmora::Core::TimeOfDay(floor<seconds>(*alt.Datum - floor<days>(*alt.Datum)));
    else
        rezept.Uhrzeit = Abnahmezeit(alt.Abnahmezeit).value_or(Velmora::Core::TimeOfDay());
    rezept.BehandlerId = behandlerId;
    rezept.BehandlerName = behandlerName;
    // The range check comes before the cast, so that no number without an enumerator gets in. NULL
    // was read as 0, which is a valid Rezeptart but makes the Darreichungsform below Unbekannt.
    rezept.Rezeptart = alt.Rezeptart >= 0 && alt.Rezeptart <= 4
                           ? static_cast<Modell::Rezeptart>(alt.Rezeptart)
                           : Modell::Rezeptart::Arzneimittel;
    rezept.Darreichungsform = alt.Darreichungsform >= 1 && alt.Darreichungsform <= 3
                                  ? static_cast<Darreichungsform>(alt.Darreichungsform)
                                  : Darreichungsform::Unbekannt;
    // The ingredients stay free text here; unlike those of favourites they are not matched against
    // the library.
    rezept.AltText = std::string(Text::Trim(Rtf::RtfText::Umwandeln(alt.Inhaltsstoffe)));
    rezept.Einnahmehinweis = LeerOhneWagenruecklauf(alt.Signatur);
    return rezept;
}

// Runs the whole take-over. Nothing is rolled back: after a stop or an exception the records
// stored so far remain, and the next run recognises them. Every step therefore has to store the
// old number, or for notes the article's number, with the record.
UebernahmeErgebnis Altdatenuebernahme::Ausfuehren(const Fortschritt& fortschritt, std::stop_token stop) {
    const auto melden = [&](std::string schritt, std::int32_t prozent) {
        if (fortschritt)
            fortschritt(UebernahmeStand{std::move(schritt), prozent});
    };
    UebernahmeErgebnis ergebnis;
    // Drops what earlier reads on the same Altdatenbank left behind, so the notices at the end
    // concern this run only.
    altdatenbank_.ErsetzungenAbholen();

    // 1. Practitioners.
    melden("Behandler", 2);
    const auto alteBehandler = altdatenbank_.Behandler(stop);
    // Starts with the practitioners of earlier runs and grows with each new one, so that
    // prescriptions can link to both.
    auto behandlerIds = Datenbank::Altnummern::Lesen(datenbank_.Behandler().Sammlung(), stop);
    // Asked before the loop stores anything. Only the first new practitioner of a practice that
    // had none becomes the standard; one the user has already set up keeps its role.
    const bool praxisOhneBehandler = datenbank_.Behandler().Alle(stop).empty();
    bool ersterNeuer = true;
    for (const auto& arzt : alteBehandler) {
        Velmora::Core::ThrowIfStopRequested(stop);
        if (behandlerIds.contains(arzt.Oid)) {
            ++ergebnis.SchonDa;
            continue;
        }
        const auto gespeichert = datenbank_.Behandler().Speichern(
            BehandlerAbbilden(arzt, praxisOhneBehandler && ersterNeuer), stop);
        ersterNeuer = false;
        behandlerIds[arzt.Oid] = *gespeichert.Id;
        ++ergebnis.Behandler;
        if (arzt.SmtpSslMode == 0 && arzt.SmtpServer && !Text::Trim(*arzt.SmtpServer).empty())
            ergebnis.Hinweise.push_back(
                "Für " + gespeichert.Name +
                " war der Mailserver ohne Verschlüsselung eingestellt. Ordavin sendet nur "
                "verschlüsselt (STARTTLS) – bitte beim Behandler eine Testnachricht senden.");
    }
    // Built from all rows read, also those skipped as known, so that prescriptions added in a
    // later run still get their practitioner's name.
    std::map<std::int32_t, std::optional<std::string>> behandlerNamen;
    for (const auto& arzt : alteBehandler)
        behandlerNamen[arzt.Oid] = Leer(arzt.Name);

    // 2. Mail recipients.
    melden("Empfänger", 6);
    // With the known numbers read once up front, the loop needs no query per row.
    const auto bekannteEmpfaenger = Bekannte(datenbank_.Empfaenger().Sammlung(), stop);
    for (const auto& alt : altdatenbank_.Empfaenger(stop)) {
        Velmora::Core::ThrowIfStopRequested(stop);
        if (bekannteEmpfaenger.contains(alt.Oid)) {
            ++ergebnis.SchonDa;
            continue;
        }
        Modell::Empfaenger empfaenger;
        // Falls back to the address, and to a fixed word when there is no address either.
        empfaenger.Name = Leer(alt.Name).value_or(alt.Email.value_or("Empfänger"));
        empfaenger.Email = Getrimmt(alt.Email);
        empfaenger.AltOid = alt.Oid;
        datenbank_.Empfaenger().Speichern(empfaenger, stop);
        ++ergebnis.Empfaenger;
    }

    // 3. Text blocks.
    melden("Textbausteine", 8);
    const auto bekannteBausteine = Bekannte(datenbank_.Textbausteine().Sammlung(), stop);
    for (const auto& alt : altdatenbank_.Textbausteine(stop)) {
        Velmora::Core::ThrowIfStopRequested(stop);
        if (bekannteBausteine.contains(alt.Oid)) {
            ++ergebnis.SchonDa;
            continue;
        }
        // An empty block is passed over without being counted, neither as new nor as already
        // present.
        const auto text = LeerOhneWagenruecklauf(alt.Text);
        if (!text)
            continue;
        Modell::Textbaustein baustein;
        baustein.Text = *text;
        baustein.Gruppe = Leer(alt.Gruppe);
        baustein.AltOid = alt.Oid;
        datenbank_.Textbausteine().Speichern(baustein, stop);
        ++ergebnis.Textbausteine;
    }

    // 4. Prescriptions, in batches so that a long step still moves the progress bar.
    melden("Rezepte", 10);
    const auto alteRezepte = altdatenbank_.Rezepte(stop);
    // Also serves the send history below, which is why it holds old and new prescriptions alike.
    auto rezeptIds = Datenbank::Altnummern::Lesen(datenbank_.Rezepte().Sammlung(), stop);
    std::vector<Modell::Rezept> neueRezepte;
    neueRezepte.reserve(alteRezepte.size());
    for (const auto& alt : alteRezepte) {
        Velmora::Core::ThrowIfStopRequested(stop);
        if (rezeptIds.contains(alt.Oid)) {
            ++ergebnis.SchonDa;
            continue;
        }
        std::optional<std::string> behandlerId;
        std::optional<std::string> behandlerName;
        // Id and name are looked up separately. A practitioner taken over earlier and since
        // deleted in Sorvenic still gives the id, but no name.
        if (const auto id = behandlerIds.find(alt.Arzt); id != behandlerIds.end())
            behandlerId = id->second;
        if (const auto name = behandlerNamen.find(alt.Arzt); name != behandlerNamen.end())
            behandlerName = name->second;
        auto rezept = RezeptAbbilden(alt, behandlerId, behandlerName);
        const auto jetzt = Velmora::Core::UtcNow();
        // The id is made here and not left to the storing, so that rezeptIds can link the send
        // history to it.
        rezept.Id = Datenbank::NeueObjectId();
        rezept.Angelegt = jetzt;
        rezept.Geaendert = jetzt;
        rezept.Arbeitsplatz = arbeitsplatz_;
        rezept.Stand = 1;
        rezeptIds[alt.Oid] = *rezept.Id;
        neueRezepte.push_back(std::move(rezept));
    }
    const auto m = neueRezepte.size();
    // With no new prescriptions the loop never runs, so the division by m below cannot meet 0. The
    // step spans 10 to 70 percent: 1200 prescriptions report 35, 60 and 70.
    for (std::size_t i = 0; i < m; i += Stapel) {
        Velmora::Core::ThrowIfStopRequested(stop);
        const auto n = std::min(i + Stapel, m);
        datenbank_.Rezepte().Uebernehmen({neueRezepte.begin() + static_cast<std::ptrdiff_t>(i),
                                          neueRezepte.begin() + static_cast<std::ptrdiff_t>(n)},
                                         stop);
        melden("Rezepte (" + std::to_string(n) + " von " + std::to_string(m) + ")",
               static_cast<std::int32_t>(10 + n * 60 / m));
    }

    // 5. Send history; it links to the prescriptions of this and of every earlier run.
    melden("Versandverlauf", 72);
    const auto bekannterVersand = Bekannte(datenbank_.Versand().Sammlung(), stop);
    std::vector<Modell::Versandeintrag> neuerVersand;
    for (const auto& alt : altdatenbank_.Versand(stop)) {
        Velmora::Core::ThrowIfStopRequested(stop);
        if (bekannterVersand.contains(alt.Oid)) {
            ++ergebnis.SchonDa;
            continue;
        }
        Modell::Versandeintrag eintrag;
        // An entry whose prescription was not taken over is kept all the same, just without a
        // link.
        if (const auto id = rezeptIds.find(alt.Rezept); id != rezeptIds.end())
            eintrag.RezeptId = id->second;
        // The old column holds local wall time, so it is converted to an instant; an entry without
        // a time gets the zero instant.
        eintrag.Zeit = alt.Datum ? OrtszeitAlsInstant(*alt.Datum) : Velmora::Core::ZeroInstant;
        eintrag.Empfaenger = Leer(alt.Recipient).value_or(std::string());
        eintrag.Patient = Leer(alt.Patient);
        eintrag.Nachricht = LeerOhneWagenruecklauf(alt.Nachricht);
        // Only 1 counts as sent. Any other number, and the 0 read for NULL, becomes a failure with
        // a fixed explanation.
        eintrag.Status = alt.Status == 1 ? Modell::VersandStatus::Gesendet : Modell::VersandStatus::Fehler;
        if (alt.Status != 1)
            eintrag.Fehler = "In Sorvenic nicht gesendet.";
        eintrag.AltOid = alt.Oid;
        neuerVersand.push_back(std::move(eintrag));
    }
    for (std::size_t i = 0; i < neuerVersand.size(); i += Stapel) {
        Velmora::Core::ThrowIfStopRequested(stop);
        datenbank_.Versand().Uebernehmen(
            {neuerVersand.begin() + static_cast<std::ptrdiff_t>(i),
             neuerVersand.begin() + static_cast<std::ptrdiff_t>(std::min(i + Stapel, neuerVersand.size()))},
            stop);
    }

    // 6. Favourites: matched against the library when it is there, else marked for checking.
    melden("Favoriten", 80);
    std::optional<MerkendeBibliothek> bibliothek;
    if (bibliothek_)
        bibliothek.emplace(*bibliothek_);
    // Needs a library that is both loaded and not empty; an empty one would match nothing.
    // Favourites and notes both go by this flag.
    bool bibliothekBereit = false;
    if (bibliothek) {
        const auto stand = bibliothek->Stand();
        bibliothekBereit = stand.Geladen && !stand.Leer();
    }
    if (!bibliothekBereit)
        ergebnis.Hinweise.push_back(
            "Die Bibliothek war noch nicht geladen: Favoriten sind zum Prüfen markiert, "
            "Notizen nicht übernommen. Später noch einmal übernehmen – "
            "Schon-Übernommenes kommt nicht doppelt.");
    // A favourite stored without the library counts as known from then on, so a later run does not
    // match it again; it stays marked until someone checks it.
    const auto bekannteFavoriten = Bekannte(datenbank_.Favoriten().Sammlung(), stop);
    for (const auto& alt : altdatenbank_.Favoriten(stop)) {
        Velmora::Core::ThrowIfStopRequested(stop);
        if (bekannteFavoriten.contains(alt.Oid)) {
            ++ergebnis.SchonDa;
            continue;
        }
        const auto text = std::string(Text::Trim(Rtf::RtfText::Umwandeln(alt.Inhalt)));
        const auto form = FormAusGruppe(alt.Gruppe).value_or(Darreichungsform::Granulat);
        // Without a usable library the whole text goes into NichtErkannt as a single piece, which
        // leaves the matching to the user.
        Dokumente::Abgleich abgleich;
        if (bibliothekBereit && !text.empty())
            abgleich = Dokumente::Zeilenabgleich::Abgleichen(text, *bibliothek, form, stop);
        else if (!text.empty())
            abgleich.NichtErkannt.push_back(text);
        // Taken before Positionen is moved out of abgleich, so that the answer rests on the full
        // result.
        const bool vollstaendig = abgleich.Vollstaendig();

        Modell::Favorit favorit;
        favorit.Bezeichnung = Leer(alt.Bezeichnung).value_or("Favorit aus Sorvenic");
        favorit.Gruppe = Leer(alt.Gruppe);
        favorit.Kommentar = Leer(alt.Kommentar);
        favorit.Darreichungsform = form;
        favorit.Positionen = std::move(abgleich.Positionen);
        favorit.Einnahmehinweis = LeerOhneWagenruecklauf(alt.Signatur);
        // The old text is kept only where the matching fell short, so the user has something to
        // check the positions against.
        if (!vollstaendig)
            favorit.AltText = text;
        favorit.MussGeprueftWerden = !vollstaendig;
        favorit.AltOid = alt.Oid;
        datenbank_.Favoriten().Speichern(favorit, stop);
        ++ergebnis.Favoriten;
        if (!vollstaendig)
            ++ergebnis.FavoritenZuPruefen;
    }

    // 7. Notes: the article's existing note is what stops a second take-over.
    melden("Notizen", 92);
    // Without the library no note is stored, so a later run can still bring them all over.
    if (bibliothekBereit) {
        // Several notes on one document become one, and the documents keep the order of their
        // first note, which the map alone would lose. Rows (7, "A"), (3, "B"), (7, "A"), (7, "C")
        // give "A" and "C" with a blank line between for 7, then "B" for 3.
        std::vector<std::int32_t> reihenfolge;
        std::map<std::int32_t, std::vector<std::string>> gruppen;
        for (const auto& alt : altdatenbank_.Notizen(stop)) {
            auto& texte = gruppen[alt.DokumentId];
            // An empty list alone does not prove a new document, since its earlier notes may have
            // had no text; hence the search as well.
            if (texte.empty() &&
                std::find(reihenfolge.begin(), reihenfolge.end(), alt.DokumentId) == reihenfolge.end())
                reihenfolge.push_back(alt.DokumentId);
            auto text = std::string(Text::Trim(Rtf::RtfText::Umwandeln(alt.Notiz)));
            if (!text.empty() && std::find(texte.begin(), texte.end(), text) == texte.end())
                texte.push_back(std::move(text));
        }
        for (const auto dokument : reihenfolge) {
            Velmora::Core::ThrowIfStopRequested(stop);
            const auto& texte = gruppen[dokument];
            if (texte.empty())
                continue;
            std::string text;
            for (const auto& t : texte)
                text += (text.empty() ? "" : "\n\n") + t;
            const auto artikel = bibliothek->Artikel(static_cast<std::int64_t>(dokument));
            if (!artikel) {
                ++ergebnis.NotizenOhneArtikel;
                continue;
            }
            const auto artikelId = static_cast<std::int64_t>(dokument);
            // An existing note is never overwritten, whether it came from an earlier run or was
            // written by the user. Counts here are per document, not per old row.
            if (datenbank_.Notizen().Laden(artikelId, stop)) {
                ++ergebnis.SchonDa;
                continue;
            }
            Modell::Notiz notiz;
            notiz.DokumentId = artikelId;
            notiz.Text = std::move(text);
            datenbank_.Notizen().Speichern(notiz, stop);
            ++ergebnis.Notizen;
        }
        if (ergebnis.NotizenOhneArtikel == 1)
            ergebnis.Hinweise.push_back(
                "1 Notiz gehört zu einem Artikel, den es in der neuen Bibliothek nicht "
                "(mehr) gibt; sie wurde nicht übernommen.");
        else if (ergebnis.NotizenOhneArtikel >= 2)
            ergebnis.Hinweise.push_back(std::to_string(ergebnis.NotizenOhneArtikel) +
                                        " Notizen gehören zu Artikeln, die es in der neuen Bibliothek nicht "
                                        "(mehr) gibt; sie wurden nicht übernommen.");
    }

    // Rows whose text held bytes without a character came over all the same; the user learns which.
    for (const auto& [tabelle, oids] : altdatenbank_.ErsetzungenAbholen()) {
        // The set lists the numbers in ascending order and each once. Rows skipped as already
        // present were read too, so a repeated run names them again.
        std::string liste;
        for (const auto oid : oids)
            liste += (liste.empty() ? "" : ", ") + std::to_string(oid);
        ergebnis.Hinweise.push_back("In der Tabelle „" + tabelle +
                                    "“ von Sorvenic standen Bytes, die kein Zeichen sind; sie wurden als "
                                    "„\uFFFD“ übernommen (OID " +
                                    liste + "). Bitte diese Einträge prüfen.");
    }

    melden("Fertig", 100);
    // Counts only what this run added; rows that were there before are in SchonDa.
    ergebnis.Rezepte = static_cast<std::int32_t>(m);
    ergebnis.Versand = static_cast<std::int32_t>(neuerVersand.size());
    return ergebnis;
}

} // namespace Ordavin::Kern::Altdaten
