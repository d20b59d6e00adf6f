#pragma once

#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/ViewModels/SendenViewModel.h"
#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <Ordavin.Kern/Mail/MailVersand.h>
#include <Ordavin.Kern/Sicherheit/Praxisschluessel.h>
#include <SmtpTestServer.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

// The send dialog's practice on the test servers, shared by the tests of its view model and its view.
namespace Ordavin::Tests {

/// A recipient address no other test uses, to find the mail in the peer's mailbox.
inline std::string EigeneAdresse(const std::string& domain = "apotheke-test.de") {
    static std::atomic<int> zaehler{0};
    return "rezepte-" + std::to_string(::getpid()) + "-" + std::to_string(++zaehler) + "@" + domain;
}

inline Kern::Modell::Rezept ErikasRezept(const std::string& nachname = "Mustermann") {
    Kern::Modell::Rezept rezept;
    rezept.Id = "65a0c0ffee0000000000beef";
    Kern::Modell::PatientDaten patient;
    patient.Vorname = "Erika";
    patient.Nachname = nachname;
    patient.Geburtsdatum = std::chrono::year{1970} / std::chrono::March / std::chrono::day{5};
    rezept.Patient = patient;
    rezept.Datum = std::chrono::year{2025} / std::chrono::March / std::chrono::day{5};
    Kern::Modell::Position gancao;
    gancao.Name = "Gan Cao";
    gancao.Menge = Velmora::Core::Dezimal::Parse("6");
    gancao.Einheit = "g";
    rezept.Positionen.push_back(gancao);
    return rezept;
}

/// A mail account on the SMTP peer (or a made-up one without a peer), its password encrypted under
/// the practice key; `kennwort` replaces the peer's password.
inline Kern::Modell::SmtpZugang Peerkonto(const std::string& schluessel, const std::string& kennwort = "") {
    const auto peer = Ordavin::Test::SmtpServer();
    Kern::Modell::SmtpZugang konto;
    konto.Server = peer ? peer->Host : "smtp.beispielpost.de";
    konto.Sicherheit = Kern::Modell::SmtpSicherheit::StartTls;
    konto.Port = peer ? peer->StartTlsPort : 587;
    konto.Benutzer = peer ? peer->Benutzer : "praxis";
    konto.KennwortVerschluesselt = Kern::Sicherheit::Praxisschluessel::Verschluesseln(
        kennwort.empty() ? (peer ? peer->Kennwort : "geheim") : kennwort, schluessel);
    konto.AbsenderAdresse = "praxis@dr-berger.de";
    return konto;
}

/// Mail senders that trust the SMTP peer's test CA.
inline Arbeitsumgebung::Versandfabrik Peerversand() {
    const auto peer = Ordavin::Test::SmtpServer();
    const auto ca = peer ? std::optional(peer->Ca) : std::nullopt;
    return [ca](std::optional<std::string> k) {
        return Kern::Mail::MailVersand(std::move(k), std::nullopt,
                                       Kern::Mail::SmtpVorgaben{ca, std::chrono::seconds(10)});
    };
}

/// A practice on the test server whose workstation holds the practice key, with mail senders that
/// trust the SMTP peer's test CA.
struct Sendepraxis {
    Ordavin::Test::TestDatenbank test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Probeumgebung probe{{}, db};
    Probedialoge dialoge;
    std::string schluessel = Kern::Sicherheit::Praxisschluessel::Neu();
    int vorbereitungen = 0;

    Sendepraxis() {
        auto einstellungen = probe.umgebung->Einstellungen();
        einstellungen.PraxisschluesselGeschuetzt = "probe:" + schluessel;
        probe.umgebung->EinstellungenUebernehmen(einstellungen);
        probe.umgebung->VersandErstellen = Peerversand();
    }

    /// A practitioner whose account is the peer's (or a made-up one without a peer).
    Kern::Modell::Behandler Arzt(const std::string& kennwort = "") const {
        Kern::Modell::Behandler b;
        b.Id = "65a0c0ffee0000000000abcd";
        b.Name = "Dr. Anna Berger";
        b.Smtp = Peerkonto(schluessel, kennwort);
        return b;
    }

    Kern::Modell::Empfaenger Ablegen(const std::string& name, const std::string& email) const {
        Kern::Modell::Empfaenger e;
        e.Name = name;
        e.Email = email;
        return db->Empfaenger().Speichern(e, {});
    }

    /// The dialog as its window receives it: loaded only once the window is open.
    std::unique_ptr<ViewModels::SendenViewModel>
    Ungeladen(std::optional<Kern::Modell::Behandler> behandler, bool mitSpeichern = true,
              ViewModels::SendenViewModel::Behandlerschritt schritt = {},
              const Kern::Modell::Rezept& rezept = ErikasRezept()) {
        if (!schritt)
            schritt = [](const std::optional<Kern::Modell::Behandler>&) {
                return QtFuture::makeReadyFuture(std::optional<Kern::Modell::Behandler>());
            };
        return std::make_unique<ViewModels::SendenViewModel>(
            probe.umgebung, rezept, std::move(behandler),
            [this, rezept] {
                ++vorbereitungen;
                return QtFuture::makeReadyFuture(std::optional(rezept));
            },
            dialoge, std::move(schritt), mitSpeichern);
    }

    std::unique_ptr<ViewModels::SendenViewModel>
    Dialog(std::optional<Kern::Modell::Behandler> behandler, bool mitSpeichern = true,
           ViewModels::SendenViewModel::Behandlerschritt schritt = {},
           const Kern::Modell::Rezept& rezept = ErikasRezept()) {
        auto vm = Ungeladen(std::move(behandler), mitSpeichern, std::move(schritt), rezept);
        auto laden = vm->laden();
        EXPECT_TRUE(warten([&] { return laden.isFinished(); }));
        return vm;
    }
};

} // namespace Ordavin::Tests
