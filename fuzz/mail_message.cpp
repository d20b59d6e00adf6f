// The prescription mail with outside names (practitioner, recipient, subject, attachment's file name,
// then a recipient address), cut at NUL bytes: the message has CR LF line ends and no bare CR or LF, no
// line longer than 998 characters, no control character in its header, and exactly the header fields
// the program writes. An address that passes the check never makes composing fail.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Mail/MailVersand.h>

using namespace Ordavin::Kern;
using Mail::MailVersand;

namespace {

void PruefeNachricht(const std::string& nachricht, bool mitPdf) {
    std::size_t anfang = 0;
    const auto kopfEnde = nachricht.find("\r\n\r\n");
    OrdavinFuzz::Check(kopfEnde != std::string::npos, "no end of the header");
    std::vector<std::string> felder;
    while (anfang < nachricht.size()) {
        const auto ende = nachricht.find("\r\n", anfang);
        OrdavinFuzz::Check(ende != std::string::npos, "the message does not end in CR LF");
        const auto zeile = std::string_view(nachricht).substr(anfang, ende - anfang);
        OrdavinFuzz::Check(zeile.size() <= 998, "a line of " + std::to_string(zeile.size()) + " characters");
        for (const char c : zeile) {
            const auto b = static_cast<unsigned char>(c);
            OrdavinFuzz::Check(c != '\r' && c != '\n', "a bare CR or LF");
            if (anfang < kopfEnde)
                OrdavinFuzz::Check((b >= 0x20 && b != 0x7F) || c == '\t',
                                   "a control character in the header");
        }
        if (anfang < kopfEnde && !zeile.empty() && zeile[0] != ' ' && zeile[0] != '\t')
            felder.emplace_back(zeile.substr(0, zeile.find(':')));
        anfang = ende + 2;
    }
    std::vector<std::string> erwartet{"Date",       "From",         "To",          "Subject",
                                      "Message-ID", "MIME-Version", "Content-Type"};
    // A mail of text alone is that text part itself.
    if (!mitPdf)
        erwartet.emplace_back("Content-Transfer-Encoding");
    std::string liste;
    for (const auto& feld : felder)
        liste += " " + feld;
    OrdavinFuzz::Check(felder == erwartet, "other header fields than the program's:" + liste);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        auto teile = OrdavinFuzz::Parts(OrdavinFuzz::Text(data, size));
        teile.resize(std::max<std::size_t>(teile.size(), 5));
        Mail::Mailauftrag auftrag;
        auftrag.Behandler.Name = teile[0];
        Modell::SmtpZugang konto;
        konto.Server = "smtp.praxis.example";
        konto.AbsenderAdresse = "praxis@praxis.example";
        konto.AbsenderName = teile[0];
        auftrag.Behandler.Smtp = konto;
        const bool eigeneAdresse = !teile[4].empty();
        auftrag.Empfaenger = {Modell::Empfaenger{std::nullopt, teile[1],
                                                 eigeneAdresse ? teile[4] : "rezepte@apotheke.example",
                                                 std::nullopt, std::nullopt}};
        auftrag.Betreff = teile[2];
        auftrag.Nachricht = "Guten Tag,\nanbei das Rezept.";
        auftrag.PdfName = teile[3];
        auftrag.Pdf = std::vector<std::uint8_t>{'%', 'P', 'D', 'F'};
        for (const bool mitPdf : {true, false}) {
            if (!mitPdf)
                auftrag.Pdf.reset();
            std::string nachricht;
            try {
                nachricht = MailVersand::Nachricht(auftrag);
            } catch (const std::invalid_argument&) {
                OrdavinFuzz::Check(!MailVersand::AdresseGueltig(auftrag.Empfaenger[0].Email),
                                   "an address that passes the check is refused");
                return;
            }
            PruefeNachricht(nachricht, mitPdf);
        }
    });
}
