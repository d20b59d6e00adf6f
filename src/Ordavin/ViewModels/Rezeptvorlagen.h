#pragma once

#include "Objektliste.h"
#include "TextbausteinZeile.h"
#include "ViewModel.h"
#include "VorlageViewModel.h"

#include <Ordavin.Kern/Dokumente/Abgleich.h>
#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QFuture>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

class RezeptViewModel;
class Rezeptzeilen;

/// The editor's cards beside the lines: earlier prescriptions, favourites and text blocks, and what
/// comes from them into the prescription. Taking a card over adds to the lines already there; an old
/// free text is matched with the library first. Keeping the notes as a text block or the lines as a
/// favourite stores them in the practice's database.
class Rezeptvorlagen : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Rezepteditor.")
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* fruehere READ fruehereListe CONSTANT FINAL)
    Q_PROPERTY(bool keineFrueheren READ keineFrueheren NOTIFY fruehereChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* favoriten READ favoritenListe CONSTANT FINAL)
    Q_PROPERTY(bool keineFavoriten READ keineFavoriten NOTIFY favoritenChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* textbausteine READ textbausteineListe CONSTANT FINAL)

public:
    Rezeptvorlagen(RezeptViewModel& editor, Rezeptzeilen& zeilen, Dialoge::IDialoge& dialoge,
                   QObject* parent = nullptr);

    Liste<VorlageViewModel>& Fruehere() const { return *m_fruehere; }
    Objektliste* fruehereListe() const { return m_fruehere; }
    bool keineFrueheren() const { return m_fruehere->anzahl() == 0; }
    Liste<VorlageViewModel>& Favoriten() const { return *m_favoriten; }
    Objektliste* favoritenListe() const { return m_favoriten; }
    bool keineFavoriten() const { return m_favoriten->anzahl() == 0; }
    Liste<TextbausteinZeile>& Textbausteine() const { return *m_textbausteine; }
    Objektliste* textbausteineListe() const { return m_textbausteine; }

    /// The earlier prescriptions as cards, without the one being edited (`bearbeitet`).
    void FruehereZeigen(const std::vector<Kern::Modell::Rezept>& rezepte,
                        const std::optional<std::string>& bearbeitet);
    void FavoritenZeigen(const std::vector<Kern::Modell::Favorit>& favoriten);
    void TextbausteineZeigen(const std::vector<Kern::Modell::Textbaustein>& bausteine);

    /// Takes a card's content over, adding to the lines already there.
    void Uebernehmen(const Kern::Modell::Rezept& rezept);
    void Uebernehmen(const Kern::Modell::Favorit& favorit);
    /// Applies the template handed to the editor; the loading run calls it once.
    QFuture<void> VorlageAnwenden(const Kern::Modell::Rezept& vorlage);
    void TextbausteinEinfuegen(const std::optional<Kern::Modell::Textbaustein>& baustein);
    QFuture<void> AlsTextbausteinMerken();
    QFuture<void> AlsFavoritSpeichern();

signals:
    void fruehereChanged();
    void favoritenChanged();

private:
    // `alsKopie` takes the lines as they stand, for a new prescription after an old one.
    void VorlageUebernehmen(const std::vector<Kern::Modell::Position>& positionen,
                            const std::vector<Kern::Modell::RezepturVerweis>& rezepturen,
                            Kern::Modell::Darreichungsform form,
                            const std::optional<std::string>& einnahmehinweis,
                            std::optional<std::int32_t> tagesdosen, bool alsKopie = false);
    /// Matches the lines of an old free text with the library, on the thread pool.
    QFuture<Kern::Dokumente::Abgleich> Abgleichen(const std::string& text);
    QFuture<void> TextUebernehmen(const std::string& text, const std::optional<std::string>& einnahmehinweis);
    void EinnahmehinweisErgaenzen(const std::optional<std::string>& hinweis);
    void Speicherfehler(const QString& titel, const QString& was, std::exception_ptr fehler);

    RezeptViewModel& m_editor;
    Rezeptzeilen& m_zeilen;
    Dialoge::IDialoge& m_dialoge;
    Liste<VorlageViewModel>* m_fruehere;
    Liste<VorlageViewModel>* m_favoriten;
    Liste<TextbausteinZeile>* m_textbausteine;
};

} // namespace Ordavin::ViewModels
