/*
 * Prepares library data for display: an article is taken over once and each of its doses becomes a
 * row object with finished texts.
 */
#include "ArtikelZeile.h"

#include "PositionViewModel.h"

namespace Ordavin::ViewModels {

QString DosisEintrag::FormName(Kern::Modell::Darreichungsform form) {
    using Form = Kern::Modell::Darreichungsform;
    switch (form) {
    case Form::Unbekannt:
        return QStringLiteral("Unbekannt");
    case Form::Rohdroge:
        return QStringLiteral("Rohdroge");
    case Form::Granulat:
        return QStringLiteral("Granulat");
    case Form::Tropfen:
        return QStringLiteral("Tropfen");
    }
    // Reached only by values outside the named members; 7 gives "7".
    return QString::number(static_cast<int>(form));
}

QString DosisEintrag::menge() const {
    return PositionViewModel::MengeZeigen(m_dosis.Menge);
}

ArtikelZeile::ArtikelZeile(Kern::Bibliothek::BibliotheksArtikel artikel, QObject* parent)
    : QObject(parent), m_artikel(std::move(artikel)), m_dosen(new Liste<DosisEintrag>(this)) {
    // Built from m_artikel, because the parameter has already been moved from. The list is this
    // object's child and is freed with it.
    std::vector<std::unique_ptr<DosisEintrag>> dosen;
    for (const auto& dosis : m_artikel.Dosen)
        dosen.push_back(std::make_unique<DosisEintrag>(dosis));
    m_dosen->ersetzen(std::move(dosen));
}

} // namespace Ordavin::ViewModels
