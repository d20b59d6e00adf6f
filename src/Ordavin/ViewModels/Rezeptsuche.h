#pragma once

#include "ArtikelZeile.h"
#include "Objektliste.h"
#include "TrefferViewModel.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Bibliothek/BibliotheksArtikel.h>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QTimer;

namespace Ordavin::Kern::Bibliothek {
class IBibliothek;
}

namespace Ordavin::ViewModels {

/// The editor's search panel: the text typed, the library's hits for it, the hit chosen and the article
/// last looked at. A search waits for a pause in typing; a newer text ends the older search unseen.
/// Taking a hit into the prescription is the editor's: this panel only decides which hit it is.
class Rezeptsuche : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Rezepteditor.")
    Q_PROPERTY(QString suchtext READ suchtext WRITE setSuchtext NOTIFY suchtextChanged FINAL)
    Q_PROPERTY(bool sucheOffen READ sucheOffen WRITE setSucheOffen NOTIFY sucheOffenChanged FINAL)
    Q_PROPERTY(QString suchhinweis READ suchhinweisText NOTIFY suchhinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* treffer READ trefferListe CONSTANT FINAL)
    Q_PROPERTY(QObject* ausgewaehlterTreffer READ ausgewaehlterTrefferObjekt WRITE
                   setAusgewaehlterTrefferObjekt NOTIFY ausgewaehlterTrefferChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::ArtikelZeile* artikel READ artikelZeile NOTIFY artikelChanged FINAL)

public:
    /// How long the search waits after the last change of the text, and how many hits it asks for.
    static constexpr int Suchpause = 120;
    static constexpr int Suchtreffer = 12;
    /// The library as far as the editor reached it; throws without one.
    using Bibliotheksquelle = std::function<std::shared_ptr<Kern::Bibliothek::IBibliothek>()>;

    /// `gesperrt` says that the prescription may not be edited (an old one); `uebernehmen` takes the
    /// decided hit into the prescription.
    Rezeptsuche(Bibliotheksquelle bibliothek, std::function<bool()> gesperrt,
                std::function<void(TrefferViewModel*)> uebernehmen, QObject* parent = nullptr);
    ~Rezeptsuche() override;

    const QString& suchtext() const { return m_suchtext; }
    /// Every change starts a new search; the previous one ends unseen.
    void setSuchtext(const QString& text);
    bool sucheOffen() const { return m_sucheOffen; }
    void setSucheOffen(bool offen);
    const std::optional<QString>& Suchhinweis() const { return m_suchhinweis; }
    QString suchhinweisText() const { return m_suchhinweis.value_or(QString()); }
    Liste<TrefferViewModel>& Treffer() const { return *m_treffer; }
    Objektliste* trefferListe() const { return m_treffer; }
    TrefferViewModel* AusgewaehlterTreffer() const { return m_ausgewaehlterTreffer; }
    void SetAusgewaehlterTreffer(TrefferViewModel* treffer);
    QObject* ausgewaehlterTrefferObjekt() const { return m_ausgewaehlterTreffer; }
    void setAusgewaehlterTrefferObjekt(QObject* treffer) {
        SetAusgewaehlterTreffer(qobject_cast<TrefferViewModel*>(treffer));
    }
    const std::optional<Kern::Bibliothek::BibliotheksArtikel>& Artikel() const { return m_artikel; }
    ArtikelZeile* artikelZeile() const { return m_artikelZeile; }
    void SetArtikel(std::optional<Kern::Bibliothek::BibliotheksArtikel> artikel);

    /// Moves the selection in the hit list by the step, kept within the list.
    Q_INVOKABLE void trefferWechseln(int schritt);
    /// Empties the search text and closes the hit list.
    Q_INVOKABLE void sucheSchliessen();
    /// Takes the given hit, else the selected one, else the first into the prescription. Without a given
    /// hit while the search of the current text has not shown its hits yet, that search runs at once and
    /// its first hit is taken when it comes.
    void TrefferUebernehmen(TrefferViewModel* treffer);

signals:
    void suchtextChanged();
    void sucheOffenChanged();
    void suchhinweisChanged();
    void ausgewaehlterTrefferChanged();
    void artikelChanged();

private:
    void SucheStarten();
    void TrefferZeigen(std::vector<Kern::Bibliothek::BibliotheksTreffer> treffer, const QString& text);
    void SetSuchhinweis(std::optional<QString> hinweis);

    Bibliotheksquelle m_bibliothek;
    std::function<bool()> m_gesperrt;
    std::function<void(TrefferViewModel*)> m_uebernehmen;
    QString m_suchtext;
    bool m_sucheOffen = false;
    std::optional<QString> m_suchhinweis;
    Liste<TrefferViewModel>* m_treffer;
    TrefferViewModel* m_ausgewaehlterTreffer = nullptr;
    std::optional<Kern::Bibliothek::BibliotheksArtikel> m_artikel;
    ArtikelZeile* m_artikelZeile = nullptr;
    /// The running search's own stop; a newer text stops it.
    std::shared_ptr<std::stop_source> m_suche;
    /// The hits on show are those of the current text.
    bool m_trefferZumText = false;
    /// A hit was asked for before the current text's search came back; its first hit is taken then.
    bool m_nachSucheUebernehmen = false;
    QTimer* m_suchpause;
};

} // namespace Ordavin::ViewModels
