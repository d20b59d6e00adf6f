#pragma once

#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerAuftrag.h>
#include <Ordavin.Kern/Datenbankrechner/DatenbankrechnerErgebnis.h>
#include <stop_token>

namespace Ordavin {

/// Runs a job of the database machine with administrator rights and hands back its result. Its own
/// failures (a declined prompt, a start that fails, a run that leaves no result) come back as a result
/// that is not `Ok`, with a German `Fehler`; only the unforeseen ones and a stop are thrown. Called on a
/// worker thread.
class IDatenbankrechnerStarter {
public:
    virtual ~IDatenbankrechnerStarter() = default;

    virtual Kern::Datenbankrechner::DatenbankrechnerErgebnis
    Ausfuehren(const Kern::Datenbankrechner::DatenbankrechnerAuftrag& auftrag, std::stop_token stop) = 0;
};

} // namespace Ordavin
