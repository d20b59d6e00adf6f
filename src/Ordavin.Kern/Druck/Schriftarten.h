#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace Ordavin::Kern::Druck {

/// Family names compared ordinally, ignoring letter case.
struct OhneGrossKlein {
    bool operator()(const QString& a, const QString& b) const {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};
using Familienmenge = std::set<QString, OhneGrossKlein>;
using Ersatzliste = std::map<QString, std::vector<QString>, OhneGrossKlein>;

/// Turns a font name of a layout (as practices know it from Windows) into a family that is really
/// installed, preferring metric-compatible substitutes so that lines break as they would there, and adds
/// the installed families that cover scripts and symbols the first one lacks.
class Schriftarten {
public:
    using Verfuegbar = std::function<bool(const QString&)>;

    /// The resolved family, then the installed families of the coverage list.
    static QStringList MitErsatz(const QString& name);
    static QStringList MitErsatz(const QString& name, const Verfuegbar& verfuegbar);
    /// The first available candidate: the named families in their order, their substitutes, the last
    /// resort; the unchanged name when none is available.
    static QString Aufloesen(const QString& name, const Verfuegbar& verfuegbar);
    /// The substitutes of each known font name, in the order they are tried.
    static const Ersatzliste& Ersatztabelle();
    /// The family list with each family that is not installed replaced, in its place, by its installed
    /// substitutes: the fallback list of a page names "Arial", which must not lose to a later CJK family
    /// for Latin text where only its metric twin is installed.
    static QStringList Installierbar(const QStringList& familien);
    /// The installed families, listed once per process.
    static const Familienmenge& LadeInstallierte();
    /// The characters of `text` that no installed font has, each once, in the order of their first
    /// appearance; blanks, line breaks and other invisible characters are never missing.
    static QStringList FehlendeZeichen(const QString& text);
    /// `text` with each character that no installed font has replaced by a visible mark ("□", or "?"
    /// where no font has that either), so that on paper nothing vanishes unseen. Keeps every index: a
    /// character of two UTF-16 units becomes the mark and a zero-width space.
    static QString MitErsatzzeichen(const QString& text);
    /// The families the layouts' font table maps to and the Chinese and emoji fonts, with the Debian
    /// package that brings each, for those not installed: "Carlito (fonts-crosextra-carlito)".
    static QStringList FehlendeFamilien();
};

} // namespace Ordavin::Kern::Druck
