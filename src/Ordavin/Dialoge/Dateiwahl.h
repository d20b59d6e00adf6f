#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Ordavin::Dialoge {

/// What one file or folder picker is opened with, worked out before any window exists.
struct Dateiwahl {
    enum class Art { Oeffnen, Speichern, Ordner };

    Art Modus = Art::Oeffnen;
    QString Titel;
    /// The folder the picker starts in; none: the portal's choice, the home folder in the program's own.
    std::optional<QString> Startordner;
    /// The file name suggested for saving.
    std::optional<QString> Vorschlag;
    /// Appended when the user types a name without one.
    std::optional<QString> Endung;
    bool UeberschreibenFragen = true;
    /// One file type: its name (may be empty) and its patterns.
    QString Filtername;
    QStringList Muster;

    bool operator==(const Dateiwahl&) const = default;

    /// The file type as the picker reads it: "Name (*.a *.b)", or only the patterns without a name.
    QString Filter() const;

    /// The path of a name typed into the save picker while it showed this folder: a relative name
    /// lies in the folder, "~/" is the home folder, and a name without an extension gets `Endung`.
    QString Ziel(const QString& ordner, const QString& name) const;

    /// A GDT exchange file, which usually exists already: the save picker without overwrite question.
    static Dateiwahl Dateipfad(const QString& titel, const std::optional<QString>& aktuell);
    static Dateiwahl Bild(const QString& titel, const std::optional<QString>& bilderordner);
    static Dateiwahl Ordner(const QString& titel, const std::optional<QString>& aktuell);
    static Dateiwahl Pdf(const QString& titel, const QString& vorschlag,
                         const std::optional<QString>& dokumente);
    static Dateiwahl Speichern(const QString& titel, const QString& vorschlag, const QString& endung,
                               const std::optional<QString>& filtername,
                               const std::optional<QString>& dokumente);
    static Dateiwahl Oeffnen(const QString& titel, const std::optional<QString>& filtername,
                             const QStringList& endungen, const std::optional<QString>& dokumente);
};

} // namespace Ordavin::Dialoge
