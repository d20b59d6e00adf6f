#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

namespace Ordavin::ViewModels {
class DialogViewModel;
}

namespace Ordavin::Dialoge {

/// Everything a view model needs of the desktop, bound to the window that hosts it. Messages,
/// questions, text input, dialog windows and the clipboard may be asked for from any thread: they run
/// on the UI thread and the future ends with their result. The pickers are called on the UI thread.
/// Cancelling gives an absent result, never an error.
class IDialoge {
public:
    virtual ~IDialoge() = default;

    /// True only when the user chose the yes button. Without a no text the window has one button.
    virtual QFuture<bool> Fragen(const QString& titel, const QString& text, const QString& ja,
                                 const std::optional<QString>& nein) = 0;
    /// Ends when the message window has been closed.
    virtual QFuture<void> Melden(const QString& titel, const QString& text) = 0;
    /// A file that need not exist yet (the GDT exchange files).
    virtual QFuture<std::optional<QString>> DateipfadWaehlen(const QString& titel,
                                                             const std::optional<QString>& aktuell) = 0;
    /// The text trimmed; absent when cancelled or blank.
    virtual QFuture<std::optional<QString>> TextEingeben(const QString& titel, const QString& text,
                                                         const std::optional<QString>& vorgabe) = 0;
    virtual QFuture<std::optional<QString>> BildWaehlen(const QString& titel) = 0;
    virtual QFuture<std::optional<QString>> OrdnerWaehlen(const QString& titel,
                                                          const std::optional<QString>& aktuell) = 0;
    virtual QFuture<std::optional<QString>> PdfSpeichern(const QString& titel, const QString& vorschlag) = 0;
    virtual QFuture<std::optional<QString>> DateiSpeichern(const QString& titel, const QString& vorschlag,
                                                           const QString& endung,
                                                           const std::optional<QString>& filtername) = 0;
    virtual QFuture<std::optional<QString>> DateiOeffnen(const QString& titel,
                                                         const std::optional<QString>& filtername,
                                                         const QStringList& endungen) = 0;
    /// Shows the dialog's window modally; its result, false when it closed without one. A view model
    /// without a view fails the future with std::invalid_argument. The view model outlives the window.
    virtual QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) = 0;
    /// The clipboard's plain text; absent when there is none or it cannot be read.
    virtual QFuture<std::optional<QString>> ZwischenablageLesen() = 0;
    /// True when the text is on the clipboard; an absent text clears it.
    virtual QFuture<bool> Kopieren(const std::optional<QString>& text) = 0;
};

} // namespace Ordavin::Dialoge
