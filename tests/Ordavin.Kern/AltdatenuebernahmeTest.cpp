#include "TemporaererOrdner.h"
#include "TestAltdatenbank.h"
#include "TestDatenbank.h"

#include <Ordavin.Kern/Altdaten/Altdatenuebernahme.h>
#include <Ordavin.Kern/Bibliothek/WikiBibliothek.h>
#include <Ordavin.Kern/Diagnose/Altdatenprobe.h>
#include <Ordavin.Kern/Diagnose/Testregal.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using Ordavin::Kern::Altdaten::AltArzt;
using Ordavin::Kern::Altdaten::Altdatenbank;
using Ordavin::Kern::Altdaten::Altdatenuebernahme;
using Ordavin::Kern::Altdaten::AltRezept;
using Ordavin::Kern::Altdaten::UebernahmeErgebnis;
using Ordavin::Kern::Altdaten::UebernahmeStand;
using Ordavin::Kern::Modell::Darreichungsform;
using Velmora::Core::LocalDateTime;
using Velmora::Core::TimeOfDay;
namespace Modell = Ordavin::Kern::Modell;

const std::string Schluessel = Ordavin::Kern::Sicherheit::Praxisschluessel::Neu();

LocalDateTime Ortszeit(int j, unsigned mo, unsigned t, int h, int mi, int s = 0) {
    return local_days{year{j} / mo / t} + hours(h) + minutes(mi) + seconds(s);
}

TEST(Altdatenabbildung, BehandlerPortsArtenUndKennwort) {
    struct Fall {
        std::int32_t modus, port;
        const char* server;
        std::optional<std::int32_t> erwarteterPort;
        Modell::SmtpSicherheit sicherheit;
    };
    const Fall faelle[] = {
        {1, 0, "smtp.example", 465, Modell::SmtpSicherheit::Tls},
        {2, 0, "smtp.example", 587, Modell::SmtpSicherheit::StartTls},
        {0, 25, "smtp.example", 25, Modell::SmtpSicherheit::StartTls},
        {1, 0, "  ", std::nullopt, Modell::SmtpSicherheit::StartTls},
    };
    int gefragt = 0;
    // The mapping reaches neither database (neither connects before its first use); only the key supplier.
    Altdatenbank alte(Ordavin::Kern::Altdaten::AltZugang::Standard());
    const Ordavin::Kern::Datenbank::Datenbank praxis(Ordavin::Test::TestAngaben());
    Altdatenuebernahme uebernahme(alte, praxis, nullptr, [&] { ++gefragt; return Schluessel; }, "PC1");
    for (const auto& f : faelle) {
        AltArzt arzt;
        arzt.Oid = 7;
        arzt.Name = "  Dr. Anna  ";
        arzt.SmtpServer = std::string(" ") + f.server + " ";
        arzt.SmtpPort = f.port;
        arzt.SmtpSslMode = f.modus;
        arzt.SmtpPasswort = " geheim ";
        arzt.SmtpEmail = " a@b.example ";
        arzt.Signatur = "Gruß\r\nAnna ";
        const auto b = uebernahme.BehandlerAbbilden(arzt, true);
        EXPECT_EQ(b.Name, "Dr. Anna");
        EXPECT_EQ(b.MailSignatur, "Gruß\nAnna");
        EXPECT_EQ(b.AltOid, 7);
        EXPECT_TRUE(b.Standard);
        ASSERT_EQ(b.Smtp.has_value(), f.erwarteterPort.has_value()) << f.modus << " " << f.port;
        if (!b.Smtp)
            continue;
        EXPECT_EQ(b.Smtp->Server, "smtp.example");
        EXPECT_EQ(b.Smtp->Port, *f.erwarteterPort);
        EXPECT_EQ(b.Smtp->Sicherheit, f.sicherheit);
        EXPECT_EQ(b.Smtp->AbsenderAdresse, "a@b.example");
        EXPECT_EQ(Ordavin::Kern::Sicherheit::Praxisschluessel::Entschluesseln(b.Smtp->KennwortVerschluesselt,
                                                                              Schluessel),
                  " geheim ");
    }
    EXPECT_EQ(gefragt, 3);
    AltArzt ohneName;
    EXPECT_EQ(uebernahme.BehandlerAbbilden(ohneName, false).Name, "Behandler");
}

