#pragma once

#include "IDialoge.h"

#include <QPointer>
#include <QQuickWindow>

namespace Ordavin::Dialoge {

/// The dialog service of one window: every window it opens is modal to that window.
class Dialoge final : public IDialoge {
public:
    /// The owner must be a window of a QML engine and outlive the service.
    explicit Dialoge(QQuickWindow* besitzer);

    QFuture<bool> Fragen(const QString& titel, const QString& text, const QString& ja,
                         const std::optional<QString>& nein) override;
    QFuture<void> Melden(const QString& titel, const QString& text) override;
    QFuture<std::optional<QString>> DateipfadWaehlen(const QString& titel,
                                                     const std::optional<QString>& aktuell) override;
    QFuture<std::optional<QString>> TextEingeben(const QString& titel, const QString& text,
                                                 const std::optional<QString>& vorgabe) override;
    QFuture<std::optional<QString>> BildWaehlen(const QString& titel) override;
    QFuture<std::optional<QString>> OrdnerWaehlen(const QString& titel,
                                                  const std::optional<QString>& aktuell) override;
    QFuture<std::optional<QString>> PdfSpeichern(const QString& titel, const QString& vorschlag) override;
    QFuture<std::optional<QString>> DateiSpeichern(const QString& titel, const QString& vorschlag,
                                                   const QString& endung,
                                                   const std::optional<QString>& filtername) override;
    QFuture<std::optional<QString>> DateiOeffnen(const QString& titel,
                                                 const std::optional<QString>& filtername,
                                                 const QStringList& endungen) override;
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override;
    QFuture<std::optional<QString>> ZwischenablageLesen() override;
    QFuture<bool> Kopieren(const std::optional<QString>& text) override;

    /// Places a window centred over its owner and shows it modally; the future ends with the window's
    /// "ergebnis" once it has closed, and the window goes. A window destroyed open cancels it.
    static QFuture<QVariant> ModalZeigen(QQuickWindow& fenster, QQuickWindow* besitzer);
    /// The same with a callback, which hears nothing from a window destroyed open.
    static void ModalZeigen(QQuickWindow& fenster, QQuickWindow* besitzer,
                            std::function<void(const QVariant& ergebnis)> geschlossen);

private:
    QPointer<QQuickWindow> besitzer_;
};

} // namespace Ordavin::Dialoge
