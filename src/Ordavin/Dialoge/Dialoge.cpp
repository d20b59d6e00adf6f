#include "Dialoge.h"

#include "Dateiwahl.h"
#include "DialogFenster.h"
#include "Ordavin/Signalempfaenger.h"
#include "Ordavin/ViewModels/DialogViewModel.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJSValue>
#include <QMimeData>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QStandardPaths>
#include <memory>
#include <stdexcept>

namespace Ordavin::Dialoge {
namespace {

template <typename T> using Zusage = std::shared_ptr<QPromise<T>>;

template <typename T> void erfuellen(QPromise<T>& zusage, T wert) {
    zusage.addResult(std::move(wert));
    zusage.finish();
}

/// Runs `arbeit` on the UI thread, from whichever thread asks; its failure fails the future.
template <typename T, typename Arbeit> QFuture<T> aufUiThread(QObject* kontext, Arbeit arbeit) {
    auto zusage = std::make_shared<QPromise<T>>();
    auto zukunft = zusage->future();
    zusage->start();
    QMetaObject::invokeMethod(
        kontext ? kontext : static_cast<QObject*>(qApp),
        [zusage, arbeit = std::move(arbeit)]() mutable {
            try {
                arbeit(zusage);
            } catch (...) {
                zusage->setException(std::current_exception());
                zusage->finish();
            }
        },
        Qt::QueuedConnection);
    return zukunft;
}

QVariant Wert(QVariant ergebnis) {
    if (ergebnis.metaType() == QMetaType::fromType<QJSValue>())
        return ergebnis.value<QJSValue>().toVariant();
    return ergebnis;
}

QQmlEngine& EngineVon(QQuickWindow* besitzer) {
    QQmlEngine* engine = besitzer ? qmlEngine(besitzer) : nullptr;
    if (!engine)
        throw std::logic_error("Das Fenster der Dialoge gehört zu keiner QML-Engine.");
    return *engine;
}

QQuickWindow* FensterBauen(QQuickWindow* besitzer, const QString& datei, const QVariantMap& eigenschaften) {
    QQmlComponent komponente(&EngineVon(besitzer), QUrl(QStringLiteral("qrc:/Ordavin/Views/") + datei));
    QObject* objekt = komponente.createWithInitialProperties(eigenschaften);
    auto* fenster = qobject_cast<QQuickWindow*>(objekt);
    if (!fenster) {
        delete objekt;
        throw std::runtime_error("Das Fenster ließ sich nicht bauen: " +
                                 komponente.errorString().toStdString());
    }
    fenster->setIcon(besitzer->icon());
    return fenster;
}

std::optional<QString> Ordner(QStandardPaths::StandardLocation ort) {
    const auto pfad = QStandardPaths::writableLocation(ort);
    return pfad.isEmpty() ? std::nullopt : std::optional(pfad);
}

QFuture<std::optional<QString>> Zeigen(QQuickWindow* besitzer, const Dateiwahl& wahl) {
    const bool ordner = wahl.Modus == Dateiwahl::Art::Ordner;
    QVariantMap eigenschaften{{QStringLiteral("title"), wahl.Titel},
                              {QStringLiteral("parentWindow"), QVariant::fromValue(besitzer)}};
    if (wahl.Startordner)
        eigenschaften.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(*wahl.Startordner));
    if (!ordner) {
        eigenschaften.insert(QStringLiteral("speichern"), wahl.Modus == Dateiwahl::Art::Speichern);
        eigenschaften.insert(QStringLiteral("nameFilters"), QStringList{wahl.Filter()});
        if (wahl.Endung)
            eigenschaften.insert(QStringLiteral("defaultSuffix"), *wahl.Endung);
        if (wahl.Vorschlag) {
            const auto datei =
                wahl.Startordner ? QDir(*wahl.Startordner).filePath(*wahl.Vorschlag) : *wahl.Vorschlag;
            eigenschaften.insert(QStringLiteral("selectedFile"), QUrl::fromLocalFile(datei));
        }
    }
    QQmlComponent komponente(&EngineVon(besitzer),
                             QUrl(ordner ? QStringLiteral("qrc:/Ordavin/Views/Ordnerwahl.qml")
                                         : QStringLiteral("qrc:/Ordavin/Views/Dateiwahl.qml")));
    QObject* dialog = komponente.createWithInitialProperties(eigenschaften);
    if (!dialog)
        throw std::runtime_error("Die Dateiauswahl ließ sich nicht öffnen: " +
                                 komponente.errorString().toStdString());

