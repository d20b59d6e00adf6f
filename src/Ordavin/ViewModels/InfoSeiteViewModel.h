#pragma once

#include "AufrufZeile.h"
#include "Befehl.h"
#include "Objektliste.h"
#include "UpdateViewModel.h"
#include "ViewModel.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// The information page: version and update button, how the practice system calls the program, and
/// the parts of the command line that the program did not understand. It writes nothing; its one action
/// copies the program path.
class InfoSeiteViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::UpdateViewModel* update READ update CONSTANT FINAL)
    Q_PROPERTY(QString programmpfad READ programmpfad CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Objektliste* aufrufe READ aufrufe CONSTANT FINAL)
    Q_PROPERTY(QStringList hinweise READ hinweise CONSTANT FINAL)
    Q_PROPERTY(bool hatHinweise READ hatHinweise CONSTANT FINAL)
    Q_PROPERTY(QString beispielAufruf READ beispielAufruf CONSTANT FINAL)
    Q_PROPERTY(QString kopierHinweis READ kopierHinweis NOTIFY kopierHinweisChanged FINAL)
    Q_PROPERTY(bool hatKopierHinweis READ hatKopierHinweis NOTIFY kopierHinweisChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* pfadKopierenCommand READ pfadKopierenCommand CONSTANT FINAL)

public:
    /// The request file of the example call; the same on every workstation, whatever its settings say.
    static constexpr const char* BeispielDatei = "/srv/praxis/gdt/PVS2TCM.gdt";

    InfoSeiteViewModel(UpdateViewModel& update, Dialoge::IDialoge& dialoge, const QStringList& hinweise,
                       QObject* parent = nullptr);

    static QString titel() { return QStringLiteral("Info"); }
    static QString untertitel() {
        return QStringLiteral("Version, Updates und die Einbindung ins Praxissystem.");
    }
    UpdateViewModel* update() const { return m_update; }
    QString programmpfad() const { return m_programmpfad; }
    Objektliste* aufrufe() const { return m_aufrufe; }
    QStringList hinweise() const { return m_hinweise; }
    bool hatHinweise() const { return !m_hinweise.isEmpty(); }
    QString beispielAufruf() const;
    /// Empty until the first copy.
    QString kopierHinweis() const { return m_kopierHinweis.value_or(QString()); }
    bool hatKopierHinweis() const { return m_kopierHinweis.has_value(); }
    Befehl* pfadKopierenCommand() const { return m_pfadKopieren; }

    /// The call options the page explains, in the order it shows them.
    static std::vector<AufrufZeile> Aufrufe();

signals:
    void kopierHinweisChanged();

private:
    QFuture<void> pfadKopieren();
    void setKopierHinweis(const QString& hinweis) {
        setzen(m_kopierHinweis, std::optional(hinweis), &InfoSeiteViewModel::kopierHinweisChanged);
    }

    UpdateViewModel* m_update;
    Dialoge::IDialoge& m_dialoge;
    QString m_programmpfad;
    QStringList m_hinweise;
    Liste<AufrufZeileEintrag>* m_aufrufe;
    std::optional<QString> m_kopierHinweis;
    Befehl* m_pfadKopieren;
};

} // namespace Ordavin::ViewModels
