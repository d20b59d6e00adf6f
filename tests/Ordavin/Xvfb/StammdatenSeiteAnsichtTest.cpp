/*
 * Drives the master-data page the way a user would: the tests load its QML into a test window,
 * click and type there, and compare visible items, view-model state and database content.
 * SeiteMitDatenbank fills the database first if asked, then builds OffeneStammdaten on it and
 * loads the lists, so records stored directly in the database afterwards need a reload to show.
 * Items are found by object name, inside one tab through imReiter and zeilen, because names such
 * as "platzhalter" and "loeschen" repeat from tab to tab. Bindings and layout settle in the event
 * loop, so ruhen or warten has to run between a change and the check of its effect. The dark
 * switch belongs to one shared Farben instance, so tests that change it set it back to light at
 * the end.
 */
#include "../Fensterhilfen.h"
#include "../Probedialoge.h"
#include "../Probefenster.h"
#include "../Probeumgebung.h"
#include "../Warten.h"
#include "../WeiterleitendeDialoge.h"
#include "Ordavin/Dialoge/Dialoge.h"
#include "Ordavin/Themes/Farben.h"
#include "Ordavin/ViewModels/DrucklayoutViewModel.h"
#include "Ordavin/ViewModels/PraxisSeiteViewModel.h"
#include "Ordavin/ViewModels/StammdatenSeiteViewModel.h"
#include "Ordavin/ViewModels/TextbausteinViewModel.h"
#include "TestDatenbank.h"

#include <MongoTestServer.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <QDir>
#include <QPointer>
#include <QPromise>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using ViewModels::StammdatenSeiteViewModel;

/// The program's dialog service, except that the print-layout designer does not open a window: it
/// loads and stores its layout at once, as "Speichern" in its window would.
class DialogeOhneGestalterfenster : public WeiterleitendeDialoge {
public:
    using WeiterleitendeDialoge::WeiterleitendeDialoge;

    // Answers for the designer itself and hands other dialogs on to echt. The returned future ends
    // when the view model emits schliessen, so the page sees the same course as with a window:
    // load, store, then a closing answer of true or false.
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override {
        auto* gestalter = qobject_cast<ViewModels::DrucklayoutViewModel*>(dialog);
        if (!gestalter)
            return echt.Fenster(dialog);
        // Counted before any work starts, so a designer whose load or store goes wrong still
        // counts as opened.
        ++gestalterGeoeffnet;
        // Shared, because the promise must outlive this method: the lambda below fulfils it later.
        // A QPromise can be moved but not copied, and destroying one unfinished cancels its
        // future.
        auto ergebnis = std::make_shared<QPromise<bool>>();
        ergebnis->start();
        // Connected before laden() starts, so that the closing signal cannot come too early to be
        // heard. With gestalter as the context the connection, and with it the promise, goes when
        // the dialog's view model goes.
        QObject::connect(gestalter, &ViewModels::DialogViewModel::schliessen, gestalter, [ergebnis](bool ja) {
            ergebnis->addResult(ja);
            ergebnis->finish();
        });
        // The store waits for the load, since both work on the same layout. Passing gestalter as
        // the context runs the continuation in that object's thread and drops it if the object is
        // gone by then.
        gestalter->laden().then(gestalter, [gestalter] { gestalter->speichernCommand()->execute(); });
        return ergebnis->future();
    }

    // Lets a test tell that a button asked for the designer exactly once.
    int gestalterGeoeffnet = 0;
};

/// The page in the administration window's page area, on a practice database or without one.
struct OffeneStammdaten {
    // The order of these members matters: dialoge takes the window, and vm takes both
    // probe.umgebung and dialoge. They are destroyed in reverse, so vm goes before what it refers
    // to.
    Probeumgebung probe;
    Probefenster fenster;
    DialogeOhneGestalterfenster dialoge;
    StammdatenSeiteViewModel vm;

    // The window starts with a null page model, because vm is built last and needs dialoge, which
    // needs the window. The size goes into the QML text: QSize(1100, 760) gives "width: 1100;
    // height: 760;".
    explicit OffeneStammdaten(QSize groesse, std::shared_ptr<Kern::Datenbank::Datenbank> db = nullptr)
        : probe({}, std::move(db)),
          fenster(
              QStringLiteral("import QtQuick\nimport Ordavin\n"
                             "OFenster { id: f; property QtObject vm: null; width: %1; height: %2;"
                             " title: \"Stammdaten\"; Seitenbereich { anchors.fill: parent; seite: f.vm } }")
                  .arg(groesse.width())
                  .arg(groesse.height())
                  .toUtf8()),
          dialoge(&fenster.fenster()), vm(probe.umgebung, dialoge) {
        // Only now do all members exist. The binding seite: f.vm passes the model on to the page
        // area; the cast makes the variant hold a QObject*, as the QML property is declared.
        fenster.fenster().setProperty("vm", QVariant::fromValue(static_cast<QObject*>(&vm)));
    }
    /// The view goes before its page model, as in the administration window.
    ~OffeneStammdaten() {
        // Members are destroyed after this body, vm first. Without the null here the view would
        // still be bound to a destroyed model; ruhen() gives the event loop time to take the view
        // down while vm is alive.
        fenster.fenster().setProperty("vm", QVariant::fromValue<QObject*>(nullptr));
        ruhen();
    }