    // Goes with its owner window at the latest.
    dialog->setParent(besitzer);
    // The picker's option flag for "do not ask before overwriting"; QML writes the number into the flags.
    constexpr int OhneUeberschreibfrage = 0x4;
    if (!ordner && !wahl.UeberschreibenFragen)
        QQmlProperty::write(dialog, QStringLiteral("options"), OhneUeberschreibfrage);

    auto zusage = std::make_shared<QPromise<std::optional<QString>>>();
    auto zukunft = zusage->future();
    zusage->start();
    auto ende = [dialog, zusage, ordner](bool angenommen) {
        if (zusage->future().isFinished())
            return;
        std::optional<QString> pfad;
        if (angenommen) {
            const auto gewaehlt =
                dialog->property(ordner ? "selectedFolder" : "selectedFile").toUrl().toLocalFile();
            if (!gewaehlt.isEmpty())
                pfad = gewaehlt;
        }
        erfuellen(*zusage, std::move(pfad));
        dialog->deleteLater();
    };
    Signalempfaenger::Verbinden(dialog, SIGNAL(accepted()), [ende] { ende(true); });
    Signalempfaenger::Verbinden(dialog, SIGNAL(rejected()), [ende] { ende(false); });
    QMetaObject::invokeMethod(dialog, "open");
    return zukunft;
}

} // namespace

Dialoge::Dialoge(QQuickWindow* besitzer) : besitzer_(besitzer) {}

void Dialoge::ModalZeigen(QQuickWindow& fenster, QQuickWindow* besitzer,
                          std::function<void(const QVariant& ergebnis)> geschlossen) {
    if (besitzer) {
        fenster.setTransientParent(besitzer);
        fenster.setModality(Qt::WindowModal);
        fenster.setPosition(besitzer->x() + (besitzer->width() - fenster.width()) / 2,
                            besitzer->y() + (besitzer->height() - fenster.height()) / 2);
    } else {
        fenster.setModality(Qt::ApplicationModal);
    }
    auto erledigt = std::make_shared<bool>(false);
    QObject::connect(&fenster, &QWindow::visibleChanged, &fenster,
                     [fenster = &fenster, erledigt, geschlossen = std::move(geschlossen)](bool sichtbar) {
                         if (sichtbar || *erledigt)
                             return;
                         *erledigt = true;
                         const auto ergebnis = Wert(fenster->property("ergebnis"));
                         fenster->deleteLater();
                         geschlossen(ergebnis);
                     });
    fenster.show();
    fenster.requestActivate();
}

QFuture<bool> Dialoge::Fragen(const QString& titel, const QString& text, const QString& ja,
                              const std::optional<QString>& nein) {
    return aufUiThread<bool>(besitzer_, [besitzer = besitzer_, titel, text, ja, nein](Zusage<bool> zusage) {
        auto* fenster = FensterBauen(besitzer, QStringLiteral("FrageDialog.qml"),
                                     {{QStringLiteral("titel"), titel},
                                      {QStringLiteral("text"), text},
                                      {QStringLiteral("jaText"), ja},
                                      {QStringLiteral("neinText"), nein.value_or(QString())},
                                      {QStringLiteral("mitNein"), nein.has_value()}});
        ModalZeigen(*fenster, besitzer, [zusage](const QVariant& ergebnis) {
            erfuellen(*zusage, ergebnis.metaType() == QMetaType::fromType<bool>() && ergebnis.toBool());
        });
    });
}

