/*
 * Brings earlier prescriptions, favourites and text blocks into the prescription being edited, and
 * saves new favourites and text blocks from it. Templates with structured lines are merged into
 * the present lines or taken as a copy, and converted when their dosage form differs; old ones
 * that exist as text are first matched line by line against the library on a worker. Each of these
 * paths ends in the editor's lines, followed by the intake note, which is filled in just where it
 * is blank. Work on the library's text matching and on saving runs in the background, and its
 * continuations read the editor's state as it is by then.
 */
#include "Rezeptvorlagen.h"

#include "Befehl.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "RezeptViewModel.h"
#include "Rezeptzeilen.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Dokumente/RezeptBearbeitung.h>
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <Ordavin.Kern/Dokumente/Zeilenabgleich.h>
#include <QtConcurrent/QtConcurrentRun>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>
#include <algorithm>

namespace Ordavin::ViewModels {

using Kern::Bibliothek::Uebernahme;
using Kern::Dokumente::Abgleich;
using Kern::Dokumente::RezeptBearbeitung;
using Kern::Dokumente::RezeptText;
using Kern::Dokumente::Zeilenabgleich;
using Kern::Modell::Favorit;
using Kern::Modell::Position;
using Kern::Modell::RezepturVerweis;
using Kern::Modell::Textbaustein;
using Velmora::Core::Dezimal;
using Form = Kern::Modell::Darreichungsform;
namespace Modell = Kern::Modell;
namespace Format = Velmora::Core::GermanFormat;

namespace {

std::string Darreichung(Form form) {
    return RezeptText::Darreichung(form);
}

// Null, empty and blank texts all count as missing. Callers rely on a false result to dereference
// the optional.
bool Leer(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

/// Replaces the rows of the list with one row per record that `machen` gives one for.
template <typename Zeile, typename Satz, typename Machen>
void Fuellen(Liste<Zeile>& liste, const std::vector<Satz>& saetze, Machen machen) {
    std::vector<std::unique_ptr<Zeile>> zeilen;
    zeilen.reserve(saetze.size());
    // A record for which the function returns null gets no row, so the list can be shorter than
    // the records.
    for (const auto& satz : saetze)
        if (auto zeile = machen(satz))
            zeilen.push_back(std::move(zeile));
    liste.ersetzen(std::move(zeilen));
}

} // namespace

Rezeptvorlagen::Rezeptvorlagen(RezeptViewModel& editor, Rezeptzeilen& zeilen, Dialoge::IDialoge& dialoge,
                               QObject* parent)
    : ViewModel(parent), m_editor(editor), m_zeilen(zeilen), m_dialoge(dialoge),
      m_fruehere(new Liste<VorlageViewModel>(this)), m_favoriten(new Liste<VorlageViewModel>(this)),
      m_textbausteine(new Liste<TextbausteinZeile>(this)) {}

void Rezeptvorlagen::FruehereZeigen(const std::vector<Modell::Rezept>& rezepte,
                                    const std::optional<std::string>& bearbeitet) {
    // Without an id of an edited prescription, no record is left out. The id may be captured by
    // reference because the rows are built before this call returns; the handler given to each row
    // outlives it and captures just this object.
    Fuellen(*m_fruehere, rezepte, [this, &bearbeitet](const Modell::Rezept& rezept) {
        // The prescription being edited is no earlier one.
        return bearbeitet && rezept.Id == bearbeitet
                   ? nullptr
                   : VorlageViewModel::AusRezept(
                         rezept, [this](const Modell::Rezept& r) { Uebernehmen(r); }, m_editor.Fehlerziel());
    });
    emit fruehereChanged();
}

void Rezeptvorlagen::FavoritenZeigen(const std::vector<Favorit>& favoriten) {
    Fuellen(*m_favoriten, favoriten, [this](const Favorit& favorit) {
        return VorlageViewModel::AusFavorit(
            favorit, [this](const Favorit& f) { Uebernehmen(f); }, m_editor.Fehlerziel());
    });
    emit favoritenChanged();
}

void Rezeptvorlagen::TextbausteineZeigen(const std::vector<Textbaustein>& bausteine) {
    Fuellen(*m_textbausteine, bausteine,
            [](const Textbaustein& baustein) { return std::make_unique<TextbausteinZeile>(baustein); });
}

void Rezeptvorlagen::Uebernehmen(const Modell::Rezept& rezept) {
    // An old prescription is taken over from its text, not from its lines. The future is dropped
    // on purpose, since TextUebernehmen reports a failed match itself.
    if (rezept.IstAltrezept()) {
        (void)TextUebernehmen(rezept.AltText.value_or(std::string()), rezept.Einnahmehinweis);
        return;
    }
    VorlageUebernehmen(rezept.Positionen, rezept.Rezepturen, rezept.Darreichungsform, rezept.Einnahmehinweis,
                       rezept.AnzahlTagesdosen);
}

void Rezeptvorlagen::Uebernehmen(const Favorit& favorit) {
    // The text is used just when the favourite is marked for checking and has a text that is not
    // blank; otherwise its lines are taken. A favourite passes on no number of daily doses, so the
    // editor's own stays.
    if (favorit.MussGeprueftWerden && !Leer(favorit.AltText)) {
        (void)TextUebernehmen(*favorit.AltText, favorit.Einnahmehinweis);
        return;
    }
    VorlageUebernehmen(favorit.Positionen, favorit.Rezepturen, favorit.Darreichungsform,
                       favorit.Einnahmehinweis, std::nullopt);
}

void Rezeptvorlagen::VorlageUebernehmen(const std::vector<Position>& positionen,
                                        const std::vector<RezepturVerweis>& rezepturen, Form form,
                                        const std::optional<std::string>& einnahmehinweis,
                                        std::optional<std::int32_t> tagesdosen, bool alsKopie) {
    // An editor that shows an old text takes no template, neither its lines nor its notes.
    if (m_editor.Alttext())
        return;
    // This is the result for a copy: the template's own lines and formulas, with no regard to what
    // the editor holds. For a card it is replaced by the merge below.
    Kern::Dokumente::Bearbeitung bearbeitung{positionen, rezepturen, {}};
    if (!alsKopie) {
        Uebernahme inhalt;
        inhalt.Positionen = positionen;
        inhalt.Rezeptart = Kern::Modell::Rezeptart::Arzneimittel;
        bearbeitung =
            RezeptBearbeitung::Hinzufuegen(m_zeilen.AktuellePositionen(), m_zeilen.Rezepturen(), inhalt);
        // The merge is given the lines alone, so the template's formula references are added here,
        // except those the prescription already has. With formulas A and B in the prescription, a
        // template that names B and C adds C.
        for (const auto& verweis : rezepturen)
            if (std::none_of(m_zeilen.Rezepturen().begin(), m_zeilen.Rezepturen().end(),
                             [&](const RezepturVerweis& r) { return r.DokumentId == verweis.DokumentId; }))
                bearbeitung.Rezepturen.push_back(verweis);
    }

    // An unknown form gives nothing to convert from, and an equal one needs no conversion; in both
    // cases the amounts stay as they are. The editor's form is the target and is not changed by
    // the template's.
    if (form != Form::Unbekannt && form != m_editor.Darreichungsform()) {
        const auto vorher = "Die Vorlage war für " + Darreichung(form) + "; die Mengen für " +
                            Darreichung(m_editor.Darreichungsform());
        try {
            if (m_editor.Bibliotheksfehler())
                throw std::runtime_error(m_editor.Bibliotheksfehler()->toStdString());
            // The conversion goes over the merged list, so lines that were there before pass
            // through it as well. Its result is kept apart until it is complete: if the library
            // throws, the merged lines are still whole for the fallback.
            auto gewechselt =
                RezeptBearbeitung::FormWechseln(bearbeitung.Positionen, bearbeitung.Rezepturen,
                                                m_editor.Darreichungsform(), *m_editor.Bibliothek());
            // The hints are put together before the merged result is overwritten, as its own hints
            // are among them. The reader sees the change of form first, then what the merge had to
            // say, then what the conversion had to say.
            std::vector<std::string> hinweise{vorher + " kommen aus der Bibliothek."};
            hinweise.insert(hinweise.end(), bearbeitung.Hinweise.begin(), bearbeitung.Hinweise.end());
            hinweise.insert(hinweise.end(), gewechselt.Hinweise.begin(), gewechselt.Hinweise.end());
            bearbeitung = {std::move(gewechselt.Positionen), std::move(gewechselt.Rezepturen),
                           std::move(hinweise)};
        } catch (...) {
            // The lines come over as the template has them; the card says what is missing.
            bearbeitung.Hinweise.insert(bearbeitung.Hinweise.begin(),
                                        vorher + " ließen sich nicht aus der Bibliothek holen (" +
                                            Befehl::meldungAus(std::current_exception()).toStdString() +
                                            "). Bitte die Mengen selbst prüfen.");
        }
    }
    m_zeilen.Anwenden(bearbeitung);
    EinnahmehinweisErgaenzen(einnahmehinweis);
    // The template's number fills a gap and never replaces an entry: 14 is taken when the editor
    // has no number, but not when it has 7, and a template with 0 sets nothing.
    if (!m_zeilen.AnzahlTagesdosen() && tagesdosen && *tagesdosen > 0)
        m_zeilen.SetAnzahlTagesdosen(Dezimal(*tagesdosen));
}

void Rezeptvorlagen::EinnahmehinweisErgaenzen(const std::optional<std::string>& hinweis) {
    // A note already typed wins over the template's, whichever path the template came by.
    if (m_editor.einnahmehinweis().trimmed().isEmpty() && !Leer(hinweis))
        m_editor.setEinnahmehinweis(Q(*hinweis));
}

namespace {

/// The lines of an old text that are not blank, for a hint that names them.
std::string Zeilen(const std::string& text) {
    std::string zeilen;
    std::size_t anfang = 0;
    while (anfang <= text.size()) {
        // Without a further line break, find gives npos, and the minimum turns it into the end of
        // the text. The next start then lies one past the end, which stops the loop. For a text of
        // "a", a blank line and " b", the starts are 0, 2 and 3, then 6 against a size of 5, and
        // the result is "a; b".
        const auto ende = std::min(text.find('\n', anfang), text.size());
        const auto zeile = Velmora::Core::Text::Trim(std::string_view(text).substr(anfang, ende - anfang));
        if (!zeile.empty())
            zeilen += (zeilen.empty() ? "" : "; ") + std::string(zeile);
        anfang = ende + 1;
    }
    return zeilen;
}

} // namespace

QFuture<Abgleich> Rezeptvorlagen::Abgleichen(const std::string& text) {
    // The library, the text and the form are captured before the worker starts, so it never
    // reaches into the editor, and a form changed meanwhile does not affect this match. Callers
    // ask for a library error first, because the library is dereferenced without a check.
    return QtConcurrent::run([bibliothek = m_editor.Bibliothek(), text, form = m_editor.Darreichungsform()] {
        return Zeilenabgleich::Abgleichen(text, *bibliothek, form, {});
    });
}

QFuture<void> Rezeptvorlagen::TextUebernehmen(const std::string& text,
                                              const std::optional<std::string>& einnahmehinweis) {
    if (m_editor.Alttext())
        return Fertig();
    // Nothing can be matched without the library, so the hint lists the old text's lines for the
    // user to see, and the lines in the editor stay as they are. The intake note needs no library
    // and is still taken.
    if (m_editor.Bibliotheksfehler()) {
        m_zeilen.HinweiseZeigen(
            {"Ohne Bibliothek ließen sich diese Zeilen nicht übernehmen: " + Zeilen(text)});
        EinnahmehinweisErgaenzen(einnahmehinweis);
        return Fertig();
    }
    // The note is captured by value, since the caller's reference may be gone when the match is
    // done.
    return danach(this, Abgleichen(text), [this, einnahmehinweis](QFuture<Abgleich> fertig) {
        try {
            const auto ergebnis = fertig.result();
            Uebernahme inhalt;
            inhalt.Positionen = ergebnis.Positionen;
            inhalt.Rezeptart = Kern::Modell::Rezeptart::Arzneimittel;
            // The present lines are read now and not when the match started, so the merge builds
            // on what was edited in between.
            auto bearbeitung =
                RezeptBearbeitung::Hinzufuegen(m_zeilen.AktuellePositionen(), m_zeilen.Rezepturen(), inhalt);
            // What the match has to say about the old text comes before what the merge has to say
            // about its lines.
            auto hinweise = ergebnis.Hinweise();
            hinweise.insert(hinweise.end(), bearbeitung.Hinweise.begin(), bearbeitung.Hinweise.end());
            bearbeitung.Hinweise = std::move(hinweise);
            m_zeilen.Anwenden(bearbeitung);
            EinnahmehinweisErgaenzen(einnahmehinweis);
        } catch (...) {
            // Nobody awaits a card's take-over: its failure is shown here.
            m_editor.Fehlerziel()(Befehl::meldungAus(std::current_exception()));
        }
    });
}

QFuture<void> Rezeptvorlagen::VorlageAnwenden(const Modell::Rezept& vorlage) {
    // The practitioner is chosen by id from the editor's list. If the template names none, or one
    // that is not in the list, the present choice stays.
    if (vorlage.BehandlerId)
        for (const auto& behandler : m_editor.BehandlerListe())
            if (behandler.Id == vorlage.BehandlerId)
                m_editor.SetAusgewaehlterBehandler(behandler);
    if (!vorlage.IstAltrezept()) {
        // A copy equals its original: every line with its formula and amounts and both notes, taken as
        // they stand rather than merged like a card taken into a prescription.
        VorlageUebernehmen(vorlage.Positionen, vorlage.Rezepturen, vorlage.Darreichungsform,
                           vorlage.Einnahmehinweis, vorlage.AnzahlTagesdosen, true);
        if (m_editor.zubereitungshinweis().trimmed().isEmpty() && !Leer(vorlage.Zubereitungshinweis))
            m_editor.setZubereitungshinweis(Q(*vorlage.Zubereitungshinweis));
        // Taking the lines over has already set its own hints. They are read back and put behind
        // this one, so that the source and its date come first and no hint about amounts is lost.
        std::vector<std::string> hinweise{"Übernommen aus dem Rezept vom " + Format::Date(vorlage.Datum) +
                                          ". Bitte prüfen und speichern."};
        for (const auto& hinweis : m_zeilen.hinweise())
            hinweise.push_back(hinweis.toStdString());
        m_zeilen.HinweiseZeigen(hinweise);
        return Fertig();
    }
    const auto text = vorlage.AltText.value_or(std::string());
    // An old prescription has text alone to offer, so the rest follows the way of TextUebernehmen,
    // except that the matched lines are not merged.
    if (m_editor.Bibliotheksfehler()) {
        m_zeilen.HinweiseZeigen(
            {"Ohne Bibliothek ließen sich diese Zeilen nicht übernehmen: " + Zeilen(text)});
        EinnahmehinweisErgaenzen(vorlage.Einnahmehinweis);
        return Fertig();
    }
    return danach(this, Abgleichen(text), [this, vorlage](QFuture<Abgleich> fertig) {
        // A failed match is thrown again here and is not caught in this continuation, whereas a
        // card's take-over shows the error itself.
        const auto ergebnis = fertig.result();
        // The matched lines go in alone, without formula references and without the lines the
        // editor holds, in keeping with a copy.
        m_zeilen.Anwenden({ergebnis.Positionen, {}, ergebnis.Hinweise()});
        EinnahmehinweisErgaenzen(vorlage.Einnahmehinweis);
    });
}

void Rezeptvorlagen::TextbausteinEinfuegen(const std::optional<Textbaustein>& baustein) {
    if (!baustein)
        return;
    const auto text = Q(baustein->Text);
    if (m_editor.einnahmehinweis().trimmed().isEmpty()) {
        m_editor.setEinnahmehinweis(text);
        return;
    }
    QString hinweis = m_editor.einnahmehinweis();
    // Trailing spaces and line breaks are cut off so that exactly one line break stands between
    // the old note and the block: "Warm trinken", a space and a line break, followed by "Vor dem
    // Essen", give two lines with no blank one between them.
    while (!hinweis.isEmpty() && hinweis.back().isSpace())
        hinweis.chop(1);
    m_editor.setEinnahmehinweis(hinweis + u'\n' + text);
}

// The second argument is the subject of the sentence, article included, as in "Der Favorit ließ
// sich nicht speichern". The callers pass the exception they are just handling.
void Rezeptvorlagen::Speicherfehler(const QString& titel, const QString& was, std::exception_ptr fehler) {
    m_dialoge.Melden(titel,
                     was + QStringLiteral(" ließ sich nicht speichern (") + Befehl::meldungAus(fehler) +
                         QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist."));
}

QFuture<void> Rezeptvorlagen::AlsTextbausteinMerken() {
    const auto text = m_editor.einnahmehinweis().trimmed();
    // Without a database or with a blank note there is nothing to save, and the caller gets a
    // finished future without any message.
    if (!m_editor.ErreichteDatenbank() || text.isEmpty())
        return Fertig();
    Textbaustein neu;
    neu.Text = text.toStdString();
    // The worker gets its own copies of the database pointer and the record, so edits made during
    // the save do not reach it.
    auto gespeichert = QtConcurrent::run(
        [db = m_editor.ErreichteDatenbank(), neu] { return db->Textbausteine().Speichern(neu, {}); });
    return danach(this, gespeichert, [this](QFuture<Textbaustein> fertig) {
        try {
            // A failed save is thrown by result(), before the list is touched, so a row appears
            // just for a stored block. The row is built from the record the database returned, not
            // from the one sent.
            m_textbausteine->anhaengen(std::make_unique<TextbausteinZeile>(fertig.result()));
            m_zeilen.HinweiseZeigen({"Der Einnahmehinweis steht jetzt bei den Textbausteinen."});
        } catch (...) {
            Speicherfehler(QStringLiteral("Textbaustein nicht gespeichert"),
                           QStringLiteral("Der Textbaustein"), std::current_exception());
        }
    });
}

QFuture<void> Rezeptvorlagen::AlsFavoritSpeichern() {
    if (!m_editor.ErreichteDatenbank() || m_zeilen.keinePositionen())
        return Fertig();
    const auto positionen = m_zeilen.AktuellePositionen();
    // The suggested name is that of the first formula, or that of the first line if there is no
    // formula. The check for an empty prescription above is what makes the first line certain to
    // exist.
    const auto vorschlag =
        Q(!m_zeilen.Rezepturen().empty() ? m_zeilen.Rezepturen().front().Name : positionen.front().Name);
    auto name = m_dialoge.TextEingeben(
        QStringLiteral("Als Favorit speichern"),
        QStringLiteral("Unter welchem Namen soll das Rezept bei den Favoriten stehen?"), vorschlag);
    return danach(this, name, [this](QFuture<std::optional<QString>> eingegeben) -> QFuture<void> {
        const auto bezeichnung = eingegeben.result();
        // A cancelled dialog gives no value and a blank entry counts the same: nothing is saved
        // and nothing is reported.
        if (!bezeichnung || bezeichnung->trimmed().isEmpty())
            return Fertig();
        Favorit neu;
        neu.Bezeichnung = bezeichnung->trimmed().toStdString();
        neu.Darreichungsform = m_editor.Darreichungsform();
        // Lines, formulas, form and note are read after the name was given. The earlier copy of
        // the lines served the suggestion alone.
        neu.Positionen = m_zeilen.AktuellePositionen();
        neu.Rezepturen = m_zeilen.Rezepturen();
        const auto hinweis = m_editor.einnahmehinweis().trimmed();
        if (!hinweis.isEmpty())
            neu.Einnahmehinweis = hinweis.toStdString();
        auto gespeichert = QtConcurrent::run(
            [db = m_editor.ErreichteDatenbank(), neu] { return db->Favoriten().Speichern(neu, {}); });
        return danach(this, gespeichert, [this](QFuture<Favorit> fertig) {
            try {
                const auto favorit = fertig.result();
                // The new card gets the same handler as those from FavoritenZeigen, so it can be
                // taken into a prescription at once, without loading the list again.
                m_favoriten->anhaengen(VorlageViewModel::AusFavorit(
                    favorit, [this](const Favorit& f) { Uebernehmen(f); }, m_editor.Fehlerziel()));
                emit favoritenChanged();
                m_zeilen.HinweiseZeigen({"„" + favorit.Bezeichnung + "“ steht jetzt bei den Favoriten."});
            } catch (...) {
                Speicherfehler(QStringLiteral("Favorit nicht gespeichert"), QStringLiteral("Der Favorit"),
                               std::current_exception());
            }
        });
    });
}

} // namespace Ordavin::ViewModels
