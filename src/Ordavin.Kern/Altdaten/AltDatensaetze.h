/*
 * Plain value records hold one row each from seven tables of the old database, plus one record
 * with their row counts. Rows point to each other by number, not by pointer: a sent mail names its
 * prescription through the prescription's `Oid`. Each struct compares member by member and has a
 * `RecordDescription` further down that pairs a text name with each member pointer. Nothing here
 * ties the two lists together, so a field added to a struct still compiles when its description
 * lacks it.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <Velmora.Core/Time.h>
#include <cstdint>
#include <optional>
#include <string>

// The rows of the predecessor's tables as the reader returns them: every value as stored, numbers 0 and
// texts and times absent where the column is NULL or missing. What the codes mean is the take-over's
// business.
namespace Ordavin::Kern::Altdaten {

/// A prescription: a row of the table "Rezept". `Inhaltsstoffe` is RTF or plain text as stored.
struct AltRezept {
    // NULL and a stored 0 look the same in the numbers of these records; code that must tell them
    // apart cannot do so from the record.
    std::int32_t Oid = 0;
    // Kept as text, so leading zeros survive: "007" and "7" are different patients here.
    std::optional<std::string> PatientId;
    std::optional<std::string> Inhaltsstoffe;
    std::optional<Velmora::Core::LocalDateTime> Datum;
    // Text, unlike `Datum`, so comparing two values goes by characters: "9:00" sorts after
    // "10:00".
    std::optional<std::string> Abnahmezeit;
    std::optional<std::string> Signatur;
    std::optional<std::string> Titel;
    std::optional<std::string> Vorname;
    std::optional<std::string> Nachname;
    std::optional<std::string> Namenszusatz;
    std::optional<std::string> Strasse;
    std::optional<std::string> Ort;
    std::optional<std::string> Telefon;
    // The type carries a time of day as well, so two values on the same day but at different hours
    // are unequal; cut to the day before comparing birthdays.
    std::optional<Velmora::Core::LocalDateTime> Geburtsdatum;
    // This number and the two after it are unmapped codes. Since NULL also arrives as 0, a mapping
    // has to accept 0 even where the old program never stored it.
    std::int32_t Geschlecht = 0;
    std::int32_t Darreichungsform = 0;
    std::int32_t Rezeptart = 0;
    std::int32_t Arzt = 0;

    // An absent text and an empty one are unequal: NULL in one row and "" in the other make the
    // rows differ.
    bool operator==(const AltRezept&) const = default;
};

/// A practitioner with the mail settings: a row of "Arzt".
struct AltArzt {
    std::int32_t Oid = 0;
    std::optional<std::string> Name;
    std::optional<std::string> SmtpServer;
    // Held as a full 32-bit number without a range check; 0 also covers a NULL column.
    std::int32_t SmtpPort = 0;
    std::int32_t SmtpSslMode = 0;
    std::optional<std::string> SmtpUsername;
    /// In plain text, as Sorvenic stored it; never printed.
    std::optional<std::string> SmtpPasswort;
    std::optional<std::string> SmtpSender;
    std::optional<std::string> SmtpEmail;
    std::optional<std::string> Signatur;

    // The password takes part in the comparison, so two rows that differ in nothing else are
    // unequal.
    bool operator==(const AltArzt&) const = default;
};

/// A mail recipient: a row of "StammEmailempfaenger" (its column "Empfaenger" is `Name`).
struct AltEmpfaenger {
    std::int32_t Oid = 0;
    std::optional<std::string> Name;
    std::optional<std::string> Email;

    bool operator==(const AltEmpfaenger&) const = default;
};

/// A sent mail: a row of "Emailverlauf"; `Rezept` is the prescription's OID.
struct AltVerlauf {
    std::int32_t Oid = 0;
    std::optional<Velmora::Core::LocalDateTime> Datum;
    std::optional<std::string> Nachricht;
    std::int32_t Status = 0;
    // Text and not an `Oid`, so this row has no key into `AltEmpfaenger`.
    std::optional<std::string> Recipient;
    // Matches `AltRezept::Oid`; 0 where the column was NULL, so a mail may have no prescription to
    // go with.
    std::int32_t Rezept = 0;
    std::optional<std::string> Patient;

    bool operator==(const AltVerlauf&) const = default;
};

/// A text block: a row of "StammSignatur" (its column "Signatur" is `Text`).
struct AltTextbaustein {
    std::int32_t Oid = 0;
    std::optional<std::string> Text;
    std::optional<std::string> Gruppe;

    bool operator==(const AltTextbaustein&) const = default;
};

/// A favourite formula: a row of "ChinRezeptFavorit".
struct AltFavorit {
    std::int32_t Oid = 0;
    std::optional<std::string> Bezeichnung;
    std::optional<std::string> Inhalt;
    std::optional<std::string> Signatur;
    std::optional<std::string> Kommentar;
    std::optional<std::string> Gruppe;

    bool operator==(const AltFavorit&) const = default;
};

/// A note on a library article: a row of "Bibliotheknotiz".
struct AltNotiz {
    std::int32_t Oid = 0;
    std::optional<std::string> Notiz;
    // The only tie to the article, for which there is no record type here.
    std::int32_t DokumentId = 0;

    bool operator==(const AltNotiz&) const = default;
};

/// The number of live rows of the seven tables the take-over reads.
struct AltBestand {
    std::int32_t Rezepte = 0;
    // Counts the rows that are read as `AltArzt`.
    std::int32_t Behandler = 0;
    std::int32_t Empfaenger = 0;
    std::int32_t Textbausteine = 0;
    std::int32_t Favoriten = 0;
    // Counts the sent mails, which are read as `AltVerlauf`.
    std::int32_t Versand = 0;
    std::int32_t Notizen = 0;

    bool operator==(const AltBestand&) const = default;
};

} // namespace Ordavin::Kern::Altdaten

namespace Velmora::Core {

// The specialization has to be visible before anything uses the description of the type, so it
// stands in the same header as the struct. It lies in this namespace because the primary template
// does.
template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltRezept> {
    using R = Ordavin::Kern::Altdaten::AltRezept;
    // A literal of its own: renaming the struct does not change it.
    static constexpr std::string_view Name = "AltRezept";
    // A tuple and not an array, because the member pointers differ in type: numbers, optional
    // texts and optional times.
    static constexpr auto Members = std::tuple{
        Member("Oid", &R::Oid),
        Member("PatientId", &R::PatientId),
        Member("Inhaltsstoffe", &R::Inhaltsstoffe),
        Member("Datum", &R::Datum),
        Member("Abnahmezeit", &R::Abnahmezeit),
        Member("Signatur", &R::Signatur),
        Member("Titel", &R::Titel),
        Member("Vorname", &R::Vorname),
        Member("Nachname", &R::Nachname),
        Member("Namenszusatz", &R::Namenszusatz),
        Member("Strasse", &R::Strasse),
        Member("Ort", &R::Ort),
        Member("Telefon", &R::Telefon),
        Member("Geburtsdatum", &R::Geburtsdatum),
        Member("Geschlecht", &R::Geschlecht),
        Member("Darreichungsform", &R::Darreichungsform),
        Member("Rezeptart", &R::Rezeptart),
        Member("Arzt", &R::Arzt),
    };
};

// `SmtpPasswort` is listed through `Secret`, the other entries through `Member`. That call is all
// that sets the password apart from an ordinary text in this description, so keep it when entries
// are moved or copied.
template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltArzt> {
    using R = Ordavin::Kern::Altdaten::AltArzt;
    static constexpr std::string_view Name = "AltArzt";
    static constexpr auto Members = std::tuple{
        Member("Oid", &R::Oid),
        Member("Name", &R::Name),
        Member("SmtpServer", &R::SmtpServer),
        Member("SmtpPort", &R::SmtpPort),
        Member("SmtpSslMode", &R::SmtpSslMode),
        Member("SmtpUsername", &R::SmtpUsername),
        Secret("SmtpPasswort", &R::SmtpPasswort),
        Member("SmtpSender", &R::SmtpSender),
        Member("SmtpEmail", &R::SmtpEmail),
        Member("Signatur", &R::Signatur),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltEmpfaenger> {
    using R = Ordavin::Kern::Altdaten::AltEmpfaenger;
    static constexpr std::string_view Name = "AltEmpfaenger";
    // The names are those of the members, not of the columns: the column "Empfaenger" appears as
    // "Name", so a query cannot be built from this list.
    static constexpr auto Members = std::tuple{
        Member("Oid", &R::Oid),
        Member("Name", &R::Name),
        Member("Email", &R::Email),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltVerlauf> {
    using R = Ordavin::Kern::Altdaten::AltVerlauf;
    static constexpr std::string_view Name = "AltVerlauf";
    // `Rezept` is described as the bare number; the prescription it refers to is not part of the
    // record.
    static constexpr auto Members = std::tuple{
        Member("Oid", &R::Oid),
        Member("Datum", &R::Datum),
        Member("Nachricht", &R::Nachricht),
        Member("Status", &R::Status),
        Member("Recipient", &R::Recipient),
        Member("Rezept", &R::Rezept),
        Member("Patient", &R::Patient),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltTextbaustein> {
    using R = Ordavin::Kern::Altdaten::AltTextbaustein;
    static constexpr std::string_view Name = "AltTextbaustein";
    // "Text" is the member's name here too, while the column is called "Signatur".
    static constexpr auto Members = std::tuple{
        Member("Oid", &R::Oid),
        Member("Text", &R::Text),
        Member("Gruppe", &R::Gruppe),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltFavorit> {
    using R = Ordavin::Kern::Altdaten::AltFavorit;
    static constexpr std::string_view Name = "AltFavorit";
    // Five of the entries have the same type, so a name paired with the wrong member pointer would
    // compile and mislabel the value.
    static constexpr auto Members = std::tuple{
        Member("Oid", &R::Oid),
        Member("Bezeichnung", &R::Bezeichnung),
        Member("Inhalt", &R::Inhalt),
        Member("Signatur", &R::Signatur),
        Member("Kommentar", &R::Kommentar),
        Member("Gruppe", &R::Gruppe),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltNotiz> {
    using R = Ordavin::Kern::Altdaten::AltNotiz;
    static constexpr std::string_view Name = "AltNotiz";
    static constexpr auto Members = std::tuple{
        Member("Oid", &R::Oid),
        Member("Notiz", &R::Notiz),
        Member("DokumentId", &R::DokumentId),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Altdaten::AltBestand> {
    using R = Ordavin::Kern::Altdaten::AltBestand;
    static constexpr std::string_view Name = "AltBestand";
    // All entries are 32-bit numbers, so the compiler would not notice two swapped counts. They
    // follow the order of the struct, read across each line and then down.
    static constexpr auto Members = std::tuple{
        Member("Rezepte", &R::Rezepte),       Member("Behandler", &R::Behandler),
        Member("Empfaenger", &R::Empfaenger), Member("Textbausteine", &R::Textbausteine),
        Member("Favoriten", &R::Favoriten),   Member("Versand", &R::Versand),
        Member("Notizen", &R::Notizen),
    };
};

} // namespace Velmora::Core
