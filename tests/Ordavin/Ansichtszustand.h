/*
 * Puts view models straight into a chosen state by calling their setters, in place of the actions
 * that would normally lead there. The functions for the settings page go through its parts, such
 * as the access or backup part, while those for the dialog write to the dialog itself and its
 * code. Nothing is kept here; each call changes only the object passed in.
 */
#pragma once

#include "Ordavin/ViewModels/DatenbankrechnerViewModel.h"
#include "Ordavin/ViewModels/EinrichtungViewModel.h"

#include <QString>
#include <optional>
#include <vector>

namespace Ordavin::Tests {

/// States of the settings page and the database-machine dialog that the view tests show without the
/// database or a whole run behind them.
struct Ansichtszustand {
    using Seite = ViewModels::EinrichtungViewModel;
    using Dialog = ViewModels::DatenbankrechnerViewModel;

    static void Schluessel(Seite& vm, std::optional<Seite::Stand> stand) {
        vm.weitere()->setSchluesselstand(stand);
    }
    static void Verbunden(Seite& vm, bool verbunden) { vm.setIstVerbunden(verbunden); }
    static void Code(Seite& vm, bool ok, std::optional<QString> meldung) {
        vm.codeuebernahme()->setCodeOk(ok);
        vm.codeuebernahme()->setCodeMeldung(std::move(meldung));
    }
    // The three values are set independently, so a view can also be shown in combinations such as
    // running with an older result.
    static void Pruefung(Seite& vm, bool laeuft, bool ok, std::optional<QString> ergebnis) {
        vm.zugang()->setPrueft(laeuft);
        vm.zugang()->setPruefungOk(ok);
        vm.zugang()->setPruefergebnis(std::move(ergebnis));
    }
    static void CodeHinweis(Seite& vm, std::optional<QString> hinweis) {
        vm.weitere()->setCodeHinweis(std::move(hinweis));
    }
    /// The last nightly backup: none loaded, loaded without one, or the one given.
    static void LetzteSicherung(Seite& vm, bool geladen,
                                std::optional<Kern::Sicherung::Sicherungsstand> stand, const QString& text) {
        vm.sicherung()->setSicherungGeladen(geladen);
        vm.sicherung()->setLetzteSicherung(std::move(stand));
        vm.sicherung()->setSicherungText(text);
        // No setter is called for this derived value, so its signal is sent by hand, and last, so
        // that listeners read the new values.
        emit vm.sicherung()->sicherungFehltChanged();
    }
    static void Sichern(Seite& vm, bool laeuft, bool ok, std::optional<QString> meldung) {
        vm.sicherung()->setSichertGerade(laeuft);
        vm.sicherung()->setSicherungMeldungOk(ok);
        vm.sicherung()->setSicherungMeldung(std::move(meldung));
    }
    // Both are written on each call; an empty one is passed on too and replaces an earlier
    // message.
    static void Ergebnis(Seite& vm, std::optional<QString> fehler, std::optional<QString> erfolg) {
        vm.setFehler(std::move(fehler));
        vm.setErfolg(std::move(erfolg));
    }

    static void Schritte(Dialog& vm, const std::vector<ViewModels::SchrittZeile>& zeilen) {
        for (const auto& zeile : zeilen)
            vm.SchrittDazu(zeile);
    }
    /// The dialog after a successful run, as the run leaves it.
    static void Fertig(Dialog& vm, const QString& erreichbar, const QString& ordner,
                       std::optional<QString> hinweis, std::optional<QString> code) {
        vm.setErreichbar(erreichbar);
        vm.setSicherungsordner(ordner);
        vm.setHinweis(std::move(hinweis));
        vm.code()->Setzen(std::move(code));
        // Set last, so that whatever reacts to the end of the run finds the address, folder, note
        // and code in place.
        vm.setFertig(true);
    }
};

} // namespace Ordavin::Tests