    // Searches the whole window, so it suits names that occur once, such as "reiter" or "karte". A
    // name that several tabs use needs imReiter.
    QQuickItem* element(const char* name) const { return fenster.finden(QString::fromLatin1(name)); }
    /// The item of that name inside one tab.
    QQuickItem* imReiter(const char* reiter, const char* name) const {
        // Walks the visual tree depth first from the tab's own item and returns the first match,
        // or null if the tab or the name is missing. childItems() also reaches items whose QObject
        // parent lies elsewhere, as with rows a Repeater creates.
        auto* seite = element(reiter);
        if (!seite)
            return nullptr;
        QQuickItem* gefunden = nullptr;
        // A std::function rather than auto, because the lambda calls itself by name. Once gefunden
        // is set, the calls still pending return at once.
        const std::function<void(QQuickItem*)> suchen = [&](QQuickItem* e) {
            if (gefunden)
                return;
            if (e->objectName() == QLatin1String(name)) {
                gefunden = e;
                return;
            }
            for (auto* kind : e->childItems())
                suchen(kind);
        };
        suchen(seite);
        return gefunden;
    }
    /// The rows of a tab, in the order they stand in.
    QList<QQuickItem*> zeilen(const char* reiter) const {
        // Keeps the direct children of the "zeilen" item that have an "eintrag" property, which
        // leaves out helper items standing among the rows. A missing column gives an empty list
        // too, so isEmpty() alone does not prove that the column exists.
        auto* spalte = imReiter(reiter, "zeilen");
        QList<QQuickItem*> alle;
        if (!spalte)
            return alle;
        for (auto* kind : spalte->childItems()) {
            if (kind->property("eintrag").isValid())
                alle.append(kind);
        }
        return alle;
    }
    // The first descendant of a row with that name, at any depth, or null. Callers use the result
    // directly, so the name has to exist in the row's QML even when the item is hidden.
    static QQuickItem* in(QQuickItem* zeile, const char* name) {
        for (auto* kind : zeile->findChildren<QQuickItem*>(QString::fromLatin1(name)))
            return kind;
        return nullptr;
    }
    // Sets the index directly instead of clicking a header, so tests about rows do not depend on
    // the headers. Indexes follow Reiter: zeigen(3) shows "favoriten". The wait lets the tab lay
    // itself out before sizes, line counts or visibility are read.
    void zeigen(int reiter) {
        element("reiter")->setProperty("aktuell", reiter);
        ruhen();
    }
    // Waits for the lists to be read and then for the rows to be built from them. A load that
    // takes over 15 seconds marks the test as failed, but the test goes on, as EXPECT does not
    // return.
    void laden() {
        auto zukunft = vm.Laden();
        EXPECT_TRUE(warten([&] { return zukunft.isFinished(); }, 15000));
        ruhen();
    }
    // The condition is never true, so warten runs its full 100 ms. Use it where there is no
    // condition to wait for, such as layout or a binding that should not change.
    void ruhen() {
        warten([] { return false; }, 100);
    }
};

// Other fields keep their defaults. The function shares its name with the model type, which is why
// the type is written in full inside it.
Kern::Modell::Empfaenger Empfaenger(std::string name) {
    Kern::Modell::Empfaenger e;
    e.Name = std::move(name);
    return e;
}

// Object names of the tabs, in the order of the tab index: Reiter[0] is "behandler", Reiter[4] is
// "drucklayouts". The loops over five tabs use one counter for both, so order and length must
// match the page.
const char* const Reiter[] = {"behandler", "empfaenger", "textbausteine", "favoriten", "drucklayouts"};

