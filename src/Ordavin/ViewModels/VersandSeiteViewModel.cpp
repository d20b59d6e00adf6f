/*
 * Reads the send history on the thread pool and puts the result into the page's list.
 * Aktualisieren() numbers the load, fetches the database on the calling thread and starts the
 * query; uebernehmen() receives the result and applies it only if its number is still the newest.
 * A failure travels back as part of the result and becomes a message on the page.
 */
#include "VersandSeiteViewModel.h"

#include "Datenbankhinweise.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Ordavin::ViewModels {

namespace {

// Serves both ways to fail: getting the database and reading from it.
QString Ladefehler(std::exception_ptr fehler) {
    return QStringLiteral("Der Versandverlauf ließ sich nicht laden (") + Befehl::meldungAus(fehler) +
           QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");
}

} // namespace

/// What a load read on the thread pool, or why it failed.
struct VersandSeiteViewModel::Geladen {
    // Travels with the result so that uebernehmen() can compare it with m_ladung.
    std::uint64_t ladung = 0;
    std::vector<Kern::Modell::Versandeintrag> eintraege;
    // Null on success; when it is set, the rows are empty.
    std::exception_ptr fehler;
};

VersandSeiteViewModel::VersandSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_eintraege(new Liste<VersandZeile>(this)) {
    m_aktualisieren = Befehl::async([this] { return Aktualisieren(); },
                                    [this](const QString& meldung) { setMeldung(meldung); }, {}, this);
}

void VersandSeiteViewModel::setMeldung(const std::optional<QString>& meldung) {
    // Whether the page counts as empty depends on the message and on loading too, so both setters
    // also announce leerChanged.
    setzen(m_meldung, meldung, &VersandSeiteViewModel::meldungChanged, &VersandSeiteViewModel::leerChanged);
}

void VersandSeiteViewModel::setLaedt(bool laedt) {
    setzen(m_laedt, laedt, &VersandSeiteViewModel::laedtChanged, &VersandSeiteViewModel::leerChanged);
}

QFuture<void> VersandSeiteViewModel::Aktualisieren() {
    // Every load outdates the ones before it, also one that finds no database.
    const auto ladung = ++m_ladung;
    std::shared_ptr<Kern::Datenbank::Datenbank> db;
    try {
        db = m_umgebung->Datenbank();
    } catch (...) {
        // An overtaken load may have left the loading mark set, and its result will be dropped, so
        // the mark has to be cleared on this early exit and on the next.
        setLaedt(false);
        setMeldung(Ladefehler(std::current_exception()));
        return QtFuture::makeReadyFuture();
    }
    if (!db) {
        setLaedt(false);
        setMeldung(QString::fromUtf8(KeineDatenbank));
        return QtFuture::makeReadyFuture();
    }
    setLaedt(true);
    // Captures the database and the number but not the page, so the query does not depend on the
    // page still existing.
    return danach(this, QtConcurrent::run([db, ladung] {
                      Geladen geladen;
                      geladen.ladung = ladung;
                      try {
                          geladen.eintraege = db->Versand().Neueste(Hoechstzahl, {});
                      } catch (...) {
                          // Caught here so that the failure keeps its load number and can be
                          // dropped when outdated.
                          geladen.fehler = std::current_exception();
                      }
                      return geladen;
                  }),
                  [this](Geladen geladen) { uebernehmen(std::move(geladen)); });
}

void VersandSeiteViewModel::uebernehmen(Geladen geladen) {
    // A load that a newer one has overtaken shows nothing: its rows or its failure are older than what
    // the user asked for last.
    if (geladen.ladung != m_ladung)
        return;
    if (geladen.fehler) {
        setMeldung(Ladefehler(geladen.fehler));
    } else {
        std::vector<std::unique_ptr<VersandZeile>> zeilen;
        zeilen.reserve(geladen.eintraege.size());
        for (auto& eintrag : geladen.eintraege)
            zeilen.push_back(std::make_unique<VersandZeile>(std::move(eintrag)));
        m_eintraege->ersetzen(std::move(zeilen));
        setMeldung(std::nullopt);
    }
    // Comes after the rows are in place; otherwise the page could briefly count as empty.
    setLaedt(false);
    // The row count may have changed without either setter noticing a change, so this is sent in
    // any case.
    emit leerChanged();
}

} // namespace Ordavin::ViewModels
