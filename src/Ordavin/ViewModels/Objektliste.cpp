/*
 * Keeps an ordered set of row objects and tells attached views of each change through the model
 * signals. Incoming objects are parented to the list, and outgoing ones go through deleteLater, so
 * a delegate still bound to a row does not touch freed memory. Row numbers outside the list give
 * null or do nothing.
 */
#include "Objektliste.h"

#include <algorithm>

namespace Ordavin::ViewModels {

QObject* Objektliste::objekt(int zeile) const {
    if (zeile < 0 || zeile >= anzahl())
        return nullptr;
    return m_eintraege[static_cast<std::size_t>(zeile)];
}

// Compares pointers, not contents: another object with the same values is not found.
int Objektliste::stelle(QObject* eintrag) const {
    const auto gefunden = std::find(m_eintraege.begin(), m_eintraege.end(), eintrag);
    return gefunden == m_eintraege.end() || !eintrag ? -1 : static_cast<int>(gefunden - m_eintraege.begin());
}

// The list is flat: a valid parent asks for children below a row, and there are none.
int Objektliste::rowCount(const QModelIndex& eltern) const {
    return eltern.isValid() ? 0 : anzahl();
}

QVariant Objektliste::data(const QModelIndex& index, int rolle) const {
    if (rolle != EintragRolle || !index.isValid() || index.parent().isValid())
        return {};
    return QVariant::fromValue(objekt(index.row()));
}

QHash<int, QByteArray> Objektliste::roleNames() const {
    return {{EintragRolle, "eintrag"}};
}

void Objektliste::entfernen(int zeile) {
    if (zeile < 0 || zeile >= anzahl())
        return;
    beginRemoveRows({}, zeile, zeile);
    auto* weg = m_eintraege[static_cast<std::size_t>(zeile)];
    m_eintraege.erase(m_eintraege.begin() + zeile);
    endRemoveRows();
    weg->deleteLater();
    emit anzahlChanged();
}

void Objektliste::leeren() {
    objekteErsetzen({});
}

void Objektliste::objekteErsetzen(std::vector<std::unique_ptr<QObject>> eintraege) {
    const int vorher = anzahl();
    beginResetModel();
    // The old rows live until the event loop runs again, as views may still hold them.
    for (auto* alt : m_eintraege)
        alt->deleteLater();
    m_eintraege.clear();
    for (auto& eintrag : eintraege) {
        eintrag->setParent(this);
        m_eintraege.push_back(eintrag.release());
    }
    endResetModel();
    // Replacing three rows by three others resets the model but leaves the count, so its signal
    // stays silent.
    if (anzahl() != vorher)
        emit anzahlChanged();
}

void Objektliste::objektAnhaengen(std::unique_ptr<QObject> eintrag) {
    // With four rows the new one gets index 4, the count before the append; first and last are
    // equal for a single row.
    beginInsertRows({}, anzahl(), anzahl());
    eintrag->setParent(this);
    m_eintraege.push_back(eintrag.release());
    endInsertRows();
    emit anzahlChanged();
}

void Objektliste::objektErsetzen(int zeile, std::unique_ptr<QObject> eintrag) {
    if (zeile < 0 || zeile >= anzahl())
        return;
    auto*& platz = m_eintraege[static_cast<std::size_t>(zeile)];
    // The old row lives until the event loop runs again, as views may still hold it.
    platz->deleteLater();
    eintrag->setParent(this);
    platz = eintrag.release();
    const auto stelle = index(zeile);
    emit dataChanged(stelle, stelle, {EintragRolle});
}

} // namespace Ordavin::ViewModels
