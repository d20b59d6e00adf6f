/*
 * Backs the dialog that creates or edits one text block. The constructor fills the fields from the
 * record, if there is one; the save command runs speichern(), which has zusammenbauen() check the
 * input and hands the finished record to ablegen() for storing. Cancelling only emits
 * schliessen(false).
 */
#include "TextbausteinViewModel.h"

#include "Ablegen.h"
#include "BehandlerViewModel.h"
#include "Ordavin/Arbeitsumgebung.h"

namespace Ordavin::ViewModels {

TextbausteinViewModel::TextbausteinViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                             std::optional<Kern::Modell::Textbaustein> baustein,
                                             QObject* parent)
    : DialogViewModel(parent), m_umgebung(std::move(umgebung)), m_baustein(std::move(baustein)) {
    // Without a record both fields stay empty; a record without a group shows an empty one.
    if (m_baustein) {
        m_text = QString::fromStdString(m_baustein->Text);
        m_gruppe = QString::fromStdString(m_baustein->Gruppe.value_or(""));
    }
    const auto zeigen = [this](const QString& meldung) { setFehler(meldung); };
    m_speichernCommand = Befehl::async([this] { return speichern(); }, zeigen, {}, this);
    m_abbrechenCommand = Befehl::sync([this] { emit schliessen(false); }, zeigen, {}, this);
}

QString TextbausteinViewModel::titel() const {
    return m_baustein ? QStringLiteral("Textbaustein bearbeiten") : QStringLiteral("Textbaustein anlegen");
}

std::optional<Kern::Modell::Textbaustein> TextbausteinViewModel::zusammenbauen() {
    setFehler(std::nullopt);
    if (m_text.trimmed().isEmpty()) {
        setFehler(QStringLiteral("Bitte den Text eintragen, wie er in den Einnahmehinweis kommen soll."));
        return std::nullopt;
    }
    // Starting from a copy of the edited record keeps every field this dialog does not show.
    auto satz = m_baustein.value_or(Kern::Modell::Textbaustein{});
    // Only the ends are trimmed: the line breaks inside belong to the text.
    satz.Text = m_text.trimmed().toStdString();
    satz.Gruppe = BehandlerViewModel::Leer(m_gruppe);
    return satz;
}

QFuture<void> TextbausteinViewModel::speichern() {
    const auto satz = zusammenbauen();
    // zusammenbauen() has already set the message, so nothing more is reported here.
    if (!satz)
        return QtFuture::makeReadyFuture();
    return ablegen(
        *this, *m_umgebung,
        [satz = *satz](const Kern::Datenbank::Datenbank& db) {
            return db.Textbausteine().Speichern(satz, {});
        },
        QStringLiteral("Der Textbaustein ließ sich nicht speichern ("), QStringLiteral(")."));
}

} // namespace Ordavin::ViewModels
