/*
 * Gives QML the page's texts, lists and commands as properties and keeps the state behind them.
 * The list and command objects are made in the constructor and stay the same for the life of the
 * page, so their properties are CONSTANT; what changes is the rows inside the lists and the
 * message. `Laden` runs on every activation and after finished changes, and passes what it read to
 * `uebernehmen`, the one place where rows are replaced. The command methods share the private
 * helpers for showing a dialog, getting the database, deleting and reloading. `m_ladung` settles
 * which of several overlapping loads may be shown.
 */
#pragma once

#include "Befehl.h"
#include "BehandlerZeile.h"
#include "DrucklayoutZeile.h"
#include "EmpfaengerZeile.h"
#include "FavoritZeile.h"
#include "ISeite.h"
#include "Objektliste.h"
#include "TextbausteinZeile.h"
#include "ViewModel.h"

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Ordavin {
// A forward declaration is enough, as the class appears here only inside a shared pointer.
class Arbeitsumgebung;
}
namespace Ordavin::Kern::Datenbank {
class Datenbank;
// Named only as the return type in a std::function signature, for which an incomplete type will do
// as long as nothing here calls it.
class MongoSammlung;
} // namespace Ordavin::Kern::Datenbank
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

// Used here only through a pointer; the concrete dialogs are known to the .cpp alone.
class DialogViewModel;

