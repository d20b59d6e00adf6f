/*
 * Builds the template cards of the editor from a stored prescription or a favourite. Both
 * factories turn their source into finished strings, decide whether there is anything to take
 * over, and wrap a copy of the source in a callback without parameters. The constructor only
 * stores these results. The command is made on first access and runs that callback.
 */
#include "VorlageViewModel.h"

#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>

namespace Ordavin::ViewModels {

using Kern::Dokumente::RezeptText;

namespace {

// An absent text, an empty one and one of blanks alone count the same, so blanks never make a card
// worth taking over.
bool Leer(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

} // namespace

VorlageViewModel::VorlageViewModel(std::string titel, std::optional<std::string> untertitel, std::string text,
                                   bool uebernehmbar, std::optional<std::string> grund,
                                   std::function<void()> uebernehmen, Befehl::Fehlerziel fehlerziel,
                                   QObject* parent)
    : QObject(parent), m_titel(std::move(titel)), m_untertitel(std::move(untertitel)),
      m_text(std::move(text)), m_uebernehmbar(uebernehmbar), m_grund(std::move(grund)),
      m_uebernehmen(std::move(uebernehmen)), m_fehlerziel(std::move(fehlerziel)) {}

std::unique_ptr<VorlageViewModel>
VorlageViewModel::AusRezept(const Kern::Modell::Rezept& rezept,
                            std::function<void(const Kern::Modell::Rezept&)> uebernehmen,
                            Befehl::Fehlerziel fehlerziel) {
    const bool alt = rezept.IstAltrezept();
    std::optional<std::string> untertitel;
    if (alt) {
        untertitel = "aus Sorvenic";
    } else {
        untertitel = RezeptText::Darreichung(rezept.Darreichungsform);
        if (rezept.BehandlerName && !rezept.BehandlerName->empty())
            *untertitel += " · " + *rezept.BehandlerName;
    }
    auto zeilen = RezeptText::Zeilen(rezept);
    // The heading says nothing a card does not show already.
    if (!alt && !zeilen.empty())
        zeilen.erase(zeilen.begin());
    // An old prescription is judged by its free text, any other by its positions; having neither
    // still gives a card, but one that cannot be taken over.
    const bool uebernehmbar = alt ? !Leer(rezept.AltText) : !rezept.Positionen.empty();
    std::optional<std::string> grund;
    if (alt)
        grund =
            "Aus Sorvenic: „Übernehmen“ sucht die Zeilen in der Bibliothek; was fehlt, bitte selbst wählen.";
    // The callback keeps its own copy of the prescription, so the card does not depend on the
    // caller's object living on. `uebernehmen` must hold a function, because the wrapper around it
    // always counts as set.
    return std::make_unique<VorlageViewModel>(
        Velmora::Core::GermanFormat::WeekdayLongDate(rezept.Datum), std::move(untertitel), Kurz(zeilen),
        uebernehmbar, std::move(grund),
        [rezept, uebernehmen = std::move(uebernehmen)] { uebernehmen(rezept); }, std::move(fehlerziel));
}

std::unique_ptr<VorlageViewModel>
VorlageViewModel::AusFavorit(const Kern::Modell::Favorit& favorit,
                             std::function<void(const Kern::Modell::Favorit&)> uebernehmen,
                             Befehl::Fehlerziel fehlerziel) {
    std::string text;
    std::optional<std::string> grund;
    // A favourite still to be checked shows its old text in full, not shortened by `Kurz`, and
    // gets the reason line.
    if (favorit.MussGeprueftWerden) {
        text = favorit.AltText.value_or(std::string());
        grund =
            "Aus Sorvenic, nicht alle Zeilen in der Bibliothek gefunden: „Übernehmen“ holt, was passt; den "
            "Rest bitte selbst wählen.";
    } else {
        std::vector<std::string> zeilen;
        for (const auto& position : favorit.Positionen)
            zeilen.push_back(RezeptText::Position(position));
        text = Kurz(zeilen);
    }
    // Positions or old text are enough here, whatever the check flag says.
    const bool uebernehmbar = !favorit.Positionen.empty() || !Leer(favorit.AltText);
    return std::make_unique<VorlageViewModel>(
        favorit.Bezeichnung, favorit.Gruppe, std::move(text), uebernehmbar, std::move(grund),
        [favorit, uebernehmen = std::move(uebernehmen)] { uebernehmen(favorit); }, std::move(fehlerziel));
}

std::string VorlageViewModel::Kurz(const std::vector<std::string>& zeilen) {
    // The views point into `zeilen`. Trimming only decides whether a line counts; its text is
    // shown untrimmed.
    std::vector<std::string_view> volle;
    for (const auto& zeile : zeilen)
        if (!Velmora::Core::Text::Trim(zeile).empty())
            volle.push_back(zeile);
    // The closing line takes the place of the sixth: 6 lines are all shown, 7 become five and "…
    // und 2 weitere". The count is therefore never 1.
    const bool gekuerzt = volle.size() > static_cast<std::size_t>(KurzeZeilen);
    const std::size_t gezeigt = gekuerzt ? KurzeZeilen - 1 : volle.size();
    std::string text;
    for (std::size_t i = 0; i < gezeigt; ++i) {
        if (i > 0)
            text += '\n';
        text += volle[i];
    }
    if (gekuerzt)
        text += "\n… und " + std::to_string(volle.size() - gezeigt) + " weitere";
    return text;
}

Befehl* VorlageViewModel::uebernehmenCommand() {
    // Later calls return the same command, which belongs to this object as its Qt parent.
    if (!m_uebernehmenCommand) {
        auto ziel = m_fehlerziel;
        // Without an error target, messages are dropped.
        if (!ziel)
            ziel = [](const QString&) {};
        m_uebernehmenCommand = Befehl::sync(
            [this] {
                // The action checks the condition itself as well, and an empty callback makes it
                // do nothing.
                if (m_uebernehmbar && m_uebernehmen)
                    m_uebernehmen();
            },
            std::move(ziel), [this] { return m_uebernehmbar; }, this);
    }
    return m_uebernehmenCommand;
}

} // namespace Ordavin::ViewModels
