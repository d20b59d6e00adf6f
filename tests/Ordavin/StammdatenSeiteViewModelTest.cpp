/*
 * Checks the page on which a practice maintains its practitioners, recipients, text blocks,
 * favourites and print layouts. The first tests build single rows by hand and compare the texts
 * they show; the next run the page with no database or an unusable one. The rest work on a real
 * test database: documents are written, the page loads them, a command runs on a row, and the test
 * then compares the stored documents, the lists, the notice and the number of loads shown. Dialogs
 * and questions are answered by a recording double whose answers are set before the command runs.
 */
#include "Ordavin/ViewModels/StammdatenSeiteViewModel.h"

#include "Ordavin/ViewModels/BehandlerViewModel.h"
#include "Ordavin/ViewModels/DrucklayoutViewModel.h"
#include "Ordavin/ViewModels/EmpfaengerViewModel.h"
#include "Ordavin/ViewModels/TextbausteinViewModel.h"
#include "Probedialoge.h"
#include "Probeumgebung.h"
#include "TestDatenbank.h"
#include "Warten.h"

#include <MongoTestServer.h>
#include <Ordavin.Kern/Datenbank/Standardlayout.h>
#include <Ordavin.Kern/Druck/Druckvorlage.h>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace Ordavin;
using namespace Ordavin::Tests;
using Kern::Datenbank::BsonDokument;
using Kern::Modell::Behandler;
using Kern::Modell::Darreichungsform;
using Kern::Modell::Drucklayout;
using Kern::Modell::Empfaenger;
using Kern::Modell::Favorit;
using Kern::Modell::PraxisEinstellungen;
using Kern::Modell::SmtpZugang;
using Kern::Modell::Textbaustein;
using ViewModels::BehandlerZeile;
using ViewModels::DrucklayoutZeile;
using ViewModels::EmpfaengerZeile;
using ViewModels::FavoritZeile;
using ViewModels::StammdatenSeiteViewModel;
using ViewModels::TextbausteinZeile;
using Seite = StammdatenSeiteViewModel;

// The full notice for a workstation without a database. It is compared as a whole, while the error
// notices below are checked only at their start and end.
const QString KeineDatenbank =
    QStringLiteral("Dieser Arbeitsplatz ist noch nicht mit der Datenbank der Praxis "
                   "verbunden. Bitte unter Einstellungen einrichten.");
// Closes the bracket that the two beginnings below open. An error notice is beginning, then error
// text, then this ending, so tests check both ends and leave the driver's wording in the middle
// open.
const QString Pruefen = QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");
const QString Ladefehler = QStringLiteral("Die Stammdaten ließen sich nicht laden (");
// Commands that fail use this beginning and failing loads use the other one, so the start of a
// notice tells which of the two paths produced it.
const QString Aenderungsfehler = QStringLiteral("Die Stammdaten ließen sich nicht ändern (");

// Starts a load and waits until its future has finished. A timeout is recorded with EXPECT, so the
// calling test carries on and can report further differences.
void Laden(Seite& vm) {
    auto zukunft = vm.Laden();
    EXPECT_TRUE(warten([&] { return zukunft.isFinished(); }, 15000));
}

// Runs a command to its end. The row travels as a QObject pointer inside the QVariant; without a
// row the command receives an invalid QVariant, as the creating commands do here. It waits for
// running() to turn false, so a command whose dialog is left open must be started with execute()
// directly or this would sit out the limit.
void Ausfuehren(ViewModels::Befehl* befehl, QObject* zeile = nullptr) {
    befehl->execute(zeile ? QVariant::fromValue(zeile) : QVariant());
    EXPECT_TRUE(warten([&] { return !befehl->running(); }, 15000));
}

// Reads the label of each row in list order, so one comparison checks content and sorting
// together. It takes the record behind the row, not the text the row displays.
template <typename Zeile> std::vector<std::string> Namen(const ViewModels::Liste<Zeile>& liste) {
    std::vector<std::string> namen;
    for (int i = 0; i < liste.anzahl(); ++i) {
        const auto& satz = liste.at(i)->satz();
        // The record type picks the field at compile time: Name for practitioners, recipients and
        // layouts, Bezeichnung for favourites, Text for text blocks. The branches not taken are
        // never instantiated, so a record needs just one of the three fields.
        if constexpr (requires { satz.Name; })
            namen.push_back(satz.Name);
        else if constexpr (requires { satz.Bezeichnung; })
            namen.push_back(satz.Bezeichnung);
        else
            namen.push_back(satz.Text);
    }
    return namen;
}

/// A practice database of the test server, its master-data page, and a count of the loads that showed.
struct Praxis {
    // The order of the members matters, because they are initialised from top to bottom: the
    // database takes its connection details from this one, the environment takes the database, the
    // page takes environment and dialogs, and the spy needs the finished page. Destruction runs
    // the other way, so the page goes before the database it uses.
    Ordavin::Test::TestDatenbank test;
    std::shared_ptr<Kern::Datenbank::Datenbank> db =
        std::make_shared<Kern::Datenbank::Datenbank>(test.Angaben());
    Probeumgebung probe{{}, db};
    Probedialoge dialoge;
    Seite vm{probe.umgebung, dialoge};
    // Counts this signal because a load that shows its result emits it once, even when the value
    // stays the same: two loads of a database without practitioners count as 2. A load that fails
    // halfway counts too, while one overtaken by a newer load does not.
    QSignalSpy ladungen{&vm, &Seite::keineBehandlerChanged};

    /// A document as it stands in the collection, the way a take-over or another version wrote it.
    void einfuegen(const std::string& sammlung, std::string_view json) {
        // Writes past the typed store, so a test can use text ids, leave fields out or store
        // values that the typed store cannot read back.
        db->Sammlung(sammlung).Einfuegen(BsonDokument::AusJson(json), {});
    }
    std::vector<std::string> dokumente(const std::string& sammlung) {
        std::vector<std::string> json;
        for (const auto& d : db->Sammlung(sammlung).Finden(BsonDokument(), BsonDokument(), {}))
            json.push_back(d.AlsJson());
        // The query asks for no order, so the texts are sorted here. Two snapshots of an unchanged
        // collection then compare equal.
        std::sort(json.begin(), json.end());
        return json;
    }
    // Stores a layout built from the standard proposal and returns the stored record, whose id
    // later comparisons need. Without an id the store assigns one; a fixed id such as "a" lets a
    // test name the document in a filter.
    Drucklayout layout(const std::string& name, bool standard, std::optional<std::string> id = std::nullopt) {
        auto l = Kern::Druck::Drucklayouts::Vorschlag(name);
        l.Standard = standard;
        l.Id = std::move(id);
        return db->Drucklayouts().Speichern(l, {});
    }
    /// A collection that refuses the documents the filter does not match; false when the server cannot.
    bool pruefregel(const std::string& sammlung, std::string_view filter) {
        return test.Pruefregel(sammlung, filter);
    }
};

// ---- texts ----

TEST(StammdatenSeiteViewModel, KurzZaehltUtf16EinheitenUndTeiltKeinPaar) {
    // The lengths sit around the cut. Up to 60 UTF-16 units a text stays whole; a longer one keeps
    // 57 units, followed by a blank and an ellipsis. With 56 letters in front, an emoji takes
    // units 57 and 58 and straddles the cut; with 57 letters it starts just behind it.
    const std::string a56(56, 'a');
    const std::string a57(57, 'a');
    std::string umlaute;
    for (int i = 0; i < 61; ++i)
        umlaute += "ä";
    std::string umlaute57;
    for (int i = 0; i < 57; ++i)
        umlaute57 += "ä";
    const struct {
        std::string text;
        std::string erwartet;
    } faelle[] = {
        {"", ""},
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(61, 'x'), std::string(57, 'x') + " …"},
        // Bytes are no measure: 61 umlauts are 122 bytes but 61 units.
        {umlaute, umlaute57 + " …"},
        // Units 57 and 58 are one character: it is left out, not halved.
        {a56 + "😀" + std::string(10, 'b'), a56 + " …"},
        // A pair that ends at unit 57 stays whole.
        {std::string(55, 'a') + "😀" + std::string(10, 'b'), std::string(55, 'a') + "😀 …"},
        // 60 units, two of them the pair: not cut.
        {a56 + "😀" + "bb", a56 + "😀" + "bb"},
        {a57 + "😀" + "bb", a57 + " …"},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(Seite::Kurz(fall.text), fall.erwartet) << fall.text;
}

