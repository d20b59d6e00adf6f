#pragma once

#include <Ordavin.Kern/Bibliothek/BibliotheksTreffer.h>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// One hit of the editor's library search as the hit list shows it. It never changes.
class TrefferViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(bool hatUntertitel READ hatUntertitel CONSTANT FINAL)
    Q_PROPERTY(bool warnung READ warnung CONSTANT FINAL)
    Q_PROPERTY(QString art READ art CONSTANT FINAL)
    Q_PROPERTY(QString symbol READ symbol CONSTANT FINAL)

public:
    explicit TrefferViewModel(Kern::Bibliothek::BibliotheksTreffer treffer, QObject* parent = nullptr)
        : QObject(parent), m_treffer(std::move(treffer)) {}

    const Kern::Bibliothek::BibliotheksTreffer& Treffer() const { return m_treffer; }

    QString titel() const { return QString::fromStdString(m_treffer.Titel); }
    QString untertitel() const {
        return QString::fromStdString(m_treffer.Untertitel.value_or(std::string()));
    }
    bool hatUntertitel() const { return !untertitel().trimmed().isEmpty(); }
    bool warnung() const { return m_treffer.Warnung; }
    /// The kind's word: "Arznei", "Rezeptur", "Fertigarznei", else empty.
    QString art() const;
    /// The icon name of the kind.
    QString symbol() const;

private:
    const Kern::Bibliothek::BibliotheksTreffer m_treffer;
};

} // namespace Ordavin::ViewModels
