#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Ablaeufe/Rezepteingabe.h>
#include <Ordavin.Kern/Ablaeufe/Sicherungslauf.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

class DialogViewModel;
class RezeptViewModel;

/// The editor's closing actions: checking, saving, printing, sending and cancelling, with their boxes.
/// A running save is never cut short: a close asked for meanwhile follows once the save has stored, filed
/// and answered the practice system.
class Rezeptabschluss : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Rezepteditor.")
    Q_PROPERTY(bool speichert READ speichert NOTIFY speichertChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* speichernCommand READ SpeichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* druckenCommand READ DruckenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* sendenCommand READ SendenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* abbrechenCommand READ AbbrechenCommand CONSTANT FINAL)

public:
    /// `schliessen` closes the window without asking.
    Rezeptabschluss(RezeptViewModel& editor, std::shared_ptr<Arbeitsumgebung> umgebung,
                    Dialoge::IDialoge& dialoge, std::function<void()> schliessen, QObject* parent = nullptr);

    bool speichert() const { return m_sicherungslauf.Speichert(); }

    /// What the editor holds now, for the save's rules.
    Kern::Ablaeufe::Rezepteingabe Eingabe() const;
    /// The reasons why the prescription may not be stored yet; empty when it may.
    std::vector<std::string> Pruefen() const;
    /// Before a dialog prints or sends: shows the reasons in the hint card and says false when there are
    /// any. An old prescription is shown as it is stored and always passes.
    bool VorabPruefen();
    /// The record as the editor shows it now, not yet stored.
    Kern::Modell::Rezept Zusammenbauen() const;
    /// Stores the prescription, files its PDF and answers the practice system. The stored record, the
    /// unchanged one when there was nothing to store, or none when nothing may or could be stored (the
    /// user has been told why).
    QFuture<std::optional<Kern::Modell::Rezept>> SichernAsync();
    /// True when the window may close: nothing unsaved, or the user chose to drop it.
    QFuture<bool> DarfSchliessenAsync();
    /// Opens a print or send dialog; when it ends with true, the window closes through the close action.
    QFuture<void> MitDialog(DialogViewModel* dialog);
    QFuture<void> Speichern();
    QFuture<void> Drucken();
    QFuture<void> Senden();
    QFuture<void> Abbrechen();
    Befehl* SpeichernCommand();
    Befehl* DruckenCommand();
    Befehl* SendenCommand();
    Befehl* AbbrechenCommand();

    /// The window's closing check: asks before unsaved changes are dropped and closes the window through
    /// the close action when the user agrees or nothing changed.
    Q_INVOKABLE void schliessenPruefen();
    /// The question of a close that the window has refused: closes the window through the close action
    /// once `DarfSchliessenAsync` allows it; nothing happens when the user keeps editing.
    Q_INVOKABLE void schliessenFragen();

signals:
    void speichertChanged();

private:
    /// Shows the save's boxes one after another, each once the one before is closed, and then ends the
    /// save with its outcome: the save counts as running until its boxes are closed.
    QFuture<std::optional<Kern::Modell::Rezept>>
    AusgangMelden(std::vector<std::pair<QString, QString>> meldungen,
                  Kern::Ablaeufe::Sicherungsergebnis ergebnis);
    /// Ends the running save with its outcome and announces it.
    void SicherungBeenden(const Kern::Ablaeufe::Sicherungsergebnis& ergebnis);
    /// Announces that a save began or ended.
    void SpeichertMelden();
    /// Closes the window through the close action, once a running save has ended.
    void Schliessen();
    /// The asynchronous command kept in `befehl`, made on first use.
    Befehl* Asynchron(Befehl*& befehl, QFuture<void> (Rezeptabschluss::*aktion)());

    RezeptViewModel& m_editor;
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    std::function<void()> m_schliessen;
    Kern::Ablaeufe::Sicherungslauf m_sicherungslauf;
    /// The editor's count of edits when the running save began.
    std::uint64_t m_aenderungenBeimSpeichern = 0;
    /// A close was asked for while a save ran; it follows when the save ends.
    bool m_schliessenWartet = false;

    Befehl* m_speichernCommand = nullptr;
    Befehl* m_druckenCommand = nullptr;
    Befehl* m_sendenCommand = nullptr;
    Befehl* m_abbrechenCommand = nullptr;
};

} // namespace Ordavin::ViewModels
