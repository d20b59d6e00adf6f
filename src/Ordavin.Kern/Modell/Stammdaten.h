/*
 * Plain value records for recipients, text blocks, favourites, send history, notes and print
 * layouts, without logic of their own. Each has two halves: the struct with its defaults and a
 * defaulted equality, and further down a RecordDescription specialisation that pairs a text name
 * with a pointer to each field, so that template code can visit a record without knowing its type.
 * A field added to a struct joins the equality by itself, but stays out of the description until
 * it is listed there too.
 */
#pragma once

#include "Aufzaehlungen.h"
#include "Position.h"

#include <Velmora.Core/Time.h>
#include <optional>
#include <string>
#include <vector>

// The smaller master-data and history records.
namespace Ordavin::Kern::Modell {

/// A mail recipient, mostly a pharmacy.
struct Empfaenger {
    std::optional<std::string> Id;
    std::string Name;
    std::string Email;
    std::optional<std::string> Hinweis;
    std::optional<std::int32_t> AltOid;

    // Compares field by field, Id and AltOid included, so two recipients with the same name and
    // address but different ids are unequal. An absent Hinweis also differs from an empty one.
    bool operator==(const Empfaenger&) const = default;
};

struct Textbaustein {
    std::optional<std::string> Id;
    std::string Text;
    std::optional<std::string> Gruppe;
    std::optional<std::int32_t> AltOid;

    bool operator==(const Textbaustein&) const = default;
};

/// A favourite prescription template.
struct Favorit {
    std::optional<std::string> Id;
    std::string Bezeichnung;
    std::optional<std::string> Gruppe;
    std::optional<std::string> Kommentar;
    // The type is written with its namespace because the field takes the same name, which inside
    // this struct would otherwise mean the field.
    Modell::Darreichungsform Darreichungsform = Modell::Darreichungsform::Unbekannt;
    // Both lists are held by value, so copying a favourite copies their entries, and equality
    // depends on the order: the same positions in another sequence make a different favourite.
    std::vector<Position> Positionen;
    std::vector<RezepturVerweis> Rezepturen;
    std::optional<std::string> Einnahmehinweis;
    std::optional<std::string> AltText;
    /// Must be reviewed before it is used.
    bool MussGeprueftWerden = false;
    std::optional<std::int32_t> AltOid;

    bool operator==(const Favorit&) const = default;
};

/// One entry of the send history.
struct Versandeintrag {
    std::optional<std::string> Id;
    std::optional<std::string> RezeptId;
    Velmora::Core::Instant Zeit = Velmora::Core::ZeroInstant;
    /// The recipients, as one text.
    std::string Empfaenger;
    /// The patient's name.
    std::optional<std::string> Patient;
    std::optional<std::string> Betreff;
    std::optional<std::string> Nachricht;
    /// 0 until the outcome is known; no member has that number.
    VersandStatus Status = static_cast<VersandStatus>(0);
    std::optional<std::string> Fehler;
    std::optional<std::int32_t> AltOid;

    bool operator==(const Versandeintrag&) const = default;
};

/// The practice's note on a library article.
struct Notiz {
    // The only key a note carries: unlike the other records here it has no Id of its own, and 0
    // stands until a number is set.
    std::int64_t DokumentId = 0;
    std::string Text;
    Velmora::Core::Instant Geaendert = Velmora::Core::ZeroInstant;

    bool operator==(const Notiz&) const = default;
};

/// A print layout. Margins in millimetres, font size in points.
struct Drucklayout {
    std::optional<std::string> Id;
    std::string Name;
    Papierformat Format = Papierformat::A5;
    bool Querformat = false;
    // With the four default margins an upright A5 page of 148 by 210 mm keeps 128 by 190 mm for
    // its content.
    float RandOben = 10;
    float RandUnten = 10;
    float RandLinks = 10;
    float RandRechts = 10;
    std::string Schriftart = "Arial";
    float Schriftgroesse = 10;
    /// Layout scripts of header, footer and background; none or empty means the standard.
    std::optional<std::string> Kopf;
    std::optional<std::string> Fuss;
    std::optional<std::string> Hintergrund;
    /// Used for all prescriptions without a layout of their own.
    bool Standard = false;

