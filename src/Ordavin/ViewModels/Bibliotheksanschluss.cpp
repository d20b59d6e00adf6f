#include "Bibliotheksanschluss.h"

#include "Befehl.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Rezeptzeilen.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <QStringList>
#include <mutex>

namespace Ordavin::ViewModels {

using Kern::Bibliothek::IBibliothek;

/// The subscription to the library's change event. The event may come on any thread, also while or after
/// the editor goes: the handler reaches the banner only through this object, which the banner leaves
/// under the lock before it ends.
struct Bibliotheksanschluss::Abo {
    std::mutex Sperre;
    Bibliotheksanschluss* Ziel = nullptr;
    std::weak_ptr<IBibliothek> Bibliothek;
    std::size_t Nummer = 0;
};

Bibliotheksanschluss::Bibliotheksanschluss(std::shared_ptr<Arbeitsumgebung> umgebung, Rezeptzeilen& zeilen,
                                           QString laedt, QString keine, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_zeilen(zeilen), m_laedt(std::move(laedt)),
      m_keine(std::move(keine)), m_bibliotheksmeldung(m_laedt) {}

Bibliotheksanschluss::~Bibliotheksanschluss() {
    if (!m_abo)
        return;
    {
        std::lock_guard sperre(m_abo->Sperre);
        m_abo->Ziel = nullptr;
    }
    if (const auto bibliothek = m_abo->Bibliothek.lock())
        bibliothek->Geaendert().Abbestellen(m_abo->Nummer);
}

QFuture<void> Bibliotheksanschluss::Verbinden() {
    return danach(this, m_umgebung->BibliothekStarten(), [this](QFuture<void> gestartet) {
        try {
            gestartet.waitForFinished();
        } catch (...) {
            // Without a word the banner would say "loading" for ever.
            m_bibliotheksfehler = Befehl::meldungAus(std::current_exception());
            SetBibliotheksmeldung(QStringLiteral("Die Bibliothek ließ sich nicht starten (") +
                                  *m_bibliotheksfehler +
                                  QStringLiteral("). Ohne Bibliothek lässt sich kein Rezept schreiben."));
            return;
        }
        m_bibliotheksfehler.reset();
        if (!m_abo) {
            const auto bibliothek = m_umgebung->Bibliothek();
            m_abo = std::make_shared<Abo>();
            m_abo->Ziel = this;
            m_abo->Bibliothek = bibliothek;
            m_abo->Nummer = bibliothek->Geaendert().Abonnieren([abo = m_abo] {
                std::lock_guard sperre(abo->Sperre);
                if (auto* ziel = abo->Ziel)
                    QMetaObject::invokeMethod(
                        ziel, [ziel] { ziel->StandZeigen(); }, Qt::QueuedConnection);
            });
        }
        StandZeigen();
        // The lines look up their caution mark in the library that is loaded now. They stay the lines
        // they are: a text typed meanwhile, valid or not, and the focus in it are kept.
        std::shared_ptr<IBibliothek> geladen;
        try {
            geladen = m_umgebung->Bibliothek();
        } catch (...) {
            // No library: the lines keep no caution mark until one is loaded.
        }
        const auto& zeilen = m_zeilen.Positionen();
        for (int i = 0; i < zeilen.anzahl(); ++i)
            zeilen.at(i)->SetWarnung(Rezeptzeilen::Warnung(geladen.get(), zeilen.at(i)->Position()));
    });
}

void Bibliotheksanschluss::StandZeigen() {
    Kern::Bibliothek::BibliotheksStand stand;
    try {
        stand = m_umgebung->Bibliothek()->Stand();
    } catch (...) {
        return;
    }
    if (!stand.Geladen)
        SetBibliotheksmeldung(m_laedt);
    else if (stand.Leer())
        SetBibliotheksmeldung(m_keine);
    else if (!stand.Probleme.empty()) {
        QStringList probleme;
        for (const auto& problem : stand.Probleme)
            probleme << QString::fromStdString(problem);
        SetBibliotheksmeldung(probleme.join(u' '));
    } else
        SetBibliotheksmeldung(std::nullopt);
}

void Bibliotheksanschluss::SetBibliotheksmeldung(std::optional<QString> meldung) {
    setzen(m_bibliotheksmeldung, std::move(meldung), &Bibliotheksanschluss::bibliotheksmeldungChanged);
}

} // namespace Ordavin::ViewModels
