/*
 * Holds a practitioner and the optional mail account inside it as plain values, and describes both
 * to Velmora.Core by pairing text names with member pointers. The account is copied and compared
 * as part of its Behandler. A new field needs its declaration and an entry in the matching Members
 * list.
 */
#pragma once

#include "Aufzaehlungen.h"

#include <optional>
#include <string>

namespace Ordavin::Kern::Modell {

/// A practitioner's mail account.
struct SmtpZugang {
    std::string Server;
    // 587 is the usual submission port for STARTTLS, the default below; switching Sicherheit to
    // Tls leaves the port as it is.
    std::int32_t Port = 587;
    SmtpSicherheit Sicherheit = SmtpSicherheit::StartTls;
    std::optional<std::string> Benutzer;
    /// The password encrypted with the practice key (a "v1:" text).
    std::optional<std::string> KennwortVerschluesselt;
    std::optional<std::string> AbsenderName;
    std::string AbsenderAdresse;

    // Compares the encrypted text, so two different encryptions of the same password make the
    // accounts unequal.
    bool operator==(const SmtpZugang&) const = default;
};

/// A practitioner.
struct Behandler {
    std::optional<std::string> Id;
    std::string Name;
    /// The practice lines printed in the standard header.
    std::optional<std::string> Praxiszeilen;
    /// The place printed with the date.
    std::optional<std::string> Ort;
    std::optional<std::string> MailSignatur;
    std::optional<SmtpZugang> Smtp;
    bool Standard = false;
    /// Row id in the predecessor program's database.
    std::optional<std::int32_t> AltOid;

    // An absent Ort and an empty one count as different.
    bool operator==(const Behandler&) const = default;
};

} // namespace Ordavin::Kern::Modell

// The password entry uses Secret instead of Member, which sets it apart from the other fields.
template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Modell::SmtpZugang> {
    using S = Ordavin::Kern::Modell::SmtpZugang;
    static constexpr std::string_view Name = "SmtpZugang";
    static constexpr auto Members = std::tuple{
        Member("Server", &S::Server),
        Member("Port", &S::Port),
        Member("Sicherheit", &S::Sicherheit),
        Member("Benutzer", &S::Benutzer),
        Secret("KennwortVerschluesselt", &S::KennwortVerschluesselt),
        Member("AbsenderName", &S::AbsenderName),
        Member("AbsenderAdresse", &S::AbsenderAdresse),
    };
};

template <> struct Velmora::Core::RecordDescription<Ordavin::Kern::Modell::Behandler> {
    using B = Ordavin::Kern::Modell::Behandler;
    static constexpr std::string_view Name = "Behandler";
    static constexpr auto Members = std::tuple{
        Member("Id", &B::Id),
        Member("Name", &B::Name),
        Member("Praxiszeilen", &B::Praxiszeilen),
        Member("Ort", &B::Ort),
        Member("MailSignatur", &B::MailSignatur),
        Member("Smtp", &B::Smtp),
        Member("Standard", &B::Standard),
        Member("AltOid", &B::AltOid),
    };
};