/// The practice data that the filled pictures and the row rules show.
void Fuellen(Kern::Datenbank::Datenbank& db) {
    // This practitioner has a mail account and becomes the default. The first practice line is too
    // long for a row at a width of 1100, which the check for the ellipsis relies on.
    Kern::Modell::Behandler berger;
    berger.Name = "Dr. Anna Berger";
    berger.Praxiszeilen = "Praxis für Chinesische Medizin Dr. Anna Berger und Kollegen · Lindenstraße 12 · "
                          "79098 Freiburg im Breisgau · Telefon 0761 123456 · www.dr-berger.de\nZweite Zeile";
    Kern::Modell::SmtpZugang konto;
    konto.Server = "smtp.beispielpost.de";
    konto.AbsenderAdresse = "praxis@dr-berger.de";
    berger.Smtp = konto;
    // The saved copy is taken back because its Id is needed for StandardBehandlerId below; the
    // settings can therefore be stored only after the practitioner.
    berger = db.Behandler().Speichern(berger, {});
    // The counterpart row: no mail account, not the default, and a practice line short enough to
    // fit.
    Kern::Modell::Behandler li;
    li.Name = "Dr. Wei Li";
    li.Praxiszeilen = "Praxis Dr. Li";
    db.Behandler().Speichern(li, {});
    Kern::Modell::PraxisEinstellungen e;
    e.StandardBehandlerId = berger.Id;
    db.Einstellungen().Speichern(e, {});

    // Exactly one recipient. The reload test adds a second and waits for a count of 2.
    Kern::Modell::Empfaenger apotheke;
    apotheke.Name = "Linden-Apotheke";
    apotheke.Email = "rezepte@linden-apotheke.de";
    apotheke.Hinweis = "liefert auch Granulat";
    db.Empfaenger().Speichern(apotheke, {});

    // One block with a group and one without, so that the group chip must show in one row and stay
    // hidden in the other.
    Kern::Modell::Textbaustein warm;
    warm.Text = "Drei Beutel täglich in heißem Wasser auflösen und warm trinken.";
    warm.Gruppe = "Granulat";
    db.Textbausteine().Speichern(warm, {});
    Kern::Modell::Textbaustein ohne;
    ohne.Text = "Vor dem Essen einnehmen.";
    db.Textbausteine().Speichern(ohne, {});

    // Thirty herb names are more than a row's two lines can hold, so its content is cut off. A
    // much shorter list could fit and would make the check on "truncated" fail.
    Kern::Modell::Favorit blut;
    blut.Bezeichnung = "Blut nähren";
    blut.Darreichungsform = Kern::Modell::Darreichungsform::Granulat;
    for (const char* name :
         {"Dāng guī",  "Shú dì huáng", "Bái sháo",     "Chuān xiōng",  "Huáng qí",    "Dǎng shēn",
          "Bái zhú",   "Fú líng",      "Gān cǎo",      "Dà zǎo",       "Shēng jiāng", "Chén pí",
          "Mù xiāng",  "Suān zǎo rén", "Yuǎn zhì",     "Lóng yǎn ròu", "Hé shǒu wū",  "Ē jiāo",
          "Gǒu qǐ zǐ", "Nǚ zhēn zǐ",   "Hàn lián cǎo", "Sāng shèn",    "Jī xuè téng", "Dān shēn",
          "Yì mǔ cǎo", "Xiāng fù",     "Chái hú",      "Bò he",        "Mǔ dān pí",   "Zhī zǐ"}) {
        Kern::Modell::Position p;
        p.Name = name;
        blut.Positionen.push_back(p);
    }
    db.Favoriten().Speichern(blut, {});
    // Has old text instead of positions and is marked for checking. The row must show the
    // "pruefen" mark, and its short text must fit on one line.
    Kern::Modell::Favorit alt;
    alt.Bezeichnung = "Schlaf (aus Sorvenic)";
    alt.Darreichungsform = Kern::Modell::Darreichungsform::Rohdroge;
    alt.AltText = "Suan Zao Ren 12 g, Fu Ling 10 g";
    alt.MussGeprueftWerden = true;
    db.Favoriten().Speichern(alt, {});

    // Only this layout is stored as the default. "Privatrezept" is stored as proposed, and a later
    // test makes it the default through its row button.
    auto a5 = Kern::Druck::Drucklayouts::Vorschlag("Rezept A5");
    a5.Standard = true;
    db.Drucklayouts().Speichern(a5, {});
    db.Drucklayouts().Speichern(Kern::Druck::Drucklayouts::Vorschlag("Privatrezept"), {});
}

/// The page on a fresh practice database of the test server, filled or empty, and loaded.
struct SeiteMitDatenbank {
    // Declared in the order of use: test supplies the connection details for db, and the page
    // works on db. Destruction runs backwards, so the page closes before the database goes.
    Ordavin::Test::TestDatenbank test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    // Optional, because the page must be built in the constructor body, after the database has
    // been filled.
    std::optional<OffeneStammdaten> offen;

    // A page whose QML did not load is left unloaded rather than reported here, because gtest's
    // ASSERT macros cannot be used in a constructor. Each test therefore begins by asserting
    // geladen() and prints the QML error.
    explicit SeiteMitDatenbank(bool gefuellt, QSize groesse = {1100, 760}) {
        if (gefuellt)
            Fuellen(*db);
        offen.emplace(groesse, db);
        if (offen->fenster.geladen())
            offen->laden();
    }
};