TEST(Altdatenabbildung, RezeptDatumUhrzeitTelefonUndCodes) {
    AltRezept alt;
    alt.Oid = 12;
    alt.Datum = Ortszeit(1849, 12, 31, 10, 15);
    alt.Ort = " 12345  Musterstadt ";
    alt.Telefon = "12345";
    alt.Rezeptart = 7;
    alt.Darreichungsform = 4;
    alt.Geschlecht = 5;
    alt.Geburtsdatum = Ortszeit(1, 1, 1, 0, 0);
    alt.Signatur = "  morgens\r\nabends ";
    alt.Inhaltsstoffe = "{\\rtf1 a\\par b\\par}";
    auto r = Altdatenuebernahme::RezeptAbbilden(alt, "id1", "Dr. X");
    EXPECT_EQ(r.Datum, year{1} / 1 / 1);
    EXPECT_EQ(r.Uhrzeit, TimeOfDay(10, 15, 0));
    EXPECT_EQ(r.Herkunft, Modell::RezeptHerkunft::Altversion);
    EXPECT_EQ(r.AltOid, 12);
    EXPECT_EQ(r.Rezeptart, Modell::Rezeptart::Arzneimittel);
    EXPECT_EQ(r.Darreichungsform, Darreichungsform::Unbekannt);
    EXPECT_EQ(r.BehandlerId, "id1");
    EXPECT_EQ(r.BehandlerName, "Dr. X");
    EXPECT_EQ(r.AltText, "a\nb");
    EXPECT_EQ(r.Einnahmehinweis, "morgens\nabends");
    EXPECT_EQ(r.Stand, 0);
    EXPECT_FALSE(r.Id);
    ASSERT_TRUE(r.Patient);
    EXPECT_EQ(r.Patient->Postleitzahl, "12345");
    EXPECT_EQ(r.Patient->Ort, "Musterstadt");
    EXPECT_EQ(r.Patient->Telefon, std::nullopt);
    EXPECT_EQ(r.Patient->Geburtsdatum, std::nullopt);
    EXPECT_EQ(r.Patient->Geschlecht, Modell::Geschlecht::Unbekannt);
    EXPECT_EQ(r.Patient->Nachname, "");

    struct Zeitfall {
        std::optional<LocalDateTime> datum;
        std::optional<std::string> abnahme;
        TimeOfDay erwartet;
    };
    const Zeitfall zeiten[] = {
        {Ortszeit(2024, 3, 5, 0, 0), "09:30", TimeOfDay(9, 30, 0)},
        {Ortszeit(2024, 3, 5, 0, 0), "9:30", TimeOfDay()},
        {std::nullopt, "143015", TimeOfDay(14, 30, 15)},
        {Ortszeit(2024, 3, 5, 0, 0) + milliseconds(500), "09:30", TimeOfDay()},
        {Ortszeit(2024, 3, 5, 14, 22, 7) + milliseconds(900), "09:30", TimeOfDay(14, 22, 7)},
    };
    for (const auto& z : zeiten) {
        AltRezept a;
        a.Datum = z.datum;
        a.Abnahmezeit = z.abnahme;
        EXPECT_EQ(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Uhrzeit, z.erwartet) << z.abnahme.value_or("");
    }

    struct Telefonfall {
        const char* ort;
        const char* telefon;
        std::optional<std::string> erwartet;
    };
    const Telefonfall telefone[] = {
        {"1234 Wien", "1234", std::nullopt},
        {"Wien", "54321", std::nullopt},
        {"Wien", "0711 987654", "0711 987654"},
        {"Wien", "\u0661\u0662\u0663\u0664\u0665", std::nullopt}, // Unicode digits are digits here
    };
    for (const auto& t : telefone) {
        AltRezept a;
        a.Ort = t.ort;
        a.Telefon = t.telefon;
        EXPECT_EQ(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Patient->Telefon, t.erwartet) << t.telefon;
    }
    for (const auto& [art, erwartet] : {std::pair{-1, 1}, {0, 0}, {4, 4}, {7, 1}}) {
        AltRezept a;
        a.Rezeptart = art;
        EXPECT_EQ(static_cast<int>(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Rezeptart), erwartet) << art;
    }
    for (const auto& [form, erwartet] : {std::pair{0, 0}, {1, 1}, {3, 3}, {4, 0}}) {
        AltRezept a;
        a.Darreichungsform = form;
        EXPECT_EQ(static_cast<int>(Altdatenuebernahme::RezeptAbbilden(a, {}, {}).Darreichungsform), erwartet);
    }
}

