#include "Textliste.h"

namespace Ordavin::ViewModels {

Textliste::Textliste(QObject* parent) : QStringListModel(parent) {}

void Textliste::setTexte(const QStringList& texte) {
    const int vorher = anzahl();
    // An empty list that stays empty tells the view nothing.
    if (vorher == 0 && texte.isEmpty())
        return;
    setStringList(texte);
    if (anzahl() != vorher)
        emit anzahlChanged();
}

} // namespace Ordavin::ViewModels
