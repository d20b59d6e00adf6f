#include "RezeptViewModel.h"

#include "Ordavin/Dialoge/IDialoge.h"

namespace Ordavin::ViewModels {

RezeptViewModel::RezeptViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Kern::Gdt::GdtAuftrag auftrag,
                                 const Kern::Dokumente::IDokumentArt& art, Dialoge::IDialoge& dialoge,
                                 std::function<void()> schliessen,
                                 std::optional<Kern::Modell::Rezept> vorlage, bool antwortErwartet,
                                 QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_auftrag(std::move(auftrag)), m_art(&art),
      m_dialoge(&dialoge), m_schliessen(std::move(schliessen)), m_vorlage(std::move(vorlage)),
      m_antwortErwartet(antwortErwartet) {}

QString RezeptViewModel::patient() const {
    return QString::fromStdString(m_auftrag.Patient.VollerName());
}

QString RezeptViewModel::art() const {
    return QString::fromStdString(m_art->Name());
}

void RezeptViewModel::schliessenPruefen() {
    auto text = QStringLiteral("Das Rezept wurde nicht gespeichert.");
    if (m_antwortErwartet)
        text += QStringLiteral(" Das Praxissystem erhält dann keine Antwort.");
    m_dialoge
        ->Fragen(QStringLiteral("Rezept schließen?"), text, QStringLiteral("Schließen"),
                 QStringLiteral("Abbrechen"))
        .then(this,
              [this](bool ja) {
                  if (ja && m_schliessen)
                      m_schliessen();
              })
        .onFailed(this, [] {});
}

} // namespace Ordavin::ViewModels
