/*
 * Decides between light and dark and passes the result to Farben. The constructor, a palette
 * change of the application and a change signal from the portal all lead to pruefen(), which asks
 * the portal afresh and lets istDunkel weigh the answer against the palette. No earlier answer is
 * kept.
 */
#include "Themenvariante.h"

#include "Farben.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace Ordavin::Themes {

namespace {

constexpr auto PortalDienst = "org.freedesktop.portal.Desktop";
constexpr auto PortalPfad = "/org/freedesktop/portal/desktop";
constexpr auto PortalSchnittstelle = "org.freedesktop.portal.Settings";
constexpr auto Erscheinungsbild = "org.freedesktop.appearance";
constexpr auto Farbschema = "color-scheme";
// A portal that does not answer in this time is treated as absent; the start must not wait on it.
constexpr int PortalWartezeitMs = 500;

} // namespace

// Needs an existing application object and a callable `portalfrage`, since it asks at once.
// `farben` is held by reference and must outlive this object.
Themenvariante::Themenvariante(Farben& farben, Portalfrage portalfrage, QObject* parent)
    : QObject(parent), m_farben(farben), m_portalfrage(std::move(portalfrage)) {
    qApp->installEventFilter(this);
    pruefen();
}

Themenvariante* Themenvariante::desktop(Farben& farben, QObject* parent) {
    auto* variante = new Themenvariante(farben, &Themenvariante::portalFragen, parent);
    // The slot is looked up by its text at run time, so its name and parameter types must match
    // the declaration in the header.
    QDBusConnection::sessionBus().connect(PortalDienst, PortalPfad, PortalSchnittstelle, "SettingChanged",
                                          variante,
                                          SLOT(portalEinstellungGeaendert(QString, QString, QDBusVariant)));
    return variante;
}

void Themenvariante::pruefen() {
    m_farben.setDunkel(istDunkel(m_portalfrage(), QGuiApplication::palette()));
}

// No answer, 0 and unknown values fall through to the palette. Equal lightness counts as light.
bool Themenvariante::istDunkel(std::optional<uint> farbschema, const QPalette& palette) {
    if (farbschema == 1u)
        return true;
    if (farbschema == 2u)
        return false;
    // Dark themes set light text on a dark window.
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

std::optional<uint> Themenvariante::farbschemaAus(const QVariant& antwort) {
    // Read answers a variant that older portals wrap once more.
    QVariant wert = antwort;
    // A uint 1 wrapped twice takes two turns and comes out as 1. Another type, even a signed int,
    // counts as no answer.
    while (wert.metaType() == QMetaType::fromType<QDBusVariant>())
        wert = wert.value<QDBusVariant>().variant();
    if (wert.metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    return wert.toUInt();
}

std::optional<uint> Themenvariante::portalFragen() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    auto frage = QDBusMessage::createMethodCall(PortalDienst, PortalPfad, PortalSchnittstelle, "Read");
    frage << QString::fromLatin1(Erscheinungsbild) << QString::fromLatin1(Farbschema);
    // Blocks the calling thread until the reply or the timeout; an error reply ends as no answer.
    const auto antwort = bus.call(frage, QDBus::Block, PortalWartezeitMs);
    if (antwort.type() != QDBusMessage::ReplyMessage || antwort.arguments().isEmpty())
        return std::nullopt;
    return farbschemaAus(antwort.arguments().constFirst());
}

bool Themenvariante::eventFilter(QObject* objekt, QEvent* ereignis) {
    // A filter on the application sees the events of its other objects too, hence the check of
    // `objekt`.
    if (objekt == qApp && ereignis->type() == QEvent::ApplicationPaletteChange)
        pruefen();
    return QObject::eventFilter(objekt, ereignis);
}

void Themenvariante::portalEinstellungGeaendert(const QString& bereich, const QString& schluessel,
                                                const QDBusVariant&) {
    // The signal's value is ignored; pruefen() reads it anew, so both ways share one decision.
    if (bereich == QLatin1String(Erscheinungsbild) && schluessel == QLatin1String(Farbschema))
        pruefen();
}

} // namespace Ordavin::Themes