TEST(StammdatenSeiteViewModel, PraxisIstDieErsteNichtLeereZeile) {
    // Lines are trimmed before they are judged, so lines of blanks, tabs or a lone carriage return
    // are skipped, and the line that is found loses its margins. Missing, empty and blank-only
    // texts all give an empty result.
    const struct {
        std::optional<std::string> zeilen;
        std::string erwartet;
    } faelle[] = {
        {std::nullopt, ""},
        {"", ""},
        {" \n\t\n", ""},
        {"\n\n  Praxis am Markt  \nHauptstraße 1", "Praxis am Markt"},
        {"\r\n \r\nPraxis Dr. Li\r\nHauptstraße 1\r\n", "Praxis Dr. Li"},
        {"Eine Zeile", "Eine Zeile"},
    };
    for (const auto& fall : faelle) {
        Behandler b;
        b.Praxiszeilen = fall.zeilen;
        // The message prints a missing text as <keine>, which keeps the first case apart from the
        // empty text in the second when one of them fails.
        EXPECT_EQ(BehandlerZeile(b, false).praxis().toStdString(), fall.erwartet)
            << fall.zeilen.value_or("<keine>");
    }
}

TEST(StammdatenSeiteViewModel, MitMailUndMailHaengenNichtVoneinanderAb) {
    const auto konto = [](std::string server, std::string adresse) {
        SmtpZugang z;
        z.Server = std::move(server);
        z.AbsenderAdresse = std::move(adresse);
        return std::optional(z);
    };
    // The mail flag follows the server alone and the shown text follows the address alone, so all
    // four combinations occur. An account with an address but no server shows the address and
    // still counts as having no mail. A server of three blanks counts as set, because it is not
    // trimmed.
    const struct {
        std::optional<SmtpZugang> smtp;
        bool mitMail;
        std::string mail;
    } faelle[] = {
        {std::nullopt, false, "noch kein E-Mail-Konto"},
        {konto("smtp.beispielpost.de", ""), true, "noch kein E-Mail-Konto"},
        {konto("", "praxis@dr-li.de"), false, "praxis@dr-li.de"},
        {konto("   ", ""), true, "noch kein E-Mail-Konto"},
        {konto("smtp.beispielpost.de", "praxis@dr-li.de"), true, "praxis@dr-li.de"},
    };
    for (const auto& fall : faelle) {
        Behandler b;
        b.Name = "Dr. Li";
        b.Smtp = fall.smtp;
        // The default mark comes from the second argument: b.Standard is not set here, yet
        // standard() must be true. The page decides who is the default, since the practice
        // settings can overrule the record's own flag.
        const BehandlerZeile zeile(b, true);
        EXPECT_EQ(zeile.mitMail(), fall.mitMail) << fall.mail;
        EXPECT_EQ(zeile.mail().toStdString(), fall.mail);
        EXPECT_EQ(zeile.name(), QStringLiteral("Dr. Li"));
        EXPECT_TRUE(zeile.standard());
    }
}

TEST(StammdatenSeiteViewModel, InhaltZeigtAltenTextOderDarreichungUndNamen) {
    Kern::Modell::Position eigene;
    eigene.Name = "Dāng guī";
    Kern::Modell::Position ausRezeptur;
    ausRezeptur.Name = "Shú dì huáng";
    // A line that came from a formula is represented by the formula's name. In the first case
    // below this line is therefore left out, while the two lines without this mark follow after
    // "Sìwù tāng".
    ausRezeptur.AusRezeptur = 4711;
    Kern::Modell::Position zweite;
    zweite.Name = "Chuān xiōng";
    Kern::Modell::RezepturVerweis sanwu{4711, "Sìwù tāng"};
    // A formula without a name still takes its place in the list, which is why the expected text
    // of the third case ends in a comma and a blank.
    Kern::Modell::RezepturVerweis ohneName{12, ""};

    const auto favorit = [](Darreichungsform form, std::vector<Kern::Modell::RezepturVerweis> rezepturen,
                            std::vector<Kern::Modell::Position> positionen, bool pruefen,
                            std::optional<std::string> alt) {
        Favorit f;
        f.Bezeichnung = "Blut nähren";
        f.Darreichungsform = form;
        f.Rezepturen = std::move(rezepturen);
        f.Positionen = std::move(positionen);
        f.MussGeprueftWerden = pruefen;
        f.AltText = std::move(alt);
        return f;
    };
    // The old text appears where the favourite must be checked and has neither formulas nor lines.
    // In the first case "alt" is ignored because the check flag is off, in the second because a
    // line exists. Otherwise the dosage form comes first, then the formulas, then the lines of
    // their own. A missing old text gives an empty result, without the name of the form.
    const struct {
        Favorit favorit;
        std::string erwartet;
    } faelle[] = {
        {favorit(Darreichungsform::Granulat, {sanwu}, {ausRezeptur, eigene, zweite}, false, "alt"),
         "Granulat: Sìwù tāng, Dāng guī, Chuān xiōng"},
        // Must be checked, but has lines: the lines count, not the old text.
        {favorit(Darreichungsform::Rohdroge, {}, {eigene}, true, "Alter Text"), "Rohdroge: Dāng guī"},
        {favorit(Darreichungsform::Tropfen, {sanwu, ohneName}, {}, false, std::nullopt),
         "Tropfen: Sìwù tāng, "},
        {favorit(Darreichungsform::Unbekannt, {}, {}, false, std::nullopt), "ohne Darreichungsform: "},
        // The old text on one line; a carriage return inside stays, the ones at the end go.
        {favorit(Darreichungsform::Granulat, {}, {}, true, "\n Dang Gui 10 g\r\nChuan Xiong 6 g\r\n "),
         "Dang Gui 10 g\r Chuan Xiong 6 g"},
        {favorit(Darreichungsform::Granulat, {}, {}, true, std::nullopt), ""},
    };
    for (const auto& fall : faelle) {
        const FavoritZeile zeile(fall.favorit);
        EXPECT_EQ(zeile.inhalt().toStdString(), fall.erwartet);
        EXPECT_EQ(zeile.bezeichnung(), QStringLiteral("Blut nähren"));
        EXPECT_EQ(zeile.mussGeprueftWerden(), fall.favorit.MussGeprueftWerden);
    }
}

TEST(StammdatenSeiteViewModel, BeschreibungNenntPapierEigeneBereicheUndSchrift) {
    const auto layout = [](Kern::Modell::Papierformat format, bool quer, std::optional<std::string> kopf,
                           std::optional<std::string> fuss, std::optional<std::string> hintergrund,
                           std::string schrift, float groesse) {
        Drucklayout l;
        l.Format = format;
        l.Querformat = quer;
        l.Kopf = std::move(kopf);
        l.Fuss = std::move(fuss);
        l.Hintergrund = std::move(hintergrund);
        l.Schriftart = std::move(schrift);
        l.Schriftgroesse = groesse;
        return l;
    };
    using enum Kern::Modell::Papierformat;
    // The font size is rounded to one decimal, written with a comma, and a zero after it is
    // dropped: 10.5 gives 10,5, 11.04 gives 11. The value 9.25 is exact in binary, so 9,3 also
    // fixes that a half is rounded up; rounding to even would give 9,2. An empty font name leaves
    // its place empty, hence the two blanks before 9,3.
    const struct {
        Drucklayout layout;
        std::string erwartet;
    } faelle[] = {
        {layout(A5, false, std::nullopt, std::nullopt, std::nullopt, "Arial", 10),
         "A5 · Kopf und Fuß wie die Standardvorlage · Arial 10 pt"},
        {layout(A4, true, "[{}]", std::nullopt, "[{}]", "Arial", 10.5f),
         "A4 quer · eigener Kopf, Hintergrund · Arial 10,5 pt"},
        // A header of blanks or an empty one is the standard's.
        {layout(A6, false, "  \r\n ", "[{}]", "", "Georgia", 12), "A6 · eigener Fuß · Georgia 12 pt"},
        {layout(A5, true, "[{}]", "[{}]", "[{}]", "", 9.25f),
         "A5 quer · eigener Kopf, Fuß, Hintergrund ·  9,3 pt"},
        {layout(A4, false, std::nullopt, std::nullopt, std::nullopt, "Verdana", 11.04f),
         "A4 · Kopf und Fuß wie die Standardvorlage · Verdana 11 pt"},
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(DrucklayoutZeile(fall.layout).beschreibung().toStdString(), fall.erwartet);
    }
    // A layout row takes its default mark from the record itself, unlike a practitioner row, which
    // is given it from outside.
    auto standard = layout(A5, false, std::nullopt, std::nullopt, std::nullopt, "Arial", 10);
    standard.Name = "Rezept A5";
    standard.Standard = true;
    const DrucklayoutZeile zeile(standard);
    EXPECT_EQ(zeile.name(), QStringLiteral("Rezept A5"));
    EXPECT_TRUE(zeile.standard());
}

