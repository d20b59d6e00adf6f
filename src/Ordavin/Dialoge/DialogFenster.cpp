/*
 * Builds the window for a dialog view model and fits it to its screen. Erstellen looks up the view
 * model's meta-object in a table, creates the common frame DialogFenster.qml with the view model
 * as its "vm" property and then has the frame load the view it found. The lookup comes first, so
 * an unknown type throws before any window exists. AnBildschirmAnpassen reads the screen and the
 * current heights, leaves the arithmetic to Angepasst and writes the result back.
 */
#include "DialogFenster.h"

#include "Ordavin/ViewModels/BehandlerViewModel.h"
#include "Ordavin/ViewModels/DatenbankrechnerViewModel.h"
#include "Ordavin/ViewModels/DialogViewModel.h"
#include "Ordavin/ViewModels/DruckViewModel.h"
#include "Ordavin/ViewModels/DrucklayoutViewModel.h"
#include "Ordavin/ViewModels/EmpfaengerViewModel.h"
#include "Ordavin/ViewModels/SendenViewModel.h"
#include "Ordavin/ViewModels/TextbausteinViewModel.h"
#include "Ordavin/ViewModels/UebernahmeViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Ordavin::Dialoge {

// Built on the first call and shared by reference afterwards. The keys are addresses of static
// meta-objects, which live as long as the program.
const DialogFenster::Ansichten& DialogFenster::Programmansichten() {
    // Each dialog of the program adds its row here as it joins the program.
    static const Ansichten ansichten{
        {&ViewModels::DruckViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/DruckAnsicht.qml"))},
        {&ViewModels::BehandlerViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/BehandlerAnsicht.qml"))},
        {&ViewModels::EmpfaengerViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/EmpfaengerAnsicht.qml"))},
        {&ViewModels::TextbausteinViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/TextbausteinAnsicht.qml"))},
        {&ViewModels::UebernahmeViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/UebernahmeAnsicht.qml"))},
        {&ViewModels::DatenbankrechnerViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/DatenbankrechnerAnsicht.qml"))},
        {&ViewModels::DrucklayoutViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/DrucklayoutAnsicht.qml"))},
        {&ViewModels::SendenViewModel::staticMetaObject,
         QUrl(QStringLiteral("qrc:/Ordavin/Views/SendenAnsicht.qml"))},
    };
    return ansichten;
}

QQuickWindow* DialogFenster::Erstellen(QQmlEngine& engine, ViewModels::DialogViewModel& dialog,
                                       const Ansichten& ansichten) {
    // metaObject() is virtual, so it gives the real type of the view model even through this base
    // reference.
    const QMetaObject* typ = dialog.metaObject();
    const auto zeile = std::find_if(ansichten.begin(), ansichten.end(),
                                    [typ](const auto& eintrag) { return eintrag.first == typ; });
    if (zeile == ansichten.end()) {
        auto name = QString::fromLatin1(typ->className());
        // Drops the namespace: in "Ordavin::ViewModels::DruckViewModel" the last "::" starts at
        // its first colon, mid() from one further leaves ":DruckViewModel", and remove() takes the
        // colon away. Without a namespace lastIndexOf gives -1 and the whole name stays.
        name = name.mid(name.lastIndexOf(QStringLiteral("::")) + 1).remove(u':');
        throw std::invalid_argument("Keine Ansicht für " + name.toStdString());
    }
    QQmlComponent komponente(&engine, QUrl(QStringLiteral("qrc:/Ordavin/Views/DialogFenster.qml")));
    // The pointer owns the object until both checks below have passed, so either throw deletes it.
    std::unique_ptr<QObject> objekt(
        komponente.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&dialog)}}));
    auto* fenster = qobject_cast<QQuickWindow*>(objekt.get());
    // Covers a component that gave no object as well as a root object that is not a window.
    if (!fenster)
        throw std::runtime_error("Das Dialogfenster ließ sich nicht bauen: " +
                                 komponente.errorString().toStdString());
    if (!QMetaObject::invokeMethod(fenster, "ansichtLaden", Q_ARG(QUrl, zeile->second)))
        throw std::runtime_error("Das Dialogfenster ließ sich nicht bauen.");
    // Ownership passes to the caller; the cast above has already proved the type.
    return static_cast<QQuickWindow*>(objekt.release());
}

// Calculates in logical pixels: 2160 device pixels at scaling 2 give 1080, less 40 makes 1040. A
// Maximum of 1200 and a fixed Hoehe of 1100 both become 1040; without a fixed height Hoehe stays
// 1100.
DialogFenster::Hoehen DialogFenster::Angepasst(double arbeitsbereichPixel, double skalierung, Hoehen jetzt,
                                               bool festeHoehe) {
    if (skalierung <= 0)
        return jetzt;
    const double verfuegbar = arbeitsbereichPixel / skalierung - 40;
    // So small a screen would make the dialog unusable: it keeps its sizes and the screen scrolls.
    if (verfuegbar <= 300)
        return jetzt;
    Hoehen neu = jetzt;
    // The maximum is only ever lowered, so a larger screen does not raise it again.
    neu.Maximum = std::min(jetzt.Maximum, verfuegbar);
    if (festeHoehe && jetzt.Hoehe > verfuegbar)
        neu.Hoehe = verfuegbar;
    return neu;
}

void DialogFenster::AnBildschirmAnpassen(QQuickWindow& fenster) {
    const QScreen* bildschirm = fenster.screen();
    if (!bildschirm)
        return;
    const double skalierung = bildschirm->devicePixelRatio();
    // A window without this property gives an invalid value, which reads as false, and counts as
    // having a fixed height.
    const bool festeHoehe = !fenster.property("hoeheAusInhalt").toBool();
    // The available geometry is already in logical pixels; it is multiplied by the scaling because
    // Angepasst expects device pixels and divides again.
    const auto neu = Angepasst(
        bildschirm->availableGeometry().height() * skalierung, skalierung,
        {static_cast<double>(fenster.maximumHeight()), static_cast<double>(fenster.height())}, festeHoehe);
    // The casts cut off fractions, so the result never exceeds the calculated limit.
    fenster.setMaximumHeight(static_cast<int>(neu.Maximum));
    if (festeHoehe)
        fenster.setHeight(static_cast<int>(neu.Hoehe));
}

} // namespace Ordavin::Dialoge
