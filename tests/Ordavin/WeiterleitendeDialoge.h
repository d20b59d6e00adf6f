/*
 * Forwards each dialog call unchanged to a real dialog service held as a member and hands back
 * that service's future as it is. A test derives from the class and overrides the one dialog it
 * wants to answer itself. The replacement works for callers that hold the interface; echt is a
 * separate object, so a call it makes to one of its own methods does not come back to the
 * override.
 */
#pragma once

#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Dialoge/IDialoge.h"

namespace Ordavin::Tests {

/// The program's own dialog service behind the interface, so that a window test can replace one of
/// its dialogs (a file choice, a designer window) and keep the others real.
class WeiterleitendeDialoge : public Dialoge::IDialoge {
public:
    // The owner window goes straight to the real service; the wrapper keeps no pointer to it.
    explicit WeiterleitendeDialoge(QQuickWindow* besitzer) : echt(besitzer) {}

    QFuture<bool> Fragen(const QString& t, const QString& x, const QString& j,
                         const std::optional<QString>& n) override {
        return echt.Fragen(t, x, j, n);
    }
    QFuture<void> Melden(const QString& t, const QString& x) override { return echt.Melden(t, x); }
    QFuture<std::optional<QString>> DateipfadWaehlen(const QString& t,
                                                     const std::optional<QString>& a) override {
        return echt.DateipfadWaehlen(t, a);
    }
    QFuture<std::optional<QString>> TextEingeben(const QString& t, const QString& x,
                                                 const std::optional<QString>& v) override {
        return echt.TextEingeben(t, x, v);
    }
    QFuture<std::optional<QString>> BildWaehlen(const QString& t) override { return echt.BildWaehlen(t); }
    QFuture<std::optional<QString>> OrdnerWaehlen(const QString& t,
                                                  const std::optional<QString>& a) override {
        return echt.OrdnerWaehlen(t, a);
    }
    QFuture<std::optional<QString>> PdfSpeichern(const QString& t, const QString& v) override {
        return echt.PdfSpeichern(t, v);
    }
    QFuture<std::optional<QString>> DateiSpeichern(const QString& t, const QString& v, const QString& e,
                                                   const std::optional<QString>& f) override {
        return echt.DateiSpeichern(t, v, e, f);
    }
    QFuture<std::optional<QString>> DateiOeffnen(const QString& t, const std::optional<QString>& f,
                                                 const QStringList& e) override {
        return echt.DateiOeffnen(t, f, e);
    }
    QFuture<std::optional<QString>> ZwischenablageLesen() override { return echt.ZwischenablageLesen(); }
    QFuture<bool> Kopieren(const std::optional<QString>& text) override { return echt.Kopieren(text); }
    // The view model is only passed through: the wrapper neither stores nor deletes it.
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override { return echt.Fenster(dialog); }

    // Public, so that an override can still fall back on the real dialog. It lives exactly as long
    // as the wrapper.
    Dialoge::Dialoge echt;
};

} // namespace Ordavin::Tests
