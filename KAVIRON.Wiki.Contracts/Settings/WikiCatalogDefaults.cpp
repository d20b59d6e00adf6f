/*
 * Builds the catalog that the program carries in its own code. `Create()` fills a `WikiCatalog`
 * from one function per list; small helpers turn literals into owned strings and leave the
 * remaining members at their declared defaults. The lists refer to each other by key text:
 * languages name profiles, article kinds name name systems, and profiles file their templates
 * under article kind keys. Nothing here checks these references, so a renamed key has to be
 * changed wherever it occurs.
 */
#include "WikiCatalogDefaults.h"

#include <initializer_list>

namespace KAVIRON::Wiki::Contracts::Settings {
namespace {

using Texts = std::vector<std::optional<std::string>>;

// There is no key column, because the label serves as the key too. An empty `RecipeType` or
// `GroupLetter` becomes an absent value in the definition.
struct ArticleKindRow {
    std::string_view Label;
    std::optional<std::string_view> RecipeType;
    std::optional<std::string_view> GroupLetter;
    std::initializer_list<std::string_view> NameSystems;
};

// Keeps absent and empty apart: none stays none, while "" would become a present empty string.
std::optional<std::string> Text(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// An empty argument gives a present, empty list, never an absent one.
Texts List(std::initializer_list<std::string_view> texts) {
    Texts list;
    for (const auto text : texts)
        list.emplace_back(std::string(text));
    return list;
}

// `key` is what other entries refer to, and `htmlLang` is the tag for HTML output; they can
// differ, as with "zh" and "zh-Hans".
LanguageDefinition Language(std::int32_t order, std::string_view key, std::string_view htmlLang,
                            std::string_view shortName, std::string_view nativeName,
                            std::initializer_list<std::string_view> fallback,
                            std::optional<std::string_view> defaultProfile) {
    LanguageDefinition language;
    language.Order = order;
    language.Key = std::string(key);
    language.HtmlLang = std::string(htmlLang);
    language.ShortName = std::string(shortName);
    language.NativeName = std::string(nativeName);
    language.Fallback = List(fallback);
    language.DefaultProfile = Text(defaultProfile);
    return language;
}

// Sets just what every system needs. Scope "global", normalisation "text" and the empty lists
// remain from the defaults, and `NameSystems()` overrides them where a system differs.
NameSystemDefinition NameSystem(std::int32_t order, std::string_view key, std::string_view label) {
    NameSystemDefinition system;
    system.Order = order;
    system.Key = std::string(key);
    system.Label = WikiCatalogDefaults::De(label);
    return system;
}

BookGroupDefinition BookGroup(std::int32_t order, std::string_view key, std::string_view label) {
    BookGroupDefinition group;
    group.Order = order;
    group.Key = std::string(key);
    group.Label = WikiCatalogDefaults::De(label);
    return group;
}

// `Templates` is left as the empty but present map it starts as, which is why the profile
// functions can dereference it without a test. `BasedOn` stays absent, so no built-in profile
// stands on another.
DisplayProfile Profile(std::int32_t order, std::string_view key, std::string_view label,
                       std::optional<std::string_view> language) {
    DisplayProfile profile;
    profile.Order = order;
    profile.Key = std::string(key);
    profile.Label = WikiCatalogDefaults::De(label);
    profile.Language = Text(language);
    return profile;
}

// The six templates in their declared order; absent ones as none.
NameTemplates Templates(std::optional<std::string_view> title, std::optional<std::string_view> subtitle = {},
                        std::optional<std::string_view> caption = {},
                        std::optional<std::string_view> sortKey = {},
                        std::optional<std::string_view> recipeName = {}) {
    // Five members come from parameters; `RecipeNameWithoutPinyin` stays absent in every built-in
    // profile.
    NameTemplates templates;
    templates.Title = Text(title);
    templates.Subtitle = Text(subtitle);
    templates.Caption = Text(caption);
    templates.SortKey = Text(sortKey);
    templates.RecipeName = Text(recipeName);
    return templates;
}

// sms_latein: formulas show the Latin name, then the German one, then Pinyin.
NameTemplates SmsLatinFormula() {
    // The `{}` holds the place of the sort key. Without it the last text would land in `SortKey`
    // instead of `RecipeName`.
    return Templates("{lat|name:*}", "{name:*}", "{pinyin}", {}, "{lat|name:*}[ ({pinyin})]");
}

// daegfa_pinyin: Pinyin first, then the German name and the characters.
NameTemplates DaegfaPinyinFirst() {
    return Templates("{pinyin|name:*}", "{name:*}", "{hanzi}", {}, "{pinyin|name:*}");
}

std::vector<std::optional<BookGroupDefinition>> BookGroups() {
    std::vector<std::optional<BookGroupDefinition>> groups;
    groups.emplace_back(BookGroup(1, "klinisch", "Klinisch"));
    groups.emplace_back(BookGroup(2, "klassisch", "Klassisch"));
    return groups;
}

} // namespace

// The map gets the one key "de". The fallback lists of the other built-in languages all end in
// "de", so they lead to this text.
TextMap<std::optional<std::string>> WikiCatalogDefaults::De(std::string_view text) {
    TextMap<std::optional<std::string>> label;
    label.Set("de", std::string(text));
    return label;
}

// With version 0 and no save time, this catalog gives way in `WikiCatalog::Newest()` to one with
// version 1 or higher. Against another version 0 it also loses if that one was saved later than a
// default `DateTime`; otherwise the earlier in the sequence wins.
WikiCatalog WikiCatalogDefaults::Create() {
    WikiCatalog catalog;
    catalog.Version = 0;
    catalog.DefaultProfile = "standard";
    catalog.DefaultLanguage = "de";
    catalog.Languages = Languages();
    catalog.NameSystems = NameSystems();
    catalog.ArticleKinds = ArticleKinds();
    catalog.Sections = Sections();
    catalog.BookGroups = BookGroups();
    auto& profiles = catalog.Profiles.emplace();
    // Elements of a braced list are const, so each is copied into `profile` and the copy is moved
    // on. The sequence matches the `Order` values 1 to 5 set in the profile functions.
    for (auto profile : {Standard(), SmsLatin(), DaegfaPinyin(), PinyinLanguage(), ChineseLanguage()})
        profiles.emplace_back(std::move(profile));
    catalog.NameSourceTitles = NameSourceTitles();
    return catalog;
}

// "zh" and "py" name the default profiles "chinesisch" and "pinyin", whose `Language` points back
// to them; both ends must change together. German has no fallback, being where the other lists
// end.
std::vector<std::optional<LanguageDefinition>> WikiCatalogDefaults::Languages() {
    std::vector<std::optional<LanguageDefinition>> languages;
    languages.emplace_back(Language(1, "de", "de", "DE", "Deutsch", {}, {}));
    languages.emplace_back(Language(2, "en", "en", "EN", "English", {"de"}, {}));
    languages.emplace_back(Language(3, "es", "es", "ES", "Español", {"en", "de"}, {}));
    // Chinese uses the same text as short and as native name.
    languages.emplace_back(Language(4, "zh", "zh-Hans", "中文", "中文", {"en", "de"}, "chinesisch"));
    // Pinyin transcription counts as a language of its own.
    languages.emplace_back(Language(5, "py", "zh-Latn-pinyin", "PY", "pīnyīn", {"en", "de"}, "pinyin"));
    return languages;
}

// The keys defined here recur in the `NameSystemOrder` lists and inside the template texts.
// `Order` is passed by hand, so a new system needs a number of its own.
std::vector<std::optional<NameSystemDefinition>> WikiCatalogDefaults::NameSystems() {
    std::vector<std::optional<NameSystemDefinition>> systems;

    // The only system with names per language: German, English and Spanish.
    auto name = NameSystem(1, "name", "Name");
    // Must equal `NameScopes::Language` to the letter, as that comparison is exact.
    name.Scope = "language";
    name.Languages = List({"de", "en", "es"});
    systems.emplace_back(std::move(name));

    systems.emplace_back(NameSystem(2, "lat", "Latein"));

    auto pinyin = NameSystem(3, "pinyin", "Pinyin");
    pinyin.Normalization = "pinyin";
    // Set for this system alone; the others keep false.
    pinyin.HiddenWithoutPinyin = true;
    pinyin.HtmlLang = "zh-Latn-pinyin";
    systems.emplace_back(std::move(pinyin));

    auto hanzi = NameSystem(4, "hanzi", "Hanzi");
    hanzi.Normalization = "hanzi";
    hanzi.HtmlLang = "zh-Hans";
    systems.emplace_back(std::move(hanzi));

    // The pharmacopoeia form of the Latin name, with the plant part in front.
    auto latPharm = NameSystem(5, "lat_pharm", "Latein (Arzneibuch, Teil voran)");
    // Has to match the article kind's key exactly. "Arzneien" is also the one kind that lists
    // "lat_pharm" in its name system order.
    latPharm.ArticleKinds = List({"Arzneien"});
    systems.emplace_back(std::move(latPharm));

    // Acupuncture point codes in the German and in the Latin notation.
    auto punktDe = NameSystem(6, "punkt_de", "Punktkürzel deutsch (Lu11)");
    punktDe.Normalization = "code";
    punktDe.ArticleKinds = List({"Akupunkte"});
    systems.emplace_back(std::move(punktDe));

    auto punktLat = NameSystem(7, "punkt_lat", "Punktkürzel lateinisch, SMS (P11)");
    punktLat.Normalization = "code";
    punktLat.ArticleKinds = List({"Akupunkte"});
    systems.emplace_back(std::move(punktLat));

    return systems;
}

std::vector<std::optional<ArticleKindDefinition>> WikiCatalogDefaults::ArticleKinds() {
    // "Diätetik" shares the group letter "a" with "Akupunkte".
    const ArticleKindRow rows[] = {
        {"Arzneien", "herb", "p", {"lat", "lat_pharm", "pinyin", "hanzi", "name"}},
        {"Rezepturen", "formula", "r", {"name", "pinyin", "lat", "hanzi"}},
        {"Klinische Rezepturen", "formula", "r", {"name", "pinyin", "lat", "hanzi"}},
        {"Fertigarzneien", "patent", "f", {"name", "pinyin", "lat", "hanzi"}},
        {"Akupunkte", "acupoint", "a", {"punkt_de", "punkt_lat", "name", "lat", "pinyin", "hanzi"}},
        {"Diätetik", "diet", "a", {"lat", "name", "pinyin", "hanzi"}},
        {"Akupläne", "acuplan", "x", {"name"}},
        {"Fertigarznei-Plan", "patentplan", "x", {"name"}},
        {"Diät / Lebensführung", "lifestyle", "x", {"name", "pinyin", "hanzi"}},
        {"Diätetische Rezepte", "dietrecipe", "x", {"name"}},
        {"Freitext", {}, "u", {"name", "lat"}},
        {"Klinische Texte", {}, "u", {"name", "lat"}},
        {"Gruppen", {}, {}, {"name", "lat", "pinyin", "hanzi"}},
        {"Fachbereiche", {}, {}, {"name", "lat", "pinyin", "hanzi"}},
    };
    std::vector<std::optional<ArticleKindDefinition>> kinds;
    std::int32_t order = 0;
    for (const auto& row : rows) {
        ArticleKindDefinition kind;
        // Profiles look up to this text as their template key, so a new wording of the label needs
        // the same change in every `templates.Set` call and in the `ArticleKinds` lists of the
        // name systems.
        kind.Key = std::string(row.Label);
        kind.Label = De(row.Label);
        // Recipe types do not identify a kind: "Rezepturen" and "Klinische Rezepturen" both have
        // "formula". The last four rows have none.
        kind.RecipeType = Text(row.RecipeType);
        kind.GroupLetter = Text(row.GroupLetter);
        kind.NameSystemOrder = List(row.NameSystems);
        // Follows the table from 1, so "Arzneien" gets 1 and "Akupunkte" 5.
        kind.Order = ++order;
        kinds.emplace_back(std::move(kind));
    }
    return kinds;
}

// Its key is the catalog's `DefaultProfile`. It names no language, which leaves the choice to the
// caller or to `DefaultLanguage`.
DisplayProfile WikiCatalogDefaults::Standard() {
    auto profile = Profile(1, "standard", "Standard (wie bisher)", {});
    auto& templates = *profile.Templates;
    // Holds a subtitle and a caption but no title. Kinds without an entry below, such as
    // "Freitext", thus have no title template in this profile.
    templates.Set("*", Templates({}, "{hanzi}", "{pinyin}"));
    templates.Set("Arzneien", Templates("{lat|name:*}[ ({pinyin})]"));
    templates.Set("Diätetik", Templates("{lat|name:*}[ ({pinyin})]"));
    templates.Set("Rezepturen", Templates("{name:*}[ ({pinyin})]"));
    templates.Set("Klinische Rezepturen", Templates("{name:*}[ ({pinyin})]"));
    templates.Set("Fertigarzneien", Templates("{name:*}[ ({pinyin})]"));
    templates.Set("Akupunkte", Templates("[{punkt_de}/{punkt_lat} ]{name:*}[, {lat}][ ({pinyin})]", {}, {},
                                         {}, "[{punkt_de}/{punkt_lat} ]{name:*}[ ({pinyin})]"));
    // The recipe name is given separately so that it lacks the word "Akupunktur" that the title
    // puts in front.
    templates.Set("Akupläne", Templates("Akupunktur {name:*}", {}, {}, {}, "{name:*}"));
    templates.Set("Fertigarznei-Plan", Templates("Fertigarznei {name:*}"));
    templates.Set("Diät / Lebensführung", Templates("Diät / Lebensführung {name:*}"));
    templates.Set("Gruppen", Templates("{name:*}[, {lat}][ ({pinyin})]", {}, {}, {}, "{name:*}"));
    return profile;
}

// Has no "*" entry, so kinds not set here, such as "Gruppen", have no templates in this profile.
DisplayProfile WikiCatalogDefaults::SmsLatin() {
    auto profile = Profile(2, "sms_latein", "SMS / Latein", {});
    auto& templates = *profile.Templates;
    templates.Set("Arzneien",
                  Templates("{lat|name:*}", "{pinyin}", "{name:*}", {}, "{lat|name:*}[ ({pinyin})]"));
    // The same four templates as "Arzneien", in an instance of its own.
    templates.Set("Diätetik",
                  Templates("{lat|name:*}", "{pinyin}", "{name:*}", {}, "{lat|name:*}[ ({pinyin})]"));
    templates.Set("Rezepturen", SmsLatinFormula());
    templates.Set("Klinische Rezepturen", SmsLatinFormula());
    templates.Set("Fertigarzneien", SmsLatinFormula());
    templates.Set("Akupunkte", Templates("[{punkt_lat} ]{lat|name:*}", "{name:*}", "{pinyin}", {},
                                         "[{punkt_lat} ]{lat|name:*}[ ({pinyin})]"));
    return profile;
}

DisplayProfile WikiCatalogDefaults::DaegfaPinyin() {
    auto profile = Profile(3, "daegfa_pinyin", "DÄGfA / Pinyin", {});
    auto& templates = *profile.Templates;
    // Unlike the other kinds here, the title turns to "lat" and not to "name:*" beside Pinyin; the
    // German name is the caption.
    templates.Set("Arzneien", Templates("{pinyin|lat}", "{lat}", "{name:*}", {}, "{pinyin|lat}"));
    templates.Set("Diätetik", DaegfaPinyinFirst());
    templates.Set("Rezepturen", DaegfaPinyinFirst());
    templates.Set("Klinische Rezepturen", DaegfaPinyinFirst());
    templates.Set("Fertigarzneien", DaegfaPinyinFirst());
    templates.Set("Akupunkte", Templates("[{punkt_de} ]{pinyin|name:*}", "{name:*}", "{hanzi}", {},
                                         "[{punkt_de} ]{pinyin|name:*}"));
    return profile;
}

DisplayProfile WikiCatalogDefaults::PinyinLanguage() {
    auto profile = Profile(4, "pinyin", "Pinyin", "py");
    auto& templates = *profile.Templates;
    // The one built-in entry with a sort key, which repeats the title's template.
    templates.Set("*", Templates("{pinyin|lat|name:*}", "{name:*}", "{hanzi}", "{pinyin|lat|name:*}"));
    // Sets the subtitle alone, "{lat}" where "*" has "{name:*}"; the other members stay absent in
    // this entry.
    templates.Set("Arzneien", Templates({}, "{lat}"));
    return profile;
}

DisplayProfile WikiCatalogDefaults::ChineseLanguage() {
    auto profile = Profile(5, "chinesisch", "Chinesisch", "zh");
    // One entry serves every kind, with characters in the title and Pinyin in the subtitle.
    profile.Templates->Set("*", Templates("{hanzi|name:*}", "{pinyin}"));
    return profile;
}

} // namespace KAVIRON::Wiki::Contracts::Settings