// ---- without a database ----

TEST(StammdatenSeiteViewModel, OhneDatenbankZeigtDieSeiteDenHinweisUndFragtNichts) {
    Probeumgebung probe;
    Probedialoge dialoge;
    Seite vm(probe.umgebung, dialoge);
    EXPECT_EQ(vm.titel(), QStringLiteral("Stammdaten"));
    EXPECT_EQ(vm.untertitel(),
              QStringLiteral("Behandler, Empfänger, Textbausteine, Favoriten und Druckvorlagen – "
                             "für alle Arbeitsplätze der Praxis."));
    EXPECT_FALSE(vm.hatMeldung());
    // Both spies are attached before the page is activated, so they see everything that activation
    // emits.
    QSignalSpy keine(&vm, &Seite::keineBehandlerChanged);
    QSignalSpy hat(&vm, &Seite::hatMeldungChanged);

    auto aktiviert = vm.Aktivieren();
    EXPECT_TRUE(warten([&] { return aktiviert.isFinished(); }));
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);
    EXPECT_TRUE(vm.hatMeldung());
    // The flag changes once, from no notice to a notice.
    EXPECT_EQ(hat.count(), 1);
    EXPECT_EQ(keine.count(), 0) << "without a database the lists are not reloaded";

    // With no database the lists stay empty, so the rows handed to the commands are built here.
    // Their records carry ids, as records from the database would.
    Behandler b;
    b.Id = "b1";
    b.Name = "Dr. Li";
    BehandlerZeile behandler(b, false);
    Favorit f;
    f.Id = "f1";
    FavoritZeile favorit(f);
    Drucklayout l;
    l.Id = "l1";
    DrucklayoutZeile layout(l);
    // A yes and a new name lie ready. A command that asked its question in spite of the missing
    // database would get an answer and leave an entry in aufrufe, which must stay empty: the check
    // for the database comes before the question.
    dialoge.antwortJa = true;
    dialoge.texte = {QStringLiteral("Neu")};
    Ausfuehren(vm.behandlerLoeschenCommand(), &behandler);
    Ausfuehren(vm.behandlerAlsStandardCommand(), &behandler);
    Ausfuehren(vm.favoritUmbenennenCommand(), &favorit);
    Ausfuehren(vm.drucklayoutAlsStandardCommand(), &layout);
    Ausfuehren(vm.drucklayoutLoeschenCommand(), &layout);
    EXPECT_TRUE(dialoge.aufrufe.empty());
    EXPECT_EQ(vm.Meldung(), KeineDatenbank);

    // Creating opens its dialog all the same; the dialog says itself that it cannot store.
    Ausfuehren(vm.behandlerNeuCommand());
    Ausfuehren(vm.drucklayoutNeuCommand());
    // The dialogs are recorded by the class name of their view model in the order they were
    // opened, so this checks both the kind and the order.
    EXPECT_EQ(dialoge.fenster, (std::vector<QString>{"Ordavin::ViewModels::BehandlerViewModel",
                                                     "Ordavin::ViewModels::DrucklayoutViewModel"}));
}

TEST(StammdatenSeiteViewModel, EinBefehlGegenEinenGeschlossenenPortZeigtDieMeldung) {
    // Here a database is configured but nothing answers at its port, so the command gets past the
    // check for a missing database and fails on access. That is why the notice is the one for a
    // failed change and not the request to set up the connection.
    Probeumgebung probe({}, GeschlosseneDatenbank());
    Probedialoge dialoge;
    Seite vm(probe.umgebung, dialoge);
    Behandler b;
    b.Id = "b1";
    BehandlerZeile zeile(b, false);
    Ausfuehren(vm.behandlerAlsStandardCommand(), &zeile);
    // Meldung() is empty when there is no notice and is dereferenced in the next lines, so the
    // test has to stop here without one. meldung() gives the plain text for the failure output.
    ASSERT_TRUE(vm.Meldung());
    EXPECT_TRUE(vm.Meldung()->startsWith(Aenderungsfehler)) << vm.meldung().toStdString();
    EXPECT_TRUE(vm.Meldung()->endsWith(Pruefen));

    // A load there fails with its own text.
    Laden(vm);
    ASSERT_TRUE(vm.Meldung());
    // The notice of the failed command is still set when the load begins. Only the different
    // beginning shows that the load replaced it.
    EXPECT_TRUE(vm.Meldung()->startsWith(Ladefehler)) << vm.meldung().toStdString();
}

TEST(StammdatenSeiteViewModel, EineDatenbankDieSichNichtOeffnenLaesstZeigtDenLadefehler) {
    // The text is no usable host name, so this covers a failure on opening the database rather
    // than on reaching a server. The page must frame it with the same beginning and ending as any
    // other failed load.
    Probeumgebung probe(MitZugang(Zugang("kein host!", 27017)));
    Probedialoge dialoge;
    Seite vm(probe.umgebung, dialoge);
    Laden(vm);
    ASSERT_TRUE(vm.Meldung());
    EXPECT_TRUE(vm.Meldung()->startsWith(Ladefehler)) << vm.meldung().toStdString();
    EXPECT_TRUE(vm.Meldung()->endsWith(Pruefen));
}

TEST(StammdatenSeiteViewModel, EineFalscheZeileLandetAlsFehlerInDerMeldung) {
    Probeumgebung probe;
    Probedialoge dialoge;
    Seite vm(probe.umgebung, dialoge);
    // The command expects a practitioner row and gets a favourite row. The failed cast throws, and
    // the command must catch that and turn it into a notice. There is no database here either, yet
    // the notice is the one for a failed change, so the row is converted before the database is
    // looked for.
    FavoritZeile favorit(Favorit{});
    Ausfuehren(vm.behandlerBearbeitenCommand(), &favorit);
    ASSERT_TRUE(vm.Meldung());
    // The text after the beginning is the exception's what(), whose wording the C++ standard
    // leaves to the library; libstdc++ gives exactly this name.
    EXPECT_TRUE(vm.Meldung()->startsWith(Aenderungsfehler + "std::bad_cast")) << vm.meldung().toStdString();
    EXPECT_TRUE(dialoge.fenster.empty());
}

// ---- loading ----

