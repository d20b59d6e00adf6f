/*
 * Runs the library search behind the editor's search field and decides which hit goes into the
 * prescription. A changed text stops the older search and restarts a short timer; when that runs
 * out, the search goes to a worker, and its continuation fills the hit list unless a newer text
 * has come meanwhile. Two flags tie the list to the text: one says that the hits belong to it, the
 * other that a hit was asked for before they arrived.
 */
#include "Rezeptsuche.h"

#include "Fortsetzung.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace Ordavin::ViewModels {

using Kern::Bibliothek::BibliotheksArtikel;
using Kern::Bibliothek::BibliotheksTreffer;
using Kern::Bibliothek::IBibliothek;

Rezeptsuche::Rezeptsuche(Bibliotheksquelle bibliothek, std::function<bool()> gesperrt,
                         std::function<void(TrefferViewModel*)> uebernehmen, QObject* parent)
    : ViewModel(parent), m_bibliothek(std::move(bibliothek)), m_gesperrt(std::move(gesperrt)),
      m_uebernehmen(std::move(uebernehmen)), m_treffer(new Liste<TrefferViewModel>(this)),
      m_suchpause(new QTimer(this)) {
    m_suchpause->setSingleShot(true);
    m_suchpause->setInterval(Suchpause);
    connect(m_suchpause, &QTimer::timeout, this, &Rezeptsuche::SucheStarten);
}

// The stop is just a request, and nothing waits here. The worker holds the library by its own
// shared pointer and uses no member of this object, so it may still be running afterwards.
Rezeptsuche::~Rezeptsuche() {
    if (m_suche)
        m_suche->request_stop();
}

void Rezeptsuche::setSuchtext(const QString& text) {
    if (!setzen(m_suchtext, text, &Rezeptsuche::suchtextChanged))
        return;
    // The hits shown are the previous text's from now on, and a hit asked for before is not this text's.
    m_trefferZumText = false;
    m_nachSucheUebernehmen = false;
    if (m_suche)
        m_suche->request_stop();
    // Each text gets a stop source of its own. The older search keeps the one it started with,
    // which is now stopped, so its late result can be told from that of the current text.
    m_suche = std::make_shared<std::stop_source>();
    m_suchpause->stop();
    if (text.trimmed().isEmpty()) {
        SetAusgewaehlterTreffer(nullptr);
        m_treffer->leeren();
        setSucheOffen(false);
        SetSuchhinweis(std::nullopt);
        return;
    }
    // Each change starts the wait anew: with changes at 0, 80 and 150 ms and a pause of 120 ms,
    // one search starts at about 270 ms.
    m_suchpause->start();
}

void Rezeptsuche::SucheStarten() {
    const auto suche = m_suche;
    const QString text = m_suchtext;
    std::shared_ptr<IBibliothek> bibliothek;
    try {
        bibliothek = m_bibliothek();
    } catch (...) {
        // Without a library there is nothing to find; the banner says why.
        return;
    }
    auto treffer = QtConcurrent::run([bibliothek, text = text.toStdString(), stop = suche->get_token()] {
        return bibliothek->Suchen(text, Suchtreffer, stop);
    });
    danach(this, treffer, [this, suche, text](QFuture<std::vector<BibliotheksTreffer>> gefunden) {
        // This is the source captured at the start, not m_suche, which may belong to a newer text
        // by now. The check is needed even after a finished search, since the stop may have come
        // too late for the worker to notice.
        if (suche->stop_requested())
            return;
        std::vector<BibliotheksTreffer> liste;
        try {
            liste = gefunden.result();
        } catch (...) {
            // A failed search leaves the hit list as it was.
            return;
        }
        TrefferZeigen(std::move(liste), text);
    });
}

