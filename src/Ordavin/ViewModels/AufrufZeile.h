#pragma once

#include "Satzzeile.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Record.h>
#include <string>

namespace Ordavin::ViewModels {

/// One row of the table of call options: what is written on the command line and what it does.
struct AufrufZeile {
    std::string Angabe;
    std::string Bedeutung;

    bool operator==(const AufrufZeile&) const = default;
};

/// The row as the information page's list shows it.
class AufrufZeileEintrag : public QObject, public Satzzeile<AufrufZeile> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString angabe READ angabe CONSTANT FINAL)
    Q_PROPERTY(QString bedeutung READ bedeutung CONSTANT FINAL)

public:
    explicit AufrufZeileEintrag(AufrufZeile zeile) : Satzzeile(std::move(zeile)) {}

    QString angabe() const { return text(satz().Angabe); }
    QString bedeutung() const { return text(satz().Bedeutung); }
};

} // namespace Ordavin::ViewModels

template <> struct Velmora::Core::RecordDescription<Ordavin::ViewModels::AufrufZeile> {
    using A = Ordavin::ViewModels::AufrufZeile;
    static constexpr std::string_view Name = "AufrufZeile";
    static constexpr auto Members =
        std::tuple{Member("Angabe", &A::Angabe), Member("Bedeutung", &A::Bedeutung)};
};
