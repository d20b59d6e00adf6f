/*
 * Connects the wiki client's shelf library with the program's own records: it opens the client
 * over one data folder, loads, searches and installs shelves, and turns articles into prescription
 * data. Stand, Artikel and FuerRezept each take one snapshot of the library and answer from it
 * alone, so a rebuild in between cannot mix two states. Starten and RegalEinspielen join the
 * caller's stop token with that of entsorgung_, so Dispose cancels them too. The closed flag and
 * the change event lie in zustand_, which the change handler reaches through its own copy of the
 * pointer.
 */
#include "WikiBibliothek.h"

#include <KAVIRON.Wiki.Client.Core/Recipes/RecipeDraftBuilder.h>
#include <KAVIRON.Wiki.Client.Core/Search/WikiSearchRequest.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>

namespace Ordavin::Kern::Bibliothek {

namespace {

using KAVIRON::Wiki::Client::Core::Library::LibrarySnapshot;
using KAVIRON::Wiki::Client::Core::Library::ShelfClientServices;
using KAVIRON::Wiki::Client::Core::Recipes::RecipeDraftBuilder;
using KAVIRON::Wiki::Client::Core::Updates::ShelfUpdateOptions;
using KAVIRON::Wiki::Contracts::Names::NameResolver;
using Modell::Darreichungsform;
using Modell::Rezeptart;

/// Set while this thread runs the bridge's handler of a new library build. Closing the library there
/// would wait for that very build.
thread_local int imAenderungshandler = 0;

/// A stop requested by either of two tokens.
class Stopp {
public:
    // A stop_callback whose token is already stopped runs at once in its constructor, so the
    // joined token then starts out stopped.
    Stopp(const std::stop_token& a, const std::stop_token& b)
        : erster_(a, Anfrage{&quelle_}), zweiter_(b, Anfrage{&quelle_}) {}
    std::stop_token Token() const { return quelle_.get_token(); }

private:
    struct Anfrage {
        std::stop_source* Quelle;
        void operator()() const { Quelle->request_stop(); }
    };
    // Must stand before the two callbacks: they use it as soon as they are built, and as members
    // are destroyed in reverse order it outlives them.
    std::stop_source quelle_;
    std::stop_callback<Anfrage> erster_;
    std::stop_callback<Anfrage> zweiter_;
};

// A missing text is in no list, so an article without a recipe type never counts as formula-like.
bool Enthaelt(const auto& menge, const std::optional<std::string>& text) {
    return text && std::find(menge.begin(), menge.end(), *text) != menge.end();
}

bool HatText(const std::optional<std::string>& text) {
    return text && !Velmora::Core::Text::Trim(*text).empty();
}

// A caution text of blanks alone does not count. Artikel applies the same rule to the full
// article, so search hits and articles agree.
bool Warnt(const KAVIRON::Wiki::Client::Core::Regale::RegalArtikelKopf& kopf) {
    return kopf.IsCaution || HatText(kopf.CautionText);
}

std::string_view Profil(const BibliotheksOptionen& optionen) {
    // The view points into the options and must not outlive them.
    return optionen.Profil ? std::string_view(*optionen.Profil) : std::string_view();
}

} // namespace

WikiBibliothek::WikiBibliothek(BibliotheksOptionen optionen) : optionen_(std::move(optionen)) {
    // From here on only optionen_ may be read; the parameter has been moved from.
    if (optionen_.Datenordner.empty())
        throw std::invalid_argument("Datenordner");
    std::filesystem::create_directories(optionen_.Datenordner);
    dienste_ = std::make_shared<ShelfClientServices>(
        [this](auto& client) { client.RootDirectory = optionen_.Datenordner; });
    // Only with update settings is there an updater; it starts once the library has loaded.
    if (optionen_.Aktualisierung)
        dienste_->AddShelfUpdates([this](ShelfUpdateOptions& aktualisierung) {
            // Present for certain, since the updater is added only after the test above.
            const auto& einstellungen = *optionen_.Aktualisierung;
            aktualisierung.WikiBaseUrl = einstellungen.WikiAdresse;
            aktualisierung.PublicKeys = einstellungen.Schluessel;
            aktualisierung.CheckInterval = einstellungen.Pruefabstand;
            aktualisierung.RequestTimeout = einstellungen.AbfrageFrist;
            aktualisierung.DownloadTimeout = einstellungen.DownloadFrist;
            aktualisierung.FirstCheckDelay = optionen_.ErstePruefungNach;
        });
    // The handler captures the state and not the bridge, so a build that finishes late on another
    // thread touches no member of the bridge.
    abo_ = dienste_->Library()->Changed().Abonnieren([zustand = zustand_](const auto&) {
        if (zustand->Entsorgt.load())
            return;
        // A count and not a flag: if handlers nest on one thread, the end of the inner one must
        // not hide that the outer one still runs.
        ++imAenderungshandler;
        try {
            zustand->Geaendert.Ausloesen();
        } catch (...) {
            // Without this step a throwing subscriber would leave the count raised, and a later
            // Dispose on this thread would take itself to be inside the handler.
            --imAenderungshandler;
            throw;
        }
        --imAenderungshandler;
    });
}

WikiBibliothek::~WikiBibliothek() {
    Dispose();
}

void WikiBibliothek::Dispose() {
    // The exchange lets exactly one caller through, even with two threads closing at once, and
    // makes the destructor's call harmless after an explicit one.
    if (zustand_->Entsorgt.exchange(true))
        return;
    // Comes before the services are closed, so that a load or install still running is told to
    // stop and does not hold up the close.
    entsorgung_.request_stop();
    dienste_->Library()->Changed().Abbestellen(abo_);
    if (imAenderungshandler > 0) {
        // This thread is still inside the build that the close would wait for, so another thread
        // does the closing. It owns a share of the services and keeps them alive even if the
        // bridge is destroyed first.
        std::thread([dienste = dienste_] { dienste->Dispose(); }).detach();
        return;
    }
    dienste_->Dispose();
}

BibliotheksStand WikiBibliothek::Stand() const {
    // Closed, the library shows nothing, whatever a rebuild still running at the close leaves behind.
    if (zustand_->Entsorgt.load())
        return BibliotheksStand::NichtGeladen;
    const auto& bibliothek = *dienste_->Library();
    if (!bibliothek.IsLoaded())
        return BibliotheksStand::NichtGeladen;
    const auto ansicht = bibliothek.Current();
    BibliotheksStand stand;
    stand.Geladen = true;
    // A shelf named "Arzneien" with release number 3 gives the line "Arzneien (Ausgabe 3)".
    for (const auto& regal : ansicht->Shelves())
        stand.Regale.push_back(regal->Name(optionen_.Sprache, ansicht->CatalogOrNull()) + " (Ausgabe " +
                               std::to_string(regal->Manifest().Number) + ")");
    // The heads are keyed by document id, so an article held by several shelves counts once.
    stand.Artikel = static_cast<std::int32_t>(ansicht->ArticleHeads().size());
    stand.GeladenAm = ansicht->LoadedAt();
    for (const auto& problem : ansicht->Problems())
        stand.Probleme.push_back(problem.Message);
    return stand;
}

void WikiBibliothek::Starten(std::stop_token stop) {
    // Set before the work begins: a start that fails or is cancelled also uses up the one attempt.
    if (gestartet_.exchange(true))
        return;
    const Stopp stopp(stop, entsorgung_.get_token());
    try {
        // A closed bridge loads nothing more.
        Velmora::Core::ThrowIfStopRequested(stopp.Token());
        dienste_->Library()->EnsureLoaded(stopp.Token());
        // Reached only when loading did not throw; a bridge without update settings has no updater
        // to start.
        if (const auto& aktualisierer = dienste_->Updater())
            aktualisierer->EnsureStarted();
    } catch (...) {
        // Only a stop by the caller goes on as an exception. A failed load and a stop through
        // Dispose both end quietly here.
        if (stop.stop_requested())
            throw;
        // A library that did not load stays empty; its state tells the user so.
    }
    // Raised after a failed load as well, so subscribers learn that the start is over; a closed
    // bridge stays silent.
    if (!zustand_->Entsorgt.load())
        zustand_->Geaendert.Ausloesen();
}

std::vector<BibliotheksTreffer> WikiBibliothek::Suchen(std::string_view text, std::int32_t maximum,
                                                       std::stop_token stop) {
    const auto suchtext = Velmora::Core::Text::Trim(text);
    // Blank text and a library not yet loaded both give an empty list without asking the search.
    if (suchtext.empty() || !dienste_->Library()->IsLoaded())
        return {};
    KAVIRON::Wiki::Client::Core::Search::WikiSearchRequest anfrage;
    anfrage.Query = std::string(suchtext);
    anfrage.Scope = KAVIRON::Wiki::Client::Core::Search::WikiSearchScope::Names;
    anfrage.Language = optionen_.Sprache;
    anfrage.Profile = optionen_.Profil;
    anfrage.RecipeTypes.emplace(Suchtypen.begin(), Suchtypen.end());
    anfrage.IncludeTerms = false;
    anfrage.IncludeEntries = false;
    // Doubles are dropped only after the search has applied this limit, so fewer than `maximum`
    // hits can come back.
    anfrage.Take = maximum;
    const auto ergebnis = dienste_->Search()->Search(anfrage, stop);

    // Taken after the search and thus possibly newer than what was searched; a hit whose article
    // is no longer there is left out below.
    const auto ansicht = dienste_->Library()->Current();
    std::vector<BibliotheksTreffer> treffer;
    std::set<std::int64_t> gesehen;
    for (const auto& hit : ergebnis.Hits) {
        const auto dokumentId = hit.Key.DokumentId();
        // Keeps the first and therefore best placed hit of each article: ids 7, 9, 7 give 7, 9.
        // Hits without a document id are dropped.
        if (!dokumentId || !gesehen.insert(*dokumentId).second)
            continue;
        const auto kopf = ansicht->ArticleHeads().find(*dokumentId);
        if (kopf == ansicht->ArticleHeads().end())
            continue;
        treffer.push_back({*dokumentId, hit.Title, hit.Subtitle,
                           Art(ansicht->CatalogOrNull(), kopf->second.Head->Kind), Warnt(*kopf->second.Head),
                           kopf->second.Head->IsImportant});
    }
    return treffer;
}

std::optional<BibliotheksArtikel> WikiBibliothek::Artikel(std::int64_t dokumentId) const {
    const auto ansicht = dienste_->Library()->Current();
    const auto artikel = ansicht->Article(dokumentId);
    // Without a resolver no title can be formed, so the answer is none even though the article
    // exists.
    if (!artikel || !ansicht->Resolver())
        return std::nullopt;
    const auto namen =
        ansicht->Resolver()->Resolve(artikel->Names, artikel->Kind.value_or(""), Profil(optionen_),
                                     optionen_.Sprache, artikel->Title.value_or(""));
    const auto* katalog = ansicht->CatalogOrNull();
    // Without a catalog there is no recipe type, and the article's kind then becomes Sonstiges.
    const auto rezepttyp = katalog ? RecipeDraftBuilder::RecipeTypeOf(*katalog, artikel->Kind) : std::nullopt;

    BibliotheksArtikel ergebnis;
    ergebnis.DokumentId = dokumentId;
    ergebnis.Titel = namen.Title;
    ergebnis.Untertitel = namen.Subtitle;
    ergebnis.Art = Art(katalog, artikel->Kind);
    ergebnis.Pinyin = artikel->Names.Get("pinyin");
    ergebnis.Latein = artikel->Names.Get("lat_pharm");
    if (!ergebnis.Latein)
        ergebnis.Latein = artikel->Names.Get("lat");
    ergebnis.Deutsch = artikel->Names.Get("name:de");
    ergebnis.Hanzi = artikel->Names.Get("hanzi");
    ergebnis.Wichtig = artikel->IsImportant;
    // A caution mark without text sets Warnung but leaves Warnhinweis empty, so a reader must not
    // expect a text with every warning.
    ergebnis.Warnung = artikel->IsCaution || HatText(artikel->CautionText);
    if (HatText(artikel->CautionText))
        ergebnis.Warnhinweis = std::string(Velmora::Core::Text::Trim(*artikel->CautionText));
    ergebnis.Dosen = Dosen(artikel->Recipe);
    if (artikel->Recipe)
        ergebnis.Packung = RecipeDraftBuilder::PackageText(*artikel->Recipe);
    // FuerRezept makes the same check: when a reason stands here, it returns that reason and no
    // positions.
    ergebnis.NichtAufsRezept = RecipeDraftBuilder::WhyNot(*artikel, rezepttyp);
    return ergebnis;
}

// Has three outcomes: none when the article, its head, the resolver or the catalog is missing; a
// result holding just a reason when the article may not go onto a prescription; else the full set
// of positions with warnings and kind.
std::optional<Uebernahme> WikiBibliothek::FuerRezept(std::int64_t dokumentId, Darreichungsform form,
                                                     bool mitPinyin) const {
    const auto ansicht = dienste_->Library()->Current();
    const auto artikel = ansicht->Article(dokumentId);
    if (!artikel)
        return std::nullopt;
    const auto& koepfe = ansicht->ArticleHeads();
    const auto kopf = koepfe.find(dokumentId);
    const auto* resolver = ansicht->Resolver();
    const auto* katalog = ansicht->CatalogOrNull();
    if (kopf == koepfe.end() || !resolver || !katalog)
        return std::nullopt;

    const auto rezepttyp = RecipeDraftBuilder::RecipeTypeOf(*katalog, artikel->Kind);
    if (auto grund = RecipeDraftBuilder::WhyNot(*artikel, rezepttyp)) {
        Uebernahme nichts;
        nichts.Hinweis = std::move(grund);
        return nichts;
    }

    KAVIRON::Wiki::Client::Core::Recipes::RecipeSelection auswahl;
    auswahl.DokumentId = dokumentId;
    auswahl.Title = resolver
                        ->Resolve(artikel->Names, artikel->Kind.value_or(""), Profil(optionen_),
                                  optionen_.Sprache, artikel->Title.value_or(""))
                        .Title;
    auswahl.RecipeType = rezepttyp;
    auswahl.Article = *artikel;
    auswahl.ShelfCode = kopf->second.Shelf->File().Code;
    // Looks up ingredients in the same snapshot as the article. The lambda refers to its heads, so
    // it must not be used after `ansicht` is gone.
    const auto ziel = [&koepfe](std::int64_t id) -> std::optional<RecipeDraftBuilder::Target> {
        const auto gefunden = koepfe.find(id);
        if (gefunden == koepfe.end())
            return std::nullopt;
        const auto& head = *gefunden->second.Head;
        return RecipeDraftBuilder::Target{head.Names, head.Kind, head.Title};
    };
    const auto entwurf = RecipeDraftBuilder::Build(auswahl, Form(form), mitPinyin, resolver, ziel,
                                                   Profil(optionen_), optionen_.Sprache);

    // For types in Rezepturtypen each position records the article it came from, and the result
    // carries a reference to the formula; for other types both stay unset.
    const bool rezepturartig = Enthaelt(Rezepturtypen, rezepttyp);
    Uebernahme uebernahme;
    for (const auto& zeile : entwurf.Positions) {
        Modell::Position position;
        position.DokumentId = zeile.DokumentId;
        position.Name = zeile.Name;
        position.Menge = zeile.Amount;
        position.Einheit = zeile.Unit;
        position.Rolle = zeile.Role;
        position.Hinweis = zeile.Notes;
        if (rezepturartig)
            position.AusRezeptur = dokumentId;
        uebernahme.Positionen.push_back(std::move(position));
    }
    for (const auto& position : uebernahme.Positionen) {
        // A line without a document id has no article behind it and so no caution to look up.
        if (!position.DokumentId)
            continue;
        const auto zutat = koepfe.find(*position.DokumentId);
        if (zutat == koepfe.end() || !Warnt(*zutat->second.Head))
            continue;
        const auto& hinweis = zutat->second.Head->CautionText;
        // A position "Fu Zi" with the caution text " toxisch " gives "Fu Zi: toxisch"; with the
        // mark alone the fixed text Vorsicht follows the name.
        uebernahme.Warnungen.push_back(HatText(hinweis) ? position.Name + ": " +
                                                              std::string(Velmora::Core::Text::Trim(*hinweis))
                                                        : position.Name + std::string(Vorsicht));
    }
    if (rezepturartig)
        uebernahme.Rezeptur = Modell::RezepturVerweis{dokumentId, entwurf.SourceName};
    uebernahme.Rezeptart = Rezeptartvon(rezepttyp);
    uebernahme.Hinweis = entwurf.Notice;
    return uebernahme;
}

// Works in two stages, install and then reload, because a stop means something different in each:
// before the install is done it is a failure, afterwards the shelf is already in place.
std::optional<std::string> WikiBibliothek::RegalEinspielen(const std::filesystem::path& datei,
                                                           std::stop_token stop) {
    const Stopp stopp(stop, entsorgung_.get_token());
    try {
        Velmora::Core::ThrowIfStopRequested(stopp.Token());
        dienste_->Store()->InstallLocalFile(datei, stopp.Token());
    } catch (const std::exception& fehler) {
        // A stop by the caller leaves as an exception; every other failure, a close of the bridge
        // included, becomes the message.
        if (stop.stop_requested())
            throw;
        return std::string(EinspielenFehlgeschlagen) + fehler.what();
    }
    // The shelf is installed from here on. A close of the library meanwhile ends the reload, and the next
    // start loads the shelf: the install itself succeeded.
    try {
        dienste_->Library()->Reload(stopp.Token());
        return std::nullopt;
    } catch (const Velmora::Core::OperationCanceled& abbruch) {
        // Cancellation is caught apart from other errors because only it can come from a close; a
        // real reload error is reported even on a closed bridge.
        if (stop.stop_requested())
            throw;
        if (zustand_->Entsorgt.load())
            return std::nullopt;
        return std::string(EinspielenFehlgeschlagen) + abbruch.what();
    } catch (const std::exception& fehler) {
        if (stop.stop_requested())
            throw;
        return std::string(EinspielenFehlgeschlagen) + fehler.what();
    }
}

// Gives the number by which RecipeDraftBuilder is told the dosage form; FuerRezept and Dosen both
// go through here.
int WikiBibliothek::Form(Darreichungsform form) {
    switch (form) {
    case Darreichungsform::Rohdroge:
        return 0;
    case Darreichungsform::Tropfen:
        return 2;
    // Covers Granulat and also Unbekannt, so an unset form is handled as granules.
    default:
        return 1;
    }
}

Artikelart WikiBibliothek::Art(const KAVIRON::Wiki::Contracts::Settings::WikiCatalog* katalog,
                               const std::optional<std::string>& art) {
    const auto rezepttyp = katalog ? RecipeDraftBuilder::RecipeTypeOf(*katalog, art) : std::nullopt;
    // Comparing an empty optional with a text is false, so a missing type passes all four tests
    // and ends as Sonstiges.
    if (rezepttyp == "herb")
        return Artikelart::Arznei;
    if (rezepttyp == "formula")
        return Artikelart::Rezeptur;
    if (rezepttyp == "patent")
        return Artikelart::Fertigarznei;
    if (rezepttyp == "acupoint")
        return Artikelart::Akupunkturpunkt;
    return Artikelart::Sonstiges;
}

// Knows more types than Art does: "diet" is Sonstiges as an article kind but suggests Diaet here,
// and "acuplan" suggests Akupunktur. A missing or unlisted type gives Neutral.
Rezeptart WikiBibliothek::Rezeptartvon(const std::optional<std::string>& rezepttyp) {
    static constexpr std::array<std::pair<std::string_view, Rezeptart>, 9> Tabelle{{
        {"herb", Rezeptart::Arzneimittel},
        {"formula", Rezeptart::Arzneimittel},
        {"diet", Rezeptart::Diaet},
        {"dietrecipe", Rezeptart::Diaet},
        {"lifestyle", Rezeptart::Diaet},
        {"patent", Rezeptart::Fertigarznei},
        {"patentplan", Rezeptart::Fertigarznei},
        {"acupoint", Rezeptart::Akupunktur},
        {"acuplan", Rezeptart::Akupunktur},
    }};
    if (rezepttyp)
        for (const auto& [typ, art] : Tabelle)
            if (typ == *rezepttyp)
                return art;
    return Rezeptart::Neutral;
}

// Asks for each of the three forms in a fixed order, which is also the order of the result. A form
// without a dose of its own gets no entry: doses for Rohdroge and Tropfen alone give two entries.
std::vector<Dosis>
WikiBibliothek::Dosen(const std::optional<KAVIRON::Wiki::Contracts::Dto::RecipeDto>& rezept) {
    std::vector<Dosis> dosen;
    for (const auto form :
         {Darreichungsform::Rohdroge, Darreichungsform::Granulat, Darreichungsform::Tropfen})
        if (const auto dosis = RecipeDraftBuilder::OwnDose(rezept, Form(form)))
            dosen.push_back({form, dosis->Amount, dosis->Unit});
    return dosen;
}

} // namespace Ordavin::Kern::Bibliothek
