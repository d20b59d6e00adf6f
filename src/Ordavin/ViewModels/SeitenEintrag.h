#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// One row of the administration window's page list: its title (also the name a start page is chosen
/// by), its icon name and the page's view model. Fixed once created; two rows are the same row only
/// when they are the same object.
class SeitenEintrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString symbol READ symbol CONSTANT FINAL)
    Q_PROPERTY(QObject* seite READ seite CONSTANT FINAL)

public:
    SeitenEintrag(QString titel, QString symbol, QObject* seite, QObject* parent = nullptr)
        : QObject(parent), m_titel(std::move(titel)), m_symbol(std::move(symbol)), m_seite(seite) {}

    QString titel() const { return m_titel; }
    QString symbol() const { return m_symbol; }
    QObject* seite() const { return m_seite; }

private:
    const QString m_titel;
    const QString m_symbol;
    QObject* const m_seite;
};

} // namespace Ordavin::ViewModels