// Visits the tabs through their headers on an empty database, then checks how the notice band
// moves the card. The order of the two parts matters little, but the card checks must start
// without a notice.
TEST(StammdatenSeiteAnsicht, LeereReiterZeigenIhrenPlatzhalterMittigUndNurFavoritenOhneNeuKnopf) {
    ORDAVIN_BRAUCHT_MONGO();
    SeiteMitDatenbank p(false);
    auto& seite = *p.offen;
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    EXPECT_EQ(seite.element("seitentitel")->property("text").toString(), QStringLiteral("Stammdaten"));
    EXPECT_EQ(seite.element("untertitel")->property("text").toString(),
              QStringLiteral("Behandler, Empfänger, Textbausteine, Favoriten und Druckvorlagen – für alle "
                             "Arbeitsplätze der Praxis."));
    EXPECT_EQ(seite.element("reiter")->property("aktuell").toInt(), 0) << "a new view shows the first tab";
    // Runs parallel to Reiter, index by index. A null neu marks the tab without a button for new
    // entries, which is index 3, "favoriten".
    const struct {
        const char* neu;
        const char* kopf;
    } knoepfe[] = {{"BehandlerNeu", "BehandlerReiter"},
                   {"EmpfaengerNeu", "EmpfaengerReiter"},
                   {"TextbausteinNeu", "TextbausteineReiter"},
                   {nullptr, "FavoritenReiter"},
                   {"DrucklayoutNeu", "DruckvorlagenReiter"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(Reiter[i]);
        // Clicks the header here instead of calling zeigen(), so that the header's own effect on
        // "aktuell" is tested as well.
        klicken(&seite.fenster.fenster(), seite.element(knoepfe[i].kopf));
        seite.ruhen();
        EXPECT_EQ(seite.element("reiter")->property("aktuell").toInt(), i);
        auto* platzhalter = seite.imReiter(Reiter[i], "platzhalter");
        ASSERT_NE(platzhalter, nullptr);
        EXPECT_TRUE(ganzSichtbar(platzhalter));
        // Placeholder and scroll area exclude each other: an empty tab must not keep an empty list
        // area on screen.
        EXPECT_FALSE(seite.imReiter(Reiter[i], "rollbereich")->isVisible());
        EXPECT_TRUE(seite.zeilen(Reiter[i]).isEmpty());
        // Centred in the space below the explanation.
        auto* flaeche = platzhalter->parentItem();
        // The centre of the placeholder in its parent's coordinates. A placeholder 200 wide at x =
        // 450 in a parent 1100 wide has its centre at 450 + 100 = 550, which is 1100 / 2. One
        // pixel of tolerance allows for rounding.
        const auto mitte =
            platzhalter->mapToItem(flaeche, QPointF(platzhalter->width() / 2, platzhalter->height() / 2));
        EXPECT_NEAR(mitte.x(), flaeche->width() / 2, 1);
        EXPECT_NEAR(mitte.y(), flaeche->height() / 2, 1);
        if (knoepfe[i].neu) {
            auto* neu = seite.imReiter(Reiter[i], knoepfe[i].neu);
            ASSERT_NE(neu, nullptr);
            EXPECT_TRUE(ganzSichtbar(neu));
        } else {
            // None of the buttons may stand in this tab, under any of the four names. The search
            // has to stay inside the tab, because the other tabs do contain them. Here the
            // explanation stands alone and must be readable in full.
            for (const char* name : {"BehandlerNeu", "EmpfaengerNeu", "TextbausteinNeu", "DrucklayoutNeu"})
                EXPECT_EQ(seite.imReiter(Reiter[i], name), nullptr);
            EXPECT_TRUE(textGanzSichtbar(seite.imReiter(Reiter[i], "erklaerungAllein")));
        }
    }

    // The notice band takes no space while there is none; an empty text is a notice too.
    auto* karte = seite.element("karte");
    auto* kopf = seite.element("kopf");
    EXPECT_FALSE(seite.element("warnung")->isVisible());
    // Compares scene positions, as the items may have different parents. The card starts 20 below
    // the header's lower edge: a header ending at y = 80 puts the card at y = 100.
    EXPECT_NEAR(karte->mapToScene({0, 0}).y(), kopf->mapToScene({0, kopf->height()}).y() + 20, 0.5);
    // QString() gives an optional that holds an empty text, which is not the same as std::nullopt.
    // The band goes by whether there is a value, not by the length of the text.
    seite.vm.setMeldung(QString());
    seite.ruhen();
    EXPECT_TRUE(seite.element("warnung")->isVisible());
    const auto band = seite.element("warnung");
    // With the band showing, the same distance of 20 is measured from the band's lower edge, so
    // the card has moved down by the band and its gap.
    EXPECT_NEAR(karte->mapToScene({0, 0}).y(), band->mapToScene({0, band->height()}).y() + 20, 0.5);
    seite.vm.setMeldung(std::nullopt);
    seite.ruhen();
    // Back at the first position: the band leaves no gap behind once the notice is gone.
    EXPECT_NEAR(karte->mapToScene({0, 0}).y(), kopf->mapToScene({0, kopf->height()}).y() + 20, 0.5);
}

// Compares the rows with what Fuellen stored, tab by tab. The recipients' tab is left out, as its
// rows carry no such marks.
TEST(StammdatenSeiteAnsicht, ZeilenZeigenMarkenSterneUndPostNachIhrenRegeln) {
    ORDAVIN_BRAUCHT_MONGO();
    SeiteMitDatenbank p(true);
    auto& seite = *p.offen;
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    using S = OffeneStammdaten;

    const auto behandler = seite.zeilen("behandler");
    ASSERT_EQ(behandler.size(), 2);
    // One entry for each row in the order shown: first Berger, default and with an account, then
    // Li with neither. The "alsStandard" button and the "vorgabe" mark must be opposites, as must
    // "mitMail" and "ohneMail".
    const struct {
        bool vorgabe;
        bool mitMail;
        const char* mail;
    } erwartet[] = {{true, true, "praxis@dr-berger.de"}, {false, false, "noch kein E-Mail-Konto"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(S::in(behandler[i], "vorgabe")->isVisible(), erwartet[i].vorgabe);
        EXPECT_EQ(S::in(behandler[i], "alsStandard")->isVisible(), !erwartet[i].vorgabe);
        EXPECT_EQ(S::in(behandler[i], "mitMail")->isVisible(), erwartet[i].mitMail);
        EXPECT_EQ(S::in(behandler[i], "ohneMail")->isVisible(), !erwartet[i].mitMail);
        EXPECT_EQ(S::in(behandler[i], "mail")->property("text").toString(),
                  QString::fromUtf8(erwartet[i].mail));
    }
    // The expected colour is read from the theme instead of being written out, so a change to the
    // palette does not break the test.
    EXPECT_EQ(S::in(behandler[0], "mitMail")->property("farbe").value<QColor>(),
              Themes::Farben::instanz().property("gruenBrush").value<QColor>());
    // The long first practice line stays on one line and ends in an ellipsis.
    auto* praxis = S::in(behandler[0], "praxis");
    EXPECT_EQ(praxis->property("lineCount").toInt(), 1);
    EXPECT_TRUE(praxis->property("truncated").toBool());
    // The short line of the second row shows that "truncated" depends on the text and is not
    // simply set for each row.
    EXPECT_FALSE(S::in(behandler[1], "praxis")->property("truncated").toBool());

    seite.zeigen(2);
    const auto bausteine = seite.zeilen("textbausteine");
    ASSERT_EQ(bausteine.size(), 2);
    int mitGruppe = 0;
    // Does not assume an order of the rows. The visible chip is tied to its block by the first
    // four letters of the text, and the counter makes sure that one chip, not none or two, was
    // found.
    for (auto* z : bausteine) {
        auto* chip = S::in(z, "gruppe");
        if (chip->isVisible()) {
            ++mitGruppe;
            EXPECT_EQ(S::in(z, "text")->property("text").toString().left(4), QStringLiteral("Drei"));
        }
    }
    EXPECT_EQ(mitGruppe, 1);

    seite.zeigen(3);
    const auto favoriten = seite.zeilen("favoriten");
    ASSERT_EQ(favoriten.size(), 2);
    // Rows are told apart by their name, so the test holds whatever order the list has. The long
    // favourite must fill exactly two lines and be cut; the old one shows its mark and fits on
    // one.
    for (auto* z : favoriten) {
        const auto name = S::in(z, "bezeichnung")->property("text").toString();
        SCOPED_TRACE(name.toStdString());
        auto* inhalt = S::in(z, "inhalt");
        if (name == QStringLiteral("Blut nähren")) {
            EXPECT_FALSE(S::in(z, "pruefen")->isVisible());
            EXPECT_EQ(inhalt->property("lineCount").toInt(), 2);
            EXPECT_TRUE(inhalt->property("truncated").toBool());
        } else {
            EXPECT_TRUE(S::in(z, "pruefen")->isVisible());
            EXPECT_EQ(inhalt->property("lineCount").toInt(), 1);
            EXPECT_FALSE(inhalt->property("truncated").toBool());
        }
    }

    seite.zeigen(4);
    const auto layouts = seite.zeilen("drucklayouts");
    ASSERT_EQ(layouts.size(), 2);
    int standards = 0;
    for (auto* z : layouts) {
        const bool standard = S::in(z, "standard")->isVisible();
        // A bool adds 0 or 1, so the sum is 1 only if a single row carries the mark. The
        // comparison at the end of the loop ties that mark to "Rezept A5".
        standards += standard;
        EXPECT_EQ(S::in(z, "alsStandard")->isVisible(), !standard);
        EXPECT_TRUE(S::in(z, "kopieren")->isVisible());
        EXPECT_TRUE(S::in(z, "loeschen")->isVisible());
        EXPECT_EQ(standard, S::in(z, "name")->property("text").toString() == QStringLiteral("Rezept A5"));
    }
    EXPECT_EQ(standards, 1);
}

// Each step builds on the one before: the layout deleted at the end is the one created in the
// middle. Starting empty makes the row counts of 1 and 0 clear evidence of what the buttons did.
TEST(StammdatenSeiteAnsicht, BehandlerUndDruckvorlageAnlegenUndEineZeileLoeschen) {
    ORDAVIN_BRAUCHT_MONGO();
    SeiteMitDatenbank p(false);
    auto& seite = *p.offen;
    auto& db = p.db;
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    auto* besitzer = &seite.fenster.fenster();

    // "Behandler anlegen", a name, "Speichern": the first practitioner is the default one.
    klicken(besitzer, seite.element("BehandlerNeu"));
    // A QPointer becomes null when the window is destroyed, so no dangling pointer remains after
    // the dialog closes itself.
    QPointer<QQuickWindow> dialog;
    ASSERT_TRUE(
        warten([&] { return (dialog = offenesFenster(QStringLiteral("Behandler anlegen"))) != nullptr; }));
    dialog->requestActivate();
    // Typed keys need an active window. The result is not checked here, because the assertion on
    // the focused item below fails if activation did not work.
    warten([&] { return QGuiApplication::focusWindow() == dialog; }, 2000);
    auto* name = element(dialog, QStringLiteral("NameFeld"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(warten([&] { return dialog->activeFocusItem() == name; }, 2000));
    // The string_view leaves out the terminating zero; looping over the literal itself would send
    // that as a key as well. One char is one key press, so the name has to be plain ASCII.
    for (const char c : std::string_view("Dr. Anna Berger"))
        QTest::keyClick(dialog, c);
    klicken(dialog, element(dialog, QStringLiteral("Speichern")));
    // The new row appears only after the dialog has stored the practitioner and the page has read
    // its list again, hence the long limit.
    ASSERT_TRUE(warten([&] { return seite.zeilen("behandler").size() == 1; }, 15000));
    seite.ruhen();
    auto* zeile = seite.zeilen("behandler").first();
    EXPECT_EQ(OffeneStammdaten::in(zeile, "name")->property("text").toString(),
              QStringLiteral("Dr. Anna Berger"));
    EXPECT_TRUE(OffeneStammdaten::in(zeile, "vorgabe")->isVisible());
    EXPECT_FALSE(seite.imReiter("behandler", "platzhalter")->isVisible());

    // "Druckvorlage anlegen" runs the designer, whose "Speichern" stores the proposal.
    seite.zeigen(4);
    klicken(besitzer, seite.element("DrucklayoutNeu"));
    // If the row never comes, the page's notice is printed with the failure, as the page reports
    // its errors there.
    ASSERT_TRUE(warten([&] { return seite.zeilen("drucklayouts").size() == 1; }, 15000))
        << seite.vm.meldung().toStdString();
    seite.ruhen();
    EXPECT_EQ(seite.dialoge.gestalterGeoeffnet, 1);
    auto* layout = seite.zeilen("drucklayouts").first();
    EXPECT_EQ(OffeneStammdaten::in(layout, "name")->property("text").toString(), QStringLiteral("Rezept A5"));
    EXPECT_TRUE(OffeneStammdaten::in(layout, "standard")->isVisible());
    EXPECT_EQ(OffeneStammdaten::in(layout, "beschreibung")->property("text").toString(),
              QStringLiteral("A5 · eigener Kopf, Fuß · Arial 10 pt"));

    // The trash button asks; "Löschen" deletes, and the row goes.
    klicken(besitzer, OffeneStammdaten::in(layout, "loeschen"));
    QPointer<QQuickWindow> frage;
    // Looks for a visible window other than the owner that contains an item called "ja", since the
    // question is recognised by its buttons and not by a title.
    ASSERT_TRUE(warten([&] {
        for (auto* f : QGuiApplication::topLevelWindows()) {
            auto* q = qobject_cast<QQuickWindow*>(f);
            if (q && q != besitzer && q->isVisible() && element(q, QStringLiteral("ja")))
                frage = q;
        }
        return frage != nullptr;
    }));
    // The buttons must name the action instead of saying yes and no, although their object names
    // are "ja" and "nein".
    EXPECT_EQ(element(frage, QStringLiteral("ja"))->property("text").toString(), QStringLiteral("Löschen"));
    EXPECT_EQ(element(frage, QStringLiteral("nein"))->property("text").toString(),
              QStringLiteral("Abbrechen"));
    klicken(frage, element(frage, QStringLiteral("ja")));
    ASSERT_TRUE(warten([&] { return seite.zeilen("drucklayouts").isEmpty(); }, 15000));
    // Asks the database itself, because a row that vanished from the page would not prove that the
    // layout was deleted.
    EXPECT_TRUE(db->Drucklayouts().Alle({}).empty());
    seite.ruhen();
    EXPECT_TRUE(seite.imReiter("drucklayouts", "platzhalter")->isVisible());
}

// A button that hands over the wrong kind of row must end in a notice, change nothing in the
// database and leave the page usable. The second half needs the first: it works on the same page
// after the error.
TEST(StammdatenSeiteAnsicht, EinZeilenknopfMitFremderZeileMeldetDenFehlerUndDieSeiteArbeitetWeiter) {
    ORDAVIN_BRAUCHT_MONGO();
    SeiteMitDatenbank p(true);
    auto& seite = *p.offen;
    auto& db = p.db;
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    // The practitioner's delete button handed a print-layout row.
    auto* knopf = OffeneStammdaten::in(seite.zeilen("behandler").first(), "loeschen");
    // The row is what the button passes to its command. The click below then asks for a
    // practitioner to be deleted with a layout in its place.
    knopf->setProperty("zeile", QVariant::fromValue<QObject*>(seite.vm.drucklayouts()->at(0)));
    klicken(&seite.fenster.fenster(), knopf);
    ASSERT_TRUE(warten([&] { return seite.vm.hatMeldung(); }, 5000));
    seite.ruhen();
    EXPECT_TRUE(seite.element("warnung")->isVisible());
    // Only the beginning is compared, as the text in the brackets depends on the error.
    EXPECT_TRUE(seite.element("meldung")->property("text").toString().startsWith(
        QStringLiteral("Die Stammdaten ließen sich nicht ändern (")));
    // Both practitioners are still stored, so the click did not delete the row the button stands
    // in either.
    EXPECT_EQ(db->Behandler().Alle({}).size(), 2u);

    // Still working: "Neu laden" reads the lists again, and a right row's button runs.
    db->Empfaenger().Speichern(Empfaenger("Apotheke am Markt"), {});
    klicken(&seite.fenster.fenster(), seite.element("neuLaden"));
    ASSERT_TRUE(warten([&] { return seite.vm.empfaenger()->anzahl() == 2; }, 15000));
    seite.zeigen(4);
    QQuickItem* privat = nullptr;
    for (auto* z : seite.zeilen("drucklayouts")) {
        if (OffeneStammdaten::in(z, "name")->property("text").toString() == QStringLiteral("Privatrezept"))
            privat = z;
    }
    ASSERT_NE(privat, nullptr);
    klicken(&seite.fenster.fenster(), OffeneStammdaten::in(privat, "alsStandard"));
    // Polls the database until the command has stored its change. The count is 1 once the layout
    // called "Privatrezept" is the default; before that it is 0 and warten tries again.
    ASSERT_TRUE(warten(
        [&] {
            const auto alle = db->Drucklayouts().Alle({});
            return std::count_if(alle.begin(), alle.end(),
                                 [](const auto& l) { return l.Standard && l.Name == "Privatrezept"; }) == 1;
        },
        15000));
}

// Needs no database. The view models are read and written through their property names, the same
// way QML reaches them, so a property missing from the meta-object shows up here as well.
TEST(StammdatenSeiteAnsicht, DieGebundenenEigenschaftenFolgenIhrenRegeln) {
    // The practice page: blanks are no folder, one ticked option moves the form, 0 ticks none.
    {
        Probeumgebung probe;
        Probedialoge dialoge;
        ViewModels::PraxisSeiteViewModel vm(probe.umgebung, dialoge);
        // The property is declared as required, so the model has to be passed in when the window
        // is created; setting it later, as OffeneStammdaten does, would be too late.
        Probefenster fenster(
            QByteArrayLiteral("import QtQuick\nimport Ordavin\n"
                              "OFenster { id: f; required property QtObject vm; width: 1100;"
                              " height: 800; Seitenbereich { anchors.fill: parent; seite: f.vm } }"),
            {{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(&vm))}});
        ASSERT_TRUE(fenster.geladen()) << fenster.fehler().toStdString();
        // Spaces and a tab only. The value is not empty, yet it must neither count as a folder nor
        // enable the link.
        vm.setPdfOrdner(QStringLiteral(" \t "));
        warten([] { return false; }, 50);
        EXPECT_FALSE(vm.property("hatPdfOrdner").toBool());
        EXPECT_FALSE(fenster.finden(QStringLiteral("pdfVerweis"))->isEnabled());

        using Kern::Modell::Darreichungsform;
        vm.setDarreichungsform(Darreichungsform::Unbekannt);
        warten([] { return false; }, 50);
        for (const char* option : {"rohdroge", "granulat", "tropfen"})
            EXPECT_FALSE(fenster.finden(QString::fromLatin1(option))->property("checked").toBool()) << option;
        vm.setDarreichungsform(Darreichungsform::Rohdroge);
        // Follows what a group of option buttons does: the new one turns on, then the old one
        // turns off. Rohdroge becomes Granulat with the first line, and the false in the second
        // must not undo that. setProperty returns false for an undeclared property, so both
        // results are checked.
        EXPECT_TRUE(vm.setProperty("istGranulat", true));
        EXPECT_TRUE(vm.setProperty("istRohdroge", false));
        EXPECT_EQ(vm.darreichungsform(), Darreichungsform::Granulat);
        warten([] { return false; }, 50);
        EXPECT_TRUE(fenster.finden(QStringLiteral("granulat"))->property("checked").toBool());
        EXPECT_FALSE(fenster.finden(QStringLiteral("rohdroge"))->property("checked").toBool());
    }
    // The text-block dialog's title says whether it creates or edits.
    {
        Probeumgebung probe;
        // Without a text block the view model creates one; given a block it edits that one. The
        // title is the visible sign of the difference.
        const ViewModels::TextbausteinViewModel neu(probe.umgebung, std::nullopt);
        Kern::Modell::Textbaustein alt;
        alt.Id = "t1";
        alt.Text = "Warm trinken.";
        const ViewModels::TextbausteinViewModel bearbeiten(probe.umgebung, alt);
        EXPECT_EQ(neu.property("titel").toString(), QStringLiteral("Textbaustein anlegen"));
        EXPECT_EQ(bearbeiten.property("titel").toString(), QStringLiteral("Textbaustein bearbeiten"));
    }
}

// Loads the same page twice, first with no recipient and then with one, so the property has to
// change after a reload and not just start out right.
TEST(StammdatenSeiteAnsicht, KeineEmpfaengerFolgtDerListe) {
    ORDAVIN_BRAUCHT_MONGO();
    SeiteMitDatenbank p(false);
    auto& seite = *p.offen;
    auto& db = p.db;
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    seite.zeigen(1);
    // The loop value is the number of stored recipients. At 0 only the placeholder shows, at 1
    // only the scroll area with one row.
    for (const int anzahl : {0, 1}) {
        SCOPED_TRACE(anzahl);
        if (anzahl == 1)
            db->Empfaenger().Speichern(Empfaenger("Linden-Apotheke"), {});
        seite.laden();
        EXPECT_EQ(seite.vm.property("keineEmpfaenger").toBool(), anzahl == 0);
        EXPECT_EQ(seite.imReiter("empfaenger", "platzhalter")->isVisible(), anzahl == 0);
        EXPECT_EQ(seite.imReiter("empfaenger", "rollbereich")->isVisible(), anzahl == 1);
        EXPECT_EQ(seite.zeilen("empfaenger").size(), anzahl);
    }
}

// One combination of data, colours and size for the pictures.
struct Zustand {
    bool gefuellt;
    bool dunkel;
    bool klein; // the page area of the administration window on a 1366 × 768 screen
};

// gtest finds this function through the namespace of Zustand, so it has to stay beside the type.
// It makes failures readable: {true, false, true} prints "gefuellt-hell-1366x768".
void PrintTo(const Zustand& z, std::ostream* aus) {
    *aus << (z.gefuellt ? "gefuellt" : "leer") << (z.dunkel ? "-dunkel" : "-hell")
         << (z.klein ? "-1366x768" : "");
}

class StammdatenSeiteBilder : public ::testing::TestWithParam<Zustand> {
protected:
    // Runs after a failed assertion too, so a dark palette does not carry over into later tests.
    void TearDown() override { Themes::Farben::instanz().setDunkel(false); }
};

// Takes a picture of each tab. The test itself checks only that rows are there or not and that the
// picture could be taken and saved; its look is left to a person. The palette is set before the
// page is built.
TEST_P(StammdatenSeiteBilder, ZeigtJedenReiterHellUndDunkel) {
    ORDAVIN_BRAUCHT_MONGO();
    const auto& z = GetParam();
    Themes::Farben::instanz().setDunkel(z.dunkel);
    SeiteMitDatenbank p(z.gefuellt, z.klein ? QSize(1044, 728) : QSize(1100, 760));
    auto& seite = *p.offen;
    ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
    for (int i = 0; i < 5; ++i) {
        seite.zeigen(i);
        EXPECT_EQ(seite.zeilen(Reiter[i]).isEmpty(), !z.gefuellt);
        const QImage bild = seite.fenster.bild();
        ASSERT_FALSE(bild.isNull());
        // The name tells the variants apart so that they do not overwrite each other. The second
        // tab, filled, light and small, gives "stammdaten-empfaenger-gefuellt-hell-1366x768.png".
        const auto datei = QStringLiteral("stammdaten-%1-%2-%3%4.png")
                               .arg(QString::fromLatin1(Reiter[i]), z.gefuellt ? "gefuellt" : "leer",
                                    z.dunkel ? "dunkel" : "hell", z.klein ? "-1366x768" : "");
        EXPECT_TRUE(bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE)).filePath(datei)));
    }
}

