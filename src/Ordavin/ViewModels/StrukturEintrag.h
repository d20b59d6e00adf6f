#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <Velmora.PrintDesigner.Core/Dsl/LayoutScriptNode.h>

namespace Ordavin::ViewModels {

/// One line of the designer's structure list: a row, a column or a block of the edited script. Fixed
/// once made; two lines are the same line only when they are the same object, and the node is compared
/// by identity too.
class StrukturEintrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString text READ text CONSTANT FINAL)
    Q_PROPERTY(bool hatText READ hatText CONSTANT FINAL)
    Q_PROPERTY(QString symbol READ symbol CONSTANT FINAL)
    /// The left indent: 0 for a row, 18 for a column, 36 for a block.
    Q_PROPERTY(double einzug READ einzug CONSTANT FINAL)

public:
    using Knoten_t = Velmora::PrintDesigner::Core::Dsl::LayoutScriptNodePtr;

    StrukturEintrag(Knoten_t knoten, QString titel, QString text, QString symbol, double einzug)
        : m_knoten(std::move(knoten)), m_titel(std::move(titel)), m_text(std::move(text)),
          m_symbol(std::move(symbol)), m_einzug(einzug) {}

    const Knoten_t& knoten() const { return m_knoten; }
    QString titel() const { return m_titel; }
    QString text() const { return m_text; }
    bool hatText() const { return !m_text.isEmpty(); }
    QString symbol() const { return m_symbol; }
    double einzug() const { return m_einzug; }

private:
    const Knoten_t m_knoten;
    const QString m_titel;
    const QString m_text;
    const QString m_symbol;
    const double m_einzug;
};

} // namespace Ordavin::ViewModels