TEST(StammdatenSeiteViewModel, EineLeereDatenbankGibtFuenfLeereListenUndMeldetDieHinweiseAmEnde) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    auto& vm = praxis.vm;
    // Collects the names of the signals in the order they arrive. Separate spies would give counts
    // but not the order between different signals.
    std::vector<std::string> folge;
    const auto merken = [&](auto signal, const char* name) {
        QObject::connect(&vm, signal, [&folge, name] { folge.push_back(name); });
    };
    merken(&Seite::keineBehandlerChanged, "KeineBehandler");
    merken(&Seite::keineEmpfaengerChanged, "KeineEmpfaenger");
    merken(&Seite::keineTextbausteineChanged, "KeineTextbausteine");
    merken(&Seite::keineFavoritenChanged, "KeineFavoriten");
    merken(&Seite::keineDrucklayoutsChanged, "KeineDrucklayouts");
    // The notice is recorded although no test step expects it: a load that succeeds without an
    // earlier notice must not emit its change signal, and the exact comparison below would show
    // it.
    merken(&Seite::meldungChanged, "Meldung");

    Laden(vm);
    EXPECT_FALSE(vm.Meldung());
    EXPECT_TRUE(vm.keineBehandler());
    EXPECT_TRUE(vm.keineEmpfaenger());
    EXPECT_TRUE(vm.keineTextbausteine());
    EXPECT_TRUE(vm.keineFavoriten());
    EXPECT_TRUE(vm.keineDrucklayouts());
    const std::vector<std::string> hinweise{"KeineBehandler", "KeineEmpfaenger", "KeineTextbausteine",
                                            "KeineFavoriten", "KeineDrucklayouts"};
    // Each signal arrives once and in this order, even though the lists were empty before the load
    // and are empty after it.
    EXPECT_EQ(folge, hinweise);

    // With records, the lists are filled first and the notices come after them.
    praxis.einfuegen("behandler", R"({"_id": "b1", "name": "Dr. Li"})");
    praxis.einfuegen("empfaenger", R"({"_id": "e1", "name": "Apotheke", "email": "a@apotheke.de"})");
    praxis.einfuegen("textbausteine", R"({"_id": "t1", "text": "Warm einnehmen."})");
    praxis.einfuegen("favoriten", R"({"_id": "f1", "bezeichnung": "Blut nähren"})");
    praxis.einfuegen("drucklayouts", R"({"_id": "l1", "name": "Rezept A5"})");
    // The lists are connected only after the first load. With one record per collection, each
    // count goes from 0 to 1 in the second load.
    const auto liste = [&](ViewModels::Objektliste* l, const char* name) {
        QObject::connect(l, &ViewModels::Objektliste::anzahlChanged,
                         [&folge, name] { folge.push_back(name); });
    };
    liste(vm.behandler(), "Behandler");
    liste(vm.empfaenger(), "Empfaenger");
    liste(vm.textbausteine(), "Textbausteine");
    liste(vm.favoriten(), "Favoriten");
    liste(vm.drucklayouts(), "Drucklayouts");
    // Drops the signals of the first load, so that the comparison covers the second one alone.
    folge.clear();
    Laden(vm);
    std::vector<std::string> erwartet{"Behandler", "Empfaenger", "Textbausteine", "Favoriten",
                                      "Drucklayouts"};
    // All five lists come before the first notice signal. A view that reacts to a notice by
    // looking at any of the lists therefore finds them filled already.
    erwartet.insert(erwartet.end(), hinweise.begin(), hinweise.end());
    EXPECT_EQ(folge, erwartet);
    EXPECT_FALSE(vm.keineBehandler());
    EXPECT_FALSE(vm.keineDrucklayouts());
}

TEST(StammdatenSeiteViewModel, DieListenStehenInDeutscherOrdnung) {
    // This test needs a server that sorts by language rules, since the expected order cannot come
    // from comparing bytes.
    ORDAVIN_BRAUCHT_MONGO_FAEHIGKEIT(Collation);
    Praxis praxis;
    // The names are stored in exactly the reverse of the expected order, so a list that merely
    // kept the order of insertion would fail.
    for (const auto* name : {"Mundt", "Müller", "meier"}) {
        Behandler b;
        b.Name = name;
        praxis.db->Behandler().Speichern(b, {});
        Empfaenger e;
        e.Name = name;
        praxis.db->Empfaenger().Speichern(e, {});
        Textbaustein t;
        t.Text = name;
        praxis.db->Textbausteine().Speichern(t, {});
        Favorit f;
        f.Bezeichnung = name;
        praxis.db->Favoriten().Speichern(f, {});
        praxis.layout(name, false);
    }
    Laden(praxis.vm);
    // Byte order would put "Mundt" and "Müller" before "meier", and "Mundt" before "Müller".
    const std::vector<std::string> deutsch{"meier", "Müller", "Mundt"};
    EXPECT_EQ(Namen(*praxis.vm.behandler()), deutsch);
    EXPECT_EQ(Namen(*praxis.vm.empfaenger()), deutsch);
    EXPECT_EQ(Namen(*praxis.vm.textbausteine()), deutsch);
    EXPECT_EQ(Namen(*praxis.vm.favoriten()), deutsch);
    EXPECT_EQ(Namen(*praxis.vm.drucklayouts()), deutsch);
}

TEST(StammdatenSeiteViewModel, DerStandardbehandlerFolgtDerGespeichertenIdDannDemErstenEigenenFlag) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    // Ids as both kinds of documents have them: new ones as ObjectIds, taken-over ones as texts.
    praxis.einfuegen("behandler",
                     R"({"_id": {"$oid": "65a1b2c3d4e5f60718293a4b"}, "name": "A", "standard": true})");
    praxis.einfuegen("behandler", R"({"_id": "alt-2", "name": "B", "standard": true})");
    praxis.einfuegen("behandler", R"({"_id": "alt-3", "name": "C"})");
    // Once the settings hold an id, that id alone decides, even if it is empty or belongs to a
    // deleted practitioner; then nobody is marked and the records' own flags do not step in. Only
    // without the field does the first flagged record count: A and B are both flagged, and A alone
    // is marked. The last case compares an ObjectId with its hexadecimal text.
    const struct {
        const char* einstellungen;
        std::vector<bool> markiert;
    } faelle[] = {
        {R"({"_id": "praxis"})", {true, false, false}},
        {R"({"_id": "praxis", "standardBehandlerId": "geloescht"})", {false, false, false}},
        {R"({"_id": "praxis", "standardBehandlerId": ""})", {false, false, false}},
        {R"({"_id": "praxis", "standardBehandlerId": "alt-3"})", {false, false, true}},
        {R"({"_id": "praxis", "standardBehandlerId": "65a1b2c3d4e5f60718293a4b"})", {true, false, false}},
    };
    for (const auto& fall : faelle) {
        // There is one settings document with a fixed id, so the old one must go before the next
        // can be inserted. In the first round there is nothing to delete.
        praxis.db->Sammlung("einstellungen").LoeschenEins(BsonDokument::AusJson(R"({"_id": "praxis"})"), {});
        praxis.einfuegen("einstellungen", fall.einstellungen);
        Laden(praxis.vm);
        // The loop below reads three rows by index, so a wrong count has to end the test here.
        ASSERT_EQ(praxis.vm.behandler()->anzahl(), 3);
        std::vector<bool> markiert;
        for (int i = 0; i < 3; ++i)
            markiert.push_back(praxis.vm.behandler()->at(i)->standard());
        EXPECT_EQ(markiert, fall.markiert) << fall.einstellungen;
    }
}

TEST(StammdatenSeiteViewModel, FuenfzigUeberlappendeAktivierungenZeigenJedenSatzGenauEinmal) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    praxis.einfuegen("behandler", R"({"_id": "b1", "name": "A"})");
    praxis.einfuegen("behandler", R"({"_id": "b2", "name": "B"})");
    praxis.einfuegen("empfaenger", R"({"_id": "e1", "name": "Apotheke"})");
    praxis.einfuegen("textbausteine", R"({"_id": "t1", "text": "Warm"})");
    praxis.einfuegen("textbausteine", R"({"_id": "t2", "text": "Kalt"})");
    praxis.einfuegen("textbausteine", R"({"_id": "t3", "text": "Lau"})");
    praxis.einfuegen("favoriten", R"({"_id": "f1", "bezeichnung": "F"})");
    praxis.einfuegen("drucklayouts", R"({"_id": "l1", "name": "L1"})");
    praxis.einfuegen("drucklayouts", R"({"_id": "l2", "name": "L2"})");

    std::vector<QFuture<void>> laeufe;
    // The activations are started one after another without waiting in between, so each one begins
    // while the earlier ones may still be reading.
    for (int i = 0; i < 50; ++i)
        laeufe.push_back(praxis.vm.Aktivieren());
    EXPECT_TRUE(warten([&] {
        return std::all_of(laeufe.begin(), laeufe.end(), [](const auto& f) { return f.isFinished(); });
    }));
    // The counts differ from 1 where possible, so results that were appended instead of replacing
    // each other would show as doubled rows.
    EXPECT_EQ(praxis.vm.behandler()->anzahl(), 2);
    EXPECT_EQ(praxis.vm.empfaenger()->anzahl(), 1);
    EXPECT_EQ(praxis.vm.textbausteine()->anzahl(), 3);
    EXPECT_EQ(praxis.vm.favoriten()->anzahl(), 1);
    EXPECT_EQ(praxis.vm.drucklayouts()->anzahl(), 2);
    // Only the newest load showed its result; the 49 it overtook showed nothing.
    EXPECT_EQ(praxis.ladungen.count(), 1);
    EXPECT_FALSE(praxis.vm.Meldung());
}

