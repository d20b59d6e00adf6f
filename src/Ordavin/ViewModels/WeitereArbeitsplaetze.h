#pragma once

#include "Befehl.h"
#include "EinrichtungscodeViewModel.h"
#include "ViewModel.h"

#include <Ordavin.Kern/Sicherheit/PraxisschluesselAbgleich.h>
#include <QFuture>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace Ordavin {
class Arbeitsumgebung;
}
namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::Tests {
struct Ansichtszustand;
}

namespace Ordavin::ViewModels {

/// The practice key of this workstation and the setup code that carries it, with the database access,
/// to further workstations: the warning when the key is missing or not the practice's, a new key for the
/// whole practice, and the code shown, copied or saved.
class WeitereArbeitsplaetze : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht mit der Seite Einstellungen.")
    Q_PROPERTY(QVariant schluesselstand READ schluesselstand NOTIFY schluesselstandChanged FINAL)
    Q_PROPERTY(bool schluesselProblem READ schluesselProblem NOTIFY schluesselstandChanged FINAL)
    Q_PROPERTY(QString schluesselTitel READ schluesselTitel NOTIFY schluesselstandChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::EinrichtungscodeViewModel* code READ code CONSTANT FINAL)
    Q_PROPERTY(QString codeHinweis READ codeHinweis NOTIFY codeHinweisChanged FINAL)
    Q_PROPERTY(bool hatCodeHinweis READ hatCodeHinweis NOTIFY codeHinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeZeigenCommand READ codeZeigenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeKopierenCommand READ codeKopierenCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* codeSpeichernCommand READ codeSpeichernCommand CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* schluesselNeuAnlegenCommand READ schluesselNeuAnlegenCommand
                   CONSTANT FINAL)

public:
    using Stand = Kern::Sicherheit::PraxisschluesselStand;

    /// `verbunden` says whether the workstation has a database access; without one, and in the first
    /// setup, nothing is loaded.
    WeitereArbeitsplaetze(std::shared_ptr<Arbeitsumgebung> umgebung, Dialoge::IDialoge& dialoge,
                          bool ersterStart, std::function<bool()> verbunden, QObject* parent = nullptr);

    /// The key state's number, undefined while none is known.
    QVariant schluesselstand() const;
    const std::optional<Stand>& Schluesselstand() const { return m_schluesselstand; }
    bool schluesselProblem() const;
    QString schluesselTitel() const;
    EinrichtungscodeViewModel* code() const { return m_code; }
    QString codeHinweis() const { return m_codeHinweis.value_or(QString()); }
    bool hatCodeHinweis() const { return m_codeHinweis.has_value(); }

    Befehl* codeZeigenCommand() const { return m_codeZeigenBefehl; }
    Befehl* codeKopierenCommand() const { return m_codeKopierenBefehl; }
    Befehl* codeSpeichernCommand() const { return m_codeSpeichernBefehl; }
    Befehl* schluesselNeuAnlegenCommand() const { return m_schluesselNeuAnlegenBefehl; }

    /// Shows the setup code for further workstations, making the practice key when the practice has none.
    QFuture<void> CodeZeigen();
    QFuture<void> SchluesselNeuAnlegen();
    /// Fails when the state cannot be read; the caller decides what that means.
    QFuture<void> SchluesselstandLaden();

signals:
    void schluesselstandChanged();
    void codeHinweisChanged();

private:
    // The view tests bring it into states that only the database would reach.
    friend struct Ordavin::Tests::Ansichtszustand;

    void setSchluesselstand(const std::optional<Stand>& wert) {
        setzen(m_schluesselstand, wert, &WeitereArbeitsplaetze::schluesselstandChanged);
    }
    void setCodeHinweis(const std::optional<QString>& wert) {
        setzen(m_codeHinweis, wert, &WeitereArbeitsplaetze::codeHinweisChanged);
    }

    std::shared_ptr<Arbeitsumgebung> m_umgebung;
    Dialoge::IDialoge& m_dialoge;
    const bool m_ersterStart;
    const std::function<bool()> m_verbunden;
    std::optional<Stand> m_schluesselstand;
    EinrichtungscodeViewModel* m_code;
    std::optional<QString> m_codeHinweis;

    Befehl* m_codeZeigenBefehl;
    Befehl* m_codeKopierenBefehl;
    Befehl* m_codeSpeichernBefehl;
    Befehl* m_schluesselNeuAnlegenBefehl;
};

} // namespace Ordavin::ViewModels
