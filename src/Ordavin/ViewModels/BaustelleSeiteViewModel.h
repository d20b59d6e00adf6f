#pragma once

#include "ViewModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

/// A page that is not there yet: its title, a subtitle and a line on what will come.
class BaustelleSeiteViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(QString text READ text CONSTANT FINAL)

public:
    BaustelleSeiteViewModel(QString titel, QString untertitel, QString text, QObject* parent = nullptr)
        : ViewModel(parent), m_titel(std::move(titel)), m_untertitel(std::move(untertitel)),
          m_text(std::move(text)) {}

    QString titel() const { return m_titel; }
    QString untertitel() const { return m_untertitel; }
    QString text() const { return m_text; }

private:
    const QString m_titel;
    const QString m_untertitel;
    const QString m_text;
};

} // namespace Ordavin::ViewModels
