#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <utility>
#include <vector>

namespace Ordavin {

/// Which view shows which page of the administration window, chosen by the page view model's exact
/// type, as the dialog window chooses a dialog's view. The page area asks it for every page it shows;
/// a table in C++ keeps the choice out of the view, where each new page would add a type test.
class Seitenansichten : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// Which view shows which page type; a derived type matches no row.
    using Ansichten = std::vector<std::pair<const QMetaObject*, QUrl>>;

    using QObject::QObject;

    /// The pages of the program.
    static const Ansichten& Programmansichten();

    /// The address of this page's view; empty for no page and for a page that has no view.
    Q_INVOKABLE QString ansichtFuer(QObject* seite) const;
};

} // namespace Ordavin
