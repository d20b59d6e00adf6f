/*
 * Gives the shared enumerations their fixed numbers and, in the second half, a table for
 * Velmora.Core that pairs each enumerator with its spelling. The tables are written by hand, so an
 * enumerator added above also needs an entry in the matching EnumNames specialisation below.
 * Numbers already in use must keep their meaning, because records are stored with them.
 */
#pragma once

#include <Velmora.Core/Record.h>
#include <cstdint>

// The enumerations of the shared records, held and stored as their numbers.
namespace Ordavin::Kern::Modell {

// Zero is also what PatientDaten starts with, so a patient without a stated value reads as
// Unbekannt.
enum class Geschlecht : std::int32_t { Unbekannt = 0, Maennlich = 1, Weiblich = 2, Divers = 3 };
enum class Darreichungsform : std::int32_t { Unbekannt = 0, Rohdroge = 1, Granulat = 2, Tropfen = 3 };
// Zero means Neutral here, yet a new Rezept starts as Arzneimittel, which is 1.
enum class Rezeptart : std::int32_t {
    Neutral = 0,
    Arzneimittel = 1,
    Akupunktur = 2,
    Diaet = 3,
    Fertigarznei = 4
};
/// `Altversion`: taken over from the predecessor program.
enum class RezeptHerkunft : std::int32_t { Ordavin = 0, Altversion = 1 };
/// There is no unprotected mode.
enum class SmtpSicherheit : std::int32_t { StartTls = 0, Tls = 1 };
/// There is no member 0.
enum class VersandStatus : std::int32_t { Gesendet = 1, Fehler = 2 };
// The numbers do not follow the sheet size (A5 is 0, A4 is 1, A6 is 2), so comparing them says
// nothing about which is larger.
enum class Papierformat : std::int32_t { A5 = 0, A4 = 1, A6 = 2 };

} // namespace Ordavin::Kern::Modell

namespace Velmora::Core {

// Builds one table entry; #m turns the identifier itself into text, so ORDAVIN_NAME(Papierformat,
// A5) pairs Papierformat::A5 with "A5". Renaming an enumerator therefore changes its text as well.
#define ORDAVIN_NAME(E, m)                                                                                   \
    std::pair {                                                                                              \
        Ordavin::Kern::Modell::E::m, std::string_view(#m)                                                    \
    }

// The array takes its element type and length from the entries, so a further entry needs no count
// adjusted.
template <> struct EnumNames<Ordavin::Kern::Modell::Geschlecht> {
    static constexpr std::array Values{ORDAVIN_NAME(Geschlecht, Unbekannt),
                                       ORDAVIN_NAME(Geschlecht, Maennlich),
                                       ORDAVIN_NAME(Geschlecht, Weiblich), ORDAVIN_NAME(Geschlecht, Divers)};
};
template <> struct EnumNames<Ordavin::Kern::Modell::Darreichungsform> {
    static constexpr std::array Values{
        ORDAVIN_NAME(Darreichungsform, Unbekannt), ORDAVIN_NAME(Darreichungsform, Rohdroge),
        ORDAVIN_NAME(Darreichungsform, Granulat), ORDAVIN_NAME(Darreichungsform, Tropfen)};
};
template <> struct EnumNames<Ordavin::Kern::Modell::Rezeptart> {
    static constexpr std::array Values{ORDAVIN_NAME(Rezeptart, Neutral),
                                       ORDAVIN_NAME(Rezeptart, Arzneimittel),
                                       ORDAVIN_NAME(Rezeptart, Akupunktur), ORDAVIN_NAME(Rezeptart, Diaet),
                                       ORDAVIN_NAME(Rezeptart, Fertigarznei)};
};
template <> struct EnumNames<Ordavin::Kern::Modell::RezeptHerkunft> {
    static constexpr std::array Values{ORDAVIN_NAME(RezeptHerkunft, Ordavin),
                                       ORDAVIN_NAME(RezeptHerkunft, Altversion)};
};
// The mail layer's Verbindungsart has a third way, Unverschluesselt, with no counterpart here.
template <> struct EnumNames<Ordavin::Kern::Modell::SmtpSicherheit> {
    static constexpr std::array Values{ORDAVIN_NAME(SmtpSicherheit, StartTls),
                                       ORDAVIN_NAME(SmtpSicherheit, Tls)};
};
// The position in this table is not the number: Gesendet stands at index 0 but has the value 1.
template <> struct EnumNames<Ordavin::Kern::Modell::VersandStatus> {
    static constexpr std::array Values{ORDAVIN_NAME(VersandStatus, Gesendet),
                                       ORDAVIN_NAME(VersandStatus, Fehler)};
};
template <> struct EnumNames<Ordavin::Kern::Modell::Papierformat> {
    static constexpr std::array Values{ORDAVIN_NAME(Papierformat, A5), ORDAVIN_NAME(Papierformat, A4),
                                       ORDAVIN_NAME(Papierformat, A6)};
};

#undef ORDAVIN_NAME

} // namespace Velmora::Core