TEST(StammdatenSeiteViewModel, EinFehlschlagenderLadevorgangZeigtWasErGelesenHatUndBehaeltDenRest) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    // The first load puts a known row into three of the lists. Without these old rows, a list that
    // was kept and a list that was emptied by the failure could not be told apart.
    praxis.einfuegen("behandler", R"({"_id": "b1", "name": "A"})");
    praxis.einfuegen("favoriten", R"({"_id": "f1", "bezeichnung": "Alt"})");
    praxis.einfuegen("drucklayouts", R"({"_id": "l1", "name": "L1"})");
    Laden(praxis.vm);
    ASSERT_FALSE(praxis.vm.Meldung());

    praxis.einfuegen("behandler", R"({"_id": "b2", "name": "B"})");
    praxis.einfuegen("textbausteine", R"({"_id": "t1", "text": "Warm"})");
    // A quantity without a decimal value cannot be read: the favourites fail.
    praxis.einfuegen(
        "favoriten",
        R"({"_id": "f2", "bezeichnung": "Kaputt", "positionen": [{"name": "x", "menge": {"$numberDouble": "NaN"}}]})");
    praxis.einfuegen("drucklayouts", R"({"_id": "l2", "name": "L2"})");
    // Forgets the first load, so the count below belongs to the failing one.
    praxis.ladungen.clear();
    Laden(praxis.vm);
    ASSERT_TRUE(praxis.vm.Meldung());
    EXPECT_TRUE(praxis.vm.Meldung()->startsWith(Ladefehler)) << praxis.vm.meldung().toStdString();
    EXPECT_TRUE(praxis.vm.Meldung()->endsWith(Pruefen));
    // The lists are read in the order practitioners, recipients, text blocks, favourites, layouts.
    // What was read before the failure is shown, so B and the new text block appear although the
    // load ends with an error.
    EXPECT_EQ(Namen(*praxis.vm.behandler()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Namen(*praxis.vm.textbausteine()), (std::vector<std::string>{"Warm"}));
    // The list whose read failed and the one after it keep their rows.
    EXPECT_EQ(Namen(*praxis.vm.favoriten()), (std::vector<std::string>{"Alt"}));
    EXPECT_EQ(Namen(*praxis.vm.drucklayouts()), (std::vector<std::string>{"L1"}));
    // A load that fails still emits the notices at its end, because the lists it did fill may have
    // changed them.
    EXPECT_EQ(praxis.ladungen.count(), 1);

    // The next load that succeeds clears the notice.
    praxis.db->Sammlung("favoriten").LoeschenEins(BsonDokument::AusJson(R"({"_id": "f2"})"), {});
    Ausfuehren(praxis.vm.aktualisierenCommand());
    EXPECT_FALSE(praxis.vm.Meldung());
    // L2 was stored before the failing load and shows up only now, which confirms that the layouts
    // really had been skipped.
    EXPECT_EQ(Namen(*praxis.vm.drucklayouts()), (std::vector<std::string>{"L1", "L2"}));
}

// ---- dialogs ----

TEST(StammdatenSeiteViewModel, NeuUndBearbeitenOeffnenDenRichtigenDialogUndLadenNurNachDemSpeichern) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    auto& vm = praxis.vm;
    auto& dialoge = praxis.dialoge;
    // Dialogs now stay open until the test closes them. This makes it possible to look into the
    // dialog's view model while the command is still waiting for its result.
    dialoge.fensterOffenLassen = true;
    Laden(vm);

    // The first practitioner of an empty list becomes the default one.
    vm.behandlerNeuCommand()->execute();
    ASSERT_TRUE(warten([&] { return dialoge.fensterModelle.size() == 1; }));
    {
        auto* dialog = qobject_cast<ViewModels::BehandlerViewModel*>(dialoge.fensterModelle.back());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->titel(), QStringLiteral("Behandler anlegen"));
        dialog->setName(QStringLiteral("Dr. Erste"));
        // Builds the record from the dialog's fields without storing it. The future must be
        // finished at once, because the test reads its result without waiting.
        auto satz = dialog->zusammenbauen();
        ASSERT_TRUE(satz.isFinished() && satz.result());
        EXPECT_TRUE(satz.result()->Standard);
        // A record without an id is a new one; the store gives it an id when it is saved.
        EXPECT_FALSE(satz.result()->Id);
    }
    // The command waits for the dialog, and a page that waits has not reloaded.
    EXPECT_TRUE(vm.behandlerNeuCommand()->running());
    dialoge.fensterSchliessen(false);
    EXPECT_TRUE(warten([&] { return !vm.behandlerNeuCommand()->running(); }));
    // The single load is the one at the beginning. Closing with false means that nothing was
    // stored, so the page has no reason to read again.
    EXPECT_EQ(praxis.ladungen.count(), 1);

    Behandler li;
    li.Name = "Dr. Li";
    // The stored version, including its new id, replaces the local one. The dialogs are later
    // compared with these records, so a dialog that lost the id while editing would be noticed.
    li = praxis.db->Behandler().Speichern(li, {});
    Empfaenger apotheke;
    apotheke.Name = "Apotheke am Markt";
    apotheke.Email = "rezepte@apotheke-am-markt.de";
    apotheke = praxis.db->Empfaenger().Speichern(apotheke, {});
    Textbaustein warm;
    warm.Text = "Warm einnehmen.";
    warm = praxis.db->Textbausteine().Speichern(warm, {});
    const auto a5 = praxis.layout("Rezept A5", true);
    praxis.layout("Rezept A4", false);
    Laden(vm);
    // The layouts are sorted by name, so "Rezept A4" is row 0 and "Rezept A5" is row 1, although
    // A5 was stored first. The edit and copy checks below rely on row 1.
    ASSERT_EQ(vm.drucklayouts()->anzahl(), 2);
    const auto ladungenVorher = praxis.ladungen.count();

    // Opens a dialog through its command, checks the view model, closes it without storing and
    // waits for the command to end. A failed ASSERT inside pruefen leaves only pruefen, so the
    // dialog is still closed and the following checks start without an open window.
    const auto dialog = [&](auto* befehl, QObject* zeile, auto pruefen) {
        const auto vorher = dialoge.fensterModelle.size();
        befehl->execute(zeile ? QVariant::fromValue(zeile) : QVariant());
        ASSERT_TRUE(warten([&] { return dialoge.fensterModelle.size() == vorher + 1; }));
        auto* modell = dialoge.fensterModelle.back().data();
        ASSERT_TRUE(modell);
        pruefen(modell);
        dialoge.fensterSchliessen(false);
        EXPECT_TRUE(warten([&] { return !befehl->running(); }));
    };
    dialog(vm.behandlerNeuCommand(), nullptr, [](auto* m) {
        auto* d = qobject_cast<ViewModels::BehandlerViewModel*>(m);
        ASSERT_TRUE(d);
        d->setName(QStringLiteral("Dr. Zweite"));
        auto satz = d->zusammenbauen();
        ASSERT_TRUE(satz.isFinished() && satz.result());
        EXPECT_FALSE(satz.result()->Standard) << "not the first one";
    });
    dialog(vm.behandlerBearbeitenCommand(), vm.behandler()->at(0), [&](auto* m) {
        auto* d = qobject_cast<ViewModels::BehandlerViewModel*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titel(), QStringLiteral("Behandler bearbeiten"));
        // Nothing is changed in the dialog, so the record it builds must equal the stored one
        // field by field. A field that the dialog failed to carry over would otherwise be lost on
        // each edit.
        auto satz = d->zusammenbauen();
        ASSERT_TRUE(satz.isFinished() && satz.result());
        EXPECT_EQ(*satz.result(), li);
    });
    dialog(vm.empfaengerNeuCommand(), nullptr, [](auto* m) {
        auto* d = qobject_cast<ViewModels::EmpfaengerViewModel*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titel(), QStringLiteral("Empfänger anlegen"));
        EXPECT_TRUE(d->name().isEmpty());
    });
    dialog(vm.empfaengerBearbeitenCommand(), vm.empfaenger()->at(0), [&](auto* m) {
        auto* d = qobject_cast<ViewModels::EmpfaengerViewModel*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titel(), QStringLiteral("Empfänger bearbeiten"));
        EXPECT_EQ(d->zusammenbauen(), apotheke);
    });
    dialog(vm.textbausteinNeuCommand(), nullptr, [](auto* m) {
        auto* d = qobject_cast<ViewModels::TextbausteinViewModel*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titel(), QStringLiteral("Textbaustein anlegen"));
    });
    dialog(vm.textbausteinBearbeitenCommand(), vm.textbausteine()->at(0), [&](auto* m) {
        auto* d = qobject_cast<ViewModels::TextbausteinViewModel*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titel(), QStringLiteral("Textbaustein bearbeiten"));
        EXPECT_EQ(d->zusammenbauen(), warm);
    });
    // Two layouts in the list: the proposal counts on, without looking at the names.
    dialog(vm.drucklayoutNeuCommand(), nullptr, [](auto* m) {
        auto* d = qobject_cast<ViewModels::DrucklayoutViewModel*>(m);
        ASSERT_TRUE(d);
        auto erwartet = Kern::Druck::Drucklayouts::Vorschlag("Rezept A5 (3)");
        EXPECT_EQ(d->ausgangslayout(), erwartet);
        EXPECT_TRUE(d->istNeu());
    });
    dialog(vm.drucklayoutBearbeitenCommand(), vm.drucklayouts()->at(1), [&](auto* m) {
        auto* d = qobject_cast<ViewModels::DrucklayoutViewModel*>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ausgangslayout(), a5);
        EXPECT_FALSE(d->istNeu());
    });
    dialog(vm.drucklayoutKopierenCommand(), vm.drucklayouts()->at(1), [&](auto* m) {
        auto* d = qobject_cast<ViewModels::DrucklayoutViewModel*>(m);
        ASSERT_TRUE(d);
        // A copy differs from its source in three fields. Without the id it is stored as a new
        // document instead of overwriting the source, and the cleared default flag avoids a second
        // default layout.
        auto kopie = a5;
        kopie.Id.reset();
        kopie.Name = "Rezept A5 (Kopie)";
        kopie.Standard = false;
        EXPECT_EQ(d->ausgangslayout(), kopie);
        EXPECT_TRUE(d->istNeu());
    });
    EXPECT_EQ(praxis.ladungen.count(), ladungenVorher) << "no dialog stored, so nothing reloaded";
    EXPECT_FALSE(vm.Meldung());

    // A dialog that stored its record reloads the page once.
    dialoge.fensterOffenLassen = false;
    // The next dialog closes by itself and reports that it stored. Nothing is really written here,
    // so the reload depends on the dialog's result alone.
    dialoge.fensterErgebnisse = {true};
    Ausfuehren(vm.textbausteinNeuCommand());
    EXPECT_EQ(praxis.ladungen.count(), ladungenVorher + 1);
}

