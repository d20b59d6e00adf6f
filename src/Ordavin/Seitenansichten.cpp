/*
 * Finds the QML view for a page by comparing the page's meta-object pointer with the rows of one
 * fixed table. The table is built on the first call and then shared; a page without a row gets an
 * empty address.
 */
#include "Seitenansichten.h"

#include "ViewModels/BaustelleSeiteViewModel.h"
#include "ViewModels/EinrichtungViewModel.h"
#include "ViewModels/InfoSeiteViewModel.h"
#include "ViewModels/PraxisSeiteViewModel.h"
#include "ViewModels/RezepteSeiteViewModel.h"
#include "ViewModels/StammdatenSeiteViewModel.h"
#include "ViewModels/VersandSeiteViewModel.h"

#include <QString>
#include <algorithm>

namespace Ordavin {

namespace {

// The views lie in the program's resources; `datei` is the bare file name, in Latin-1.
QUrl Ansicht(const char* datei) {
    return QUrl(QStringLiteral("qrc:/Ordavin/Views/") + QString::fromLatin1(datei));
}

} // namespace

const Seitenansichten::Ansichten& Seitenansichten::Programmansichten() {
    // Each page of the administration window adds its row here as it joins the program.
    static const Ansichten ansichten{
        {&ViewModels::InfoSeiteViewModel::staticMetaObject, Ansicht("InfoSeite.qml")},
        {&ViewModels::EinrichtungViewModel::staticMetaObject, Ansicht("EinrichtungAnsicht.qml")},
        {&ViewModels::PraxisSeiteViewModel::staticMetaObject, Ansicht("PraxisSeite.qml")},
        {&ViewModels::StammdatenSeiteViewModel::staticMetaObject, Ansicht("StammdatenSeite.qml")},
        {&ViewModels::BaustelleSeiteViewModel::staticMetaObject, Ansicht("BaustelleSeite.qml")},
        {&ViewModels::VersandSeiteViewModel::staticMetaObject, Ansicht("VersandSeite.qml")},
        {&ViewModels::RezepteSeiteViewModel::staticMetaObject, Ansicht("RezepteSeite.qml")},
    };
    return ansichten;
}

QString Seitenansichten::ansichtFuer(QObject* seite) const {
    if (!seite)
        return {};
    // metaObject() is virtual, so this is the page's real type although the pointer is a plain
    // QObject.
    const QMetaObject* typ = seite->metaObject();
    const auto& ansichten = Programmansichten();
    const auto zeile = std::find_if(ansichten.begin(), ansichten.end(),
                                    [typ](const auto& eintrag) { return eintrag.first == typ; });
    // A page type missing from the table ends here with an empty string, not with an error.
    return zeile == ansichten.end() ? QString() : zeile->second.toString();
}

} // namespace Ordavin