    // Margins and font size are compared as exact floats, so a value converted to another unit and
    // back may no longer match. A script that is absent and one that is empty are unequal here,
    // although both mean the standard.
    bool operator==(const Drucklayout&) const = default;
};

} // namespace Ordavin::Kern::Modell

namespace Velmora::Core {

// The specialisations have to stand in the namespace of the primary template, and after the
// structs whose members they point to.
template <> struct RecordDescription<Ordavin::Kern::Modell::Empfaenger> {
    using E = Ordavin::Kern::Modell::Empfaenger;
    static constexpr std::string_view Name = "Empfaenger";
    static constexpr auto Members =
        std::tuple{Member("Id", &E::Id), Member("Name", &E::Name), Member("Email", &E::Email),
                   Member("Hinweis", &E::Hinweis), Member("AltOid", &E::AltOid)};
};

template <> struct RecordDescription<Ordavin::Kern::Modell::Textbaustein> {
    using T = Ordavin::Kern::Modell::Textbaustein;
    static constexpr std::string_view Name = "Textbaustein";
    // The texts are independent of the C++ identifiers: renaming a field breaks the pointer at
    // compile time but leaves the text as it was.
    static constexpr auto Members = std::tuple{Member("Id", &T::Id), Member("Text", &T::Text),
                                               Member("Gruppe", &T::Gruppe), Member("AltOid", &T::AltOid)};
};

template <> struct RecordDescription<Ordavin::Kern::Modell::Favorit> {
    using F = Ordavin::Kern::Modell::Favorit;
    static constexpr std::string_view Name = "Favorit";
    static constexpr auto Members = std::tuple{
        Member("Id", &F::Id),
        Member("Bezeichnung", &F::Bezeichnung),
        Member("Gruppe", &F::Gruppe),
        Member("Kommentar", &F::Kommentar),
        Member("Darreichungsform", &F::Darreichungsform),
        Member("Positionen", &F::Positionen),
        Member("Rezepturen", &F::Rezepturen),
        Member("Einnahmehinweis", &F::Einnahmehinweis),
        Member("AltText", &F::AltText),
        Member("MussGeprueftWerden", &F::MussGeprueftWerden),
        Member("AltOid", &F::AltOid),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Modell::Versandeintrag> {
    using V = Ordavin::Kern::Modell::Versandeintrag;
    static constexpr std::string_view Name = "Versandeintrag";
    // V::Empfaenger is the text field of the entry, not the record type of the same name.
    static constexpr auto Members = std::tuple{
        Member("Id", &V::Id),
        Member("RezeptId", &V::RezeptId),
        Member("Zeit", &V::Zeit),
        Member("Empfaenger", &V::Empfaenger),
        Member("Patient", &V::Patient),
        Member("Betreff", &V::Betreff),
        Member("Nachricht", &V::Nachricht),
        Member("Status", &V::Status),
        Member("Fehler", &V::Fehler),
        Member("AltOid", &V::AltOid),
    };
};

template <> struct RecordDescription<Ordavin::Kern::Modell::Notiz> {
    using N = Ordavin::Kern::Modell::Notiz;
    static constexpr std::string_view Name = "Notiz";
    static constexpr auto Members = std::tuple{Member("DokumentId", &N::DokumentId), Member("Text", &N::Text),
                                               Member("Geaendert", &N::Geaendert)};
};

template <> struct RecordDescription<Ordavin::Kern::Modell::Drucklayout> {
    using D = Ordavin::Kern::Modell::Drucklayout;
    static constexpr std::string_view Name = "Drucklayout";
    // A tuple rather than an array, because the fields differ in type: optional text, text, enum,
    // bool and float.
    static constexpr auto Members = std::tuple{
        Member("Id", &D::Id),
        Member("Name", &D::Name),
        Member("Format", &D::Format),
        Member("Querformat", &D::Querformat),
        Member("RandOben", &D::RandOben),
        Member("RandUnten", &D::RandUnten),
        Member("RandLinks", &D::RandLinks),
        Member("RandRechts", &D::RandRechts),
        Member("Schriftart", &D::Schriftart),
        Member("Schriftgroesse", &D::Schriftgroesse),
        Member("Kopf", &D::Kopf),
        Member("Fuss", &D::Fuss),
        Member("Hintergrund", &D::Hintergrund),
        Member("Standard", &D::Standard),
    };
};

} // namespace Velmora::Core