TEST(StammdatenSeiteViewModel, DieErsteNeueDruckvorlageIstRezeptA5UndStandard) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    praxis.dialoge.fensterOffenLassen = true;
    Laden(praxis.vm);
    // Started directly, because the dialog stays open and the command runs until it is closed.
    praxis.vm.drucklayoutNeuCommand()->execute();
    ASSERT_TRUE(warten([&] { return praxis.dialoge.fensterModelle.size() == 1; }));
    auto* d = qobject_cast<ViewModels::DrucklayoutViewModel*>(praxis.dialoge.fensterModelle.back());
    ASSERT_TRUE(d);
    auto erwartet = Kern::Druck::Drucklayouts::Vorschlag("Rezept A5");
    // With no layout in the list, the proposal carries no number and is marked as the default.
    // With two layouts, the previous test expects "(3)" in the name and no default mark.
    erwartet.Standard = true;
    EXPECT_EQ(d->ausgangslayout(), erwartet);
    praxis.dialoge.fensterSchliessen(true);
    EXPECT_TRUE(warten([&] { return !praxis.vm.drucklayoutNeuCommand()->running(); }));
    // One load at the beginning and one after the dialog reported that it stored.
    EXPECT_EQ(praxis.ladungen.count(), 2);
}

// ---- deleting ----

TEST(StammdatenSeiteViewModel, LoeschenFragtMitDemTextDerArtUndAbbrechenLoeschtNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    // Longer than 60 units, so the question must shorten it. The cut after 57 units falls inside
    // "trinken" and leaves "tr"; the three non-ASCII letters before it take two bytes each, so a
    // cut by bytes would end earlier.
    const std::string lang =
        "Drei Beutel täglich in heißem Wasser auflösen und warm trinken, am besten vor dem "
        "Essen";
    praxis.einfuegen("behandler", R"({"_id": "b1", "name": "Dr. Li"})");
    praxis.einfuegen("empfaenger",
                     R"({"_id": "e1", "name": "Apotheke am Markt", "email": "rezepte@am-markt.de"})");
    praxis.einfuegen("textbausteine", R"({"_id": "t1", "text": ")" + lang + R"("})");
    praxis.einfuegen("favoriten", R"({"_id": "f1", "bezeichnung": "Blut nähren"})");
    // One layout is the default and the other is not, because deleting the default has
    // consequences for printing and the question has a different text for it.
    praxis.einfuegen("drucklayouts", R"({"_id": "l1", "name": "Rezept A5", "standard": true})");
    praxis.einfuegen("drucklayouts", R"({"_id": "l2", "name": "Rezept A6"})");
    auto& vm = praxis.vm;
    Laden(vm);
    const auto vorher = praxis.ladungen.count();

    // The row pointers are taken once for all cases. That works because each question here is
    // cancelled, so no command reloads the lists while the table is in use.
    const struct {
        ViewModels::Befehl* befehl;
        QObject* zeile;
        QString titel;
        QString text;
    } faelle[] = {
        {vm.behandlerLoeschenCommand(), vm.behandler()->at(0), "Behandler löschen?",
         "Dr. Li wird gelöscht, auch das E-Mail-Konto. Gespeicherte Rezepte behalten den Namen des "
         "Behandlers."},
        {vm.empfaengerLoeschenCommand(), vm.empfaenger()->at(0), "Empfänger löschen?",
         "Apotheke am Markt (rezepte@am-markt.de) steht dann beim Senden nicht mehr zur Wahl. Der "
         "Versandverlauf "
         "bleibt."},
        {vm.textbausteinLoeschenCommand(), vm.textbausteine()->at(0), "Textbaustein löschen?",
         "„Drei Beutel täglich in heißem Wasser auflösen und warm tr …“ wird gelöscht. Rezepte, die ihn "
         "enthalten, bleiben unverändert."},
        {vm.favoritLoeschenCommand(), vm.favoriten()->at(0), "Favorit löschen?",
         "Der Favorit „Blut nähren“ wird gelöscht. Rezepte, die daraus entstanden sind, bleiben."},
        {vm.drucklayoutLoeschenCommand(), vm.drucklayouts()->at(0), "Druckvorlage löschen?",
         "Die Vorlage „Rezept A5“ wird gelöscht. Rezepte ohne eigene Vorlage drucken danach mit der festen "
         "Standardvorlage, bis eine andere Vorlage Standard ist."},
        {vm.drucklayoutLoeschenCommand(), vm.drucklayouts()->at(1), "Druckvorlage löschen?",
         "Die Vorlage „Rezept A6“ wird gelöscht. Beim Drucken steht sie danach nicht mehr zur Wahl."},
    };
    for (const auto& fall : faelle) {
        // Empties the record of the previous case, so that exactly one question per command can be
        // required.
        praxis.dialoge.aufrufe.clear();
        Ausfuehren(fall.befehl, fall.zeile);
        ASSERT_EQ(praxis.dialoge.aufrufe.size(), 1u) << fall.titel.toStdString();
        EXPECT_EQ(praxis.dialoge.aufrufe[0].art, QStringLiteral("Fragen"));
        EXPECT_EQ(praxis.dialoge.aufrufe[0].titel, fall.titel);
        // The recording double appends the button labels in square brackets, so the comparison
        // also covers which buttons are offered and in which order.
        EXPECT_EQ(praxis.dialoge.aufrufe[0].text, fall.text + " [Löschen|Abbrechen]");
    }
    for (const auto* sammlung : {"behandler", "empfaenger", "textbausteine", "favoriten"})
        EXPECT_EQ(praxis.dokumente(sammlung).size(), 1u) << sammlung;
    EXPECT_EQ(praxis.dokumente("drucklayouts").size(), 2u);
    EXPECT_EQ(praxis.ladungen.count(), vorher) << "a cancelled question does not reload";
    EXPECT_FALSE(vm.Meldung());
}

