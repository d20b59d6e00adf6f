/*
 * Builds the settings for each kind of picker and turns a typed name into a full path. Start
 * folders are checked while the value is built, so one that does not exist is left out. Factories
 * that do not set Modus rely on its default, Oeffnen.
 */
#include "Dateiwahl.h"

#include <QDir>
#include <QFileInfo>

namespace Ordavin::Dialoge {
namespace {

std::optional<QString> VorhandenerOrdner(const QString& ordner) {
    if (ordner.isEmpty() || !QFileInfo(ordner).isDir())
        return std::nullopt;
    return QDir(ordner).absolutePath();
}

} // namespace

QString Dateiwahl::Filter() const {
    // For Bild this gives "Bilder (PNG, JPEG) (*.png *.jpg *.jpeg)".
    const auto muster = Muster.join(u' ');
    return Filtername.isEmpty() ? muster : Filtername + QStringLiteral(" (") + muster + u')';
}

QString Dateiwahl::Ziel(const QString& ordner, const QString& name) const {
    QString eingabe = name.trimmed();
    // Only the user's own home is expanded; "~anna" stays an ordinary file name. mid(1) keeps the
    // slash, so "~/a" becomes the home path plus "/a".
    if (eingabe == u'~' || eingabe.startsWith(QStringLiteral("~/")))
        eingabe = QDir::homePath() + eingabe.mid(1);
    // With folder "/daten" and Endung "pdf", "brief" becomes "/daten/brief.pdf" and "../brief"
    // becomes "/brief.pdf". An absolute name ignores the folder.
    QString pfad = QDir::cleanPath(QDir(ordner).absoluteFilePath(eingabe));
    // Anything after the last dot counts as an extension, so "brief.alt" stays as typed. An
    // existing folder gets none either, as the addition would name something else.
    if (Endung && !Endung->isEmpty() && QFileInfo(pfad).suffix().isEmpty() && !QFileInfo(pfad).isDir())
        pfad += u'.' + *Endung;
    return pfad;
}

Dateiwahl Dateiwahl::Dateipfad(const QString& titel, const std::optional<QString>& aktuell) {
    Dateiwahl wahl;
    wahl.Modus = Art::Speichern;
    wahl.Titel = titel;
    wahl.UeberschreibenFragen = false;
    wahl.Filtername = QStringLiteral("GDT-Dateien");
    wahl.Muster = {QStringLiteral("*.gdt"), QStringLiteral("*.*")};
    if (aktuell && !aktuell->isEmpty()) {
        const QFileInfo datei(*aktuell);
        // A bare file name has no folder of its own: it must not start the picker in the current one.
        const bool mitOrdner = aktuell->contains(u'/');
        // For a bare "aus.gdt" path() would give ".", which exists and would pass the check.
        if (mitOrdner)
            wahl.Startordner = VorhandenerOrdner(datei.path());
        // Empty when the path ends in a slash; then only the start folder is set.
        if (!datei.fileName().isEmpty())
            wahl.Vorschlag = datei.fileName();
    }
    return wahl;
}

Dateiwahl Dateiwahl::Bild(const QString& titel, const std::optional<QString>& bilderordner) {
    Dateiwahl wahl;
    wahl.Titel = titel;
    wahl.Startordner = bilderordner ? VorhandenerOrdner(*bilderordner) : std::nullopt;
    wahl.Filtername = QStringLiteral("Bilder (PNG, JPEG)");
    wahl.Muster = {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
    return wahl;
}

Dateiwahl Dateiwahl::Ordner(const QString& titel, const std::optional<QString>& aktuell) {
    Dateiwahl wahl;
    wahl.Modus = Art::Ordner;
    wahl.Titel = titel;
    wahl.Startordner = aktuell ? VorhandenerOrdner(*aktuell) : std::nullopt;
    return wahl;
}

Dateiwahl Dateiwahl::Pdf(const QString& titel, const QString& vorschlag,
                         const std::optional<QString>& dokumente) {
    Dateiwahl wahl;
    wahl.Modus = Art::Speichern;
    wahl.Titel = titel;
    wahl.Vorschlag = vorschlag;
    wahl.Startordner = dokumente ? VorhandenerOrdner(*dokumente) : std::nullopt;
    wahl.Endung = QStringLiteral("pdf");
    wahl.Filtername = QStringLiteral("PDF-Dokument");
    wahl.Muster = {QStringLiteral("*.pdf")};
    return wahl;
}

Dateiwahl Dateiwahl::Speichern(const QString& titel, const QString& vorschlag, const QString& endung,
                               const std::optional<QString>& filtername,
                               const std::optional<QString>& dokumente) {
    Dateiwahl wahl;
    wahl.Modus = Art::Speichern;
    wahl.Titel = titel;
    wahl.Vorschlag = vorschlag;
    wahl.Startordner = dokumente ? VorhandenerOrdner(*dokumente) : std::nullopt;
    wahl.Endung = endung;
    wahl.Filtername = filtername.value_or(QString());
    // `endung` comes without its dot: "csv" gives the pattern "*.csv" here and ".csv" in Ziel.
    wahl.Muster = {QStringLiteral("*.") + endung};
    return wahl;
}

Dateiwahl Dateiwahl::Oeffnen(const QString& titel, const std::optional<QString>& filtername,
                             const QStringList& endungen, const std::optional<QString>& dokumente) {
    Dateiwahl wahl;
    wahl.Titel = titel;
    wahl.Startordner = dokumente ? VorhandenerOrdner(*dokumente) : std::nullopt;
    wahl.Filtername = filtername.value_or(QString());
    // Here too the dot is added, so "csv" and "txt" give "*.csv" and "*.txt" in the caller's
    // order.
    for (const auto& endung : endungen)
        wahl.Muster.append(QStringLiteral("*.") + endung);
    return wahl;
}

} // namespace Ordavin::Dialoge
