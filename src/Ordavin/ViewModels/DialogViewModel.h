#pragma once

#include "ViewModel.h"

#include <QFuture>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Ordavin::ViewModels {

/// The base of every dialog's view model. It never opens its window: it hands itself to
/// `IDialoge::Fenster` and closes the window only by raising `schliessen` with its result. While a long
/// action runs it answers false from `darfSchliessen`, and the user cannot close the window.
class DialogViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialoge entstehen in C++.")
    Q_PROPERTY(QString titel READ titel NOTIFY titelChanged FINAL)
    Q_PROPERTY(double breite READ breite CONSTANT FINAL)
    /// The fixed height, or undefined: the window then takes its height from its content.
    Q_PROPERTY(QVariant hoehe READ hoeheWert CONSTANT FINAL)
    Q_PROPERTY(bool darfSchliessen READ darfSchliessen NOTIFY darfSchliessenChanged FINAL)
    Q_PROPERTY(QString fehler READ fehlerText NOTIFY fehlerChanged FINAL)
    Q_PROPERTY(bool hatFehler READ hatFehler NOTIFY hatFehlerChanged FINAL)

public:
    using ViewModel::ViewModel;

    virtual QString titel() const = 0;
    virtual double breite() const = 0;
    virtual std::optional<double> hoehe() const { return std::nullopt; }
    /// Runs once after the window has opened. It handles its own failures (by setting `fehler`): the
    /// window does not look at how it ended.
    virtual QFuture<void> laden() { return QtFuture::makeReadyFuture(); }
    virtual bool darfSchliessen() const { return true; }
    /// A close through the window's frame: true when the view model takes it over (it asks first and
    /// closes the window itself through `schliessen`); false lets the window close.
    Q_INVOKABLE virtual bool schliessenAbfangen() { return false; }

    const std::optional<QString>& fehler() const { return m_fehler; }
    /// An empty text counts as an error too; none clears it.
    void setFehler(const std::optional<QString>& fehler);
    bool hatFehler() const { return m_fehler.has_value(); }

    QVariant hoeheWert() const;
    QString fehlerText() const { return m_fehler.value_or(QString()); }

signals:
    /// Closes the window with the dialog's result.
    void schliessen(bool ergebnis);
    void titelChanged();
    void darfSchliessenChanged();
    void fehlerChanged();
    void hatFehlerChanged();

private:
    std::optional<QString> m_fehler;
};

} // namespace Ordavin::ViewModels