// Runs four times, for both sizes and both palettes, with a fresh page each time. An empty
// database is enough, because only the tab headers matter here.
TEST(StammdatenSeiteAnsicht, DieReiterZeigenWoDieTastaturStehtUndEnterWaehltSie) {
    ORDAVIN_BRAUCHT_MONGO();
    for (const bool klein : {false, true})
        for (const bool dunkel : {false, true}) {
            SCOPED_TRACE(std::string(klein ? "1366x768 " : "") + (dunkel ? "dunkel" : "hell"));
            Themes::Farben::instanz().setDunkel(dunkel);
            SeiteMitDatenbank p(false, klein ? QSize(1044, 728) : QSize(1100, 760));
            auto& seite = *p.offen;
            ASSERT_TRUE(seite.fenster.geladen()) << seite.fenster.fehler().toStdString();
            auto* fenster = &seite.fenster.fenster();
            fenster->requestActivate();
            warten([&] { return QGuiApplication::focusWindow() == fenster; }, 2000);
            // True only if the ring exists, is visible and lies wholly on screen, so a ring cut
            // off at the edge counts as missing.
            const auto rahmen = [&](const char* reiter) {
                auto* kopf = seite.element(reiter);
                auto* ring = kopf ? kopf->findChild<QQuickItem*>(QStringLiteral("fokusrahmen")) : nullptr;
                return ring && ring->isVisible() && ganzSichtbar(ring);
            };
            auto* behandler = seite.element("BehandlerReiter");
            ASSERT_NE(behandler, nullptr);
            // Presses Tab until the first header has the focus. The bound of 20 ends the loop if
            // the header cannot be reached, and the assertion below then reports it.
            for (int i = 0; i < 20 && !behandler->hasActiveFocus(); ++i)
                QTest::keyClick(fenster, Qt::Key_Tab);
            ASSERT_TRUE(behandler->hasActiveFocus());
            seite.ruhen();
            EXPECT_TRUE(rahmen("BehandlerReiter"));
            QTest::keyClick(fenster, Qt::Key_Tab);
            ASSERT_TRUE(seite.element("EmpfaengerReiter")->hasActiveFocus());
            seite.ruhen();
            EXPECT_TRUE(rahmen("EmpfaengerReiter"));
            // The ring has to leave the first header when the focus does; otherwise two headers
            // would look focused.
            EXPECT_FALSE(rahmen("BehandlerReiter"));
            const QImage bild = seite.fenster.bild();
            EXPECT_TRUE(
                bild.save(QDir(QStringLiteral(ORDAVIN_TESTAUSGABE))
                              .filePath(QStringLiteral("stammdaten-reiterfokus-%1%2.png")
                                            .arg(dunkel ? "dunkel" : "hell", klein ? "-1366x768" : ""))));
            // Qt has separate key codes for the main Return key and the Enter key of the number
            // pad, so each is used once: Return chooses tab 1, then Enter chooses tab 2.
            QTest::keyClick(fenster, Qt::Key_Return);
            EXPECT_EQ(seite.element("reiter")->property("aktuell").toInt(), 1);
            QTest::keyClick(fenster, Qt::Key_Tab);
            QTest::keyClick(fenster, Qt::Key_Enter);
            EXPECT_EQ(seite.element("reiter")->property("aktuell").toInt(), 2);
            // A click shows the tab without the ring.
            klicken(fenster, seite.element("FavoritenReiter"));
            seite.ruhen();
            EXPECT_EQ(seite.element("reiter")->property("aktuell").toInt(), 3);
            EXPECT_FALSE(rahmen("FavoritenReiter"));
        }
    Themes::Farben::instanz().setDunkel(false);
}

// Two sizes, two fillings and two palettes give 2 × 2 × 2 = 8 variants, beginning with filled,
// light and large.
std::vector<Zustand> Zustaende() {
    std::vector<Zustand> alle;
    for (const bool klein : {false, true})
        for (const bool gefuellt : {true, false})
            for (const bool dunkel : {false, true})
                alle.push_back({gefuellt, dunkel, klein});
    return alle;
}

INSTANTIATE_TEST_SUITE_P(HellUndDunkel, StammdatenSeiteBilder, ::testing::ValuesIn(Zustaende()),
                         [](const auto& info) {
                             // gtest wants unique names without hyphens or blanks, so the form
                             // differs from PrintTo: filled, dark and small becomes
                             // "GefuelltDunkelKlein".
                             return std::string(info.param.gefuellt ? "Gefuellt" : "Leer") +
                                    (info.param.dunkel ? "Dunkel" : "Hell") +
                                    (info.param.klein ? "Klein" : "");
                         });

} // namespace
