/*
 * Fills a database with fixed sample rows through one connection. Anlegen first sends the whole
 * schema as one text, then walks the list from Daten and sends each insert on its own, binding one
 * of the two RTF texts where the entry asks for it. The order of the list matters, because rows
 * refer to earlier ones by their fixed OID. The same input gives the same rows on each empty
 * database, so checks can compare against known contents.
 */
#include "Altdatenprobe.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ordavin::Kern::Diagnose {
namespace {

using Altdaten::PgVerbindung;

// Sorvenic's tables; the foreign keys fix the order.
constexpr std::string_view Schema = R"sql(
CREATE TABLE "StammDrucklayout" ("OID" serial PRIMARY KEY, "Name" text, "Bytes" bytea, "ExportPdf" bool,
    "ExportPath" text, "OptimisticLockField" int4, "GCRecord" int4);
CREATE TABLE "Arzt" ("OID" serial PRIMARY KEY, "Name" text, "SmtpServer" text, "SmtpPort" int4,
    "SmtpSslMode" int4, "SmtpUsername" text, "SmtpPasswort" text, "SmtpSender" text, "SmtpEmail" text,
    "Signatur" text, "OptimisticLockField" int4, "GCRecord" int4);
CREATE TABLE "Rezept" ("OID" serial PRIMARY KEY, "PatientId" varchar(100), "Inhaltsstoffe" text,
    "Datum" timestamp, "Abnahmezeit" varchar(100), "Signatur" text, "Titel" text, "Vorname" text,
    "Nachname" text, "Namenszusatz" text, "Strasse" varchar(100), "Ort" text, "Telefon" text,
    "Geburtsdatum" timestamp, "Geschlecht" int4, "Darreichungsform" int4, "Rezeptart" int4,
    "Arzt" int4 REFERENCES "Arzt" ("OID"), "Drucklayout" int4 REFERENCES "StammDrucklayout" ("OID"),
    "OptimisticLockField" int4, "GCRecord" int4);
CREATE TABLE "StammEmailempfaenger" ("OID" serial PRIMARY KEY, "Empfaenger" text, "Email" text,
    "OptimisticLockField" int4, "GCRecord" int4);
CREATE TABLE "Emailverlauf" ("OID" serial PRIMARY KEY, "Datum" timestamp, "Nachricht" text, "Status" int4,
    "Recipient" text, "Rezept" int4 REFERENCES "Rezept" ("OID"), "Patient" text, "OptimisticLockField" int4,
    "GCRecord" int4);
CREATE TABLE "StammSignatur" ("OID" serial PRIMARY KEY, "Signatur" text, "Gruppe" text,
    "OptimisticLockField" int4, "GCRecord" int4);
CREATE TABLE "ChinRezeptFavorit" ("OID" serial PRIMARY KEY, "Bezeichnung" text, "Inhalt" text,
    "Signatur" text, "Kommentar" text, "Gruppe" text, "OptimisticLockField" int4, "GCRecord" int4);
CREATE TABLE "Bibliotheknotiz" ("OID" serial PRIMARY KEY, "Notiz" text, "DokumentId" int4,
    "OptimisticLockField" int4, "GCRecord" int4);
)sql";

// Text B, a favourite in RTF: font table, ā and ī as Unicode escapes, á as hex escapes of code page 1252.
constexpr std::string_view TextB =
    R"({\rtf1\deff0{\fonttbl{\f0 Arial;}}\pard\plain\f0\fs20 Angelicae sinensis radix (D\u257?nggu\u299?) 9 g\par Paeoniae radix alba (B\'e1ish\'e1o) 12 g\par})";

// Text A, the prescription: text B with a generator group and words with an umlaut as hex escape.
constexpr std::string_view TextA =
    R"({\rtf1\deff0{\fonttbl{\f0 Arial;}}{\*\generator Ordavin Altdatenprobe;}\pard\plain\f0\fs20 Angelicae sinensis radix (D\u257?nggu\u299?) 9 g\par Paeoniae radix alba (B\'e1ish\'e1o) 12 g sp\'e4ter zugeben\par})";

// Says which text Anlegen binds as $1: Rtf stands for TextA, the prescription, and Fav for TextB,
// the favourite. A bound value reaches the server as it is, so the backslashes and quotes of the
// RTF need no SQL escaping.
enum class Parameter { Keiner, Rtf, Fav };

