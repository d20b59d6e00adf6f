#pragma once

#include "Fensterhilfen.h"
#include "Probeeditor.h"
#include "Probefenster.h"

#include <QTest>
#include <memory>

namespace Ordavin::Tests {

/// Types ASCII text key by key, as a person would.
inline void tippen(QWindow* fenster, const char* text) {
    for (; *text; ++text)
        QTest::keyClick(fenster, *text);
}

/// The amount field of the prescription's line `nummer` in an editor window, none before the list has
/// made its row.
inline QQuickItem* mengenfeld(QQuickWindow* fenster, int nummer) {
    QQuickItem* zeile = nullptr;
    QMetaObject::invokeMethod(element(fenster, QStringLiteral("positionen")), "itemAtIndex",
                              Q_RETURN_ARG(QQuickItem*, zeile), Q_ARG(int, nummer));
    if (!zeile)
        return nullptr;
    for (auto* kind : zeile->findChildren<QQuickItem*>())
        if (kind->objectName() == QStringLiteral("menge"))
            return kind;
    return nullptr;
}

/// The editor window over the editor's view model, shown offscreen; the view model's close action
/// closes it as the program's does.
struct Editorfenster {
    Editor& editor;
    std::unique_ptr<Probefenster> probe;

    explicit Editorfenster(Editor& e, Kern::Gdt::GdtAuftrag auftrag = Auftrag()) : editor(e) {
        editor.Oeffnen(std::move(auftrag), std::nullopt, false);
        probe =
            std::make_unique<Probefenster>("import Ordavin\nRezeptFenster {}",
                                           QVariantMap{{QStringLiteral("vm"), QVariant::fromValue(vm())}});
        EXPECT_TRUE(probe->geladen()) << probe->fehler().toStdString();
        editor.beimSchliessen = [this] { QMetaObject::invokeMethod(wurzel(), "ohneNachfrageSchliessen"); };
        fenster().requestActivate();
        // The window starts the load once it shows.
        EXPECT_TRUE(warten([&] { return !vm()->laedt(); }, 20000));
    }
    ~Editorfenster() {
        editor.beimSchliessen = nullptr;
        probe.reset();
    }

    RezeptViewModel* vm() const { return editor.vm.get(); }
    QObject* wurzel() const { return probe->wurzel(); }
    QQuickWindow& fenster() const { return probe->fenster(); }
    QQuickItem* element(const char* name) const { return probe->finden(QString::fromLatin1(name)); }
    bool sichtbar(const char* name) const {
        auto* e = element(name);
        return e && e->isVisible();
    }
    QQuickItem* fokus() const { return fenster().activeFocusItem(); }
    void taste(Qt::Key taste, Qt::KeyboardModifiers mit = Qt::NoModifier) {
        QTest::keyClick(&fenster(), taste, mit);
    }
    void tippen(const char* text) { Ordavin::Tests::tippen(&fenster(), text); }
    void warteAufBibliothek() {
        EXPECT_TRUE(warten([&] { return !vm()->hatBibliotheksmeldung(); }, 20000))
            << vm()->bibliotheksmeldungText().toStdString();
    }
    /// Types into the search box and waits for the hit list.
    void suchen(const char* text) {
        element("Suchfeld")->forceActiveFocus();
        tippen(text);
        EXPECT_TRUE(warten([&] { return vm()->sucheOffen(); }, 10000));
    }
    /// Moves the selection in the open hit list to the hit of this article, with Up and Down.
    void waehlen(std::int64_t dokumentId) {
        int ziel = -1;
        for (int i = 0; i < vm()->Treffer().anzahl(); ++i)
            if (vm()->Treffer().at(i)->Treffer().DokumentId == dokumentId)
                ziel = i;
        ASSERT_GE(ziel, 0) << dokumentId;
        while (gewaehlterTreffer() < ziel)
            taste(Qt::Key_Down);
        while (gewaehlterTreffer() > ziel)
            taste(Qt::Key_Up);
    }
    int gewaehlterTreffer() const {
        for (int i = 0; i < vm()->Treffer().anzahl(); ++i)
            if (vm()->Treffer().at(i) == vm()->AusgewaehlterTreffer())
                return i;
        return -1;
    }
};

} // namespace Ordavin::Tests
