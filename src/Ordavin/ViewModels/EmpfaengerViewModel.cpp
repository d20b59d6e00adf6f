/*
 * Edits text copies of a recipient and turns them into one record when the save command runs. The
 * constructor fills the texts, zusammenbauen checks them and lays them over the original record,
 * and speichern passes the result to ablegen as a database job. A failed check stops before that
 * job is created and leaves its reason as the error text.
 */
#include "EmpfaengerViewModel.h"

#include "Ablegen.h"
#include "BehandlerViewModel.h"
#include "Ordavin/Arbeitsumgebung.h"

#include <Ordavin.Kern/Mail/MailVersand.h>

namespace Ordavin::ViewModels {

EmpfaengerViewModel::EmpfaengerViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                         std::optional<Kern::Modell::Empfaenger> empfaenger, QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_empfaenger(std::move(empfaenger)) {
    // Without a record the three texts stay empty. The members are set directly, without change
    // signals, since nothing can be connected to them during construction.
    if (m_empfaenger) {
        m_name = QString::fromStdString(m_empfaenger->Name);
        m_email = QString::fromStdString(m_empfaenger->Email);
        m_hinweis = QString::fromStdString(m_empfaenger->Hinweis.value_or(""));
    }
    const auto zeigen = [this](const QString& meldung) { setFehler(meldung); };
    m_speichernCommand = Befehl::async([this] { return speichern(); }, zeigen, {}, this);
    m_abbrechenCommand = Befehl::sync([this] { emit schliessen(false); }, zeigen, {}, this);
}

QString EmpfaengerViewModel::titel() const {
    return m_empfaenger ? QStringLiteral("Empfänger bearbeiten") : QStringLiteral("Empfänger anlegen");
}

std::optional<Kern::Modell::Empfaenger> EmpfaengerViewModel::zusammenbauen() {
    // Drops the error of an earlier attempt, so that input which now passes leaves none behind.
    setFehler(std::nullopt);
    if (m_name.trimmed().isEmpty()) {
        setFehler(QStringLiteral("Bitte den Namen eintragen (z. B. Linden-Apotheke)."));
        return std::nullopt;
    }
    if (!Kern::Mail::MailVersand::AdresseGueltig(m_email.toStdString())) {
        setFehler(
            QStringLiteral("„") + m_email.trimmed() +
            QStringLiteral("“ ist keine E-Mail-Adresse. Bitte prüfen (z. B. rezepte@linden-apotheke.de)."));
        return std::nullopt;
    }
    // Starting from the original keeps the members this dialog does not edit; a new recipient
    // starts from a default record.
    auto satz = m_empfaenger.value_or(Kern::Modell::Empfaenger{});
    satz.Name = m_name.trimmed().toStdString();
    satz.Email = m_email.trimmed().toStdString();
    satz.Hinweis = BehandlerViewModel::Leer(m_hinweis);
    return satz;
}

QFuture<void> EmpfaengerViewModel::speichern() {
    const auto satz = zusammenbauen();
    if (!satz)
        return QtFuture::makeReadyFuture();
    // The job owns a copy of the record, so it does not depend on the local optional, which ends
    // with this call.
    return ablegen(
        *this, *m_umgebung,
        [satz = *satz](const Kern::Datenbank::Datenbank& db) { return db.Empfaenger().Speichern(satz, {}); },
        QStringLiteral("Der Empfänger ließ sich nicht speichern ("), QStringLiteral(")."));
}

} // namespace Ordavin::ViewModels