TEST(Altdatenabbildung, GruppenAbnahmezeitenOrteUndLeeres) {
    const std::pair<std::optional<std::string>, std::optional<Darreichungsform>> gruppen[] = {
        {"Dekokte", Darreichungsform::Rohdroge},   {"GRANULATE", Darreichungsform::Granulat},
        {"Tinkturen", Darreichungsform::Tropfen},  {"Granulat und Rohdroge", Darreichungsform::Rohdroge},
        {std::nullopt, std::nullopt},              {"Kapseln", std::nullopt},
    };
    for (const auto& [gruppe, form] : gruppen)
        EXPECT_EQ(Altdatenuebernahme::FormAusGruppe(gruppe), form) << gruppe.value_or("-");

    const std::pair<std::optional<std::string>, std::optional<TimeOfDay>> zeiten[] = {
        {"10:30", TimeOfDay(10, 30, 0)}, {"9:30", std::nullopt},          {"14.30.15 Uhr", TimeOfDay(14, 30, 15)},
        {"2560", std::nullopt},          {"23595", TimeOfDay(23, 59, 0)}, {"235960", std::nullopt},
        {std::nullopt, std::nullopt},    {"\u0661\u0660\u0663\u0660", std::nullopt},
    };
    for (const auto& [text, zeit] : zeiten)
        EXPECT_EQ(Altdatenuebernahme::Abnahmezeit(text), zeit) << text.value_or("-");

    using Paar = std::pair<std::optional<std::string>, std::optional<std::string>>;
    EXPECT_EQ(Altdatenuebernahme::OrtZerlegen("12345 Musterstadt"), Paar("12345", "Musterstadt"));
    EXPECT_EQ(Altdatenuebernahme::OrtZerlegen(" Beispielheim "), Paar(std::nullopt, "Beispielheim"));
    EXPECT_EQ(Altdatenuebernahme::OrtZerlegen(" \u3000"), Paar());
    EXPECT_EQ(Altdatenuebernahme::Leer("\u00A0 x \u2003"), "x");
    EXPECT_EQ(Altdatenuebernahme::Leer("\u2003"), std::nullopt);
}

// Local times become instants by the zone's rules; a skipped or repeated hour takes standard time.
TEST(Altdatenabbildung, OrtszeitWirdMitDenRegelnDerZoneZumZeitpunkt) {
    const char* alt = std::getenv("TZ");
    const std::optional<std::string> vorher = alt ? std::optional<std::string>(alt) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const auto utc = [](int j, unsigned mo, unsigned t, int h, int mi) {
        return Velmora::Core::Instant(sys_days{year{j} / mo / t} + hours(h) + minutes(mi));
    };
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 3, 5, 9, 35)), utc(2024, 3, 5, 8, 35));
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 7, 1, 12, 0)), utc(2024, 7, 1, 10, 0));
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 3, 31, 2, 30)), utc(2024, 3, 31, 1, 30));
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 10, 27, 2, 30)), utc(2024, 10, 27, 1, 30));
    EXPECT_EQ(Altdatenuebernahme::OrtszeitAlsInstant(Ortszeit(2024, 10, 27, 3, 30)), utc(2024, 10, 27, 2, 30));
    if (vorher)
        ::setenv("TZ", vorher->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