void Rezeptsuche::TrefferZeigen(std::vector<BibliotheksTreffer> treffer, const QString& text) {
    std::vector<std::unique_ptr<TrefferViewModel>> zeilen;
    for (auto& eintrag : treffer)
        zeilen.push_back(std::make_unique<TrefferViewModel>(std::move(eintrag)));
    // The selection is a plain pointer to a row of the list, so it is cleared before the rows are
    // replaced.
    SetAusgewaehlterTreffer(nullptr);
    m_treffer->ersetzen(std::move(zeilen));
    SetAusgewaehlterTreffer(m_treffer->at(0));
    m_trefferZumText = true;
    // A hit asked for early is taken now, without opening the list. The request is cleared first
    // so that it counts once; if nothing was found, it lapses and the hint below is shown.
    if (m_nachSucheUebernehmen) {
        m_nachSucheUebernehmen = false;
        if (m_treffer->anzahl() > 0) {
            TrefferUebernehmen(m_treffer->at(0));
            return;
        }
    }
    if (m_treffer->anzahl() > 0) {
        SetSuchhinweis(std::nullopt);
    } else {
        bool geladen = false;
        try {
            geladen = m_bibliothek()->Stand().Geladen;
        } catch (...) {
            // A library that cannot be asked counts as not loaded.
        }
        SetSuchhinweis(geladen
                           ? QStringLiteral("Nichts gefunden zu „") + text.trimmed() + QStringLiteral("“.")
                           : QStringLiteral("Die Bibliothek wird noch geladen …"));
    }
    setSucheOffen(true);
}

void Rezeptsuche::setSucheOffen(bool offen) {
    setzen(m_sucheOffen, offen, &Rezeptsuche::sucheOffenChanged);
}

void Rezeptsuche::SetSuchhinweis(std::optional<QString> hinweis) {
    setzen(m_suchhinweis, std::move(hinweis), &Rezeptsuche::suchhinweisChanged);
}

void Rezeptsuche::SetAusgewaehlterTreffer(TrefferViewModel* treffer) {
    setzen(m_ausgewaehlterTreffer, treffer, &Rezeptsuche::ausgewaehlterTrefferChanged);
}

void Rezeptsuche::SetArtikel(std::optional<BibliotheksArtikel> artikel) {
    if (artikel == m_artikel)
        return;
    m_artikel = std::move(artikel);
    // The old article goes once the views have let it go.
    if (m_artikelZeile)
        m_artikelZeile->deleteLater();
    m_artikelZeile = m_artikel ? new ArtikelZeile(*m_artikel, this) : nullptr;
    emit artikelChanged();
}

void Rezeptsuche::trefferWechseln(int schritt) {
    const int anzahl = m_treffer->anzahl();
    if (anzahl == 0)
        return;
    // Without a selection the index stays -1, so a step of 1 picks the first hit, and a step of -1
    // gives -2, which is clamped to 0. On the last of 12 hits, a step of 1 gives 12 and is clamped
    // to 11.
    int index = -1;
    for (int i = 0; i < anzahl; ++i)
        if (m_treffer->at(i) == m_ausgewaehlterTreffer)
            index = i;
    auto* treffer = m_treffer->at(std::clamp(index + schritt, 0, anzahl - 1));
    SetAusgewaehlterTreffer(treffer);
    try {
        SetArtikel(m_bibliothek()->Artikel(treffer->Treffer().DokumentId));
    } catch (...) {
        SetArtikel(std::nullopt);
    }
}

void Rezeptsuche::sucheSchliessen() {
    if (!m_suchtext.isEmpty())
        setSuchtext(QString());
    // An emptied text has closed the list already; this call is for a list that is open while the
    // text was empty before.
    setSucheOffen(false);
}

void Rezeptsuche::TrefferUebernehmen(TrefferViewModel* treffer) {
    if (!treffer && !m_trefferZumText && !m_suchtext.trimmed().isEmpty() && !m_gesperrt()) {
        // Enter came before the search of the text typed last: that search runs now, and its first hit
        // is taken when it comes. The hits on show belong to an older text and are never taken.
        m_nachSucheUebernehmen = true;
        // If the timer is no longer running, this text's search has already started, and the flag
        // alone makes its continuation take the hit.
        if (m_suchpause->isActive()) {
            m_suchpause->stop();
            SucheStarten();
        }
        return;
    }
    if (!treffer)
        treffer = m_ausgewaehlterTreffer ? m_ausgewaehlterTreffer : m_treffer->at(0);
    if (!treffer || m_gesperrt())
        return;
    m_uebernehmen(treffer);
}

} // namespace Ordavin::ViewModels
