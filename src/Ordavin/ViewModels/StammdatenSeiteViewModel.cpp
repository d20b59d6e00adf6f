/*
 * Fills the five lists of the page from the practice database and carries out the commands that
 * change their records. A load reads everything into one `Geladen` value on the thread pool, and
 * `uebernehmen` then turns that value into rows, a message and signals. Editors go through
 * `zeigen`, deletions through `loeschen`, and direct writes run on the pool inside `mitDatenbank`
 * and end in `danachLaden`. So the lists are not patched after a change but read again. Rows are
 * replaced by each load that is shown, which is why the code copies ids and records out of a row
 * before it waits for a dialog or a write.
 */
#include "StammdatenSeiteViewModel.h"

#include "BehandlerViewModel.h"
#include "Datenbankhinweise.h"
#include "DialogZeigen.h"
#include "DrucklayoutViewModel.h"
#include "EmpfaengerViewModel.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "MitDatenbank.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "TextbausteinViewModel.h"

#include <Ordavin.Kern/Datenbank/BsonHilfen.h>
#include <Ordavin.Kern/Datenbank/Standardlayout.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/Text.h>

namespace Ordavin::ViewModels {

using Kern::Datenbank::Datenbank;
using Kern::Datenbank::MongoSammlung;
using Kern::Modell::Behandler;
using Kern::Modell::Drucklayout;
using Kern::Modell::Empfaenger;
using Kern::Modell::Favorit;
using Kern::Modell::PraxisEinstellungen;
using Kern::Modell::Textbaustein;

namespace {

// Both failure messages of the page put this text directly behind the cause.
const QString Pruefen = QString::fromUtf8(DatenbankPruefen);

/// The rows of the records, in the order the store returned them.
template <typename Zeile, typename Satz>
std::vector<std::unique_ptr<Zeile>> Zeilen(const std::vector<Satz>& saetze) {
    // Fits the row types that are built from the record alone. Practitioner rows also get a flag
    // for the default one, so `uebernehmen` builds those itself.
    std::vector<std::unique_ptr<Zeile>> zeilen;
    zeilen.reserve(saetze.size());
    for (const auto& satz : saetze)
        zeilen.push_back(std::make_unique<Zeile>(satz));
    return zeilen;
}

} // namespace

/// What a load read on the thread pool, each list by itself: the ones read before a failure are shown.
struct StammdatenSeiteViewModel::Geladen {
    // When this is set the other fields are empty, and `uebernehmen` returns before it touches a
    // list.
    bool ohneDatenbank = false;
    // Filled only after the practitioners were read, so practitioners that are present always have
    // their settings beside them. `uebernehmen` relies on this and dereferences the settings
    // without a check.
    std::optional<PraxisEinstellungen> einstellungen;
    // For this and the lists below, an empty optional means "not read" and leaves the rows on the
    // page alone, while an empty vector means "read, no records" and clears them.
    std::optional<std::vector<Behandler>> behandler;
    std::optional<std::vector<Empfaenger>> empfaenger;
    std::optional<std::vector<Textbaustein>> textbausteine;
    std::optional<std::vector<Favorit>> favoriten;
    std::optional<std::vector<Drucklayout>> drucklayouts;
    // The first failure ends the reading. If the text blocks throw, practitioners and recipients
    // are filled and text blocks, favourites and layouts are not.
    std::exception_ptr fehler;
};

// The lists get the page as their QObject parent and are deleted with it. They are created before
// the commands, and from then on only their contents change.
StammdatenSeiteViewModel::StammdatenSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                                   Dialoge::IDialoge& dialoge, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_behandler(new Liste<BehandlerZeile>(this)), m_empfaenger(new Liste<EmpfaengerZeile>(this)),
      m_textbausteine(new Liste<TextbausteinZeile>(this)), m_favoriten(new Liste<FavoritZeile>(this)),
      m_drucklayouts(new Liste<DrucklayoutZeile>(this)) {
    // A change that failed says so on the page; the lists stay as they were until the next load.
    const auto fehler = [this](const QString& ursache) {
        // Stays on the page until a load that is shown sets or clears the message.
        setMeldung(QStringLiteral("Die Stammdaten ließen sich nicht ändern (") + ursache + Pruefen);
    };
    // Turns a method without arguments into a command. The inner lambda copies `methode` and
    // `this`, since it runs long after the constructor's locals are gone.
    const auto befehl = [&](auto methode) {
        return Befehl::async([this, methode] { return (this->*methode)(); }, fehler, {}, this);
    };
    // The same for methods that take a row. The row type is deduced from the method pointer, so
    // `BehandlerBearbeiten` gives a command for `BehandlerZeile` and a method cannot be paired
    // with the wrong kind of row.
    const auto zeilenbefehl = [&]<typename Zeile>(
                                  QFuture<void> (StammdatenSeiteViewModel::*methode)(Zeile*)) {
        return Befehl::asyncMitZeile<Zeile>([this, methode](Zeile* zeile) { return (this->*methode)(zeile); },
                                            fehler, {}, this);
    };
    m_aktualisieren = befehl(&StammdatenSeiteViewModel::Laden);
    m_behandlerNeu = befehl(&StammdatenSeiteViewModel::BehandlerNeu);
    m_behandlerBearbeiten = zeilenbefehl(&StammdatenSeiteViewModel::BehandlerBearbeiten);
    m_behandlerAlsStandard = zeilenbefehl(&StammdatenSeiteViewModel::BehandlerAlsStandard);
    m_behandlerLoeschen = zeilenbefehl(&StammdatenSeiteViewModel::BehandlerLoeschen);
    m_empfaengerNeu = befehl(&StammdatenSeiteViewModel::EmpfaengerNeu);
    m_empfaengerBearbeiten = zeilenbefehl(&StammdatenSeiteViewModel::EmpfaengerBearbeiten);
    m_empfaengerLoeschen = zeilenbefehl(&StammdatenSeiteViewModel::EmpfaengerLoeschen);
    m_textbausteinNeu = befehl(&StammdatenSeiteViewModel::TextbausteinNeu);
    m_textbausteinBearbeiten = zeilenbefehl(&StammdatenSeiteViewModel::TextbausteinBearbeiten);
    m_textbausteinLoeschen = zeilenbefehl(&StammdatenSeiteViewModel::TextbausteinLoeschen);
    m_favoritUmbenennen = zeilenbefehl(&StammdatenSeiteViewModel::FavoritUmbenennen);
    m_favoritLoeschen = zeilenbefehl(&StammdatenSeiteViewModel::FavoritLoeschen);
    m_drucklayoutNeu = befehl(&StammdatenSeiteViewModel::DrucklayoutNeu);
    m_drucklayoutBearbeiten = zeilenbefehl(&StammdatenSeiteViewModel::DrucklayoutBearbeiten);
    m_drucklayoutKopieren = zeilenbefehl(&StammdatenSeiteViewModel::DrucklayoutKopieren);
    m_drucklayoutAlsStandard = zeilenbefehl(&StammdatenSeiteViewModel::DrucklayoutAlsStandard);
    m_drucklayoutLoeschen = zeilenbefehl(&StammdatenSeiteViewModel::DrucklayoutLoeschen);
}

// Lengths are counted in UTF-16 units although the text is a std::string, so the size in bytes is
// no measure here.
std::string StammdatenSeiteViewModel::Kurz(std::string_view text) {
    if (Velmora::Core::Text::Utf16Length(text) <= 60)
        return std::string(text);
    // A text of 60 units comes back whole; one of 61 becomes 57 units plus the blank and the
    // ellipsis, 59 in all.
    return std::string(Velmora::Core::Text::Utf16Left(text, 57)) + " …";
}

// ---- loading ----

QFuture<void> StammdatenSeiteViewModel::Laden() {
    // Taken before the reading starts, and compared again when it ends. If load 1 is still reading
    // when load 2 starts, `m_ladung` is 2 by the time load 1 returns, so its result is dropped,
    // whichever of the two finishes first.
    const auto nummer = ++m_ladung;
    // Captures the environment and not the page: the pool thread touches no member, and the shared
    // pointer keeps the environment alive until the reading is done.
    const auto gelesen = QtConcurrent::run([umgebung = m_umgebung] {
        Geladen geladen;
        // The exception is put into the result instead of leaving the task, because a future that
        // ends in an exception carries no value and the lists already read would be lost.
        try {
            const auto db = umgebung->Datenbank();
            if (!db) {
                geladen.ohneDatenbank = true;
                return geladen;
            }
            // Read before the practitioners, so a failure here leaves both unset and no
            // practitioner row is shown without a known default.
            auto einstellungen = db->Einstellungen().Laden({});
            geladen.behandler = db->Behandler().Alle({});
            geladen.einstellungen = std::move(einstellungen);
            geladen.empfaenger = db->Empfaenger().Alle({});
            geladen.textbausteine = db->Textbausteine().Alle({});
            geladen.favoriten = db->Favoriten().Alle({});
            geladen.drucklayouts = db->Drucklayouts().Alle({});
        } catch (...) {
            geladen.fehler = std::current_exception();
        }
        return geladen;
    });
    return danach(this, gelesen, [this, nummer](const Geladen& geladen) {
        // A load that a newer one overtook shows nothing: the newer one reads at least as much.
        if (nummer == m_ladung)
            uebernehmen(geladen);
    });
}

// Runs only for the newest load. The signals at the end must come after the lists are replaced,
// because the getters behind them count the rows.
void StammdatenSeiteViewModel::uebernehmen(const Geladen& geladen) {
    // Without a database the old rows stay and only the message changes, so the signals about
    // empty lists are not needed.
    if (geladen.ohneDatenbank) {
        setMeldung(QString::fromUtf8(KeineDatenbank));
        return;
    }
    // Each list is replaced in one step, so a view never shows one half old and one half new.
    if (geladen.behandler) {
        // The default is worked out from the id in the settings together with the practitioners
        // just read, not from the id alone.
        const auto standard =
            Kern::Modell::StandardBehandlerId(geladen.einstellungen->StandardBehandlerId, *geladen.behandler);
        std::vector<std::unique_ptr<BehandlerZeile>> zeilen;
        zeilen.reserve(geladen.behandler->size());
        // `standard` is tested first because two empty optionals compare equal: with no default, a
        // practitioner without an id would otherwise be marked as one.
        for (const auto& b : *geladen.behandler)
            zeilen.push_back(std::make_unique<BehandlerZeile>(b, standard && b.Id == standard));
        m_behandler->ersetzen(std::move(zeilen));
    }
    if (geladen.empfaenger)
        m_empfaenger->ersetzen(Zeilen<EmpfaengerZeile>(*geladen.empfaenger));
    if (geladen.textbausteine)
        m_textbausteine->ersetzen(Zeilen<TextbausteinZeile>(*geladen.textbausteine));
    if (geladen.favoriten)
        m_favoriten->ersetzen(Zeilen<FavoritZeile>(*geladen.favoriten));
    if (geladen.drucklayouts)
        m_drucklayouts->ersetzen(Zeilen<DrucklayoutZeile>(*geladen.drucklayouts));

    // A load without a failure also clears the message that an earlier failed change left. After a
    // partial failure the message stands beside the lists that could still be refreshed.
    if (geladen.fehler)
        setMeldung(QStringLiteral("Die Stammdaten ließen sich nicht laden (") +
                   Befehl::meldungAus(geladen.fehler) + Pruefen);
    else
        setMeldung(std::nullopt);

    // Sent after each load that gets this far, even if no count changed. The properties have no
    // field of their own to compare with, so a view simply asks again.
    emit keineBehandlerChanged();
    emit keineEmpfaengerChanged();
    emit keineTextbausteineChanged();
    emit keineFavoritenChanged();
    emit keineDrucklayoutsChanged();
}

// ---- the pieces of the commands ----

QFuture<void> StammdatenSeiteViewModel::zeigen(DialogViewModel* dialog) {
    // `Laden` is what brings the stored record onto the page; the dialog itself does not touch the
    // lists.
    return DialogZeigen(m_dialoge, dialog, this, &StammdatenSeiteViewModel::Laden);
}

QFuture<void> StammdatenSeiteViewModel::mitDatenbank(std::function<QFuture<void>(DatenbankZeiger)> weiter) {
    return MitDatenbank(this, m_umgebung, std::move(weiter));
}

// Work that failed must not be followed by a reload, since a successful one would clear the
// message that reports the failure.
QFuture<void> StammdatenSeiteViewModel::danachLaden(QFuture<void> arbeit) {
    return danach(this, arbeit, [this] { return Laden(); });
}

// The one path for deleting all five kinds: check the id, get the database, ask, delete on the
// thread pool, reload. The kinds differ only in their texts and in the function that picks the
// collection.
QFuture<void> StammdatenSeiteViewModel::loeschen(const std::optional<std::string>& id, const QString& titel,
                                                 const QString& text,
                                                 std::function<MongoSammlung(const Datenbank&)> sammlung) {
    // A record without an id has no stored document, so nothing is asked.
    if (!id)
        return Fertig();
    // Id and texts are copied into the lambda. `id` refers into a row, and a reload while the
    // question is open would replace that row.
    return mitDatenbank([this, id = *id, titel, text, sammlung = std::move(sammlung)](DatenbankZeiger db) {
        // Asked only once there is a database, so nobody confirms a deletion that could not be
        // carried out.
        return danach(this,
                      m_dialoge.Fragen(titel, text, QStringLiteral("Löschen"), QStringLiteral("Abbrechen")),
                      [this, db, id, sammlung](bool loeschen) {
                          if (!loeschen)
                              return Fertig();
                          // The task holds `db` as a shared pointer, which keeps the database
                          // object alive until the deletion is done.
                          return danachLaden(QtConcurrent::run([db, id, sammlung] {
                              // A document already gone deletes nothing and is fine: the reload shows what
                              // is.
                              Kern::Datenbank::BsonDokument filter;
                              // `_id` is unique within a MongoDB collection, so the filter matches
                              // at most one document.
                              Kern::Datenbank::BsonHilfen::Mit(filter, "_id",
                                                               Kern::Datenbank::BsonHilfen::KennungWert(id));
                              sammlung(*db).LoeschenEins(filter, {});
                          }));
                      });
    });
}

// ---- practitioners ----

QFuture<void> StammdatenSeiteViewModel::BehandlerNeu() {
    // The flag is true while the page shows no practitioner. It goes by the rows of the last load,
    // not by a new look into the database.
    return zeigen(new BehandlerViewModel(m_umgebung, std::nullopt, m_behandler->anzahl() == 0, this));
}

QFuture<void> StammdatenSeiteViewModel::BehandlerBearbeiten(BehandlerZeile* zeile) {
    if (!zeile)
        return Fertig();
    // The dialog is given the record as the row holds it from the last load. The flag for the
    // first practitioner is false here, whatever the list contains.
    return zeigen(new BehandlerViewModel(m_umgebung, zeile->satz(), false, this));
}

QFuture<void> StammdatenSeiteViewModel::BehandlerAlsStandard(BehandlerZeile* zeile) {
    // The settings refer to the default practitioner by id, so one without an id cannot be chosen.
    if (!zeile || !zeile->satz().Id)
        return Fertig();
    return mitDatenbank([this, id = *zeile->satz().Id](DatenbankZeiger db) {
        // The mark on the rows is not moved here; the reload reads the settings again and marks
        // the new default.
        return danachLaden(QtConcurrent::run([db, id] {
            // Only the default changes, on the settings as stored now and under their version check.
            db->Einstellungen().Aendern(
                [&id](Kern::Modell::PraxisEinstellungen& einstellungen) {
                    einstellungen.StandardBehandlerId = id;
                },
                {});
        }));
    });
}

QFuture<void> StammdatenSeiteViewModel::BehandlerLoeschen(BehandlerZeile* zeile) {
    if (!zeile)
        return Fertig();
    // This reference into the row is used only to build the arguments below, before anything
    // waits.
    const auto& b = zeile->satz();
    // Only the practitioner's document is deleted. The settings are not written here; the reload
    // works out the default from the stored id and the practitioners that remain.
    return loeschen(b.Id, QStringLiteral("Behandler löschen?"),
                    Q(b.Name) + QStringLiteral(" wird gelöscht, auch das E-Mail-Konto. Gespeicherte Rezepte "
                                               "behalten den Namen des Behandlers."),
                    [](const Datenbank& db) { return db.Behandler().Sammlung(); });
}

// ---- recipients and text blocks ----

QFuture<void> StammdatenSeiteViewModel::EmpfaengerNeu() {
    // An empty optional in place of a record opens the dialog for a new one;
    // `EmpfaengerBearbeiten` passes the row's record instead.
    return zeigen(new EmpfaengerViewModel(m_umgebung, std::nullopt, this));
}

QFuture<void> StammdatenSeiteViewModel::EmpfaengerBearbeiten(EmpfaengerZeile* zeile) {
    if (!zeile)
        return Fertig();
    return zeigen(new EmpfaengerViewModel(m_umgebung, zeile->satz(), this));
}

QFuture<void> StammdatenSeiteViewModel::EmpfaengerLoeschen(EmpfaengerZeile* zeile) {
    if (!zeile)
        return Fertig();
    const auto& e = zeile->satz();
    return loeschen(
        e.Id, QStringLiteral("Empfänger löschen?"),
        Q(e.Name) + QStringLiteral(" (") + Q(e.Email) +
            QStringLiteral(") steht dann beim Senden nicht mehr zur Wahl. Der Versandverlauf bleibt."),
        [](const Datenbank& db) { return db.Empfaenger().Sammlung(); });
}

QFuture<void> StammdatenSeiteViewModel::TextbausteinNeu() {
    return zeigen(new TextbausteinViewModel(m_umgebung, std::nullopt, this));
}

QFuture<void> StammdatenSeiteViewModel::TextbausteinBearbeiten(TextbausteinZeile* zeile) {
    if (!zeile)
        return Fertig();
    return zeigen(new TextbausteinViewModel(m_umgebung, zeile->satz(), this));
}

QFuture<void> StammdatenSeiteViewModel::TextbausteinLoeschen(TextbausteinZeile* zeile) {
    if (!zeile)
        return Fertig();
    const auto& t = zeile->satz();
    // Text blocks have no name to show, so the question quotes the text itself, cut by `Kurz` to
    // stay readable when the block is long.
    return loeschen(t.Id, QStringLiteral("Textbaustein löschen?"),
                    QStringLiteral("„") + Q(Kurz(t.Text)) +
                        QStringLiteral("“ wird gelöscht. Rezepte, die ihn enthalten, bleiben unverändert."),
                    [](const Datenbank& db) { return db.Textbausteine().Sammlung(); });
}

// ---- favourites ----

QFuture<void> StammdatenSeiteViewModel::FavoritUmbenennen(FavoritZeile* zeile) {
    if (!zeile)
        return Fertig();
    // The favourite is copied out of the row, since both the prompt and the later write need it
    // and a reload may replace the row in between.
    return mitDatenbank([this, favorit = zeile->satz()](DatenbankZeiger db) {
        const auto eingabe =
            m_dialoge.TextEingeben(QStringLiteral("Favorit umbenennen"),
                                   QStringLiteral("Neuer Name des Favoriten:"), Q(favorit.Bezeichnung));
        return danach(this, eingabe, [this, db, favorit](const std::optional<QString>& eingabe) {
            // Cancelling gives an empty optional, which becomes an empty string here, so one test
            // covers it and blank input. "  Husten " is stored as "Husten".
            const auto name = eingabe ? eingabe->trimmed() : QString();
            // Cancelled, or only blanks: a favourite without a name could not be found again.
            if (name.isEmpty())
                return Fertig();
            // A second copy, because what the lambda captured is const inside it.
            auto neu = favorit;
            neu.Bezeichnung = name.toStdString();
            // The whole favourite is handed to the store, with everything but the name as the row
            // had it.
            return danachLaden(QtConcurrent::run([db, neu] { db->Favoriten().Speichern(neu, {}); }));
        });
    });
}

QFuture<void> StammdatenSeiteViewModel::FavoritLoeschen(FavoritZeile* zeile) {
    if (!zeile)
        return Fertig();
    const auto& f = zeile->satz();
    return loeschen(f.Id, QStringLiteral("Favorit löschen?"),
                    QStringLiteral("Der Favorit „") + Q(f.Bezeichnung) +
                        QStringLiteral("“ wird gelöscht. Rezepte, die daraus entstanden sind, bleiben."),
                    [](const Datenbank& db) { return db.Favoriten().Sammlung(); });
}

// ---- print layouts ----

QFuture<void> StammdatenSeiteViewModel::DrucklayoutNeu() {
    // Counts the rows on the page: with none the suggested name is "Rezept A5", with two it is
    // "Rezept A5 (3)".
    const auto anzahl = m_drucklayouts->anzahl();
    // The first layout of the practice becomes its standard one.
    auto layout = Kern::Druck::Drucklayouts::Vorschlag(
        anzahl == 0 ? std::string("Rezept A5") : "Rezept A5 (" + std::to_string(anzahl + 1) + ")");
    layout.Standard = anzahl == 0;
    return zeigen(new DrucklayoutViewModel(m_umgebung, m_dialoge, std::move(layout), this));
}

QFuture<void> StammdatenSeiteViewModel::DrucklayoutBearbeiten(DrucklayoutZeile* zeile) {
    if (!zeile)
        return Fertig();
    return zeigen(new DrucklayoutViewModel(m_umgebung, m_dialoge, zeile->satz(), this));
}

QFuture<void> StammdatenSeiteViewModel::DrucklayoutKopieren(DrucklayoutZeile* zeile) {
    if (!zeile)
        return Fertig();
    // Without an id the designer stores the copy as a new layout.
    auto kopie = zeile->satz();
    // The changes go to a copy, so the row on the page keeps its id, name and flag while the
    // designer is open.
    kopie.Id.reset();
    kopie.Name += " (Kopie)";
    // A copy of the standard layout would otherwise be a second one marked as standard.
    kopie.Standard = false;
    return zeigen(new DrucklayoutViewModel(m_umgebung, m_dialoge, std::move(kopie), this));
}

QFuture<void> StammdatenSeiteViewModel::DrucklayoutAlsStandard(DrucklayoutZeile* zeile) {
    // The layout is picked by its id in the database, so one that was never stored cannot become
    // the standard.
    if (!zeile || !zeile->satz().Id)
        return Fertig();
    // Only the flags change, on the stored layouts: the row's copy may be older than another
    // workstation's edit of the layout.
    return mitDatenbank([this, gewaehlt = *zeile->satz().Id](DatenbankZeiger db) {
        // The reload is needed for more than one row, as the former standard layout loses its mark
        // as well.
        return danachLaden(
            QtConcurrent::run([db, gewaehlt] { Kern::Datenbank::StandardlayoutSetzen(*db, gewaehlt, {}); }));
    });
}

QFuture<void> StammdatenSeiteViewModel::DrucklayoutLoeschen(DrucklayoutZeile* zeile) {
    if (!zeile)
        return Fertig();
    const auto& l = zeile->satz();
    // The consequence named in the question depends on the row's flag: losing the standard layout
    // affects prescriptions without a layout of their own, losing another one only shortens the
    // choice.
    const auto folge = l.Standard
                           ? QStringLiteral("Rezepte ohne eigene Vorlage drucken danach mit der festen "
                                            "Standardvorlage, bis eine andere Vorlage Standard ist.")
                           : QStringLiteral("Beim Drucken steht sie danach nicht mehr zur Wahl.");
    return loeschen(l.Id, QStringLiteral("Druckvorlage löschen?"),
                    QStringLiteral("Die Vorlage „") + Q(l.Name) + QStringLiteral("“ wird gelöscht. ") + folge,
                    [](const Datenbank& db) { return db.Drucklayouts().Sammlung(); });
}

} // namespace Ordavin::ViewModels
