#pragma once

#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <span>
#include <string_view>

namespace Ordavin::Themes {

/// One icon's drawing in SVG path data: centre lines that the shared pen strokes 48 units wide with round
/// ends and joins, and shapes that are filled. The box is `breite` wide and 512 high.
struct Symboleintrag {
    std::string_view name;
    int breite;
    std::string_view striche;
    std::string_view flaechen;
};

/// A drawn icon: the filled outline and the bounds that an icon item fits into its own size. The bounds
/// span the whole box, so a drawing keeps its place and proportions inside it.
struct Symbolgeometrie {
    QPainterPath pfad;
    QRectF grenzen;
};

/// The program's icons by their "fa-" names. Each geometry is built on its first lookup and kept, so a
/// name always yields the same geometry and its path data is read once.
class Symbole : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList namen READ namen CONSTANT FINAL)

public:
    using QObject::QObject;

    static constexpr qreal Strichbreite = 48;
    static constexpr qreal Hoehe = 512;

    static std::span<const Symboleintrag> eintraege();
    /// The geometry of the icon, or null for a name that is no icon.
    static const Symbolgeometrie* geometrie(QStringView name);

    static QStringList namen();
};

} // namespace Ordavin::Themes