/// The page "Stammdaten" of the administration window: the practice's practitioners, mail recipients,
/// text blocks, favourites and print layouts, shared by all its workstations. It opens the dialogs that
/// create and edit them, deletes them after a question, renames favourites and chooses the default
/// practitioner and the standard print layout. Every visit and every finished change reloads all lists.
class StammdatenSeiteViewModel : public Ordavin::ViewModels::ViewModel, public ISeite {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(QString meldung READ meldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(bool hatMeldung READ hatMeldung NOTIFY hatMeldungChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* behandler READ behandler CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* empfaenger READ empfaenger CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* textbausteine READ textbausteine CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* favoriten READ favoriten CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* drucklayouts READ drucklayouts CONSTANT FINAL)
    Q_PROPERTY(bool keineBehandler READ keineBehandler NOTIFY keineBehandlerChanged FINAL)
    Q_PROPERTY(bool keineEmpfaenger READ keineEmpfaenger NOTIFY keineEmpfaengerChanged FINAL)
    Q_PROPERTY(bool keineTextbausteine READ keineTextbausteine NOTIFY keineTextbausteineChanged FINAL)
    Q_PROPERTY(bool keineFavoriten READ keineFavoriten NOTIFY keineFavoritenChanged FINAL)
    Q_PROPERTY(bool keineDrucklayouts READ keineDrucklayouts NOTIFY keineDrucklayoutsChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* aktualisierenCommand READ aktualisierenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* behandlerNeuCommand READ behandlerNeuCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* behandlerBearbeitenCommand READ behandlerBearbeitenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* behandlerAlsStandardCommand READ behandlerAlsStandardCommand
                   CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* behandlerLoeschenCommand READ behandlerLoeschenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* empfaengerNeuCommand READ empfaengerNeuCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* empfaengerBearbeitenCommand READ empfaengerBearbeitenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* empfaengerLoeschenCommand READ empfaengerLoeschenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* textbausteinNeuCommand READ textbausteinNeuCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* textbausteinBearbeitenCommand READ textbausteinBearbeitenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* textbausteinLoeschenCommand READ textbausteinLoeschenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(
        Ordavin::ViewModels::Befehl* favoritUmbenennenCommand READ favoritUmbenennenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* favoritLoeschenCommand READ favoritLoeschenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* drucklayoutNeuCommand READ drucklayoutNeuCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* drucklayoutBearbeitenCommand READ drucklayoutBearbeitenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* drucklayoutKopierenCommand READ drucklayoutKopierenCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* drucklayoutAlsStandardCommand READ drucklayoutAlsStandardCommand
                   CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* drucklayoutLoeschenCommand READ drucklayoutLoeschenCommand
                   CONSTANT FINAL)

public:
    // `dialoge` is kept as a reference and must outlive the page. The environment is shared, also
    // with loads that are still running. Nothing is loaded yet: the lists are empty until the
    // first `Laden`.
    StammdatenSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                             QObject* parent = nullptr);

    /// A text for a question: at most 60 UTF-16 units, else its first 57 and " …" (a character whose
    /// pair of units would be cut is left out).
    static std::string Kurz(std::string_view text);

    // Reloads on each activation, so changes made at other workstations appear when the page is
    // opened again.
    QFuture<void> Aktivieren() override { return Laden(); }
    /// Reads the five lists on the thread pool. Only the newest of overlapping loads shows its result.
    QFuture<void> Laden();

    // The methods behind the commands. Those that take a row accept null and then return a
    // finished future without doing anything. The row is needed only at the start of the call;
    // what is used later is copied from it.
    QFuture<void> BehandlerNeu();
    QFuture<void> BehandlerBearbeiten(BehandlerZeile* zeile);
    // Also does nothing for a practitioner without an id. It writes only the default in the
    // practice settings, not the practitioner.
    QFuture<void> BehandlerAlsStandard(BehandlerZeile* zeile);
    // Like the other deletions it goes through `loeschen`, so nothing is removed before the
    // question is answered with yes.
    QFuture<void> BehandlerLoeschen(BehandlerZeile* zeile);
    QFuture<void> EmpfaengerNeu();
    QFuture<void> EmpfaengerBearbeiten(EmpfaengerZeile* zeile);
    QFuture<void> EmpfaengerLoeschen(EmpfaengerZeile* zeile);
    QFuture<void> TextbausteinNeu();
    QFuture<void> TextbausteinBearbeiten(TextbausteinZeile* zeile);
    QFuture<void> TextbausteinLoeschen(TextbausteinZeile* zeile);
    // Asks for the name in a simple text prompt instead of an editor dialog. Cancelling or
    // entering only blanks leaves the favourite as it is.
    QFuture<void> FavoritUmbenennen(FavoritZeile* zeile);
    QFuture<void> FavoritLoeschen(FavoritZeile* zeile);
    // Opens the designer with a suggested layout, which is marked as the standard one only if the
    // page shows no layout yet.
    QFuture<void> DrucklayoutNeu();
    QFuture<void> DrucklayoutBearbeiten(DrucklayoutZeile* zeile);
    // Opens the designer with a copy that has no id and is never the standard; this method itself
    // stores nothing.
    QFuture<void> DrucklayoutKopieren(DrucklayoutZeile* zeile);
    // Does nothing for a layout without an id. It changes the stored flags instead of writing back
    // the row's record.
    QFuture<void> DrucklayoutAlsStandard(DrucklayoutZeile* zeile);
    QFuture<void> DrucklayoutLoeschen(DrucklayoutZeile* zeile);

    // Static, since the text does not depend on the page's state; a Q_PROPERTY may read through a
    // static member.
    static QString titel() { return QStringLiteral("Stammdaten"); }
    static QString untertitel() {
        return QStringLiteral(
            "Behandler, Empfänger, Textbausteine, Favoriten und Druckvorlagen – für alle Arbeitsplätze der "
            "Praxis.");
    }
    // No message reads as an empty string, because QML expects a QString here; `hatMeldung` tells
    // whether there is one.
    QString meldung() const { return m_meldung.value_or(QString()); }
    bool hatMeldung() const { return m_meldung.has_value(); }
    // For C++ callers, which can tell "no message" from an empty text with it.
    const std::optional<QString>& Meldung() const { return m_meldung; }
    // Both properties are derived from the one field, so both signals are passed along; without
    // the second, a view bound to `hatMeldung` would miss the change.
    void setMeldung(const std::optional<QString>& text) {
        setzen(m_meldung, text, &StammdatenSeiteViewModel::meldungChanged,
               &StammdatenSeiteViewModel::hatMeldungChanged);
    }

    // The getters return the typed lists for use in C++, while the properties show QML their
    // common base `Objektliste`.
    Liste<BehandlerZeile>* behandler() const { return m_behandler; }
    Liste<EmpfaengerZeile>* empfaenger() const { return m_empfaenger; }
    Liste<TextbausteinZeile>* textbausteine() const { return m_textbausteine; }
    Liste<FavoritZeile>* favoriten() const { return m_favoriten; }
    Liste<DrucklayoutZeile>* drucklayouts() const { return m_drucklayouts; }
    // Computed from the row count on each call, with no field behind it. Code that replaces the
    // rows must therefore send the matching signal itself, as `uebernehmen` does.
    bool keineBehandler() const { return m_behandler->anzahl() == 0; }
    bool keineEmpfaenger() const { return m_empfaenger->anzahl() == 0; }
    bool keineTextbausteine() const { return m_textbausteine->anzahl() == 0; }
    bool keineFavoriten() const { return m_favoriten->anzahl() == 0; }
    bool keineDrucklayouts() const { return m_drucklayouts->anzahl() == 0; }

    // The pointers are set once in the constructor. If one were replaced later, QML would not
    // notice, because the properties are CONSTANT and have no signal.
    Befehl* aktualisierenCommand() const { return m_aktualisieren; }
    Befehl* behandlerNeuCommand() const { return m_behandlerNeu; }
    Befehl* behandlerBearbeitenCommand() const { return m_behandlerBearbeiten; }
    Befehl* behandlerAlsStandardCommand() const { return m_behandlerAlsStandard; }
    Befehl* behandlerLoeschenCommand() const { return m_behandlerLoeschen; }
    Befehl* empfaengerNeuCommand() const { return m_empfaengerNeu; }
    Befehl* empfaengerBearbeitenCommand() const { return m_empfaengerBearbeiten; }
    Befehl* empfaengerLoeschenCommand() const { return m_empfaengerLoeschen; }
    Befehl* textbausteinNeuCommand() const { return m_textbausteinNeu; }
    Befehl* textbausteinBearbeitenCommand() const { return m_textbausteinBearbeiten; }
    Befehl* textbausteinLoeschenCommand() const { return m_textbausteinLoeschen; }
    Befehl* favoritUmbenennenCommand() const { return m_favoritUmbenennen; }
    Befehl* favoritLoeschenCommand() const { return m_favoritLoeschen; }
    Befehl* drucklayoutNeuCommand() const { return m_drucklayoutNeu; }
    Befehl* drucklayoutBearbeitenCommand() const { return m_drucklayoutBearbeiten; }
    Befehl* drucklayoutKopierenCommand() const { return m_drucklayoutKopieren; }
    Befehl* drucklayoutAlsStandardCommand() const { return m_drucklayoutAlsStandard; }
    Befehl* drucklayoutLoeschenCommand() const { return m_drucklayoutLoeschen; }

signals:
    // This signal and the next are sent through `setMeldung`, the `keine...Changed` ones by
    // `uebernehmen` after the rows were replaced.
    void meldungChanged();
    void hatMeldungChanged();
    void keineBehandlerChanged();
    void keineEmpfaengerChanged();
    void keineTextbausteineChanged();
    void keineFavoritenChanged();
    void keineDrucklayoutsChanged();

private:
    // Defined in the .cpp. The header only passes it by reference, so the incomplete type is
    // enough.
    struct Geladen;
    using DatenbankZeiger = std::shared_ptr<Kern::Datenbank::Datenbank>;

    // Replaces rows and sends signals, so it belongs on the page's own thread and not in the pool
    // task that reads. `Laden` calls it only if no newer load has started.
    void uebernehmen(const Geladen& geladen);
    /// Shows the dialog and reloads when it stored its record.
    QFuture<void> zeigen(DialogViewModel* dialog);
    /// Runs `weiter` on the UI thread with the practice database; nothing without one.
    QFuture<void> mitDatenbank(std::function<QFuture<void>(DatenbankZeiger)> weiter);
    /// Reloads after the work, once it succeeded.
    QFuture<void> danachLaden(QFuture<void> arbeit);
    /// Asks, then deletes the document of that id from the collection of the kind's store.
    QFuture<void>
    loeschen(const std::optional<std::string>& id, const QString& titel, const QString& text,
             std::function<Kern::Datenbank::MongoSammlung(const Kern::Datenbank::Datenbank&)> sammlung);

    // Shared because a load on the thread pool holds its own copy and may outlast the page.
    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    // Not owned; questions, text prompts and dialogs are shown through it.
    Dialoge::IDialoge& m_dialoge;
    /// The number of the newest load; only its result is shown.
    std::uint64_t m_ladung = 0;
    // Empty means that there is nothing to report; a load without a failure resets it to that.
    std::optional<QString> m_meldung;

    // The lists are QObject children of the page, which deletes them; these pointers must not be
    // deleted by hand. Their order here is also the order in which the constructor creates them.
    Liste<BehandlerZeile>* m_behandler;
    Liste<EmpfaengerZeile>* m_empfaenger;
    Liste<TextbausteinZeile>* m_textbausteine;
    Liste<FavoritZeile>* m_favoriten;
    Liste<DrucklayoutZeile>* m_drucklayouts;

    // The command pointers have no initial value and are assigned in the constructor's body, not
    // in its initialiser list. A new command needs its assignment there as well as the member, the
    // getter and the property, or QML would read an indeterminate pointer.
    Befehl* m_aktualisieren;
    Befehl* m_behandlerNeu;
    Befehl* m_behandlerBearbeiten;
    Befehl* m_behandlerAlsStandard;
    Befehl* m_behandlerLoeschen;
    Befehl* m_empfaengerNeu;
    Befehl* m_empfaengerBearbeiten;
    Befehl* m_empfaengerLoeschen;
    Befehl* m_textbausteinNeu;
    Befehl* m_textbausteinBearbeiten;
    Befehl* m_textbausteinLoeschen;
    Befehl* m_favoritUmbenennen;
    Befehl* m_favoritLoeschen;
    Befehl* m_drucklayoutNeu;
    Befehl* m_drucklayoutBearbeiten;
    Befehl* m_drucklayoutKopieren;
    Befehl* m_drucklayoutAlsStandard;
    Befehl* m_drucklayoutLoeschen;
};

} // namespace Ordavin::ViewModels
