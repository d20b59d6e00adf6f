#pragma once

#include <QStringListModel>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// An observable list of texts for QML views, with its number of texts. Delegates receive each text as
/// `display`.
class Textliste : public QStringListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Listen entstehen in den View-Models.")
    Q_PROPERTY(int anzahl READ anzahl NOTIFY anzahlChanged FINAL)

public:
    explicit Textliste(QObject* parent = nullptr);

    int anzahl() const { return rowCount(); }
    QStringList texte() const { return stringList(); }
    void leeren() { setTexte({}); }
    void setTexte(const QStringList& texte);

signals:
    void anzahlChanged();
};

} // namespace Ordavin::ViewModels
