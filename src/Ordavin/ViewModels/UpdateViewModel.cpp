/*
 * Translates the state of the update source into a button label and a status line, and a click
 * into the step that fits this state: explain, ask and install, show the problem and search again,
 * or just search. Labels and clicks each fetch the state anew, so a click may meet a newer state
 * than the label showed. Changes reported by the source carry no data to the views; they only make
 * them read again. The subscription lasts from the constructor to the destructor.
 */
#include "UpdateViewModel.h"

#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "Ordavin/Programminfo.h"

#include <Ordavin.Kern/Update/OrdavinSelbstupdate.h>
#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace Ordavin::ViewModels {
namespace {

using Velmora::Selbstupdate::UpdateStatusArt;

// fromStdString reads the bytes as UTF-8, so umlauts in the source's texts survive.
QString text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The dialog service is kept as a reference and has to outlive this object. Subscribing comes
// last, when the members that a status change leads to are set.
UpdateViewModel::UpdateViewModel(std::shared_ptr<Kern::Update::IUpdateQuelle> quelle,
                                 Dialoge::IDialoge& dialoge, AndereLaufenPruefung andereLaufen,
                                 QObject* parent)
    : ViewModel(parent), m_quelle(std::move(quelle)), m_dialoge(dialoge),
      m_andereLaufen(andereLaufen ? std::move(andereLaufen) : AndereLaufenPruefung([] {
          // Stands in when the caller passes no check: calling an empty std::function in klick()
          // would throw std::bad_function_call.
          return Kern::Update::OrdavinSelbstupdate::AndereLaufen();
      })),
      m_klick(Befehl::async(
          [this] { return klick(); },
          [this](const QString& meldung) { m_dialoge.Melden(QStringLiteral("Update"), meldung); }, {},
          this)) {
    // The status changes on the update service's thread, and a handler may still run after this view
    // model has gone; so the handler only posts to the application, and only the UI thread looks at the
    // guard.
    auto wache = std::make_shared<QPointer<UpdateViewModel>>(this);
    // The handler copies only the shared_ptr, which may be done on any thread; the QPointer inside
    // is not read there.
    m_abo = m_quelle->StatusGeaendert.Abonnieren([wache] {
        // The application is the context object instead of this view model, so the call can be
        // posted without touching an object that may be gone. Being queued, it also lets the
        // source's thread go on at once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [wache] {
                // The QPointer becomes null when the view model is destroyed, so a call posted
                // before that ends here without effect.
                if (*wache)
                    (*wache)->Aktualisieren();
            },
            Qt::QueuedConnection);
    });
}

UpdateViewModel::~UpdateViewModel() {
    // Ends the subscription by the token from the constructor. Calls already posted may still
    // arrive afterwards and are stopped by the guard.
    m_quelle->StatusGeaendert.Abbestellen(m_abo);
}

QString UpdateViewModel::knopfText() const {
    // Without a default branch, compilers can warn when a new status is added and has no label
    // here.
    switch (m_quelle->Status().Art) {
    case UpdateStatusArt::Suche:
        return QStringLiteral("Suche Updates …");
    case UpdateStatusArt::Laedt:
        return QStringLiteral("Update wird geladen …");
    case UpdateStatusArt::Bereit:
        return QStringLiteral("Update bereit – neu starten");
    case UpdateStatusArt::Wartet:
        return QStringLiteral("Update wartet …");
    case UpdateStatusArt::Fehler:
        return QStringLiteral("Update-Problem");
    // These states share the neutral label. For a version that was not installed by the setup, the
    // click then explains instead of searching.
    case UpdateStatusArt::NichtInstalliert:
    case UpdateStatusArt::Aktuell:
    case UpdateStatusArt::Aktualisiert:
        break;
    }
    return QStringLiteral("Nach Updates suchen");
}

QString UpdateViewModel::statusText() const {
    // One copy serves both the test and the text, so they cannot come from two different states.
    const auto status = m_quelle->Status();
    if (status.Art == UpdateStatusArt::NichtInstalliert)
        return QStringLiteral(
            "Diese Version wurde nicht über das Setup installiert und aktualisiert sich nicht selbst.");
    return text(status.Text);
}

QString UpdateViewModel::version() const {
    return text(Programminfo::Version());
}

QString UpdateViewModel::Downloadseite() {
    // Only the host of the feed address is kept; scheme, port and path are dropped. An address
    // without a host would leave just the fixed path.
    const QUrl dienst(text(Kern::Update::OrdavinSelbstupdate::Optionen().FeedBasis));
    return dienst.host() + QStringLiteral("/ordavin/");
}

QFuture<void> UpdateViewModel::klick() {
    // Branch, version and message all use this one copy, so they fit together even if the source
    // moves on during the click.
    const auto status = m_quelle->Status();
    const auto version = text(status.Version.value_or(std::string()));
    switch (status.Art) {
    case UpdateStatusArt::NichtInstalliert:
        return m_dialoge.Melden(
            QStringLiteral("Updates"),
            QStringLiteral("Diese Ordavin-Version wurde nicht über das Setup installiert (zum Beispiel beim "
                           "Entwickeln) und aktualisiert sich nicht selbst.\n\nDas Setup gibt es unter ") +
                Downloadseite() + QStringLiteral(" – danach kommen Updates von allein."));
    case UpdateStatusArt::Bereit:
        // Asked at the click, since other instances come and go. If one is running, the click ends
        // with the notice and nothing is installed.
        if (m_andereLaufen())
            return m_dialoge.Melden(
                QStringLiteral("Update einspielen"),
                QStringLiteral("Version ") + version +
                    QStringLiteral(
                        " ist geladen, aber Ordavin ist noch an anderer Stelle geöffnet (ein zweites "
                        "Fenster oder ein anderer Benutzer an diesem Rechner). Bitte dort schließen "
                        "und dann noch einmal auf „Jetzt neu starten“ klicken. Sonst spielt Ordavin "
                        "das Update beim nächsten Start ein, wenn es dann nirgends sonst geöffnet "
                        "ist."));
        return danach(
            this,
            m_dialoge.Fragen(QStringLiteral("Update einspielen"),
                             QStringLiteral("Version ") + version +
                                 QStringLiteral(" ist geladen. Ordavin schließt sich jetzt, spielt das "
                                                "Update ein und startet neu."),
                             QStringLiteral("Jetzt neu starten"), QStringLiteral("Später")),
            [quelle = m_quelle](bool ja) {
                // Declining calls nothing, so the next click asks again as long as the update is
                // still ready. The captured shared_ptr keeps the source alive until the answer.
                if (ja)
                    quelle->JetztEinspielen();
            });
    case UpdateStatusArt::Fehler:
        // The search starts only after the message has been dealt with, so a new status does not
        // replace the problem before it was read.
        return danach(this, m_dialoge.Melden(QStringLiteral("Update"), text(status.Text)),
                      [quelle = m_quelle] { quelle->JetztPruefen(); });
    case UpdateStatusArt::Aktuell:
    case UpdateStatusArt::Suche:
    case UpdateStatusArt::Laedt:
    case UpdateStatusArt::Wartet:
    case UpdateStatusArt::Aktualisiert:
        break;
    }
    // Reached also while a search or download is under way; what another request means then is
    // left to the source.
    m_quelle->JetztPruefen();
    // The click counts as done at once; the course of the search shows through status changes.
    return QtFuture::makeReadyFuture();
}

} // namespace Ordavin::ViewModels