TEST(StammdatenSeiteViewModel, LoeschenLoeschtGenauDasEineDokumentUndSonstNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    praxis.einfuegen("behandler", R"({"_id": {"$oid": "65a1b2c3d4e5f60718293a4b"}, "name": "A"})");
    praxis.einfuegen("behandler", R"({"_id": "alt-2", "name": "B"})");
    praxis.einfuegen("behandler", R"({"_id": "alt-3", "name": "C"})");
    praxis.einfuegen("favoriten", R"({"_id": "f1", "bezeichnung": "F1"})");
    praxis.einfuegen("favoriten", R"({"_id": {"$oid": "65a1b2c3d4e5f60718293a4d"}, "bezeichnung": "F2"})");
    // The prescription and the settings both refer to the practitioner who is deleted below. They
    // are here to show that deleting does not reach into other collections.
    praxis.einfuegen("rezepte", R"({"_id": "r1", "behandlerId": "alt-2", "behandlerName": "B"})");
    praxis.einfuegen("versand", R"({"_id": "v1", "empfaenger": "a@b.de"})");
    praxis.einfuegen("einstellungen", R"({"_id": "praxis", "standardBehandlerId": "alt-2"})");
    // The three collections are kept as complete texts, so any later change to a field in them
    // would be noticed, not just a missing document.
    const auto rezepte = praxis.dokumente("rezepte");
    const auto versand = praxis.dokumente("versand");
    const auto einstellungen = praxis.dokumente("einstellungen");
    auto& vm = praxis.vm;
    praxis.dialoge.antwortJa = true;
    Laden(vm);
    // The commands below pick rows by index, so the test stops if the order is not A, B, C.
    ASSERT_EQ(Namen(*vm.behandler()), (std::vector<std::string>{"A", "B", "C"}));

    // A text id deletes its document, and the default practitioner's id stays in the settings.
    Ausfuehren(vm.behandlerLoeschenCommand(), vm.behandler()->at(1));
    EXPECT_EQ(Namen(*vm.behandler()), (std::vector<std::string>{"A", "C"}));
    // An ObjectId deletes its document.
    Ausfuehren(vm.behandlerLoeschenCommand(), vm.behandler()->at(0));
    EXPECT_EQ(Namen(*vm.behandler()), (std::vector<std::string>{"C"}));
    Ausfuehren(vm.favoritLoeschenCommand(), vm.favoriten()->at(1));
    EXPECT_EQ(Namen(*vm.favoriten()), (std::vector<std::string>{"F1"}));
    EXPECT_FALSE(vm.Meldung());

    EXPECT_EQ(praxis.dokumente("rezepte"), rezepte);
    EXPECT_EQ(praxis.dokumente("versand"), versand);
    // The settings still name the deleted practitioner. That is a permitted state: such an id
    // marks nobody as default when the page loads.
    EXPECT_EQ(praxis.dokumente("einstellungen"), einstellungen);
}

TEST(StammdatenSeiteViewModel, EinSchonGeloeschtesDokumentIstStillInOrdnung) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    praxis.einfuegen("drucklayouts", R"({"_id": "l1", "name": "L1", "standard": true})");
    praxis.einfuegen("drucklayouts", R"({"_id": "l2", "name": "L2"})");
    praxis.dialoge.antwortJa = true;
    Laden(praxis.vm);
    // Another workstation deleted it meanwhile.
    praxis.db->Sammlung("drucklayouts").LoeschenEins(BsonDokument::AusJson(R"({"_id": "l1"})"), {});
    const auto vorher = praxis.ladungen.count();
    // The page has not reloaded since the other deletion, so row 0 is still L1 and the command
    // tries to delete a document that is gone.
    Ausfuehren(praxis.vm.drucklayoutLoeschenCommand(), praxis.vm.drucklayouts()->at(0));
    EXPECT_FALSE(praxis.vm.Meldung());
    // The reload happens although nothing was left to delete. It is what removes the outdated row
    // from the list.
    EXPECT_EQ(praxis.ladungen.count(), vorher + 1);
    ASSERT_EQ(Namen(*praxis.vm.drucklayouts()), (std::vector<std::string>{"L2"}));
    EXPECT_FALSE(praxis.vm.drucklayouts()->at(0)->standard()) << "no other layout becomes the standard";
}

// ---- renaming and the defaults ----

TEST(StammdatenSeiteViewModel, UmbenennenSpeichertDenNeuenNamenUndLeerOderAbbrechenAendertNichts) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    // Several fields are filled so that comparing whole records shows whether renaming touches
    // anything besides the name.
    Favorit f;
    f.Bezeichnung = "Blut nähren";
    f.Darreichungsform = Darreichungsform::Granulat;
    f.Rezepturen = {{4711, "Sìwù tāng"}};
    f.Kommentar = "bewährt";
    f = praxis.db->Favoriten().Speichern(f, {});
    Laden(praxis.vm);
    const auto vorher = praxis.ladungen.count();

    // The answers are used up in order: the first command gets a cancelled input, the second a
    // name made of blanks.
    praxis.dialoge.texte = {std::nullopt, QStringLiteral("   ")};
    Ausfuehren(praxis.vm.favoritUmbenennenCommand(), praxis.vm.favoriten()->at(0));
    Ausfuehren(praxis.vm.favoritUmbenennenCommand(), praxis.vm.favoriten()->at(0));
    EXPECT_EQ(praxis.db->Favoriten().Alle({}), std::vector<Favorit>{f});
    EXPECT_EQ(praxis.ladungen.count(), vorher);
    ASSERT_EQ(praxis.dialoge.aufrufe.size(), 2u);
    EXPECT_EQ(praxis.dialoge.aufrufe[0].art, QStringLiteral("TextEingeben"));
    EXPECT_EQ(praxis.dialoge.aufrufe[0].titel, QStringLiteral("Favorit umbenennen"));
    // The square brackets hold the text the input starts with, here the current name.
    EXPECT_EQ(praxis.dialoge.aufrufe[0].text, QStringLiteral("Neuer Name des Favoriten: [Blut nähren]"));

    praxis.dialoge.texte = {QStringLiteral(" Qi und Blut ")};
    Ausfuehren(praxis.vm.favoritUmbenennenCommand(), praxis.vm.favoriten()->at(0));
    // The expected record is the stored one with just the name replaced, and the blanks around the
    // input are gone. Id, formula and comment must come back unchanged.
    auto umbenannt = f;
    umbenannt.Bezeichnung = "Qi und Blut";
    EXPECT_EQ(praxis.db->Favoriten().Alle({}), std::vector<Favorit>{umbenannt});
    EXPECT_EQ(praxis.ladungen.count(), vorher + 1);
    EXPECT_EQ(praxis.vm.favoriten()->at(0)->bezeichnung(), QStringLiteral("Qi und Blut"));
}