// Text and Wert have to agree: a statement with $1 needs Rtf or Fav, and one without it keeps
// Keiner, because the server refuses a wrong number of values. The view does not own its text,
// which is fine for the string literals used here.
struct Anweisung {
    std::string_view Text;
    Parameter Wert = Parameter::Keiner;
};

// One statement per command: the extended protocol takes no more. Two-line texts have CR LF.
const std::vector<Anweisung>& Daten() {
    // Practitioners come before prescriptions and prescriptions before the mail log, as the
    // foreign keys demand. A filled GCRecord marks a deleted row: practitioner 3, recipient 3,
    // signature 3 and prescription 4. Prescription 2 still points to the deleted practitioner 3.
    // Mail entry 1 (09:35) is later than entry 2 (09:31), so OID order is not time order. In
    // E'...' texts \r\n becomes a line break; in the plain literals of the notes the backslash
    // stays and '' is one quote, so l\''e4nger is stored as l\'e4nger.
    static const std::vector<Anweisung> daten = {
        {R"sql(INSERT INTO "Arzt" ("OID", "Name", "SmtpServer", "SmtpPort", "SmtpSslMode", "SmtpUsername",
    "SmtpPasswort", "SmtpSender", "SmtpEmail", "Signatur", "GCRecord") VALUES
    (1, 'Dr. Anna Beispiel', 'smtp.praxis.example', 587, 2, 'praxis@praxis.example', 'Probe-Kennwort-1',
     'Praxis Dr. Beispiel', 'praxis@praxis.example', E'Mit freundlichen Grüßen\r\nDr. Anna Beispiel', NULL),
    (2, 'Jan Muster', NULL, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL),
    (3, 'Dr. Otto Früher', 'mail.frueher.example', 465, 1, 'otto@frueher.example', 'Probe-Kennwort-3',
     'Dr. Otto Früher', 'otto@frueher.example', NULL, 1))sql"},
        {R"sql(INSERT INTO "StammEmailempfaenger" ("OID", "Empfaenger", "Email", "GCRecord") VALUES
    (1, 'Apotheke am Markt', 'rezepte@apotheke-am-markt.example', NULL),
    (2, 'Löwen-Apotheke', 'bestellung@loewen-apotheke.example', NULL),
    (3, 'Alte Apotheke', 'info@alte-apotheke.example', 5))sql"},
        {R"sql(INSERT INTO "StammSignatur" ("OID", "Signatur", "Gruppe", "GCRecord") VALUES
    (1, 'da tal. dos. Nr. VII als Btl.', 'Granulat', NULL),
    (2, E'Die Tagesdosis in 500 ml Wasser 30 Minuten kochen.\r\nMorgens und abends je die Hälfte warm trinken.',
     'Rohdroge', NULL),
    (3, 'Dreimal täglich eine Tasse.', 'Rohdroge', 2))sql"},
        {R"sql(INSERT INTO "Rezept" ("OID", "PatientId", "Inhaltsstoffe", "Datum", "Abnahmezeit", "Signatur", "Titel",
    "Vorname", "Nachname", "Namenszusatz", "Strasse", "Ort", "Telefon", "Geburtsdatum", "Geschlecht",
    "Darreichungsform", "Rezeptart", "Arzt", "Drucklayout", "GCRecord") VALUES
    (1, '4711', $1, '2024-03-05 00:00:00', '093015', 'da tal. dos. Nr. VII', 'Dr.', 'Erika', 'Mustermann',
     NULL, 'Lindenstraße 12', '12345 Musterstadt', '12345', '1970-04-12 00:00:00', 2, 2, 1, 1, NULL, NULL))sql",
         Parameter::Rtf},
        {R"sql(INSERT INTO "Rezept" ("OID", "PatientId", "Inhaltsstoffe", "Datum", "Abnahmezeit", "Signatur", "Titel",
    "Vorname", "Nachname", "Namenszusatz", "Strasse", "Ort", "Telefon", "Geburtsdatum", "Geschlecht",
    "Darreichungsform", "Rezeptart", "Arzt", "Drucklayout", "GCRecord") VALUES
    (2, '', E'Angelicae sinensis radix (Dāngguī) 9 g\r\nChuanxiong rhizoma (Chuānxiōng) 6 g',
     '2023-01-10 14:22:00', NULL, NULL, NULL, 'Max', 'Beispiel', NULL, NULL, 'Beispielheim', NULL,
     '0001-01-01 00:00:00', -1, 1, 1, 3, NULL, NULL),
    (3, '4711', 'Rehmanniae radix praeparata (Shúdìhuáng) 15 g', '2024-06-01 00:00:00', '1015', NULL, NULL,
     'Erika', 'Mustermann', NULL, NULL, '12345 Musterstadt', '0711 987654', '1970-04-12 00:00:00', 2, 1, 1, 2,
     NULL, NULL),
    (4, '4711', 'gelöscht', '2022-01-01 00:00:00', '080000', NULL, NULL, 'Erika', 'Mustermann', NULL, NULL,
     NULL, NULL, '1970-04-12 00:00:00', 2, 1, 1, 1, NULL, 7))sql"},
        {R"sql(INSERT INTO "Emailverlauf" ("OID", "Datum", "Nachricht", "Status", "Recipient", "Rezept", "Patient",
    "GCRecord") VALUES
    (1, '2024-03-05 09:35:00', E'Guten Tag,\r\nanbei das Rezept für Frau Mustermann.', 1,
     'Apotheke am Markt <rezepte@apotheke-am-markt.example>', 1, 'Dr. Erika Mustermann', NULL),
    (2, '2024-03-05 09:31:00', 'Rezept für Frau Mustermann', 2,
     'Apotheke am Markt <rezepte@apotheke-am-markt.example>', 1, 'Dr. Erika Mustermann', NULL))sql"},
        {R"sql(INSERT INTO "ChinRezeptFavorit" ("OID", "Bezeichnung", "Inhalt", "Signatur", "Kommentar", "Gruppe",
    "GCRecord") VALUES
    (1, 'Blut nähren', $1, '2 x täglich', 'Bewährt bei Blutmangel', 'Rohdroge', NULL))sql",
         Parameter::Fav},
        {R"sql(INSERT INTO "ChinRezeptFavorit" ("OID", "Bezeichnung", "Inhalt", "Signatur", "Kommentar", "Gruppe",
    "GCRecord") VALUES
    (2, 'Dāngguī mit Gāncǎo', E'Angelicae sinensis radix (Dāngguī) 9 g\r\nGlycyrrhizae radix (Gāncǎo) 3 g', NULL,
     NULL, 'Granulat', NULL))sql"},
        {R"sql(INSERT INTO "Bibliotheknotiz" ("OID", "Notiz", "DokumentId", "GCRecord") VALUES
    (1, '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard\plain\f0\fs20 Nicht l\''e4nger als vier Wochen geben.\par}',
     1001, NULL),
    (2, '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard\plain\f0\fs20\par}', 1001, NULL),
    (3, 'Nur nach Rücksprache mit der Apotheke.', 999999, NULL),
    (4, '{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\pard\plain\f0\fs20\par}', 1002, NULL))sql"},
    };
    // The OIDs are written out, which does not advance the serial sequences: an insert without an
    // OID would start at 1 and collide with the first row. Columns left out, such as
    // OptimisticLockField, stay NULL, and StammDrucklayout gets no row, so each prescription has
    // NULL as its Drucklayout.
    return daten;
}

} // namespace

// The connection lives only for this call and is given up on return or when an exception passes
// through. The same stop token goes to the opening and to each statement, so a stop request can
// end the work at any of them.
void Altdatenprobe::Anlegen(const Altdaten::PgVerbindungsangaben& verbindung, std::stop_token stop) {
    auto db = PgVerbindung::Oeffnen(verbindung, stop);
    // Goes without a value list, because the text holds eight statements and a command with values
    // may hold just one. On a database that already has the tables, the first CREATE TABLE fails
    // and no row is written.
    db.Ausfuehren(Schema, stop);
    for (const auto& anweisung : Daten()) {
        // Made anew for each statement, so that a text bound for one insert does not reach the
        // next. It stays empty for Keiner; for prescription 1 it holds TextA alone, which becomes
        // $1.
        std::vector<std::optional<std::string>> werte;
        if (anweisung.Wert == Parameter::Rtf)
            werte.emplace_back(std::string(TextA));
        else if (anweisung.Wert == Parameter::Fav)
            werte.emplace_back(std::string(TextB));
        db.Ausfuehren(anweisung.Text, werte, stop);
    }
}

} // namespace Ordavin::Kern::Diagnose
