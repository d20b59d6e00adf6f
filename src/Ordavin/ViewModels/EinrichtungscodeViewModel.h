#pragma once

#include "Befehl.h"
#include "ViewModel.h"

#include <QFuture>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Ordavin::Dialoge {
class IDialoge;
}

namespace Ordavin::ViewModels {

/// A setup code on display: hidden behind bullets until the user shows it, yet copied and saved in
/// full also while hidden.
class EinrichtungscodeViewModel : public Ordavin::ViewModels::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(bool hatCode READ hatCode NOTIFY textChanged FINAL)
    Q_PROPERTY(bool sichtbar READ sichtbar NOTIFY sichtbarChanged FINAL)
    Q_PROPERTY(QString meldung READ meldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(bool hatMeldung READ hatMeldung NOTIFY meldungChanged FINAL)
    Q_PROPERTY(QString anzeige READ anzeige NOTIFY anzeigeChanged FINAL)
    Q_PROPERTY(QString zeigenText READ zeigenText NOTIFY sichtbarChanged FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* umschaltenCommand READ umschaltenCommand CONSTANT FINAL)

public:
    explicit EinrichtungscodeViewModel(QObject* parent = nullptr);

    const std::optional<QString>& Text() const { return m_text; }
    QString text() const { return m_text.value_or(QString()); }
    bool hatCode() const { return m_text.has_value(); }
    bool sichtbar() const { return m_sichtbar; }
    void setSichtbar(bool sichtbar);
    const std::optional<QString>& Meldung() const { return m_meldung; }
    QString meldung() const { return m_meldung.value_or(QString()); }
    bool hatMeldung() const { return m_meldung.has_value(); }
    void setMeldung(const std::optional<QString>& meldung);
    /// Empty without a code, the code when shown, else 32 bullets whatever its length.
    QString anzeige() const;
    QString zeigenText() const;
    Befehl* umschaltenCommand() const { return m_umschalten; }

    /// Holds a new code (or none), hidden, without a message.
    void Setzen(const std::optional<QString>& text);
    void setText(const std::optional<QString>& text);

    /// Puts the code on the clipboard; nothing without a code.
    QFuture<void> Kopieren(Dialoge::IDialoge& dialoge);
    /// Writes the code into a file the user chooses, readable by the user alone; nothing without a code.
    QFuture<void> Speichern(Dialoge::IDialoge& dialoge);

signals:
    void textChanged();
    void sichtbarChanged();
    void meldungChanged();
    void anzeigeChanged();

private:
    std::optional<QString> m_text;
    bool m_sichtbar = false;
    std::optional<QString> m_meldung;
    Befehl* m_umschalten;
};

} // namespace Ordavin::ViewModels