QFuture<void> Dialoge::Melden(const QString& titel, const QString& text) {
    return aufUiThread<void>(besitzer_, [besitzer = besitzer_, titel, text](Zusage<void> zusage) {
        auto* fenster = FensterBauen(besitzer, QStringLiteral("FrageDialog.qml"),
                                     {{QStringLiteral("titel"), titel},
                                      {QStringLiteral("text"), text},
                                      {QStringLiteral("jaText"), QStringLiteral("OK")}});
        ModalZeigen(*fenster, besitzer, [zusage](const QVariant&) { zusage->finish(); });
    });
}

QFuture<std::optional<QString>> Dialoge::TextEingeben(const QString& titel, const QString& text,
                                                      const std::optional<QString>& vorgabe) {
    return aufUiThread<std::optional<QString>>(
        besitzer_, [besitzer = besitzer_, titel, text, vorgabe](Zusage<std::optional<QString>> zusage) {
            auto* fenster = FensterBauen(besitzer, QStringLiteral("EingabeDialog.qml"),
                                         {{QStringLiteral("titel"), titel},
                                          {QStringLiteral("text"), text},
                                          {QStringLiteral("vorgabe"), vorgabe.value_or(QString())}});
            ModalZeigen(*fenster, besitzer, [zusage](const QVariant& ergebnis) {
                std::optional<QString> text;
                if (ergebnis.metaType() == QMetaType::fromType<QString>())
                    text = ergebnis.toString();
                erfuellen(*zusage, std::move(text));
            });
        });
}

QFuture<bool> Dialoge::Fenster(ViewModels::DialogViewModel* dialog) {
    return aufUiThread<bool>(besitzer_, [besitzer = besitzer_, dialog](Zusage<bool> zusage) {
        if (!dialog)
            throw std::invalid_argument("dialog");
        auto* fenster = DialogFenster::Erstellen(EngineVon(besitzer), *dialog);
        fenster->setIcon(besitzer->icon());
        ModalZeigen(*fenster, besitzer, [zusage](const QVariant& ergebnis) {
            erfuellen(*zusage, ergebnis.metaType() == QMetaType::fromType<bool>() && ergebnis.toBool());
        });
        DialogFenster::AnBildschirmAnpassen(*fenster);
        // The view model shows its own loading failures; the window does not wait for them.
        dialog->laden();
    });
}

QFuture<std::optional<QString>> Dialoge::ZwischenablageLesen() {
    return aufUiThread<std::optional<QString>>(besitzer_, [](Zusage<std::optional<QString>> zusage) {
        std::optional<QString> text;
        try {
            if (const QClipboard* ablage = QGuiApplication::clipboard()) {
                const QMimeData* inhalt = ablage->mimeData();
                if (inhalt && inhalt->hasText())
                    text = inhalt->text();
            }
        } catch (...) {
            text.reset();
        }
        erfuellen(*zusage, std::move(text));
    });
}

QFuture<bool> Dialoge::Kopieren(const std::optional<QString>& text) {
    return aufUiThread<bool>(besitzer_, [text](Zusage<bool> zusage) {
        bool kopiert = false;
        try {
            if (QClipboard* ablage = QGuiApplication::clipboard()) {
                if (text)
                    ablage->setText(*text);
                else
                    ablage->clear();
                kopiert = true;
            }
        } catch (...) {
            kopiert = false;
        }
        erfuellen(*zusage, kopiert);
    });
}

QFuture<std::optional<QString>> Dialoge::DateipfadWaehlen(const QString& titel,
                                                          const std::optional<QString>& aktuell) {
    return Zeigen(besitzer_, Dateiwahl::Dateipfad(titel, aktuell));
}

QFuture<std::optional<QString>> Dialoge::BildWaehlen(const QString& titel) {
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
