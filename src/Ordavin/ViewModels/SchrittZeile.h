/*
 * Holds the outcome of one set-up step as a plain value, shows it to QML as a read-only row and
 * describes it to the record facility. The state text and the two derived flags are worked out in
 * the value type alone; the row and the description both draw on them, so they can't disagree.
 */
#pragma once

#include "Satzzeile.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Record.h>
#include <optional>
#include <string>

namespace Ordavin::ViewModels {

/// One step of the database machine's set-up as the dialog lists it.
struct SchrittZeile {
    std::string Name;
    bool Ok = false;
    // None and an empty text differ: HatMeldung is true for an empty text, though the row's
    // meldung reads as empty in both cases.
    std::optional<std::string> Meldung;

    // Compares just the stored fields, since the derived ones follow from them. A new field has to
    // be added here and in the description below by hand.
    bool operator==(const SchrittZeile& andere) const {
        return Name == andere.Name && Ok == andere.Ok && Meldung == andere.Meldung;
    }

    bool Fehlgeschlagen() const { return !Ok; }
    std::string Zustand() const { return Ok ? "Erledigt" : "Fehlgeschlagen"; }
    bool HatMeldung() const { return Meldung.has_value(); }
};

/// The row of a step in the dialog's list.
class SchrittEintrag : public QObject, public Satzzeile<SchrittZeile> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(bool ok READ ok CONSTANT FINAL)
    Q_PROPERTY(QString meldung READ meldung CONSTANT FINAL)
    Q_PROPERTY(bool fehlgeschlagen READ fehlgeschlagen CONSTANT FINAL)
    Q_PROPERTY(QString zustand READ zustand CONSTANT FINAL)
    Q_PROPERTY(bool hatMeldung READ hatMeldung CONSTANT FINAL)

public:
    // The row starts without a QObject parent, so its creator has to see to its ownership.
    explicit SchrittEintrag(SchrittZeile zeile) : Satzzeile(std::move(zeile)) {}

    QString name() const { return text(satz().Name); }
    bool ok() const { return satz().Ok; }
    QString meldung() const { return text(satz().Meldung); }
    bool fehlgeschlagen() const { return satz().Fehlgeschlagen(); }
    QString zustand() const { return text(satz().Zustand()); }
    bool hatMeldung() const { return satz().HatMeldung(); }
};

} // namespace Ordavin::ViewModels

// Stands outside the view models' namespace because a specialization must be declared in a
// namespace that encloses its template. Stored fields enter as member pointers, computed ones as
// pointers to their methods.
template <> struct Velmora::Core::RecordDescription<Ordavin::ViewModels::SchrittZeile> {
    using D = Ordavin::ViewModels::SchrittZeile;
    static constexpr std::string_view Name = "SchrittZeile";
    static constexpr auto Members = std::tuple{
        Member("Name", &D::Name),        Member("Ok", &D::Ok),
        Member("Meldung", &D::Meldung),  Derived("Fehlgeschlagen", &D::Fehlgeschlagen),
        Derived("Zustand", &D::Zustand), Derived("HatMeldung", &D::HatMeldung),
    };
};
