#pragma once

#include "Befehl.h"

#include <Ordavin.Kern/Modell/Rezept.h>
#include <Ordavin.Kern/Modell/Stammdaten.h>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ordavin::ViewModels {

/// One template card of the editor: an earlier prescription or a favourite whose content the user can
/// take over. A card never changes.
class VorlageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht in C++.")
    Q_PROPERTY(QString titel READ titel CONSTANT FINAL)
    Q_PROPERTY(QString untertitel READ untertitel CONSTANT FINAL)
    Q_PROPERTY(bool hatUntertitel READ hatUntertitel CONSTANT FINAL)
    Q_PROPERTY(QString text READ text CONSTANT FINAL)
    Q_PROPERTY(QString grund READ grund CONSTANT FINAL)
    Q_PROPERTY(bool hatGrund READ hatGrund CONSTANT FINAL)
    Q_PROPERTY(bool uebernehmbar READ uebernehmbar CONSTANT FINAL)
    Q_PROPERTY(Ordavin::ViewModels::Befehl* uebernehmenCommand READ uebernehmenCommand CONSTANT FINAL)

public:
    /// More lines than this are cut short by `Kurz`.
    static constexpr int KurzeZeilen = 6;

    VorlageViewModel(std::string titel, std::optional<std::string> untertitel, std::string text,
                     bool uebernehmbar, std::optional<std::string> grund, std::function<void()> uebernehmen,
                     Befehl::Fehlerziel fehlerziel = {}, QObject* parent = nullptr);

    /// The card of a stored prescription; `uebernehmen` receives it when the card is taken over.
    static std::unique_ptr<VorlageViewModel>
    AusRezept(const Kern::Modell::Rezept& rezept,
              std::function<void(const Kern::Modell::Rezept&)> uebernehmen,
              Befehl::Fehlerziel fehlerziel = {});
    /// The card of a favourite; `uebernehmen` receives it when the card is taken over.
    static std::unique_ptr<VorlageViewModel>
    AusFavorit(const Kern::Modell::Favorit& favorit,
               std::function<void(const Kern::Modell::Favorit&)> uebernehmen,
               Befehl::Fehlerziel fehlerziel = {});
    /// The lines that are not blank; more than six become the first five and "… und n weitere".
    static std::string Kurz(const std::vector<std::string>& zeilen);

    const std::string& Titel() const { return m_titel; }
    const std::optional<std::string>& Untertitel() const { return m_untertitel; }
    const std::string& Text() const { return m_text; }
    const std::optional<std::string>& Grund() const { return m_grund; }
    bool Uebernehmbar() const { return m_uebernehmbar; }

    QString titel() const { return QString::fromStdString(m_titel); }
    QString untertitel() const { return QString::fromStdString(m_untertitel.value_or(std::string())); }
    bool hatUntertitel() const { return m_untertitel && !m_untertitel->empty(); }
    QString text() const { return QString::fromStdString(m_text); }
    QString grund() const { return QString::fromStdString(m_grund.value_or(std::string())); }
    bool hatGrund() const { return m_grund.has_value(); }
    bool uebernehmbar() const { return m_uebernehmbar; }
    Befehl* uebernehmenCommand();

private:
    const std::string m_titel;
    const std::optional<std::string> m_untertitel;
    const std::string m_text;
    const bool m_uebernehmbar;
    const std::optional<std::string> m_grund;
    std::function<void()> m_uebernehmen;
    Befehl::Fehlerziel m_fehlerziel;
    Befehl* m_uebernehmenCommand = nullptr;
};

} // namespace Ordavin::ViewModels
