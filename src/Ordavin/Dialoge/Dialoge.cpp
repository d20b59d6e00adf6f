/*
 * Opens message, input, dialog and picker windows modally and gives each answer back as a future.
 * A window is built from QML, then handed to ModalZeigen, which waits until it hides, reads its
 * "ergebnis" property and deletes it; continuations turn that value into the type the caller
 * expects. Pickers ask the desktop portal first and fall back to the program's own window. The
 * service itself holds only its owner window, which gives new windows their engine, icon and
 * position.
 */
#include "Dialoge.h"

#include "Dateiwahl.h"
#include "DialogFenster.h"
#include "Fensterausgang.h"
#include "Ordavin/Bildschirmplatz.h"
#include "Ordavin/ViewModels/DialogViewModel.h"
#include "Ordavin/ViewModels/Eingereiht.h"
#include "Portalwahl.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSValue>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QStandardPaths>
#include <memory>
#include <stdexcept>

namespace Ordavin::Dialoge {
namespace {

using Pfad = std::optional<QString>;

// Wraps a known answer in a finished future, so that a branch which is done returns the same type
// as one that still opens another window.
QFuture<Pfad> Gewaehlt(Pfad pfad) {
    return QtFuture::makeReadyFuture(std::move(pfad));
}

/// Runs `arbeit` on the UI thread after what waits there, from whichever thread asks; the future ends
/// with what it gives or throws, cancelled when the window goes first.
template <typename Arbeit> auto aufUiThread(QObject* kontext, Arbeit arbeit) {
    // Without an owner the work hangs on the application object. Work that returns a future, as in
    // Fragen, and work that returns a plain value, as in Kopieren, both reach the caller as one
    // future, not a nested one.
    return ViewModels::Eingereiht(kontext ? kontext : static_cast<QObject*>(qApp), Qt::NormalEventPriority,
                                  std::move(arbeit));
}

/// A window's "ergebnis" as a yes: true only when it is the boolean true.
bool Ja(const QVariant& ergebnis) {
    // The type is checked first because toBool() alone would also accept the number 1 or a text
    // such as "ja".
    return ergebnis.metaType() == QMetaType::fromType<bool>() && ergebnis.toBool();
}

// A QML "var" property can arrive as a wrapped JavaScript value. Unwrapping it here lets the
// readers of the result test its type and call toMap() on it.
QVariant Wert(QVariant ergebnis) {
    if (ergebnis.metaType() == QMetaType::fromType<QJSValue>())
        return ergebnis.value<QJSValue>().toVariant();
    return ergebnis;
}

// Throws instead of returning null, so code that has called it may use the owner without a check,
// as FensterBauen and Fenster do for the icon.
QQmlEngine& EngineVon(QQuickWindow* besitzer) {
    QQmlEngine* engine = besitzer ? qmlEngine(besitzer) : nullptr;
    if (!engine)
        throw std::logic_error("Das Fenster der Dialoge gehört zu keiner QML-Engine.");
    return *engine;
}

// The new window belongs to the caller until ModalZeigen takes over and deletes it after closing.
QQuickWindow* FensterBauen(QQuickWindow* besitzer, const QString& datei, const QVariantMap& eigenschaften) {
    QQmlComponent komponente(&EngineVon(besitzer), QUrl(QStringLiteral("qrc:/Ordavin/Views/") + datei));
    QObject* objekt = komponente.createWithInitialProperties(eigenschaften);
    auto* fenster = qobject_cast<QQuickWindow*>(objekt);
    if (!fenster) {
        // Either there is no object, and delete does nothing, or the root is not a window and
        // would otherwise stay behind without an owner.
        delete objekt;
        throw std::runtime_error("Das Fenster ließ sich nicht bauen: " +
                                 komponente.errorString().toStdString());
    }
    fenster->setIcon(besitzer->icon());
    return fenster;
}

// Qt gives an empty string when it cannot determine the location; as an absent value it lets the
// program's picker fall back to the home folder.
std::optional<QString> Ordner(QStandardPaths::StandardLocation ort) {
    const auto pfad = QStandardPaths::writableLocation(ort);
    return pfad.isEmpty() ? std::nullopt : std::optional(pfad);
}

/// The window a new dialog belongs to: the modal dialog that stands above the owner when there is one,
/// so that what a dialog opens comes above that dialog and modal to it; else the owner itself.
QQuickWindow* Oberstes(QQuickWindow* besitzer) {
    auto* modal = qobject_cast<QQuickWindow*>(QGuiApplication::modalWindow());
    if (!besitzer || !modal || modal == besitzer || !modal->isVisible())
        return besitzer;
    // Follows the transient parents downwards. If dialog B stands above A and A above the owner,
    // the walk from B over A reaches the owner and B is returned. A modal window that belongs to
    // another window never gets there, and the owner is used.
    for (const QWindow* fenster = modal->transientParent(); fenster; fenster = fenster->transientParent())
        if (fenster == besitzer)
            return modal;
    return besitzer;
}

/// The message window with its buttons; true only for the yes button.
QFuture<bool> FrageZeigen(QQuickWindow* besitzer, const QString& titel, const QString& text,
                          const QString& ja, const std::optional<QString>& nein) {
    // A missing no text is sent as an empty string, with "mitNein" saying separately whether there
    // is one, so an absent text and an empty one stay distinct.
    auto* fenster = FensterBauen(besitzer, QStringLiteral("FrageDialog.qml"),
                                 {{QStringLiteral("titel"), titel},
                                  {QStringLiteral("text"), text},
                                  {QStringLiteral("jaText"), ja},
                                  {QStringLiteral("neinText"), nein.value_or(QString())},
                                  {QStringLiteral("mitNein"), nein.has_value()}});
    // A cancelled future skips Ja: a window destroyed while open gives a cancelled answer, not a
    // no.
    return Dialoge::ModalZeigen(*fenster, besitzer).then(Ja);
}

// These names are what the QML picker receives as its "modus". The last return serves Oeffnen and
// gives every path a value.
QString Modusname(Dateiwahl::Art art) {
    switch (art) {
    case Dateiwahl::Art::Speichern:
        return QStringLiteral("speichern");
    case Dateiwahl::Art::Ordner:
        return QStringLiteral("ordner");
    case Dateiwahl::Art::Oeffnen:
        break;
    }
    return QStringLiteral("oeffnen");
}

/// The program's own picker for saving, opening and folders. It starts in the caller's folder, else in
/// the home folder, never in the process's working folder. The window gives back the folder it showed
/// and the text typed; the path made of them decides: a folder is opened in a new picker (for a folder
/// choice with an empty text, the folder shown is the choice), a file that exists is opened, a new name
/// is saved after the question before replacing a file. What does not exist is said, and the picker
/// comes back with the text.
QFuture<Pfad> WahlZeigen(QQuickWindow* besitzer, const Dateiwahl& wahl) {
    // Resolved once at the start, so the questions and repeated pickers that follow are opened
    // from the same window.
    besitzer = Oberstes(besitzer);
    const QString start = wahl.Startordner.value_or(QDir::homePath());
    const QStringList muster = wahl.Muster.isEmpty() ? QStringList{QStringLiteral("*")} : wahl.Muster;
    auto* fenster = FensterBauen(besitzer, QStringLiteral("Dateiwahl.qml"),
                                 {{QStringLiteral("titel"), wahl.Titel},
                                  {QStringLiteral("modus"), Modusname(wahl.Modus)},
                                  {QStringLiteral("ordner"), QUrl::fromLocalFile(start)},
                                  {QStringLiteral("vorschlag"), wahl.Vorschlag.value_or(QString())},
                                  {QStringLiteral("filter"), wahl.Filter()},
                                  {QStringLiteral("muster"), muster}});
    // The owner can be destroyed while the picker is open. The guarded pointer then turns null and
    // the continuation ends with an absent path.
    const QPointer<QQuickWindow> oben(besitzer);
    return Dialoge::ModalZeigen(*fenster, besitzer)
        .then([oben, wahl](const QVariant& ergebnis) {
            const auto antwort = ergebnis.toMap();
            // A picker closed without a choice leaves no map behind, which counts as cancelled.
            if (antwort.isEmpty() || !oben)
                return Gewaehlt(std::nullopt);
            const auto ordner = antwort.value(QStringLiteral("ordner")).toString();
            const auto name = antwort.value(QStringLiteral("name")).toString();
            // Opens a fresh picker from a copy of the request in which only folder and suggestion
            // differ. Each round gives a new future, and unwrap() joins it to the previous one, so
            // the caller sees a single answer after however many rounds.
            auto nochmal = [oben, wahl](const QString& ordner, const std::optional<QString>& name) {
                if (!oben)
                    return Gewaehlt(std::nullopt);
                auto neu = wahl;
                neu.Startordner = ordner;
                neu.Vorschlag = name;
                return WahlZeigen(oben, neu);
            };
            // The picker returns only after the message has been closed; its answer then becomes
            // the answer of this round.
            const auto fehlt = [oben, nochmal, ordner, name](const QString& titel, const QString& text) {
                return FrageZeigen(oben, titel, text, QStringLiteral("OK"), std::nullopt)
                    .then([nochmal, ordner, name](bool) { return nochmal(ordner, name); })
                    .unwrap();
            };
            if (wahl.Modus == Dateiwahl::Art::Ordner && name.trimmed().isEmpty())
                return Gewaehlt(QDir(ordner).absolutePath());
            // The folder test precedes the tests of each mode, so text that leads to a folder
            // always navigates. In folder mode the user confirms that folder in the new picker by
            // leaving the text empty.
            const QFileInfo ziel(wahl.Ziel(ordner, name));
            // When saving, the typed text has been used up as a folder, so the original suggestion
            // returns: "brief.pdf" is offered again in the folder just opened. The other modes
            // start with an empty text.
            if (ziel.isDir())
                return nochmal(ziel.absoluteFilePath(),
                               wahl.Modus == Dateiwahl::Art::Speichern ? wahl.Vorschlag : std::nullopt);
            if (wahl.Modus == Dateiwahl::Art::Ordner)
                return fehlt(QStringLiteral("Ordner nicht gefunden"),
                             QStringLiteral("Den Ordner „%1“ gibt es nicht.").arg(ziel.absoluteFilePath()));
            // Something that exists but is neither a folder nor a regular file is also reported as
            // not found.
            if (wahl.Modus == Dateiwahl::Art::Oeffnen) {
                if (ziel.isFile())
                    return Gewaehlt(ziel.absoluteFilePath());
                return fehlt(QStringLiteral("Datei nicht gefunden"),
                             QStringLiteral("Die Datei „%1“ gibt es nicht.").arg(ziel.absoluteFilePath()));
            }
            // Only saving is left from here on. The target's own folder is tested because the path
            // can lead elsewhere than the folder shown, and no folder is created here.
            if (!QFileInfo(ziel.path()).isDir())
                return fehlt(QStringLiteral("Ordner nicht gefunden"),
                             QStringLiteral("Den Ordner „%1“ gibt es nicht.").arg(ziel.path()));
            // With UeberschreibenFragen off, an existing file is returned without a question.
            if (ziel.exists() && wahl.UeberschreibenFragen)
                return FrageZeigen(oben, QStringLiteral("Datei ersetzen?"),
                                   QStringLiteral("„%1“ gibt es schon. Soll die Datei ersetzt werden?")
                                       .arg(ziel.fileName()),
                                   QStringLiteral("Ersetzen"), QStringLiteral("Abbrechen"))
                    .then([nochmal, ordner, name, pfad = ziel.absoluteFilePath()](bool ersetzen) {
                        // Declining does not cancel the whole choice: the picker comes back with
                        // the same folder and name, so the user can change the name.
                        return ersetzen ? Gewaehlt(pfad) : nochmal(ordner, name);
                    })
                    .unwrap();
            return Gewaehlt(ziel.absoluteFilePath());
        })
        .unwrap();
}

QFuture<Pfad> Zeigen(QQuickWindow* besitzer, const Dateiwahl& wahl) {
    // The portal may answer long after this call has returned, so the fallback keeps its own copy
    // of the request and a guarded pointer to the owner.
    auto eigene = [besitzer = QPointer<QQuickWindow>(besitzer), wahl] {
        return besitzer ? WahlZeigen(besitzer, wahl) : Gewaehlt(std::nullopt);
    };
    // The desktop's own picker where it offers one; else the program's.
    auto bus = QDBusConnection::sessionBus();
    if (!Portalwahl::Angeboten(bus))
        return eigene();
    return Portalwahl::Fragen(bus, Oberstes(besitzer), wahl)
        .then([eigene](const Portalwahl::Antwort& antwort) {
            // Only a portal picker the user never saw leads to the program's own. One that was
            // shown and cancelled has Gezeigt true and no path, and ends here without a second
            // picker.
            return antwort.Gezeigt ? Gewaehlt(antwort.Pfad) : eigene();
        })
        .unwrap();
}

} // namespace

Dialoge::Dialoge(QQuickWindow* besitzer) : besitzer_(besitzer) {}

QFuture<QVariant> Dialoge::ModalZeigen(QQuickWindow& fenster, QQuickWindow* besitzer) {
    // WahlZeigen has already done this step; repeating it is harmless, as a window that is itself
    // the modal one is returned unchanged.
    besitzer = Oberstes(besitzer);
    if (besitzer) {
        fenster.setTransientParent(besitzer);
        fenster.setModality(Qt::WindowModal);
        // An owner at x 100 with width 1000 and a window 400 wide give x 400. A window 1200 wide
        // gets a negative offset and starts at x 0.
        fenster.setPosition(besitzer->x() + (besitzer->width() - fenster.width()) / 2,
                            besitzer->y() + (besitzer->height() - fenster.height()) / 2);
    } else {
        fenster.setModality(Qt::ApplicationModal);
    }
    auto* ausgang = new Fensterausgang(&fenster);
    // Connected before show(), so even a window that hides at once is heard. QtFuture::connect
    // cancels the future when its sender is destroyed without a signal; as a child of the window,
    // the sender goes with it.
    auto geschlossen = QtFuture::connect(ausgang, &Fensterausgang::geschlossen);
    // A window can hide more than once before its queued deletion runs. The flag lets only the
    // first time count, and it is shared because the lambda cannot change its own captures.
    auto erledigt = std::make_shared<bool>(false);
    QObject::connect(
        &fenster, &QWindow::visibleChanged, &fenster,
        [fenster = &fenster, ausgang, erledigt, darunter = QPointer<QQuickWindow>(besitzer)](bool sichtbar) {
            if (sichtbar || *erledigt)
                return;
            *erledigt = true;
            const auto ergebnis = Wert(fenster->property("ergebnis"));
            // The keyboard goes back to the window below, also where no window manager
            // hands it back.
            if (darunter && darunter->isVisible())
                darunter->requestActivate();
            // Deletion is only queued, because this runs inside a signal of the window and the
            // emit below still needs its child. The result was read beforehand. Activating the
            // window below also precedes the emit, since a continuation may open the next window,
            // which should receive the keyboard last.
            fenster->deleteLater();
            emit ausgang->geschlossen(ergebnis);
        });
    // Centred on its owner, but never past the edge of the screen, also when it grows later.
    Bildschirmplatz::Halten(fenster);
    QObject::connect(&fenster, &QWindow::heightChanged, &fenster,
                     [fenster = &fenster] { Bildschirmplatz::Halten(*fenster); });
    QObject::connect(&fenster, &QWindow::widthChanged, &fenster,
                     [fenster = &fenster] { Bildschirmplatz::Halten(*fenster); });
    fenster.show();
    fenster.requestActivate();
    return geschlossen;
}

void Dialoge::ModalZeigen(QQuickWindow& fenster, QQuickWindow* besitzer,
                          std::function<void(const QVariant& ergebnis)> geschlossen) {
    // Dropping the future that then() returns does not detach the callback. On cancellation the
    // continuation is skipped, so the callback is not called.
    ModalZeigen(fenster, besitzer).then([geschlossen = std::move(geschlossen)](const QVariant& ergebnis) {
        geschlossen(ergebnis);
    });
}

QFuture<bool> Dialoge::Fragen(const QString& titel, const QString& text, const QString& ja,
                              const std::optional<QString>& nein) {
    // Everything is captured by value because the work runs after this call has returned and the
    // caller's references may be gone.
    return aufUiThread(besitzer_, [besitzer = besitzer_, titel, text, ja, nein] {
        return FrageZeigen(besitzer, titel, text, ja, nein);
    });
}

QFuture<void> Dialoge::Melden(const QString& titel, const QString& text) {
    return aufUiThread(besitzer_, [besitzer = besitzer_, titel, text] {
        auto* fenster = FensterBauen(besitzer, QStringLiteral("FrageDialog.qml"),
                                     {{QStringLiteral("titel"), titel},
                                      {QStringLiteral("text"), text},
                                      {QStringLiteral("jaText"), QStringLiteral("OK")}});
        // The conversion drops the window's result but keeps its end and its cancellation.
        return QFuture<void>(ModalZeigen(*fenster, besitzer));
    });
}

QFuture<std::optional<QString>> Dialoge::TextEingeben(const QString& titel, const QString& text,
                                                      const std::optional<QString>& vorgabe) {
    return aufUiThread(besitzer_, [besitzer = besitzer_, titel, text, vorgabe] {
        auto* fenster = FensterBauen(besitzer, QStringLiteral("EingabeDialog.qml"),
                                     {{QStringLiteral("titel"), titel},
                                      {QStringLiteral("text"), text},
                                      {QStringLiteral("vorgabe"), vorgabe.value_or(QString())}});
        return ModalZeigen(*fenster, besitzer).then([](const QVariant& ergebnis) {
            std::optional<QString> text;
            // A window closed without a result has no string here and gives an absent text, where
            // toString() alone would give an empty one.
            if (ergebnis.metaType() == QMetaType::fromType<QString>())
                text = ergebnis.toString();
            return text;
        });
    });
}

QFuture<bool> Dialoge::Fenster(ViewModels::DialogViewModel* dialog) {
    return aufUiThread(besitzer_, [besitzer = besitzer_, dialog] {
        // Thrown inside the queued work, so the error arrives through the future and not at the
        // call.
        if (!dialog)
            throw std::invalid_argument("dialog");
        auto* fenster = DialogFenster::Erstellen(EngineVon(besitzer), *dialog);
        fenster->setIcon(besitzer->icon());
        // The result is connected before laden() runs, so a dialog that closes during loading is
        // still heard. Fitting follows ModalZeigen because it needs the shown window's screen and
        // size.
        auto geschlossen = ModalZeigen(*fenster, besitzer).then(Ja);
        DialogFenster::AnBildschirmAnpassen(*fenster);
        // The view model shows its own loading failures; the window does not wait for them.
        dialog->laden();
        return geschlossen;
    });
}

QFuture<std::optional<QString>> Dialoge::ZwischenablageLesen() {
    return aufUiThread(besitzer_, [] {
        std::optional<QString> text;
        try {
            if (const QClipboard* ablage = QGuiApplication::clipboard()) {
                const QMimeData* inhalt = ablage->mimeData();
                // hasText() separates an empty text from content without text, such as an image,
                // for which text() would also give an empty string.
                if (inhalt && inhalt->hasText())
                    text = inhalt->text();
            }
        } catch (...) {
            text.reset();
        }
        return text;
    });
}

QFuture<bool> Dialoge::Kopieren(const std::optional<QString>& text) {
    return aufUiThread(besitzer_, [text] {
        bool kopiert = false;
        try {
            if (QClipboard* ablage = QGuiApplication::clipboard()) {
                // An empty text is still set as text; only an absent one clears the clipboard.
                if (text)
                    ablage->setText(*text);
                else
                    ablage->clear();
                // Reached only when the calls above have not thrown; without a clipboard object
                // the answer stays false.
                kopiert = true;
            }
        } catch (...) {
            kopiert = false;
        }
        return kopiert;
    });
}

QFuture<std::optional<QString>> Dialoge::DateipfadWaehlen(const QString& titel,
                                                          const std::optional<QString>& aktuell) {
    // The pickers do not go through aufUiThread: windows and D-Bus objects are created in the
    // calling thread.
    return Zeigen(besitzer_, Dateiwahl::Dateipfad(titel, aktuell));
}

QFuture<std::optional<QString>> Dialoge::BildWaehlen(const QString& titel) {
    // Ordner is the helper above, which supplies a start folder; Dateiwahl::Ordner in
    // OrdnerWaehlen builds a request for choosing one.
    return Zeigen(besitzer_, Dateiwahl::Bild(titel, Ordner(QStandardPaths::PicturesLocation)));
}

QFuture<std::optional<QString>> Dialoge::OrdnerWaehlen(const QString& titel,
                                                       const std::optional<QString>& aktuell) {
    return Zeigen(besitzer_, Dateiwahl::Ordner(titel, aktuell));
}

QFuture<std::optional<QString>> Dialoge::PdfSpeichern(const QString& titel, const QString& vorschlag) {
    return Zeigen(besitzer_, Dateiwahl::Pdf(titel, vorschlag, Ordner(QStandardPaths::DocumentsLocation)));
}

QFuture<std::optional<QString>> Dialoge::DateiSpeichern(const QString& titel, const QString& vorschlag,
                                                        const QString& endung,
                                                        const std::optional<QString>& filtername) {
    return Zeigen(besitzer_, Dateiwahl::Speichern(titel, vorschlag, endung, filtername,
                                                  Ordner(QStandardPaths::DocumentsLocation)));
}

QFuture<std::optional<QString>> Dialoge::DateiOeffnen(const QString& titel,
                                                      const std::optional<QString>& filtername,
                                                      const QStringList& endungen) {
    return Zeigen(besitzer_,
                  Dateiwahl::Oeffnen(titel, filtername, endungen, Ordner(QStandardPaths::DocumentsLocation)));
}

} // namespace Ordavin::Dialoge
