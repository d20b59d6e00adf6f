#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace Ordavin::ViewModels {

/// An observable list of row objects for QML views: it tells the view when rows are added, removed or
/// replaced. Delegates receive each row as the required property `eintrag`. The list owns its rows.
class Objektliste : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Listen entstehen in den View-Models.")
    Q_PROPERTY(int anzahl READ anzahl NOTIFY anzahlChanged FINAL)

public:
    static constexpr int EintragRolle = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int anzahl() const { return static_cast<int>(m_eintraege.size()); }
    /// The row object at this place; null outside the list.
    Q_INVOKABLE QObject* objekt(int zeile) const;
    /// The place of this row object; -1 when the list does not hold it.
    Q_INVOKABLE int stelle(QObject* eintrag) const;

    int rowCount(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Removes the row; the view drops it before the row object goes.
    void entfernen(int zeile);
    void leeren();

signals:
    void anzahlChanged();

protected:
    void objekteErsetzen(std::vector<std::unique_ptr<QObject>> eintraege);
    void objektAnhaengen(std::unique_ptr<QObject> eintrag);
    /// Puts a new row object in place of one; the other rows stay the same objects.
    void objektErsetzen(int zeile, std::unique_ptr<QObject> eintrag);

private:
    std::vector<QObject*> m_eintraege;
};

/// An observable list of rows of one type. View models expose it to QML as `Objektliste*`, the type QML
/// knows.
template <typename Zeile> class Liste : public Objektliste {
public:
    using Objektliste::Objektliste;

    Zeile* at(int zeile) const { return static_cast<Zeile*>(objekt(zeile)); }

    void ersetzen(std::vector<std::unique_ptr<Zeile>> zeilen) {
        std::vector<std::unique_ptr<QObject>> objekte;
        objekte.reserve(zeilen.size());
        for (auto& zeile : zeilen)
            objekte.push_back(std::move(zeile));
        objekteErsetzen(std::move(objekte));
    }

    void anhaengen(std::unique_ptr<Zeile> zeile) { objektAnhaengen(std::move(zeile)); }
    void ersetzen(int stelle, std::unique_ptr<Zeile> zeile) { objektErsetzen(stelle, std::move(zeile)); }
};

} // namespace Ordavin::ViewModels