TEST(StammdatenSeiteViewModel, DerStandardbehandlerAendertNurSeineIdUndLaesstAndereAenderungenStehen) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    Behandler a;
    a.Name = "A";
    a.Standard = true;
    a = praxis.db->Behandler().Speichern(a, {});
    Behandler b;
    b.Name = "B";
    b = praxis.db->Behandler().Speichern(b, {});
    PraxisEinstellungen einstellungen;
    // The settings hold a value but no default practitioner, so at first the flag on A's own
    // record marks A as the default.
    einstellungen.GdtBefundzeilen = true;
    praxis.db->Einstellungen().Speichern(einstellungen, {});
    Laden(praxis.vm);
    ASSERT_GE(praxis.vm.behandler()->anzahl(), 1);
    ASSERT_TRUE(praxis.vm.behandler()->at(0)->standard());

    // Another workstation changes the practice settings after this page loaded them.
    auto anderswo = praxis.db->Einstellungen().Laden({});
    anderswo.PdfOrdner = "/srv/rezepte";
    Kern::Modell::Praxisdaten daten;
    daten.Name = "Praxis am Markt";
    anderswo.Praxis = daten;
    praxis.db->Einstellungen().Speichern(anderswo, {});

    Ausfuehren(praxis.vm.behandlerAlsStandardCommand(), praxis.vm.behandler()->at(1));
    // Expected is the other workstation's version plus the id. If the command wrote back the
    // settings as the page had loaded them, the folder and the practice name would be lost.
    auto erwartet = anderswo;
    erwartet.StandardBehandlerId = b.Id;
    EXPECT_EQ(praxis.db->Einstellungen().Laden({}), erwartet);
    // A's own flag is still set, but the id in the settings now outweighs it, so A is no longer
    // marked.
    EXPECT_FALSE(praxis.vm.behandler()->at(0)->standard());
    EXPECT_TRUE(praxis.vm.behandler()->at(1)->standard());
    // The records' own flags stay as they are.
    EXPECT_EQ(praxis.db->Behandler().Alle({}), (std::vector<Behandler>{a, b}));
    EXPECT_FALSE(praxis.vm.Meldung());
}

TEST(StammdatenSeiteViewModel, AlsStandardAendertNurDieFlaggenUndLaesstDieAenderungenAndererArbeitsplaetze) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    praxis.layout("A", true, "a");
    praxis.layout("B", false, "b");
    Laden(praxis.vm);

    // Another workstation edits both layouts after this page loaded them.
    auto bearbeitet = praxis.db->Drucklayouts().Alle({});
    ASSERT_EQ(bearbeitet.size(), 2u);
    for (auto& l : bearbeitet) {
        l.RandOben = 25;
        l.Schriftgroesse = 12;
        l.Kopf = std::nullopt;
        praxis.db->Drucklayouts().Speichern(l, {});
    }

    Ausfuehren(praxis.vm.drucklayoutAlsStandardCommand(), praxis.vm.drucklayouts()->at(1));
    EXPECT_FALSE(praxis.vm.Meldung()) << praxis.vm.meldung().toStdString();
    // Turns the other workstation's version into the expected one: just the flags change, A to
    // false and B to true, while the margin of 25 and the size of 12 have to survive.
    for (auto& l : bearbeitet)
        l.Standard = l.Name == "B";
    EXPECT_EQ(praxis.db->Drucklayouts().Alle({}), bearbeitet);
    EXPECT_TRUE(praxis.vm.drucklayouts()->at(1)->standard());

    // A layout deleted meanwhile is not made the default, and the default stays.
    praxis.db->Drucklayouts().Sammlung().LoeschenEins(BsonDokument::AusJson(R"({"_id": "a"})"), {});
    EXPECT_FALSE(Kern::Datenbank::StandardlayoutSetzen(*praxis.db, "a", {}));
    // After A's deletion B is the only layout left, so it is at index 0. It keeps its flag because
    // the missing target is noticed before the old default is cleared.
    EXPECT_TRUE(praxis.db->Drucklayouts().Alle({}).at(0).Standard);
}

TEST(StammdatenSeiteViewModel, DieStandardvorlageWirdUmgestelltUndEinFehlerLaesstDieGewaehlteStandard) {
    ORDAVIN_BRAUCHT_MONGO();
    Praxis praxis;
    const auto a = praxis.layout("A", true, "a");
    praxis.layout("B", false, "b");
    praxis.layout("C", false, "c");
    Laden(praxis.vm);
    // Reads the flags from the database, not from the page, since the page does not reload after a
    // failed command and would show the old state. The names come in the sorted order of the
    // layouts.
    const auto standards = [&] {
        std::vector<std::string> namen;
        for (const auto& l : praxis.db->Drucklayouts().Alle({}))
            if (l.Standard)
                namen.push_back(l.Name);
        return namen;
    };

    // Clearing "a" is refused. The chosen "c" is written first and goes through; the second write fails.
    if (!praxis.pruefregel("drucklayouts", R"({"$or": [{"_id": {"$ne": "a"}}, {"standard": true}]})"))
        GTEST_SKIP() << "the test server has no collection validators";
    // Tries the very write the rule forbids. If it goes through, the server accepts such rules
    // without applying them, the failure below could not be provoked, and the test is skipped. An
    // exception is the wanted outcome, so the catch block is empty.
    try {
        auto probe = a;
        probe.Standard = false;
        praxis.db->Drucklayouts().Speichern(probe, {});
        GTEST_SKIP() << "the test server does not enforce collection validators";
    } catch (const std::exception&) {
    }

    const auto vorher = praxis.ladungen.count();
    Ausfuehren(praxis.vm.drucklayoutAlsStandardCommand(), praxis.vm.drucklayouts()->at(2));
    ASSERT_TRUE(praxis.vm.Meldung());
    EXPECT_TRUE(praxis.vm.Meldung()->startsWith(Aenderungsfehler)) << praxis.vm.meldung().toStdString();
    EXPECT_TRUE(praxis.vm.Meldung()->endsWith(Pruefen));
    // Two defaults are the state left by stopping between the two writes. Clearing the old default
    // first would have left none at this point.
    EXPECT_EQ(standards(), (std::vector<std::string>{"A", "C"})) << "the chosen one first, so never none";
    EXPECT_EQ(praxis.ladungen.count(), vorher);

    // Once the write goes through, running the command again ends the job, and the load clears the notice.
    ASSERT_TRUE(praxis.pruefregel("drucklayouts", "{}"));
    // C is already flagged from the failed attempt. The command must still clear A, so it may not
    // stop merely because the chosen layout is a default already.
    Ausfuehren(praxis.vm.drucklayoutAlsStandardCommand(), praxis.vm.drucklayouts()->at(2));
    EXPECT_EQ(standards(), (std::vector<std::string>{"C"}));
    EXPECT_FALSE(praxis.vm.Meldung());
    EXPECT_FALSE(praxis.vm.drucklayouts()->at(0)->standard());
    EXPECT_TRUE(praxis.vm.drucklayouts()->at(2)->standard());

    // The only standard layout chosen again writes nothing, which a collection refusing every write shows.
    ASSERT_TRUE(praxis.pruefregel("drucklayouts", R"({"_id": {"$exists": false}})"));
    Ausfuehren(praxis.vm.drucklayoutAlsStandardCommand(), praxis.vm.drucklayouts()->at(2));
    EXPECT_FALSE(praxis.vm.Meldung()) << praxis.vm.meldung().toStdString();
    // Both successful commands reloaded the page, including the last one, which had nothing to
    // write. The failed one added no load.
    EXPECT_EQ(praxis.ladungen.count(), vorher + 2);
}

} // namespace
