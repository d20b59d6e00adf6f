#include "EinrichtungViewModel.h"

#include "Ordavin/Arbeitsumgebung.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Ordavin::ViewModels {

EinrichtungViewModel::EinrichtungViewModel(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge&,
                                           bool ersterStart, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_ersterStart(ersterStart),
      m_speichern(Befehl::async([this] { return speichern(); }, [this](const QString& m) { setFehler(m); },
                                {}, this)),
      m_abbrechen(Befehl::sync([this] { emit abgebrochen(); }, [this](const QString& m) { setFehler(m); }, {},
                               this)) {
    const auto einstellungen = m_umgebung->Einstellungen();
    const Kern::Einstellungen::DatenbankZugang zugang =
        einstellungen.Datenbank.value_or(Kern::Einstellungen::DatenbankZugang{});
    m_server = QString::fromStdString(zugang.Server);
    m_port = zugang.Port;
    m_benutzer = QString::fromStdString(zugang.Benutzer.value_or(std::string()));
    // The stored password stays protected; an empty field keeps it.
}

QString EinrichtungViewModel::titel() const {
    return m_ersterStart ? QStringLiteral("Ordavin einrichten") : QStringLiteral("Einstellungen");
}

QFuture<void> EinrichtungViewModel::speichern() {
    setFehler({});
    auto einstellungen = m_umgebung->Einstellungen();
    auto zugang = einstellungen.Datenbank.value_or(Kern::Einstellungen::DatenbankZugang{});
    zugang.Server = m_server.trimmed().toStdString();
    zugang.Port = m_port;
    const auto benutzer = m_benutzer.trimmed();
    zugang.Benutzer = benutzer.isEmpty() ? std::nullopt : std::optional(benutzer.toStdString());
    const auto kennwort = m_kennwort.toStdString();
    return QtConcurrent::run([umgebung = m_umgebung, einstellungen, zugang, kennwort]() mutable {
               if (!kennwort.empty())
                   zugang.KennwortGeschuetzt = umgebung->Schutz().Schuetzen(kennwort);
               einstellungen.Datenbank = zugang;
               umgebung->EinstellungenUebernehmen(einstellungen);
           })
        .then(this, [this] {
            setKennwort({});
            emit gespeichert();
        });
}

} // namespace Ordavin::ViewModels
