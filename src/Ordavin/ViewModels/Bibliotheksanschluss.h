#pragma once

#include "ViewModel.h"

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace Ordavin {
class Arbeitsumgebung;
}

namespace Ordavin::ViewModels {

class Rezeptzeilen;

/// The editor's library banner: starts the medicine library once per loading run, follows its changes
/// while the editor lives, and says in one line why no prescription can be written yet.
class Bibliotheksanschluss : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Rezepteditor.")
    Q_PROPERTY(QString bibliotheksmeldung READ bibliotheksmeldungText NOTIFY bibliotheksmeldungChanged FINAL)
    Q_PROPERTY(bool hatBibliotheksmeldung READ hatBibliotheksmeldung NOTIFY bibliotheksmeldungChanged FINAL)

public:
    /// `laedt` is the banner's text until the library has answered.
    Bibliotheksanschluss(std::shared_ptr<Arbeitsumgebung> umgebung, Rezeptzeilen& zeilen, QString laedt,
                         QString keine, QObject* parent = nullptr);
    ~Bibliotheksanschluss() override;

    /// Starts the library, subscribes to its changes once, and gives the lines their caution marks.
    QFuture<void> Verbinden();
    /// The banner from the library's current state.
    void StandZeigen();

    const std::optional<QString>& Bibliotheksmeldung() const { return m_bibliotheksmeldung; }
    QString bibliotheksmeldungText() const { return m_bibliotheksmeldung.value_or(QString()); }
    bool hatBibliotheksmeldung() const { return m_bibliotheksmeldung.has_value(); }
    /// Why the library did not start; none while it starts or once it has.
    const std::optional<QString>& Bibliotheksfehler() const { return m_bibliotheksfehler; }

signals:
    void bibliotheksmeldungChanged();

private:
    struct Abo;

    void SetBibliotheksmeldung(std::optional<QString> meldung);

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Rezeptzeilen& m_zeilen;
    const QString m_laedt;
    const QString m_keine;
    std::optional<QString> m_bibliotheksmeldung;
    std::optional<QString> m_bibliotheksfehler;
    std::shared_ptr<Abo> m_abo;
};

} // namespace Ordavin::ViewModels
