#pragma once

#include "SelbsttestBericht.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace Ordavin::Kern::Druck {
class IDruckweg;
}

namespace Ordavin::Kern::Diagnose {

/// The built-in self-test: drives the program's real components on fixed sample data, without any user
/// interaction, and reports per check what held. The checks run one after the other; a check returns
/// its short German result text or fails (its own findings as `SelbsttestFehler`, a component's failure
/// unchanged). Nothing is kept between runs.
class Selbsttest {
public:
    Selbsttest() = delete;

    /// The environment variables whose values the program's self-test start hands in; the mail check
    /// names its own when it does not send.
    static constexpr std::string_view SmtpVariable = "ORDAVIN_SELBSTTEST_SMTP";
    static constexpr std::string_view MongoVariable = "ORDAVIN_SELBSTTEST_MONGO";
    static constexpr std::string_view PostgresVariable = "ORDAVIN_SELBSTTEST_POSTGRES";

    /// Runs every check in the fixed order and returns the report; a failing check becomes its entry.
    /// The database checks run only with `mongo` set (else one skip entry stands in for them), the
    /// take-over check only with `postgres` set; a value of white space only counts as not set. Reads
    /// no environment variables.
    static SelbsttestBericht Ausfuehren(const std::optional<std::string>& mongo,
                                        const std::optional<std::string>& smtp,
                                        const std::optional<std::string>& version, std::stop_token stop,
                                        const std::optional<std::string>& postgres);

    /// Runs one check and times it; every failure becomes the entry's message: the failure's type
    /// name without namespaces, ": " and its message.
    static SelbsttestPruefung Pruefe(std::string name, const std::function<std::string()>& pruefung);

    /// The report's JSON text.
    static std::string AlsJson(const SelbsttestBericht& bericht);

    /// The name of row 2, with the PDF engine's name.
    static std::string PdfName();

    // The checks without a database.
    static std::string JsonPruefen();
    static std::string PdfPruefen();
    static std::string DruckvorlagePruefen();
    /// Builds the mail with the prescription PDF; sends it unencrypted and without login to `smtp`
    /// ("host:port") when that is set.
    static std::string MailPruefen(const std::optional<std::string>& smtp, std::stop_token stop);
    /// Hands a job to the first printer with a PDF device (cups-pdf) and follows it until the spooler
    /// reports it printed; passes with a skip text when there is no such printer, fails when the spooler
    /// is not reachable or the job does not end printed within a minute. `druckweg` none: the printing
    /// path of this computer.
    static std::string DruckenPruefen(std::stop_token stop, Druck::IDruckweg* druckweg = nullptr);
    static std::string GdtPruefen();
    static std::string RtfPruefen();
    static std::string EinstellungenPruefen();
    static std::string SchutzPruefen();

    // The checks against the library, the practice database and the predecessor database.
    static std::string BibliothekPruefen(std::stop_token stop);
    static std::string MongoPruefen(const std::string& verbindungstext, std::stop_token stop);
    static std::string AblagenPruefen(const std::string& verbindungstext, std::stop_token stop);
    static std::string UebernahmePruefen(const std::string& verbindungstext, std::stop_token stop);

    /// A new sample prescription.
    static Modell::Rezept Proberezept();
    /// The sample practitioner, built once per process.
    static const Modell::Behandler& Probebehandler();
};

} // namespace Ordavin::Kern::Diagnose
